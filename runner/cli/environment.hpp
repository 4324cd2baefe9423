#pragma once

// The environment variables the harness reads, and how it reads them: a variable that is
// unset or whose value is not valid UTF-8 text counts as unset.

#include <optional>
#include <string>
#include <string_view>

namespace flatland::harness::cli {

inline constexpr std::string_view nocapture_variable = "FLATLAND_TEST_NOCAPTURE";
inline constexpr std::string_view test_threads_variable = "FLATLAND_TEST_THREADS";
inline constexpr std::string_view unit_time_variable = "FLATLAND_TEST_TIME_UNIT";
inline constexpr std::string_view integration_time_variable = "FLATLAND_TEST_TIME_INTEGRATION";
inline constexpr std::string_view documentation_time_variable = "FLATLAND_TEST_TIME_DOCTEST";

// `name` must be one of the constants above (they are NUL-terminated literals).
std::optional<std::string> read_text_variable(std::string_view name);

// Any value but "0", the empty text included, turns capture off.
bool nocapture_requested_by_environment();

}  // namespace flatland::harness::cli

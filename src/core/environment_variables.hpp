#pragma once

// Every environment variable that the checks and the harness read, named in one place. Each is
// a NUL-terminated literal, so `.data()` can go straight to std::getenv.

#include <string_view>

namespace flatland::core::detail {

// Backtraces after failure reports: unset or "0" none, "full" full, anything else short.
inline constexpr std::string_view backtrace_variable = "FLATLAND_BACKTRACE";

// Output capture off for any value but "0".
inline constexpr std::string_view nocapture_variable = "FLATLAND_TEST_NOCAPTURE";
// Number of tests run at once when the command line does not say.
inline constexpr std::string_view test_threads_variable = "FLATLAND_TEST_THREADS";
// Warn and critical times of each kind of test: "WARN,CRITICAL" in milliseconds.
inline constexpr std::string_view unit_time_variable = "FLATLAND_TEST_TIME_UNIT";
inline constexpr std::string_view integration_time_variable = "FLATLAND_TEST_TIME_INTEGRATION";
inline constexpr std::string_view documentation_time_variable = "FLATLAND_TEST_TIME_DOCTEST";
// Stack size in bytes of each test thread.
inline constexpr std::string_view min_stack_variable = "FLATLAND_MIN_STACK";

}  // namespace flatland::core::detail

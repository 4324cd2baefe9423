#pragma once

// FLATLAND_TEST_RETRIES: how many more times a failed test runs. A value that is no integer is a
// failed check on the calling thread; one above the maximum is an error before the run.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace flatland::harness::detail {

// A test that fails this many times in a row is broken rather than flaky, and every attempt's
// output is kept and reported: more would only multiply the output of a failing run.
inline constexpr std::uint64_t max_retries = 100;

// The number of retries the variable's value asks for (none when it is unset), or, for a number
// above max_retries, what the error line says.
std::variant<std::uint64_t, std::string> retries_from(const std::optional<std::string>& value);

}  // namespace flatland::harness::detail

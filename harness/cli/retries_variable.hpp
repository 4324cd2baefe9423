#pragma once

// FLATLAND_TEST_RETRIES: how many more times a failed test runs. An invalid value is a failed
// check on the calling thread.

#include <cstdint>
#include <optional>
#include <string>

namespace flatland::harness::detail {

// The number of retries the variable's value asks for; none when it is unset.
std::uint64_t retries_from(const std::optional<std::string>& value);

}  // namespace flatland::harness::detail

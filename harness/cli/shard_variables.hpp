#pragma once

// The shard of this process, from TEST_TOTAL_SHARDS and TEST_SHARD_INDEX.

#include <optional>
#include <string>
#include <variant>

#include "cli/options.hpp"

namespace flatland::harness::detail {

// No shard when neither variable is set; an error message (without "error: ") when only one
// is, when either is not a number, when the total is 0 or the index not below it.
std::variant<std::optional<Shard>, std::string> read_shard_variables();

}  // namespace flatland::harness::detail

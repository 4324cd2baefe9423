#pragma once

// A time-threshold variable: "WARN,CRITICAL" in milliseconds. An invalid value is a failed
// check on the calling thread.

#include <string_view>

#include "cli/options.hpp"

namespace flatland::harness::detail {

// The variable's thresholds, or `fallback` when it is unset.
TimeThreshold read_time_threshold(std::string_view variable, TimeThreshold fallback);

}  // namespace flatland::harness::detail

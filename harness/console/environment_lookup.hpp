#pragma once

// Reads one environment variable: its value, or nullptr when it is not set. Channel creation
// takes it as a parameter so that tests can describe any environment in-process.

#include <functional>

namespace flatland::harness::detail {

using EnvironmentLookup = std::function<const char*(const char* name)>;

}  // namespace flatland::harness::detail

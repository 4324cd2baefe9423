#pragma once

// Whether a run's console report is coloured.

#include "cli/options.hpp"

namespace flatland::harness::detail {

// Whether the pretty and terse reports colour their words.
bool use_color(const RunOptions& options);

}  // namespace flatland::harness::detail

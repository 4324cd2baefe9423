#pragma once

// Lists the selected tests instead of running them.

#include <vector>

#include <flatland/test_descriptor.hpp>

#include "cli/options.hpp"

namespace flatland::harness::detail {

// Writes the listing of the selected tests (and the log file when asked). Throws IoError.
void list_console_tests(const RunOptions& options, const std::vector<TestDescriptor>& tests);

}  // namespace flatland::harness::detail

#pragma once

// The two things the runner entry does with selected tests: run and report them, or list them.

#include <vector>

#include <flatland/test_descriptor.hpp>

#include "runner/cli/options.hpp"

namespace flatland::harness::detail {

// Selects, runs and reports the tests in the chosen format. Returns whether the run succeeded
// (no test failed). Throws IoError when the report or the log file cannot be written.
bool run_console_report(const RunOptions& options, const std::vector<TestDescriptor>& tests);

// Writes the listing of the selected tests (and the log file when asked). Throws IoError.
void list_console_tests(const RunOptions& options, const std::vector<TestDescriptor>& tests);

}  // namespace flatland::harness::detail

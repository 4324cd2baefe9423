#pragma once

// Runs and reports the selected tests on the console, and the channel every console output uses.

#include <memory>
#include <string_view>
#include <vector>

#include <flatland/test_descriptor.hpp>

#include "cli/options.hpp"
#include "console/console_channel.hpp"

namespace flatland::harness::detail {

// Selects, runs and reports the tests in the chosen format, and in a JUnit XML report when
// XML_OUTPUT_FILE names a file; `suite_name` names the report's test suite. Returns whether the
// run succeeded (no test failed). Throws IoError when the report, the log file or the JUnit
// report cannot be written: once the file reports are written, when standard output failed and
// the run went on for them; else at once, after the JUnit report of the tests finished so far.
bool run_console_report(const RunOptions& options, const std::vector<TestDescriptor>& tests,
                        std::string_view suite_name);

// The channel to standard output that the run's terminal variables describe.
std::unique_ptr<ConsoleChannel> console_channel_for(const RunOptions& options);

}  // namespace flatland::harness::detail

#pragma once

// The listing that --list prints instead of running the tests.

#include <vector>

#include <flatland/test_descriptor.hpp>

#include "cli/options.hpp"
#include "console/console_channel.hpp"
#include "report/log_file.hpp"

namespace flatland::harness::detail {

// "<name>: <kind>\n" for every selected test (and "<kind> <name>\n" to the log file when there
// is one), then, except in the terse format, the counts line "<n> tests, <m> benchmarks\n",
// after a blank line when anything was listed. Throws IoError.
void write_listing(ConsoleChannel& channel, const std::vector<TestDescriptor>& selected,
                   ReportFormat format, LogFile* log_file);

}  // namespace flatland::harness::detail

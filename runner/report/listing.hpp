#pragma once

// The listing that --list prints instead of running the tests.

#include <vector>

#include "runner/console/console_channel.hpp"
#include "runner/options.hpp"
#include "runner/report/log_file.hpp"
#include "runner/test_descriptor.hpp"

namespace flatland::harness {

// "<name>: <kind>\n" for every selected test (and "<kind> <name>\n" to the log file when there
// is one), then, except in the terse format, the counts line "<n> tests, <m> benchmarks\n",
// after a blank line when anything was listed. Throws IoError.
void write_listing(ConsoleChannel& channel, const std::vector<TestDescriptor>& selected,
                   ReportFormat format, LogFile* log_file);

}  // namespace flatland::harness

#pragma once

// The last line of the pretty and terse formats: "test result: ok. 6 passed; ...".

#include "console/console_channel.hpp"
#include "report/report_writer.hpp"

namespace flatland::harness::detail {

// Writes the line and the blank line after it: "ok" when no test failed (allowed failures do
// not count).
void write_summary_line(ConsoleChannel& channel, bool colour, const RunTally& tally);

}  // namespace flatland::harness::detail

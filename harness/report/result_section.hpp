#pragma once

// The closing section of the pretty and terse formats that shows what listed tests printed
// and then their names.

#include <string_view>
#include <vector>

#include "console/console_channel.hpp"
#include "report/report_writer.hpp"

namespace flatland::harness::detail {

// "\n<title>:\n", a "---- <name> stdout ----" block for every test that printed something
// (in arrival order), "\n<title>:\n" again and the names in ascending byte order.
void write_result_section(ConsoleChannel& channel, std::string_view title,
                          const std::vector<ReportedTest>& tests);

}  // namespace flatland::harness::detail

#pragma once

// Lines and pieces of text that several report formats and the log file share.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "report/report_writer.hpp"

namespace flatland::harness::detail {

// "\nrunning <count> test\n", "tests" for any count but 1.
std::string run_start_text(std::uint64_t count);

// "test <name> has been running for over 60 seconds\n".
std::string slow_test_text(std::string_view name);

// The seconds with exactly three decimals and "s": 4.2 ms gives "0.004s".
std::string seconds_text(std::chrono::nanoseconds duration);

// " <0.004s>", as a report line and the log file show a measured duration.
std::string time_text(std::chrono::nanoseconds duration);

// What follows "test result: ok" or "FAILED", up to and including the blank line.
std::string summary_text(const RunTally& tally);

}  // namespace flatland::harness::detail

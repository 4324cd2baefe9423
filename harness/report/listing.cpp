/*
 * Writes a line for each selected entry to the console and, when given, to the log file, tallying
 * tests and benchmarks on the way for the closing counts line.
 */
#include "report/listing.hpp"

#include <cstdint>
#include <string>

#include "report/console_writes.hpp"

namespace flatland::harness::detail {
namespace {

std::string count_text(std::uint32_t count, const std::string& noun) {
    // Only a count of 1 is singular: 0 gives "0 tests".
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

}  // namespace

void write_listing(ConsoleChannel& channel, const std::vector<TestDescriptor>& selected,
                   ReportFormat format, LogFile* log_file) {
    std::uint32_t tests = 0;
    std::uint32_t benchmarks = 0;
    for (const TestDescriptor& test : selected) {
        // The conditional yields the counter itself, not a copy, so the increment reaches the
        // chosen variable.
        ++(test.is_benchmark() ? benchmarks : tests);
        write_plain(channel, std::string(test.name) + ": " + std::string(entry_kind(test)) + "\n");
        if (log_file != nullptr) {
            log_file->write_listed(test);
        }
    }
    if (format != ReportFormat::Terse) {
        if (!selected.empty()) {
            write_plain(channel, "\n");
        }
        write_plain(channel,
                    count_text(tests, "test") + ", " + count_text(benchmarks, "benchmark") + "\n");
    }
    channel.flush();
}

}  // namespace flatland::harness::detail

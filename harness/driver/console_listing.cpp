/*
 * Applies the run's selection to the tests and hands the result to the listing writer, with the
 * console channel and an optional log file as its outputs.
 */
#include "driver/console_listing.hpp"

#include <memory>
#include <optional>

#include "cli/selection.hpp"
#include "console/console_channel.hpp"
#include "driver/console_report.hpp"
#include "report/listing.hpp"
#include "report/log_file.hpp"

namespace flatland::harness::detail {

void list_console_tests(const RunOptions& options, const std::vector<TestDescriptor>& tests) {
    const std::unique_ptr<ConsoleChannel> channel = console_channel_for(options);
    std::optional<LogFile> log_file;
    if (options.logfile) {
        log_file.emplace(*options.logfile);
    }
    const Selection selection = select_tests(options, tests);
    // A null pointer tells the writer that no log file was asked for.
    write_listing(*channel, selection.tests, options.format, log_file ? &*log_file : nullptr);
}

}  // namespace flatland::harness::detail

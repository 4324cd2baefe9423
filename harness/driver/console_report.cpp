/*
 * Wires up one console run: it selects the tests, builds the reports that the options ask for, and
 * feeds them all through one sink while the tests run. File reports come before the console group
 * in the sink's list. That group can keep a standard output error while the file reports go on, so
 * the kept error has to be asked for after the run. The reports are locals passed on as raw
 * pointers, and so must be declared before the sink that uses them.
 */
#include "driver/console_report.hpp"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/color_choice.hpp"
#include "cli/worker_count.hpp"
#include "console/console_channel_factory.hpp"
#include "console/stdio_console_output.hpp"
#include "execution/run_loop.hpp"
#include "io_error.hpp"
#include "report/console_reports.hpp"
#include "report/github_annotations.hpp"
#include "report/json_report.hpp"
#include "report/junit_report.hpp"
#include "report/log_file.hpp"
#include "report/name_column.hpp"
#include "report/pretty_report.hpp"
#include "report/report_sink.hpp"
#include "report/terse_report.hpp"
#include "report/time_display.hpp"

namespace flatland::harness::detail {
namespace {

std::unique_ptr<ReportWriter> make_report_writer(const RunOptions& options, ConsoleChannel& channel,
                                                 bool colour, NameColumn names,
                                                 bool multithreaded) {
    switch (options.format) {
        case ReportFormat::Pretty: {
            std::optional<TimeDisplay> time_display;
            if (options.time_options) {
                time_display = time_display_for(*options.time_options);
            }
            return std::make_unique<PrettyReport>(channel, colour, time_display, names,
                                                  multithreaded);
        }
        case ReportFormat::Terse:
            return std::make_unique<TerseReport>(channel, colour, names, multithreaded);
        case ReportFormat::Json:
            break;
    }
    // JSON leaves the switch so that every path ends in a return; a format added without a case of
    // its own would come out as JSON too.
    return std::make_unique<JsonReport>(channel);
}

}  // namespace

bool run_console_report(const RunOptions& options, const std::vector<TestDescriptor>& tests,
                        std::string_view suite_name) {
    const Selection selection = select_tests(options, tests);

    const std::unique_ptr<ConsoleChannel> channel = console_channel_for(options);
    // The width is worked out from all the tests, not from the selected ones.
    const NameColumn names{name_column_width(tests), options.bench_mode};
    // Read once: the report's layout and the run must agree on it.
    const std::uint64_t workers = worker_count(options);
    const bool multithreaded = workers > 1;
    const bool colour = use_color(options);
    const std::unique_ptr<ReportWriter> writer =
        make_report_writer(options, *channel, colour, names, multithreaded);

    RunTally tally;
    tally.show_output = options.show_output;
    std::optional<LogFile> log_file;
    if (options.logfile) {
        log_file.emplace(*options.logfile);
    }
    std::optional<JunitReport> junit;
    if (options.junit_path) {
        junit.emplace(*options.junit_path, std::string(suite_name), options.show_output);
    }

    std::optional<GithubAnnotations> annotations;
    if (options.github_annotations) {
        annotations.emplace(*channel);
    }

    std::vector<ReportWriter*> reports;
    if (log_file) {
        reports.push_back(&*log_file);
    }
    if (junit) {
        reports.push_back(&*junit);
    }
    std::vector<ReportWriter*> console;
    // Just before the console format, so that its end comes right after the format's last line.
    if (annotations) {
        console.push_back(&*annotations);
    }
    console.push_back(writer.get());
    // The second argument is worked out before the console group itself joins `reports`, so it is
    // true just when there is a log file or a JUnit report.
    ConsoleReports console_reports(std::move(console), !reports.empty());
    reports.push_back(&console_reports);
    ReportSink sink(tally, std::move(reports));
    // Success needs both flags: a run whose tests passed still fails when its workers did not end
    // cleanly.
    bool workers_ended_cleanly = false;
    bool passed = false;
    try {
        workers_ended_cleanly =
            run_tests(options, selection, sink, workers, std::chrono::seconds(slow_test_seconds));
        passed = sink.finish();
    } catch (const IoError&) {
        // The tests that finished are in the JUnit report all the same; the first error is the
        // one the run ends with.
        if (junit) {
            junit->write_after_stopped_run();
        }
        // If the console group kept an error, that one leaves here in place of the caught one;
        // otherwise the call returns and the caught error goes on.
        console_reports.throw_kept_error();
        throw;
    }
    // Asked for only after sink.finish(), so that a console failure which did not stop the run
    // still reaches the caller once the reports are finished.
    console_reports.throw_kept_error();
    return passed && workers_ended_cleanly;
}

std::unique_ptr<ConsoleChannel> console_channel_for(const RunOptions& options) {
    const auto& variables = options.terminal_variables;
    // The lookup answers from the variables held in the options, not from the process environment,
    // and gives null for a name that is not there. The pointers it returns point into that map, so
    // they hold only as long as the options live unchanged.
    return create_console_channel(
        [&variables](const char* name) -> const char* {
            const auto found = variables.find(std::string_view(name));
            return found == variables.end() ? nullptr : found->second.c_str();
        },
        std::make_unique<StdioConsoleOutput>());
}

}  // namespace flatland::harness::detail

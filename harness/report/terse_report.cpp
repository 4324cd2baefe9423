/*
 * Prints one coloured character per test as results arrive, then the closing sections and the
 * summary. Benchmarks get a full line instead, and the multithreaded_ flag decides whether its
 * beginning is written when the benchmark starts or with its result. on_run_start has to come
 * first, because the progress counts show the total it stores.
 */
#include "report/terse_report.hpp"

#include <string>

#include "report/bench_figures_text.hpp"
#include "report/console_writes.hpp"
#include "report/report_text.hpp"
#include "report/result_section.hpp"
#include "report/summary_line.hpp"

namespace flatland::harness::detail {
namespace {

constexpr std::uint64_t characters_per_line = 100;

}  // namespace

TerseReport::TerseReport(ConsoleChannel& channel, bool colour, NameColumn names, bool multithreaded)
    : channel_(channel), colour_(colour), names_(names), multithreaded_(multithreaded) {}

void TerseReport::on_run_start(std::uint64_t count) {
    announced_ = count;
    write_plain(channel_, run_start_text(count));
}

// With several threads other results could land between the two parts of a line, so on_test_result
// then writes the whole line.
void TerseReport::on_test_start(const TestDescriptor& test) {
    // Only a benchmark's line is written in two parts; tests are single characters.
    if (!multithreaded_ && names_.aligns(test)) {
        write_plain(channel_, "test " + names_.display(test) + " ... ");
    }
}

void TerseReport::on_test_slow(const TestDescriptor& test) {
    write_plain(channel_, slow_test_text(test.name));
}

void TerseReport::on_test_result(const FinishedTest& result, const RunTally& /*tally*/) {
    const TestDescriptor& test = result.descriptor;
    const TestOutcome& outcome = result.outcome;
    if (outcome.kind == TestOutcome::Benchmark) {
        if (multithreaded_) {
            write_plain(channel_, "test " + names_.display(test) + " ... ");
        }
        write_coloured(channel_, colour_, "bench", TermColor::Cyan);
        write_plain(channel_, ": " + bench_figures_text(outcome.figures) + "\n");
        // Returns before the counter below, so benchmarks do not move the progress count.
        return;
    }
    switch (outcome.kind) {
        case TestOutcome::Ok:
            write_coloured(channel_, colour_, ".", TermColor::Green);
            break;
        case TestOutcome::Ignored:
            write_coloured(channel_, colour_, "i", TermColor::Yellow);
            break;
        case TestOutcome::AllowedFailure:
            write_coloured(channel_, colour_, "a", TermColor::Yellow);
            break;
        // Failed, FailedWithMessage and TimeLimitExceeded; a benchmark has returned above.
        default:
            write_coloured(channel_, colour_, "F", TermColor::Red);
            break;
    }
    // The counter does not include the character just written: at 99 the hundredth is out, and
    // with 250 tests announced the line ends in " 100/250".
    if (characters_written_ % characters_per_line == characters_per_line - 1) {
        write_plain(channel_, " " + std::to_string(characters_written_ + 1) + "/" +
                                  std::to_string(announced_) + "\n");
    }
    ++characters_written_;
}

void TerseReport::on_run_end(const RunTally& tally, std::chrono::nanoseconds /*run_time*/) {
    if (tally.show_output) {
        write_result_section(channel_, "successes", tally.successes);
    }
    // Time-limit failures are not listed here, but the section still opens for them.
    if (tally.failed != 0) {
        write_result_section(channel_, "failures", tally.failures);
    }
    write_summary_line(channel_, colour_, tally);
}

}  // namespace flatland::harness::detail

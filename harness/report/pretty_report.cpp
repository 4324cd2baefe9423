/*
 * Writes each test's line to the console in pieces as events arrive. With one thread on_test_start
 * writes the name and on_test_result completes the line; with several, on_test_result writes both,
 * so that lines of different tests do not mix. The result sections and the summary come from the
 * tally at the end of the run. What was written is not remembered, so these handlers rely on being
 * called in that order.
 */
#include "report/pretty_report.hpp"

#include <string>

#include "report/bench_figures_text.hpp"
#include "report/console_writes.hpp"
#include "report/report_text.hpp"
#include "report/result_section.hpp"
#include "report/summary_line.hpp"

namespace flatland::harness::detail {
namespace {

// The word is a view of a string literal, so it stays valid after result_word returns.
struct ResultWord {
    std::string_view word;
    TermColor color;
};

ResultWord result_word(TestOutcome::Kind kind) {
    switch (kind) {
        case TestOutcome::Ok:
            return {"ok", TermColor::Green};
        case TestOutcome::Failed:
        case TestOutcome::FailedWithMessage:
            return {"FAILED", TermColor::Red};
        case TestOutcome::Ignored:
            return {"ignored", TermColor::Yellow};
        case TestOutcome::AllowedFailure:
            return {"FAILED (allowed)", TermColor::Yellow};
        case TestOutcome::TimeLimitExceeded:
            return {"FAILED (time limit exceeded)", TermColor::Red};
        // Leaves the switch for the return below it, which also gives the function a value on
        // every path.
        case TestOutcome::Benchmark:
            break;
    }
    return {"bench", TermColor::Cyan};
}

}  // namespace

// The channel is held by reference and must outlive the report.
PrettyReport::PrettyReport(ConsoleChannel& channel, bool colour,
                           std::optional<TimeDisplay> time_display, NameColumn names,
                           bool multithreaded)
    : channel_(channel),
      colour_(colour),
      time_display_(time_display),
      names_(names),
      multithreaded_(multithreaded) {}

void PrettyReport::write_test_name(const TestDescriptor& test) {
    write_plain(channel_, "test " + names_.display(test) + " ... ");
}

void PrettyReport::on_run_start(std::uint64_t count) {
    write_plain(channel_, run_start_text(count));
}

void PrettyReport::on_test_start(const TestDescriptor& test) {
    // With several threads results come in completion order, so the line waits for the result.
    if (!multithreaded_) {
        write_test_name(test);
    }
}

void PrettyReport::on_test_slow(const TestDescriptor& test) {
    // With one thread the name already stands on the current line. With several nothing has named
    // this test yet, so the name goes before the notice, and on_test_result writes it again with
    // the result.
    if (multithreaded_) {
        write_test_name(test);
    }
    write_plain(channel_, slow_test_text(test.name));
}

void PrettyReport::on_test_result(const FinishedTest& result, const RunTally& /*tally*/) {
    const TestDescriptor& test = result.descriptor;
    const TestOutcome& outcome = result.outcome;
    const std::optional<std::chrono::nanoseconds>& time = result.duration;
    if (multithreaded_) {
        write_test_name(test);
    }
    const ResultWord word = result_word(outcome.kind);
    write_coloured(channel_, colour_, word.word, word.color);
    // The figures continue the word on the same line, as "bench: " and then the figures.
    if (outcome.kind == TestOutcome::Benchmark) {
        write_plain(channel_, ": " + bench_figures_text(outcome.figures));
    }
    if (!result.failed_attempts.empty()) {
        write_plain(channel_, attempts_note(result));
    }
    // Both are needed: the display settings, and a duration measured for this test.
    if (time_display_ && time) {
        const std::string text = time_text(*time);
        // Without a colour for this kind of test and duration, the time is still written, but
        // plain.
        if (const auto color = time_display_->colour_for(test.kind, *time)) {
            write_coloured(channel_, colour_, text, *color);
        } else {
            write_plain(channel_, text);
        }
    }
    write_plain(channel_, "\n");
}

void PrettyReport::on_run_end(const RunTally& tally, std::chrono::nanoseconds /*run_time*/) {
    // Output of passed tests goes first, so that the failures stand next to the summary at the
    // end.
    if (tally.show_output) {
        write_result_section(channel_, "successes", tally.successes);
    }
    // Ordinary failures and exceeded time limits are kept in separate lists, and an empty list
    // gets no heading.
    if (tally.failed != 0) {
        if (!tally.failures.empty()) {
            write_result_section(channel_, "failures", tally.failures);
        }
        if (!tally.time_failures.empty()) {
            write_result_section(channel_, "failures (time limit exceeded)", tally.time_failures);
        }
    }
    write_summary_line(channel_, colour_, tally);
}

}  // namespace flatland::harness::detail

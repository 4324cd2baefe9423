/*
 * Turns each run event into one JSON line through JsonRecord, with "type" telling suite, test and
 * benchmark lines apart. Start, slow and end events are fixed chains of members, while a result is
 * built in steps because some members depend on its outcome. Each handler ends its record, so the
 * line is complete and flushed when the handler returns. No totals are kept here; the last line
 * takes them from the tally.
 */
#include "report/json_report.hpp"

#include "report/bench_figures_text.hpp"
#include "report/json_record.hpp"
#include "report/report_text.hpp"

namespace flatland::harness::detail {
namespace {

std::string_view event_word(TestOutcome::Kind kind) {
    switch (kind) {
        case TestOutcome::Ok:
            return "ok";
        case TestOutcome::Ignored:
            return "ignored";
        case TestOutcome::AllowedFailure:
            return "allowed_failure";
        // Failures with and without a message and an exceeded time limit share this word;
        // on_test_result adds a "message" or "reason" member to tell them apart.
        default:
            return "failed";
    }
}

}  // namespace

JsonReport::JsonReport(ConsoleChannel& channel) : channel_(channel) {}

void JsonReport::on_run_start(std::uint64_t count) {
    JsonRecord(channel_)
        .text("type", "suite")
        .text("event", "started")
        .number("test_count", count)
        .end();
}

void JsonReport::on_test_start(const TestDescriptor& test) {
    JsonRecord(channel_)
        .text("type", "test")
        .text("event", "started")
        .text("name", test.name)
        .end();
}

// The event word "timeout" belongs to this notice alone: a test that exceeded its time limit is
// reported by on_test_result as "failed" with a reason.
void JsonReport::on_test_slow(const TestDescriptor& test) {
    JsonRecord(channel_)
        .text("type", "test")
        .text("event", "timeout")
        .text("name", test.name)
        .end();
}

void JsonReport::on_test_result(const FinishedTest& result, const RunTally& tally) {
    const TestDescriptor& test = result.descriptor;
    const TestOutcome& outcome = result.outcome;
    const std::optional<std::chrono::nanoseconds>& time = result.duration;
    const std::string& output = result.output;
    // Benchmarks have their own line shape, without "event", "exec_time" or "stdout", and return
    // before event_word could call them failed.
    if (outcome.kind == TestOutcome::Benchmark) {
        const BenchFigures& figures = outcome.figures;
        JsonRecord record(channel_);
        record.text("type", "bench")
            .text("name", test.name)
            .number("median", saturating_nanoseconds(figures.median_ns))
            .number("deviation", saturating_nanoseconds(figures.max_ns - figures.min_ns));
        if (figures.mb_per_second != 0) {
            record.number("mib_per_second", figures.mb_per_second);
        }
        record.end();
        return;
    }
    JsonRecord record(channel_);
    record.text("type", "test").text("name", test.name).text("event", event_word(outcome.kind));
    // An untimed result has no "exec_time" member at all, rather than a zero.
    if (time) {
        record.text("exec_time", seconds_text(*time));
    }
    // Output of a passed test appears only with show_output on; for other outcomes it appears
    // whenever there is some.
    if (!output.empty() && (tally.show_output || outcome.kind != TestOutcome::Ok)) {
        record.text("stdout", output);
    }
    if (outcome.kind == TestOutcome::FailedWithMessage) {
        record.text("message", outcome.message);
    } else if (outcome.kind == TestOutcome::TimeLimitExceeded) {
        record.text("reason", "time limit exceeded");
    }
    record.end();
}

void JsonReport::on_run_end(const RunTally& tally, std::chrono::nanoseconds /*run_time*/) {
    // Allowed failures leave the suite "ok" yet are added to the "failed" number: none failed and
    // two allowed gives event "ok", "failed" 2 and "allowed_fail" 2.
    const bool success = tally.failed == 0;
    JsonRecord(channel_)
        .text("type", "suite")
        .text("event", success ? "ok" : "failed")
        .number("passed", tally.passed)
        .number("failed", tally.failed + tally.allowed_fail)
        .number("allowed_fail", tally.allowed_fail)
        .number("ignored", tally.ignored)
        .number("measured", tally.measured)
        .number("filtered_out", tally.filtered_out)
        .end();
}

}  // namespace flatland::harness::detail

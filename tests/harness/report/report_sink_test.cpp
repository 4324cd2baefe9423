// The report driver's handling of events: the order of log line, format call and tally update,
// the end check, and how the first I/O error ends the run.

#include "report/report_sink.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "fake_channel.hpp"
#include "io_error.hpp"
#include "report/log_file.hpp"
#include "report/pretty_report.hpp"
#include "report_fixtures.hpp"
#include "support/capture_failure.hpp"
#include "support/read_file.hpp"

namespace flatland::harness::detail::testing {
namespace {

using flatland::testing::read_file;

// TempDir() already ends in a path separator, so the pieces are joined directly. The prefix keeps
// these files apart from those of other test programs that share the directory.
std::string temp_path(const std::string& name) {
    return ::testing::TempDir() + "report_sink_test_" + name;
}

// Notes what the format was shown at each call.
class RecordingWriter final : public ReportWriter {
  public:
    // The pointer is kept, not the string, so the path must outlive the writer. With the default
    // null, on_test_result never touches the file system and its note has no "log" part.
    explicit RecordingWriter(const std::string* log_path = nullptr) : log_path_(log_path) {}

    std::vector<std::string> calls;

    void on_run_start(std::uint64_t count) override {
        calls.push_back("start " + std::to_string(count));
    }
    void on_test_start(const TestDescriptor& test) override {
        calls.push_back("test " + std::string(test.name));
    }
    void on_test_slow(const TestDescriptor& test) override {
        calls.push_back("slow " + std::string(test.name));
    }
    void on_test_result(const FinishedTest& result, const RunTally& tally) override {
        // The tally is read during the call, so the number noted is what had been counted before
        // this result arrived.
        std::string call = "result " + std::string(result.descriptor.name) + " [" + result.output +
                           "] counted " + std::to_string(tally.reported());
        // The file is read back while the sink is still inside the call, so the size noted
        // includes only log bytes that have already left the process's buffers.
        if (log_path_ != nullptr) {
            call += " log " + std::to_string(read_file(*log_path_).size());
        }
        calls.push_back(call);
    }
    void on_run_end(const RunTally& tally, std::chrono::nanoseconds) override {
        calls.push_back("end " + std::to_string(tally.reported()));
    }

  private:
    const std::string* log_path_;
};

TEST(ReportSink, LogsThenReportsThenCountsEachResult) {
    const std::string path = temp_path("order.log");
    LogFile log(path);
    RecordingWriter writer(&path);
    RunTally tally;
    // The log comes before the format in the list, and the byte counts expected below depend on
    // the log being served first.
    ReportSink sink(tally, {&log, &writer});
    // The 4 is the number of filtered-out tests. It comes back as tally.filtered_out, while
    // tally.total counts only the two tests sent.
    SerialRun({finished(unit_test("a"), TestOutcome::Ok, "out"),
               failed_with_message(unit_test("b"), "why")},
              4)
        .send_to(sink);
    // One of the two results is a failure, so finish() gives false.
    EXPECT_FALSE(sink.finish());

    // "ok a\n" is 5 bytes: the log line is on disk before the format sees the result, and the
    // format's tally does not count the result yet.
    EXPECT_EQ(writer.calls,
              (std::vector<std::string>{"start 2", "test a", "result a [out] counted 0 log 5",
                                        "test b", "result b [] counted 1 log 19", "end 2"}));
    // The second line, "failed: why b\n", is 14 bytes, which with the 5 of "ok a\n" makes the 19
    // noted at the second result.
    EXPECT_EQ(read_file(path), "ok a\nfailed: why b\n");
    EXPECT_EQ(tally.total, 2u);
    EXPECT_EQ(tally.filtered_out, 4u);
}

TEST(ReportSink, SlowEventsReachTheFormat) {
    RecordingWriter writer;
    RunTally tally;
    ReportSink sink(tally, {&writer});
    const std::vector<TestDescriptor> tests = {unit_test("a")};
    // The events carry pointers into the vector, so it has to stay alive and unchanged while the
    // sink is in use.
    sink.on_event(SelectedEvent{&tests});
    sink.on_event(SlowEvent{&tests[0]});
    // The extra parentheses around the vector keep the preprocessor from splitting the macro
    // argument at the commas inside the braces.
    EXPECT_EQ(writer.calls, (std::vector<std::string>{"start 1", "slow a"}));
}

TEST(RunTally, CountsEveryOutcomeInItsPlace) {
    RunTally tally;
    // Without this flag the passing test's output would not be kept, and the successes list
    // checked below would be empty.
    tally.show_output = true;
    tally.count(finished(unit_test("ok"), TestOutcome::Ok, "printed"));
    tally.count(finished(unit_test("failed"), TestOutcome::Failed, "boom\n"));
    tally.count(failed_with_message(unit_test("message"), "did not panic", "out\n"));
    tally.count(finished(unit_test("ignored"), TestOutcome::Ignored));
    tally.count(finished(unit_test("allowed"), TestOutcome::AllowedFailure, "hidden"));
    tally.count(bench_result(benchmark("bench"), BenchFigures{}));
    tally.count(finished(unit_test("late"), TestOutcome::TimeLimitExceeded, "slow"));

    EXPECT_EQ(tally.passed, 1u);
    // Failed, the failure with a message and the exceeded time limit add up to 3. The failures
    // list holds just the first two, because the late test goes to time_failures instead.
    EXPECT_EQ(tally.failed, 3u);
    EXPECT_EQ(tally.ignored, 1u);
    EXPECT_EQ(tally.allowed_fail, 1u);
    EXPECT_EQ(tally.measured, 1u);
    // One passed, three failed, one ignored, one allowed failure and one measured make 7, so an
    // allowed failure is counted apart from the failed ones.
    EXPECT_EQ(tally.reported(), 7u);
    // The size is asserted rather than expected, so a wrong count stops the test before the
    // element is indexed.
    ASSERT_EQ(tally.successes.size(), 1u);
    EXPECT_EQ(tally.successes[0].output, "printed");
    ASSERT_EQ(tally.failures.size(), 2u);
    EXPECT_EQ(tally.failures[0].test.name, "failed");
    EXPECT_EQ(tally.failures[0].output, "boom\n");
    // The note follows the output directly, with no line feed added.
    EXPECT_EQ(tally.failures[1].output, "out\nnote: did not panic");
    ASSERT_EQ(tally.time_failures.size(), 1u);
    EXPECT_EQ(tally.time_failures[0].output, "slow");

    // A passing test's output is only kept when something shows it.
    RunTally quiet;
    quiet.count(finished(unit_test("ok"), TestOutcome::Ok, "printed"));
    EXPECT_EQ(quiet.passed, 1u);
    EXPECT_TRUE(quiet.successes.empty());
}

// A test that failed every attempt shows each attempt's output and message, numbered, each on
// lines of its own; one that passed on a retry counts once, as passed.
TEST(RunTally, RetriedTestsShowEveryAttempt) {
    // The result itself stands for the last attempt, and failed_attempts holds the earlier ones in
    // order. Two earlier attempts and this one make the "3" in the text below.
    FinishedTest failing = finished(unit_test("failing"), TestOutcome::Failed, "third\n");
    failing.failed_attempts = {failed_with_message(unit_test("failing"), "did not panic", "first"),
                               finished(unit_test("failing"), TestOutcome::Failed)};
    // One failed attempt followed by a passing result, so the pass came on attempt 2. Its "boom\n"
    // must not show up among the failures.
    FinishedTest flaky = finished(unit_test("flaky"), TestOutcome::Ok);
    flaky.failed_attempts = {finished(unit_test("flaky"), TestOutcome::Failed, "boom\n")};
    RunTally tally;
    tally.count(failing);
    tally.count(flaky);

    EXPECT_EQ(tally.passed, 1u);
    EXPECT_EQ(tally.failed, 1u);
    ASSERT_EQ(tally.failures.size(), 1u);
    // The note follows "first" directly, as in an unretried failure, but a line feed is added
    // after it so that the next heading starts its own line. Attempt 2 has neither output nor
    // message and leaves only its heading. "third\n" already ends its line and gains nothing.
    EXPECT_EQ(
        tally.failures[0].output,
        "attempt 1 of 3:\nfirstnote: did not panic\nattempt 2 of 3:\nattempt 3 of 3:\nthird\n");
    EXPECT_EQ(attempts_note(failing), " (3 attempts)");
    EXPECT_EQ(attempts_note(flaky), " (passed on attempt 2)");
}

TEST(ReportSink, MissingResultIsAFailedCheckBeforeTheClosing) {
    RecordingWriter writer;
    RunTally tally;
    ReportSink sink(tally, {&writer});
    const std::vector<TestDescriptor> tests = {unit_test("a"), unit_test("b")};
    sink.on_event(FilteredOutEvent{0});
    sink.on_event(SelectedEvent{&tests});
    // Only the first of the two selected tests gets a result, which leaves "b" for the end check
    // to miss.
    sink.on_event(FinishedEvent{finished(tests[0], TestOutcome::Ok)});

    const auto failure = flatland::testing::capture_failure([&] { sink.finish(); });
    ASSERT_TRUE(failure.has_value());
    EXPECT_NE(failure->message.find("every selected test must be reported exactly once"),
              std::string::npos)
        << failure->message;
    // The last call is still the result of "a" and not an "end" call, so the check failed before
    // on_run_end was reached. The count is 0 because the format is called before the tally is
    // updated.
    EXPECT_EQ(writer.calls.back(), "result a [] counted 0");
}

TEST(ReportSink, FirstWriteErrorEndsTheRun) {
    // Writes: the run start, then "test <name> ... ", "ok" and "\n" per test.
    const std::vector<std::pair<std::size_t, std::string>> cases = {
        {1, ""},
        {6, "\nrunning 3 tests\ntest a ... ok\ntest b ... "},
        {11, "\nrunning 3 tests\ntest a ... ok\ntest b ... ok\ntest c ... ok\n"},
    };
    // Write 1 is the run start, 2 to 4 belong to "a", 5 to 7 to "b" and 8 to 10 to "c". So 6 is
    // the "ok" of "b", and 11 is the first write of the closing, made from finish().
    for (const auto& [failing_write, written] : cases) {
        SCOPED_TRACE(failing_write);
        FakeChannel channel;
        channel.failing_write = failing_write;
        PrettyReport pretty(channel, false, std::nullopt, NameColumn{}, false);
        RunTally tally;
        ReportSink sink(tally, {&pretty});
        const SerialRun run(
            {finished(unit_test("a"), TestOutcome::Ok), finished(unit_test("b"), TestOutcome::Ok),
             finished(unit_test("c"), TestOutcome::Ok)},
            0);
        // Both calls sit in one block because the error comes out of send_to for writes 1 and 6,
        // but out of finish() for write 11.
        EXPECT_THROW(
            {
                run.send_to(sink);
                sink.finish();
            },
            IoError);
        // The failing write is itself counted, so equality shows that nothing was written after
        // it. Its text never reaches the channel.
        EXPECT_EQ(channel.writes, failing_write);
        EXPECT_EQ(channel.text, written);
    }
}

TEST(ReportSink, ResultWhoseReportFailsIsNotCounted) {
    FakeChannel channel;
    channel.failing_write = 3;  // the "ok" of the only test
    PrettyReport pretty(channel, false, std::nullopt, NameColumn{}, false);
    RunTally tally;
    ReportSink sink(tally, {&pretty});
    EXPECT_THROW(SerialRun({finished(unit_test("a"), TestOutcome::Ok)}, 0).send_to(sink), IoError);
    EXPECT_EQ(channel.text, "\nrunning 1 test\ntest a ... ");
    // The tally is updated only after the format returns, so the exception leaves the count at 0
    // although the test itself passed.
    EXPECT_EQ(tally.passed, 0u);
}

TEST(ReportSink, LogWriteErrorComesBeforeTheFormatSeesTheResult) {
    // Linux's /dev/full can be opened, but writing to it fails with ENOSPC, so the error appears
    // at the first log write and not in the constructor.
    LogFile full("/dev/full");
    FakeChannel channel;
    PrettyReport pretty(channel, false, std::nullopt, NameColumn{}, false);
    RunTally tally;
    ReportSink sink(tally, {&full, &pretty});
    try {
        SerialRun({finished(unit_test("a"), TestOutcome::Ok)}, 0).send_to(sink);
        FAIL() << "the log write should have failed";
    } catch (const IoError& error) {
        EXPECT_STREQ(error.diagnostic(), "No space left on device (os error 28, ENOSPC)");
    }
    // The start of "a" was shown, so the log had written nothing up to then. The missing "ok"
    // shows that the log's error kept the result from the format, which comes second in the list.
    EXPECT_EQ(channel.text, "\nrunning 1 test\ntest a ... ");
}

}  // namespace
}  // namespace flatland::harness::detail::testing

/*
 * Drives run_tests with small hand-built selections and checks both the order of the events it
 * sends and the results they carry. Most tests build descriptors with entry or bench_entry, pack
 * them with select, and pass them to run, which returns a sink holding one text line per event
 * plus the finished results by name. One worker selects the serial mode on the calling thread,
 * while the larger counts used here exercise the threaded mode. The test bodies report back
 * through atomic counters that outlive a single test, so a test that reads a counter sets it to
 * zero first.
 */
#include "execution/run_loop.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <flatland/bencher.hpp>
#include <flatland/check.hpp>

#include "checks_internal.hpp"
#include "io_error.hpp"

namespace flatland::harness::detail {
namespace {

using namespace std::chrono_literals;

// An hour is far beyond the 250 ms of the longest body here, so a run with this threshold records
// no slow lines. Tests about slowness pass their own value.
constexpr auto never_slow = std::chrono::nanoseconds(std::chrono::hours(1));

// One line per event: "filtered 2", "selected 3", "started a", "slow a", "finished a".
class RecordingSink : public EventSink {
  public:
    std::vector<std::string> lines;
    // Keyed by test name, so names within one selection must be unique.
    std::map<std::string, FinishedTest> finished;

    // The sink takes no lock around its two containers, so it relies on run_tests delivering
    // events one at a time. An event of a kind not listed here leaves no line.
    void on_event(const RunEvent& event) override {
        if (const auto* e = std::get_if<FilteredOutEvent>(&event)) {
            lines.push_back("filtered " + std::to_string(e->count));
        } else if (const auto* e = std::get_if<SelectedEvent>(&event)) {
            lines.push_back("selected " + std::to_string(e->tests->size()));
        } else if (const auto* e = std::get_if<StartedEvent>(&event)) {
            lines.push_back("started " + std::string(e->test->name));
        } else if (const auto* e = std::get_if<SlowEvent>(&event)) {
            lines.push_back("slow " + std::string(e->test->name));
        } else if (const auto* e = std::get_if<FinishedEvent>(&event)) {
            const std::string name(e->result.descriptor.name);
            lines.push_back("finished " + name);
            // emplace refuses a key that is already present and keeps the first result, so a
            // second finish under the same name fails the running test here.
            EXPECT_TRUE(finished.emplace(name, e->result).second) << name << " finished twice";
        }
    }

    // A line that was not recorded yields lines.size(), which compares as later than every
    // recorded line.
    std::size_t index_of(const std::string& line) const {
        return static_cast<std::size_t>(std::find(lines.begin(), lines.end(), line) -
                                        lines.begin());
    }
};

// Atomic because the bodies that increment these may run on several worker threads at once.
std::atomic<int> passing_calls{0};
std::atomic<int> ignored_calls{0};
std::atomic<int> bench_calls{0};

void passing() {
    passing_calls.fetch_add(1);
}
void must_not_run() {
    ignored_calls.fetch_add(1);
}
// Prints before it fails, so tests can check that captured output comes ahead of the failure
// report.
void failing_check() {
    std::cout << "before the check\n";
    FLATLAND_ASSERT_EQ(1 + 1, 3);
}
void throwing_runtime_error() {
    throw std::runtime_error("plain exception");
}
// Not derived from std::exception, so there is no what() text and a report can only name the type.
struct Oddity {};
void throwing_non_standard_type() {
    throw Oddity{};
}
// A non-zero status. It is wrapped in test_body where it is used, since an entry takes a TestFn
// and this function returns a value.
int returning_status() {
    return 3;
}
// 250 ms is well past the 50 ms slow threshold and the 100 ms time limit used below, so those
// tests don't depend on close timing.
void sleeping() {
    std::this_thread::sleep_for(250ms);
}
void bench_counting(Bencher& bencher) {
    // Counts calls of the benchmark function, not iterations of the lambda, so the count is 1
    // however often iter repeats its work.
    bench_calls.fetch_add(1);
    bencher.iter([] { return 1 + 1; });
}

// The default location is evaluated where entry is called, so each descriptor points at its own
// line in the test that built it.
TestDescriptor entry(std::string_view name, TestFn function, core::Location where = FLATLAND_HERE) {
    TestDescriptor test;
    test.name = name;
    test.function = function;
    test.location = where;
    return test;
}

// Storing a BenchFn rather than a TestFn is what makes the entry a benchmark. The location keeps
// its default.
TestDescriptor bench_entry(std::string_view name, BenchFn function) {
    TestDescriptor test;
    test.name = name;
    test.function = function;
    return test;
}

// The filtered count is only a number to be reported. Nothing is filtered here, and all the given
// tests are selected.
Selection select(std::vector<TestDescriptor> tests, std::uint64_t filtered_out = 0) {
    return Selection{std::move(tests), filtered_out};
}

RecordingSink run(const RunOptions& options, const Selection& selection, std::uint64_t workers,
                  std::chrono::nanoseconds slow_after = never_slow) {
    RecordingSink sink;
    detail::run_tests(options, selection, sink, workers, slow_after);
    return sink;
}

TEST(RunLoop, SerialModeRunsEachTestBetweenItsStartAndFinish) {
    // Serial tests run on this thread, so the failure report checked below carries this name.
    core::detail::set_current_thread_name("main");
    passing_calls = 0;
    const Selection selection = select(
        {entry("a::first", passing), entry("b::second", failing_check), entry("c::third", passing)},
        2);
    const RecordingSink sink = run(RunOptions{}, selection, 1);

    EXPECT_EQ(sink.lines, (std::vector<std::string>{"filtered 2", "selected 3", "started a::first",
                                                    "finished a::first", "started b::second",
                                                    "finished b::second", "started c::third",
                                                    "finished c::third"}));
    // The first and third tests both ran, so the failure between them did not end the run.
    EXPECT_EQ(passing_calls, 2);
    const FinishedTest& failed = sink.finished.at("b::second");
    EXPECT_EQ(failed.outcome.kind, TestOutcome::Failed);
    // The report follows what the test printed, and names the main thread.
    EXPECT_EQ(failed.output.rfind("before the check\nthread 'main' panicked at 'assertion failed: "
                                  "`(left == right)`\n  left: `2`,\n right: `3`', ",
                                  0),
              0u)
        << failed.output;
    EXPECT_EQ(sink.finished.at("a::first").output, "");
    // The failure was handled: the thread has no failure in progress for the next test.
    EXPECT_EQ(core::detail::failures_in_progress(), 0);
}

TEST(RunLoop, ParallelModeKeepsAtMostTheWorkerCountRunning) {
    passing_calls = 0;
    std::vector<TestDescriptor> tests;
    const std::vector<std::string> names = {"t0", "t1", "t2", "t3", "t4", "t5", "t6"};
    for (const auto& name : names) {
        tests.push_back(entry(name, passing));
    }
    const Selection selection = select(tests);
    const RecordingSink sink = run(RunOptions{}, selection, 3);

    // Two header lines, then a start and a finish for each of seven tests: 2 + 2 * 7 = 16. This is
    // an ASSERT because the lines below are read by index.
    ASSERT_EQ(sink.lines.size(), 2 + 2 * names.size());
    EXPECT_EQ(sink.lines[0], "filtered 0");
    EXPECT_EQ(sink.lines[1], "selected 7");
    // Replays the events as a running count. With three workers, a fourth start before any finish
    // would raise it to 4 and fail the upper bound.
    int in_flight = 0;
    std::size_t started = 0;
    for (std::size_t i = 2; i < sink.lines.size(); ++i) {
        if (sink.lines[i].starts_with("started ")) {
            // Tests start in run order.
            EXPECT_EQ(sink.lines[i], "started " + names[started++]);
            ++in_flight;
        } else {
            --in_flight;
        }
        EXPECT_GE(in_flight, 0);
        EXPECT_LE(in_flight, 3);
    }
    EXPECT_EQ(sink.finished.size(), names.size());
    EXPECT_EQ(passing_calls, 7);
}

TEST(RunLoop, WithMoreWorkersThanTestsAllStartBeforeAnyFinishes) {
    const Selection selection =
        select({entry("a", passing), entry("b", sleeping), entry("c", passing)});
    const RecordingSink sink = run(RunOptions{}, selection, 8);
    ASSERT_EQ(sink.lines.size(), 8u);
    EXPECT_EQ(sink.lines[2], "started a");
    EXPECT_EQ(sink.lines[3], "started b");
    EXPECT_EQ(sink.lines[4], "started c");
    // The sleeping test finishes last although it started second.
    EXPECT_EQ(sink.lines[7], "finished b");
}

TEST(RunLoop, ThreadTestsReportFailuresUnderTheirFullName) {
    const Selection selection = select({entry("suite::module::failing_check", failing_check),
                                        entry("suite::runtime_error", throwing_runtime_error),
                                        entry("suite::oddity", throwing_non_standard_type),
                                        entry("suite::status", &test_body<&returning_status>)});
    // With several workers, a failure report names the test's thread by the full test name instead
    // of "main".
    const RecordingSink sink = run(RunOptions{}, selection, 4);

    const FinishedTest& check = sink.finished.at("suite::module::failing_check");
    EXPECT_EQ(check.outcome.kind, TestOutcome::Failed);
    EXPECT_EQ(check.output.rfind("before the check\nthread 'suite::module::failing_check' "
                                 "panicked at 'assertion failed: ",
                                 0),
              0u)
        << check.output;

    // The expected text pins where this test's entry call sits in this source file, so moving that
    // call means updating the string.
    const FinishedTest& plain = sink.finished.at("suite::runtime_error");
    EXPECT_EQ(plain.outcome.kind, TestOutcome::Failed);
    // An exception that escapes a test is named with its type, at the test's location.
    EXPECT_EQ(plain.output.rfind("thread 'suite::runtime_error' panicked at 'uncaught exception "
                                 "std::runtime_error: plain exception', "
                                 "tests/harness/execution/run_loop_test.cpp:183:",
                                 0),
              0u)
        << plain.output;

    const FinishedTest& oddity = sink.finished.at("suite::oddity");
    EXPECT_EQ(oddity.outcome.kind, TestOutcome::Failed);
    EXPECT_NE(oddity.output.find("Oddity"), std::string::npos) << oddity.output;

    const FinishedTest& status = sink.finished.at("suite::status");
    EXPECT_EQ(status.outcome.kind, TestOutcome::Failed);
    // test_body turns the returned value into a failed comparison with 0: left is the 3 from
    // returning_status, right is the required 0.
    EXPECT_NE(status.output.find("left: `3`,\n right: `0`: the test returned a termination value "
                                 "with a non-zero status code (3) which indicates a failure"),
              std::string::npos)
        << status.output;
}

TEST(RunLoop, ExpectedFailuresSeeTheFailureTextOrThePayloadType) {
    TestDescriptor matching = entry("matching", throwing_runtime_error);
    // "plain" is only part of the thrown text "plain exception", so a substring is enough to turn
    // the failure into Ok.
    matching.expected_failure = {ExpectedFailure::WithMessage, "plain"};
    TestDescriptor non_text = entry("non_text", throwing_non_standard_type);
    // Oddity carries no text to search, so the expectation cannot be met and the outcome message
    // names the payload's type instead.
    non_text.expected_failure = {ExpectedFailure::WithMessage, "plain"};
    const RecordingSink sink = run(RunOptions{}, select({matching, non_text}), 1);

    EXPECT_EQ(sink.finished.at("matching").outcome.kind, TestOutcome::Ok);
    const TestOutcome& outcome = sink.finished.at("non_text").outcome;
    EXPECT_EQ(outcome.kind, TestOutcome::FailedWithMessage);
    EXPECT_NE(outcome.message.find("found non-string value: `flatland::harness::detail::(anonymous "
                                   "namespace)::Oddity`"),
              std::string::npos)
        << outcome.message;
}

TEST(RunLoop, IgnoredTestsFinishWithoutBeingCalled) {
    ignored_calls = 0;
    TestDescriptor ignored = entry("ignored", must_not_run);
    ignored.ignored = true;
    // Both modes must produce the same lines. The counter is reset once before the loop, so the
    // final check for 0 covers both runs.
    for (const std::uint64_t workers : {1u, 4u}) {
        const RecordingSink sink = run(RunOptions{}, select({ignored}), workers);
        EXPECT_EQ(sink.lines, (std::vector<std::string>{"filtered 0", "selected 1",
                                                        "started ignored", "finished ignored"}));
        EXPECT_EQ(sink.finished.at("ignored").outcome.kind, TestOutcome::Ignored);
    }
    EXPECT_EQ(ignored_calls, 0);
}

TEST(RunLoop, BenchModeWithoutTestsIgnoresTestsAndMeasuresBenchmarks) {
    ignored_calls = 0;
    bench_calls = 0;
    RunOptions options;
    // With these two options together, the plain test ends as Ignored and only the benchmark is
    // run and measured.
    options.bench_mode = true;
    options.run_tests = false;
    const RecordingSink sink = run(
        options, select({entry("test", must_not_run), bench_entry("bench", bench_counting)}), 2);

    EXPECT_EQ(ignored_calls, 0);
    EXPECT_EQ(sink.finished.at("test").outcome.kind, TestOutcome::Ignored);
    const TestOutcome& bench = sink.finished.at("bench").outcome;
    EXPECT_EQ(bench.kind, TestOutcome::Benchmark);
    EXPECT_GT(bench.figures.median_ns, 0);
    EXPECT_LE(bench.figures.min_ns, bench.figures.median_ns);
    EXPECT_EQ(bench_calls, 1);
}

TEST(RunLoop, OutsideBenchModeABenchmarkRunsOnceAsATest) {
    bench_calls = 0;
    const RecordingSink sink = run(RunOptions{}, select({bench_entry("bench", bench_counting)}), 1);
    // The same benchmark function ends as Ok here, not as Benchmark, because bench mode is off.
    EXPECT_EQ(sink.finished.at("bench").outcome.kind, TestOutcome::Ok);
    EXPECT_EQ(bench_calls, 1);
}

TEST(RunLoop, DurationsAreMeasuredOnlyWithTimeOptions) {
    TestDescriptor ignored = entry("ignored", must_not_run);
    ignored.ignored = true;
    const Selection selection = select({entry("passing", passing), ignored});
    for (const std::uint64_t workers : {1u, 2u}) {
        const RecordingSink without = run(RunOptions{}, selection, workers);
        EXPECT_FALSE(without.finished.at("passing").duration.has_value());

        RunOptions timed;
        // Setting the optional, even to default values, is what turns measuring on. The ignored
        // test still has no duration, since its body is not called.
        timed.time_options = TimeOptions{};
        const RecordingSink with = run(timed, selection, workers);
        EXPECT_TRUE(with.finished.at("passing").duration.has_value());
        EXPECT_FALSE(with.finished.at("ignored").duration.has_value());
    }
}

TEST(RunLoop, EnforcedLimitsJudgeTheMeasuredDuration) {
    RunOptions options;
    options.time_options = TimeOptions{};
    options.time_options->enforce_limits = true;
    // The body itself succeeds, but its 250 ms exceed both values, so the measured time alone
    // decides the outcome.
    options.time_options->unit = {10ms, 100ms};
    const RecordingSink sink = run(options, select({entry("sleeping", sleeping)}), 1);
    const FinishedTest& result = sink.finished.at("sleeping");
    EXPECT_EQ(result.outcome.kind, TestOutcome::TimeLimitExceeded);
    // sleep_for blocks for at least the requested time, so the lower bound holds. No upper bound
    // is checked, since scheduling may add any delay.
    EXPECT_GE(*result.duration, 250ms);
}

TEST(RunLoop, WithoutCaptureNothingIsCollected) {
    RunOptions options;
    options.nocapture = true;
    const RecordingSink sink = run(options, select({entry("failing", failing_check)}), 2);
    EXPECT_EQ(sink.finished.at("failing").outcome.kind, TestOutcome::Failed);
    // The body does print and fail, yet the result's output stays empty because nothing was
    // captured.
    EXPECT_EQ(sink.finished.at("failing").output, "");
}

TEST(RunLoop, ATestPastItsDeadlineIsReportedSlowOnce) {
    const Selection selection = select({entry("quick", passing), entry("sleepy", sleeping)});
    // Needs more than one worker, as the serial mode sends no slow events. The sleepy test crosses
    // 50 ms and runs about 200 ms longer, which leaves time for a wrong second report to show up.
    const RecordingSink sink = run(RunOptions{}, selection, 2, 50ms);

    EXPECT_EQ(std::count(sink.lines.begin(), sink.lines.end(), "slow sleepy"), 1);
    EXPECT_EQ(std::count(sink.lines.begin(), sink.lines.end(), "slow quick"), 0);
    EXPECT_LT(sink.index_of("started sleepy"), sink.index_of("slow sleepy"));
    EXPECT_LT(sink.index_of("slow sleepy"), sink.index_of("finished sleepy"));
}

TEST(RunLoop, SerialModeNeverReportsSlowTests) {
    // The test outlasts the 1 ms threshold many times over, and still no slow line appears between
    // its start and finish.
    const RecordingSink sink = run(RunOptions{}, select({entry("sleepy", sleeping)}), 1, 1ms);
    EXPECT_EQ(sink.lines, (std::vector<std::string>{"filtered 0", "selected 1", "started sleepy",
                                                    "finished sleepy"}));
}

// Meeting point for the two printing tests. It must be zero before a run, or they would not wait
// for each other.
std::atomic<int> concurrent_ready{0};

template <char Tag>
void print_while_the_other_prints() {
    concurrent_ready.fetch_add(1);
    // Bounds the wait, so if the other test never starts this one goes on after five seconds
    // instead of hanging.
    const auto give_up = std::chrono::steady_clock::now() + 5s;
    while (concurrent_ready.load() < 2 && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::yield();
    }
    // Even numbers go to cout and odd ones to cerr, so the capture must keep both streams in one
    // sequence: x0, x1, x2 and so on.
    for (int i = 0; i < 500; ++i) {
        (i % 2 == 0 ? std::cout : std::cerr) << Tag << i << '\n';
    }
    // Holds for 'x' and fails for 'y', so one run covers both a passing capture and one that ends
    // with a failure report.
    FLATLAND_ASSERT(Tag == 'x');
}

TEST(RunLoop, ConcurrentTestsEachCaptureOnlyTheirOwnOutput) {
    concurrent_ready = 0;
    const Selection selection = select({entry("print::x", print_while_the_other_prints<'x'>),
                                        entry("print::y", print_while_the_other_prints<'y'>)});
    const RecordingSink sink = run(RunOptions{}, selection, 2);

    std::string expected_x;
    std::string expected_y;
    for (int i = 0; i < 500; ++i) {
        // A char plus a std::string concatenates, so i = 0 appends "x0" and a newline.
        expected_x += 'x' + std::to_string(i) + '\n';
        expected_y += 'y' + std::to_string(i) + '\n';
    }
    EXPECT_EQ(sink.finished.at("print::x").outcome.kind, TestOutcome::Ok);
    EXPECT_EQ(sink.finished.at("print::x").output, expected_x);
    expected_y += "thread 'print::y' panicked at 'assertion failed: Tag == 'x'', ";
    const std::string& output_y = sink.finished.at("print::y").output;
    // Compares only the beginning, because the report goes on with a source location.
    EXPECT_EQ(output_y.substr(0, expected_y.size()), expected_y);
}

class FailingSink : public RecordingSink {
  public:
    void on_event(const RunEvent& event) override {
        // Records before throwing, so the finish that triggers the error is still the last line in
        // the sink.
        RecordingSink::on_event(event);
        if (std::holds_alternative<FinishedEvent>(event)) {
            throw IoError("report closed");
        }
    }
};

TEST(RunLoop, AnErrorOfTheReportStopsTheRunAtOnce) {
    const Selection selection =
        select({entry("a", passing), entry("b", sleeping), entry("c", sleeping)});
    // Calls run_tests directly because the run helper creates a plain RecordingSink of its own.
    FailingSink sink;
    // All three tests start, and a finishes first while b and c sleep. The error from that first
    // finish must reach the caller before any other finish is delivered.
    EXPECT_THROW(detail::run_tests(RunOptions{}, selection, sink, 3, never_slow), IoError);
    // The sleeping tests are still running; their results land in a queue they share.
    EXPECT_EQ(sink.lines.back(), "finished a");
}

}  // namespace
}  // namespace flatland::harness::detail

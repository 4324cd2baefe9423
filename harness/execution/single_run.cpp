#include "execution/single_run.hpp"

#include <unistd.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <flatland/bencher.hpp>

#include "execution/call_boundary.hpp"
#include "execution/crash_handler.hpp"
#include "execution/death_check.hpp"
#include "execution/forked_process.hpp"
#include "execution/output_capture.hpp"
#include "execution/running_tests.hpp"
#include "execution/threads.hpp"

namespace flatland::harness::detail {
namespace {

using Clock = std::chrono::steady_clock;

// Benchmarks run as benchmarks only in benchmark mode; otherwise their body runs once, as a test.
bool measures_benchmark(const RunOptions& options, const TestDescriptor& test) {
    return options.bench_mode && test.is_benchmark();
}

FinishedTest run_here(const RunOptions& options, const TestDescriptor& test) {
    CaptureBuffer capture;
    Bencher bencher(measures_benchmark(options, test) ? Bencher::Mode::Measure
                                                      : Bencher::Mode::Once);
    std::optional<std::chrono::nanoseconds> duration;
    std::chrono::nanoseconds elapsed{};
    TestEnding ending;
    {
        std::optional<OutputCapture> redirect;
        if (!options.nocapture) {
            redirect.emplace(capture);
        }
        const Clock::time_point started = Clock::now();
        const RunningTest running(test.name, current_os_thread_name(), started);
        const CrashContext crash_context(test.name, &capture, started);
        const DeathCheckScope death_checks(test.name);
        const pid_t process = ::getpid();
        ending = call_test_function(test.function, bencher, test.location);
        if (::getpid() != process) {
            end_forked_process(test.name, ending);
        }
        elapsed = Clock::now() - started;
        // A check that failed on a thread this test started, which nothing caught, is the
        // test's failure, unless the test failed by itself already.
        if (std::optional<std::string> stray = running.stray_failure();
            stray && ending.returned_normally) {
            capture.append("note: a thread that this test started failed a check: " + *stray +
                           "\n");
            ending = TestEnding{false, std::move(*stray), {}};
        }
    }
    if (options.time_options) {
        duration = elapsed;
    }
    TestOutcome outcome = judge_outcome(test, ending, options.time_options, duration);
    if (measures_benchmark(options, test) && outcome.kind == TestOutcome::Ok) {
        outcome.kind = TestOutcome::Benchmark;
        outcome.figures = bencher.figures();
    }
    return FinishedTest{.descriptor = test,
                        .outcome = std::move(outcome),
                        .duration = duration,
                        .output = capture.copy_bytes(),
                        .elapsed = elapsed,
                        .failure_text = std::move(ending.failure_text),
                        .failure_location = ending.failure_location};
}

// A failed test runs again, on the same thread, until an attempt passes or the retries are used.
FinishedTest run_attempts(const RunOptions& options, const TestDescriptor& test) {
    FinishedTest result = run_here(options, test);
    std::vector<FinishedTest> failed_attempts;
    while (result.failed() && failed_attempts.size() < options.retries) {
        failed_attempts.push_back(std::move(result));
        result = run_here(options, test);
    }
    result.failed_attempts = std::move(failed_attempts);
    return result;
}

}  // namespace

std::optional<TestThread> run_one_test(const std::shared_ptr<const RunOptions>& options,
                                       const TestDescriptor& test, std::size_t position,
                                       Ignoring ignoring, Placement placement,
                                       const std::shared_ptr<ResultQueue>& queue) {
    if (test.ignored || ignoring == Ignoring::Forced) {
        queue->put({position, FinishedTest{.descriptor = test,
                                           .outcome = TestOutcome{TestOutcome::Ignored, {}, {}}}});
        return std::nullopt;
    }
    if (placement == Placement::CallingThread) {
        queue->put({position, run_attempts(*options, test)});
        return std::nullopt;
    }
    // The thread gets its own copy of the test and shares the options: the run may end before
    // an abandoned thread does.
    return TestThread(std::string(test.name), options->test_stack_size,
                      [options, test, position, queue] {
                          queue->put({position, run_attempts(*options, test)});
                      });
}

}  // namespace flatland::harness::detail

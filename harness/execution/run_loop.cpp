#include "execution/run_loop.hpp"

#include <algorithm>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include "execution/death_check.hpp"
#include "execution/isolated_run.hpp"
#include "execution/output_capture.hpp"
#include "execution/single_run.hpp"

namespace flatland::harness::detail {
namespace {

using Clock = ResultQueue::Clock;

// Benchmark mode without tests (--bench alone) finishes ordinary tests as ignored.
Ignoring ignoring(const RunOptions& options, const TestDescriptor& test) {
    return !options.run_tests && !test.is_benchmark() ? Ignoring::Forced : Ignoring::AsMarked;
}

// A started test that has not been reported as slow yet, and when it will be.
struct SlowWatch {
    std::size_t position;
    Clock::time_point deadline;
};

class ParallelRun {
  public:
    ParallelRun(const RunOptions& options, const std::vector<TestDescriptor>& tests,
                EventSink& sink, std::uint64_t workers, std::chrono::nanoseconds slow_after)
        : options_(options),
          tests_(tests),
          sink_(sink),
          workers_(workers),
          slow_after_(slow_after) {}

    void run() {
        std::size_t next = 0;
        std::uint64_t pending = 0;
        while (next < tests_.size() || pending > 0) {
            while (pending < workers_ && next < tests_.size()) {
                start(next++);
                ++pending;
            }
            QueuedResult finished = wait_for_result();
            std::erase_if(running_, [&](const SlowWatch& running) {
                return running.position == finished.position;
            });
            // The test has put its result; its thread is only ending now. Joined a little
            // later, when it has surely ended, so that the run does not wait for it.
            if (std::optional<TestThread>& thread = threads_[finished.position]) {
                ending_.push_back(std::move(*thread));
                thread.reset();
                while (ending_.size() > workers_) {
                    ending_.front().join();
                    ending_.pop_front();
                }
            }
            sink_.on_event(FinishedEvent{std::move(finished.result)});
            --pending;
        }
        for (TestThread& thread : ending_) {
            thread.join();
        }
    }

  private:
    void start(std::size_t position) {
        running_.push_back({position, Clock::now() + slow_after_});
        const TestDescriptor& test = tests_[position];
        sink_.on_event(StartedEvent{&test});
        threads_[position] = run_one_test(shared_options_, test, position, ignoring(options_, test),
                                          Placement::OwnThread, queue_);
    }

    // Blocks on the queue, with a time limit only while a running test's deadline lies ahead.
    QueuedResult wait_for_result() {
        while (true) {
            if (running_.empty()) {
                return queue_->take();
            }
            const auto earliest = std::min_element(
                running_.begin(), running_.end(),
                [](const SlowWatch& a, const SlowWatch& b) { return a.deadline < b.deadline; });
            std::optional<QueuedResult> finished = queue_->take_until(earliest->deadline);
            report_slow_tests();
            if (finished) {
                return std::move(*finished);
            }
        }
    }

    void report_slow_tests() {
        const auto now = Clock::now();
        std::vector<std::size_t> due;
        std::erase_if(running_, [&](const SlowWatch& running) {
            if (running.deadline > now) {
                return false;
            }
            due.push_back(running.position);
            return true;
        });
        for (const std::size_t position : due) {
            sink_.on_event(SlowEvent{&tests_[position]});
        }
    }

    const RunOptions& options_;
    const std::shared_ptr<const RunOptions> shared_options_ =
        std::make_shared<const RunOptions>(options_);
    const std::vector<TestDescriptor>& tests_;
    EventSink& sink_;
    const std::uint64_t workers_;
    const std::chrono::nanoseconds slow_after_;
    // Shared with the test threads, which may outlive this run when the report fails.
    const std::shared_ptr<ResultQueue> queue_ = std::make_shared<ResultQueue>();
    std::vector<SlowWatch> running_;
    // Threads whose tests have finished, oldest first, until they are joined.
    std::deque<TestThread> ending_;
    // By position; one that is still joinable when the run ends early is abandoned.
    std::vector<std::optional<TestThread>> threads_ =
        std::vector<std::optional<TestThread>>(tests_.size());
};

void run_serially(const RunOptions& options, const std::vector<TestDescriptor>& tests,
                  EventSink& sink) {
    const auto queue = std::make_shared<ResultQueue>();
    const auto shared_options = std::make_shared<const RunOptions>(options);
    for (std::size_t position = 0; position < tests.size(); ++position) {
        const TestDescriptor& test = tests[position];
        sink.on_event(StartedEvent{&test});
        run_one_test(shared_options, test, position, ignoring(options, test),
                     Placement::CallingThread, queue);
        sink.on_event(FinishedEvent{queue->take().result});
    }
}

}  // namespace

bool run_tests(const RunOptions& options, const Selection& selection, EventSink& sink,
               std::uint64_t workers, std::chrono::nanoseconds slow_after) {
    // Benchmarks measure this process: they run in it whatever the isolation.
    if (options.isolation.isolation == Isolation::Process && !options.bench_mode) {
        sink.on_event(FilteredOutEvent{selection.filtered_out});
        sink.on_event(SelectedEvent{&selection.tests});
        return run_isolated(options, selection.tests, sink, workers, slow_after);
    }
    if (!options.nocapture) {
        // Before any test thread exists, so that no thread sees the streams change.
        install_output_routing();
    }
    set_death_check_child(options.death_check_child);
    sink.on_event(FilteredOutEvent{selection.filtered_out});
    sink.on_event(SelectedEvent{&selection.tests});
    if (workers <= 1) {
        run_serially(options, selection.tests, sink);
    } else {
        ParallelRun(options, selection.tests, sink, workers, slow_after).run();
    }
    return true;
}

}  // namespace flatland::harness::detail

#include "execution/isolated_run.hpp"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "execution/crash_report_names.hpp"
#include "execution/signal_description.hpp"
#include "execution/worker_process.hpp"
#include "execution/worker_protocol.hpp"

namespace flatland::harness::detail {
namespace {

using Clock = std::chrono::steady_clock;

// One worker and the test it runs.
struct Slot {
    std::optional<WorkerProcess> worker;
    FrameReader frames;
    std::optional<std::size_t> position;  // of the test running, none when idle
    Clock::time_point attempt_started{};
    std::optional<Clock::time_point> slow_at;  // until reported
    std::optional<Clock::time_point> kill_at;
    bool worker_ready = false;  // a worker's start-up does not count against the time limit
    std::optional<CrashRecord> crash;
    std::vector<FinishedTest> failed_attempts;
};

std::string seconds_word(const std::string& seconds) {
    return seconds == "1" ? " second" : " seconds";
}

class IsolatedRun {
  public:
    IsolatedRun(const RunOptions& options, const std::vector<TestDescriptor>& tests,
                EventSink& sink, std::uint64_t workers, std::chrono::nanoseconds slow_after)
        : options_(options),
          tests_(tests),
          sink_(sink),
          report_slow_(workers > 1),
          slow_after_(slow_after),
          slots_(std::max<std::size_t>(1, std::min<std::size_t>(workers, tests.size()))) {}

    bool run() {
        std::size_t next = 0;
        for (;;) {
            for (Slot& slot : slots_) {
                while (!slot.position && next < tests_.size()) {
                    start(slot, next++);
                }
            }
            if (std::none_of(slots_.begin(), slots_.end(),
                             [](const Slot& slot) { return slot.position.has_value(); })) {
                break;
            }
            wait_and_handle();
        }
        for (Slot& slot : slots_) {
            if (slot.worker) {
                const int status = slot.worker->finish();
                slot.worker.reset();
                if (status != 0) {
                    report_unclean_end(status, "after its last test");
                }
            }
        }
        return clean_;
    }

  private:
    void start(Slot& slot, std::size_t position) {
        const TestDescriptor& test = tests_[position];
        sink_.on_event(StartedEvent{&test});
        const bool forced_ignore = !options_.run_tests && !test.is_benchmark();
        if (test.ignored || forced_ignore) {
            sink_.on_event(FinishedEvent{FinishedTest{
                .descriptor = test, .outcome = TestOutcome{TestOutcome::Ignored, {}, {}}}});
            return;
        }
        slot.position = position;
        slot.slow_at = report_slow_ ? std::optional(Clock::now() + slow_after_) : std::nullopt;
        begin_attempt(slot);
    }

    void begin_attempt(Slot& slot) {
        // The report's lines so far come before anything the test writes past its capture.
        std::cout.flush();
        std::fflush(stdout);
        const TestDescriptor& test = tests_[*slot.position];
        slot.attempt_started = Clock::now();
        slot.kill_at.reset();
        if (!slot.worker) {
            slot.worker_ready = false;
            if (std::optional<WorkerProcess> started = WorkerProcess::start(options_.arguments)) {
                slot.worker.emplace(std::move(*started));
            }
            slot.frames = FrameReader{};
            if (!slot.worker) {
                finish_attempt(slot, failed(test, "could not start a worker process: " +
                                                      std::string(std::strerror(errno))));
                return;
            }
        }
        start_time_limit(slot);
        // A worker that has gone is found by the wait that follows.
        slot.worker->send_test({std::string(test.name), note_pending_});
    }

    void start_time_limit(Slot& slot) {
        slot.kill_at.reset();
        if (options_.isolation.timeout && slot.worker_ready && slot.position) {
            slot.kill_at = Clock::now() + options_.isolation.timeout->limit;
        }
    }

    void wait_and_handle() {
        std::vector<pollfd> watched;
        std::vector<Slot*> owners;
        std::optional<Clock::time_point> deadline;
        for (Slot& slot : slots_) {
            if (!slot.worker) {
                continue;
            }
            for (const int descriptor :
                 {slot.worker->socket(), slot.worker->process_descriptor()}) {
                if (descriptor >= 0) {
                    watched.push_back({descriptor, POLLIN, 0});
                    owners.push_back(&slot);
                }
            }
            for (const auto& due : {slot.slow_at, slot.kill_at}) {
                if (due && slot.position && (!deadline || *due < *deadline)) {
                    deadline = due;
                }
            }
        }
        int wait_milliseconds = -1;
        if (deadline) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
            wait_milliseconds = static_cast<int>(std::max<std::int64_t>(0, left.count()));
        }
        if (::poll(watched.data(), watched.size(), wait_milliseconds) < 0 && errno != EINTR) {
            throw std::runtime_error("poll failed");
        }
        std::vector<Slot*> ready;
        for (std::size_t i = 0; i < watched.size(); ++i) {
            if (watched[i].revents != 0 &&
                std::find(ready.begin(), ready.end(), owners[i]) == ready.end()) {
                ready.push_back(owners[i]);
            }
        }
        for (Slot* slot : ready) {
            read_from(*slot);
        }
        const Clock::time_point now = Clock::now();
        for (Slot& slot : slots_) {
            if (slot.position && slot.slow_at && *slot.slow_at <= now) {
                slot.slow_at.reset();
                sink_.on_event(SlowEvent{&tests_[*slot.position]});
            }
            if (slot.position && slot.kill_at && *slot.kill_at <= now) {
                kill(slot);
            }
        }
    }

    void read_from(Slot& slot) {
        const bool open = slot.worker->read_available(slot.frames);
        while (std::optional<Frame> frame = slot.frames.next()) {
            if (frame->kind == FrameKind::Ready) {
                slot.worker_ready = true;
                start_time_limit(slot);
            } else if (frame->kind == FrameKind::Crash) {
                slot.crash = decode_crash(frame->payload);
            } else if (frame->kind == FrameKind::Result && slot.position) {
                std::optional<TestAnswer> answer =
                    decode_answer(tests_[*slot.position], frame->payload);
                if (!answer) {
                    // Not what a worker writes: it cannot be trusted with more tests.
                    slot.worker->kill_group();
                    slot.worker.reset();
                    finish_attempt(slot, failed(tests_[*slot.position],
                                                "the worker process's answer could not be read"));
                    return;
                }
                note_pending_ = note_pending_ && answer->note_pending;
                finish_attempt(slot, std::move(answer->result));
            }
        }
        if (!open) {
            worker_ended(slot);
        }
    }

    // The worker has ended on its own: by a crash, an exit or an abort, or between tests.
    void worker_ended(Slot& slot) {
        const int status = slot.worker->reap();
        slot.worker.reset();
        std::optional<CrashRecord> crash = std::exchange(slot.crash, std::nullopt);
        if (!slot.position) {
            report_unclean_end(status, "between tests");
            return;
        }
        const TestDescriptor& test = tests_[*slot.position];
        FinishedTest result = failed(test, {});
        if (crash) {
            result.output = std::move(crash->output);
            if (!result.output.empty() && !result.output.ends_with('\n')) {
                result.output += '\n';
            }
            result.output += with_named_frames(crash->report);
            result.failure_text = std::move(crash->cause);
        } else {
            const std::string cause = "the test's process ended " + how_process_ended(status);
            result.output = cause + "\n";
            result.failure_text = cause;
        }
        finish_attempt(slot, std::move(result));
    }

    // Past the time limit: the worker and every process in its group die.
    void kill(Slot& slot) {
        slot.worker->kill_group();
        slot.worker->reap();
        slot.worker.reset();
        slot.crash.reset();
        const std::string& seconds = options_.isolation.timeout->seconds;
        const std::string cause = "killed after " + seconds + seconds_word(seconds);
        FinishedTest result = failed(tests_[*slot.position], cause);
        result.output = "test '" + std::string(tests_[*slot.position].name) + "' " + cause +
                        " (FLATLAND_TEST_TIMEOUT), with the processes it started\n";
        finish_attempt(slot, std::move(result));
    }

    FinishedTest failed(const TestDescriptor& test, std::string cause) const {
        FinishedTest result{.descriptor = test,
                            .outcome = TestOutcome{TestOutcome::Failed, {}, {}},
                            .elapsed = Clock::now() - last_start_of(test)};
        if (options_.time_options) {
            result.duration = result.elapsed;
        }
        if (!cause.empty()) {
            result.output = cause + "\n";
            result.failure_text = std::move(cause);
        }
        return result;
    }

    Clock::time_point last_start_of(const TestDescriptor& test) const {
        for (const Slot& slot : slots_) {
            if (slot.position && &tests_[*slot.position] == &test) {
                return slot.attempt_started;
            }
        }
        return Clock::now();
    }

    // The attempt's result: another attempt when retries are left for a failure, else the
    // test's result.
    void finish_attempt(Slot& slot, FinishedTest result) {
        if (result.failed() && slot.failed_attempts.size() < options_.retries) {
            slot.failed_attempts.push_back(std::move(result));
            begin_attempt(slot);
            return;
        }
        result.failed_attempts = std::exchange(slot.failed_attempts, {});
        slot.position.reset();
        slot.slow_at.reset();
        slot.kill_at.reset();
        sink_.on_event(FinishedEvent{std::move(result)});
    }

    void report_unclean_end(int status, std::string_view when) {
        std::cerr << "error: a worker process ended " << how_process_ended(status) << ' ' << when
                  << '\n';
        clean_ = false;
    }

    const RunOptions& options_;
    const std::vector<TestDescriptor>& tests_;
    EventSink& sink_;
    const bool report_slow_;
    const std::chrono::nanoseconds slow_after_;
    std::vector<Slot> slots_;
    bool clean_ = true;
    // The one-time backtrace note, once for the run as in-process.
    bool note_pending_ = true;
};

}  // namespace

bool run_isolated(const RunOptions& options, const std::vector<TestDescriptor>& tests,
                  EventSink& sink, std::uint64_t workers, std::chrono::nanoseconds slow_after) {
    return IsolatedRun(options, tests, sink, workers, slow_after).run();
}

}  // namespace flatland::harness::detail

#include "execution/isolated_run.hpp"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "execution/crash_report_names.hpp"
#include "execution/orphan_adoption.hpp"
#include "execution/signal_description.hpp"
#include "execution/worker_process.hpp"
#include "execution/worker_protocol.hpp"

namespace flatland::harness::detail {
namespace {

using Clock = std::chrono::steady_clock;

// A test handed to a worker, from its first attempt to its result.
struct InFlight {
    std::size_t position = 0;
    std::uint64_t sequence = 0;  // of its request to the worker it was last sent to
    std::vector<FinishedTest> failed_attempts{};
    std::optional<Clock::time_point> slow_at{};  // once it runs, until reported
    bool slow_reported = false;
};

// One worker and the tests sent to it, in the order it runs them: the first runs (once the
// worker is ready), the others wait in the socket, so that the worker never waits for the
// supervisor between tests.
struct Slot {
    std::optional<WorkerProcess> worker;
    bool worker_ready = false;  // a worker's start-up does not count against the time limit
    // The worker's end of the socket is closed but the worker has not been seen to end: only its
    // end is waited for (a test may close the socket and go on).
    bool channel_closed = false;
    std::deque<InFlight> in_flight;
    Clock::time_point first_started{};         // when the first began, as near as can be told
    std::optional<Clock::time_point> kill_at;  // the first's
    std::optional<CrashRecord> crash;
};

std::string seconds_word(const std::string& seconds) {
    return seconds == "1" ? " second" : " seconds";
}

const std::string corrupted_channel = "the worker's channel was corrupted: ";

class IsolatedRun {
  public:
    IsolatedRun(const RunOptions& options, const std::vector<TestDescriptor>& tests,
                EventSink& sink, std::uint64_t workers, std::chrono::nanoseconds slow_after)
        : options_(options),
          tests_(tests),
          sink_(sink),
          serial_(workers <= 1),
          slow_after_(slow_after),
          slots_(std::max<std::size_t>(1, std::min<std::size_t>(workers, tests.size()))) {}

    bool run() {
        // A serial run reports each test's start as it runs; one at a time keeps that true.
        const std::size_t depth = serial_ ? 1 : 2;
        std::size_t next = 0;
        for (;;) {
            for (Slot& slot : slots_) {
                while (slot.in_flight.size() < depth && next < tests_.size()) {
                    start(slot, next++);
                }
            }
            if (std::all_of(slots_.begin(), slots_.end(),
                            [](const Slot& slot) { return slot.in_flight.empty(); })) {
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
        end_adopted();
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
        slot.in_flight.push_back({.position = position});
        send_from(slot, slot.in_flight.size() - 1);
    }

    // Sends the tests in flight from `first` on, starting a worker when there is none.
    void send_from(Slot& slot, std::size_t first) {
        // In a serial run the report's lines so far come before anything the test writes past
        // its capture, as in-process. With several at once the order is open anyway.
        if (serial_) {
            std::cout.flush();
            std::fflush(stdout);
        }
        if (!slot.worker && !start_worker(slot)) {
            return;
        }
        for (std::size_t i = first; i < slot.in_flight.size(); ++i) {
            // A worker that has gone is found by the wait that follows.
            slot.in_flight[i].sequence = slot.worker->send_test(
                {std::string(tests_[slot.in_flight[i].position].name), note_pending_});
        }
        if (first == 0) {
            first_started(slot);
        }
    }

    // False when no worker could be started: the tests in flight fail with the reason.
    bool start_worker(Slot& slot) {
        slot.worker_ready = false;
        slot.channel_closed = false;
        slot.crash.reset();
        if (std::optional<WorkerProcess> started = WorkerProcess::start(options_.arguments)) {
            slot.worker.emplace(std::move(*started));
            return true;
        }
        const std::string cause =
            "could not start a worker process: " + std::string(std::strerror(errno));
        while (!slot.in_flight.empty()) {
            InFlight test = take_first(slot);
            FinishedTest result = failed(test.position, cause, Clock::now());
            result.failed_attempts = std::move(test.failed_attempts);
            sink_.on_event(FinishedEvent{std::move(result)});
        }
        return false;
    }

    // The first test in flight begins now: its time limit and its slow warning count from here.
    void first_started(Slot& slot) {
        slot.first_started = Clock::now();
        slot.kill_at.reset();
        if (slot.in_flight.empty()) {
            return;
        }
        if (options_.isolation.timeout && slot.worker_ready) {
            slot.kill_at = slot.first_started + options_.isolation.timeout->limit;
        }
        InFlight& first = slot.in_flight.front();
        if (!serial_ && !first.slow_reported && !first.slow_at) {
            first.slow_at = slot.first_started + slow_after_;
        }
    }

    InFlight take_first(Slot& slot) {
        InFlight first = std::move(slot.in_flight.front());
        slot.in_flight.pop_front();
        return first;
    }

    void wait_and_handle() {
        watched_.clear();
        owners_.clear();
        std::optional<Clock::time_point> deadline;
        for (Slot& slot : slots_) {
            if (!slot.worker) {
                continue;
            }
            const int socket = slot.channel_closed ? -1 : slot.worker->socket();
            for (const int descriptor : {socket, slot.worker->process_descriptor()}) {
                if (descriptor >= 0) {
                    watched_.push_back({descriptor, POLLIN, 0});
                    owners_.push_back(&slot);
                }
            }
            const std::optional<Clock::time_point> slow_at =
                slot.in_flight.empty() ? std::nullopt : slot.in_flight.front().slow_at;
            for (const auto& due : {slow_at, slot.kill_at}) {
                if (due && (!deadline || *due < *deadline)) {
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
        if (::poll(watched_.data(), watched_.size(), wait_milliseconds) < 0 && errno != EINTR) {
            throw std::system_error(errno, std::generic_category(), "poll");
        }
        // A slot's socket comes first, then its process descriptor, if any.
        for (std::size_t i = 0; i < watched_.size();) {
            Slot& slot = *owners_[i];
            bool ready = false;
            bool ended = false;
            for (; i < watched_.size() && owners_[i] == &slot; ++i) {
                ready = ready || watched_[i].revents != 0;
                ended = ended || (watched_[i].revents != 0 &&
                                  watched_[i].fd == slot.worker->process_descriptor());
            }
            if (ready) {
                read_from(slot, ended);
            }
        }
        const Clock::time_point now = Clock::now();
        for (Slot& slot : slots_) {
            if (!slot.in_flight.empty()) {
                InFlight& first = slot.in_flight.front();
                if (first.slow_at && *first.slow_at <= now) {
                    first.slow_at.reset();
                    first.slow_reported = true;
                    sink_.on_event(SlowEvent{&tests_[first.position]});
                }
            }
            if (slot.kill_at && *slot.kill_at <= now) {
                kill(slot);
            }
        }
    }

    // `ended`: the worker's process has ended.
    void read_from(Slot& slot, bool ended) {
        WorkerProcess& worker = *slot.worker;
        const bool open = worker.read_available(ended);
        while (std::optional<Frame> frame = worker.frames().next()) {
            const std::optional<std::uint64_t> running =
                slot.in_flight.empty() ? std::nullopt
                                       : std::optional(slot.in_flight.front().sequence);
            if (std::string wrong = misplaced_frame(*frame, running, slot.worker_ready);
                !wrong.empty()) {
                lose_channel(slot, wrong);
                return;
            }
            if (frame->kind == FrameKind::Ready) {
                slot.worker_ready = true;
                first_started(slot);
            } else if (frame->kind == FrameKind::Crash) {
                slot.crash = decode_crash(frame->payload);
                if (!slot.crash) {
                    lose_channel(slot, "a crash report that could not be read");
                    return;
                }
            } else if (frame->kind == FrameKind::Result && !slot.in_flight.empty()) {
                std::optional<TestAnswer> answer =
                    decode_answer(tests_[slot.in_flight.front().position], frame->payload);
                if (!answer) {
                    lose_channel(slot, "a result that could not be read");
                    return;
                }
                note_pending_ = note_pending_ && answer->note_pending;
                InFlight test = take_first(slot);
                first_started(slot);
                finish_attempt(slot, std::move(test), std::move(answer->result));
            }
        }
        if (!worker.frames().corruption().empty()) {
            lose_channel(slot, worker.frames().corruption());
        } else if (!open && !ended && worker.process_descriptor() >= 0) {
            // Closed by a test, or by the worker's end, which its process descriptor tells.
            slot.channel_closed = true;
        } else if (!open) {
            worker_ended(slot);
        }
    }

    // What the worker sent cannot be trusted, nor anything after it: the worker goes, with what
    // is below it, and the test it ran fails with `what` was wrong.
    void lose_channel(Slot& slot, const std::string& what) {
        if (slot.in_flight.empty()) {
            slot.worker.reset();
            end_adopted();
            std::cerr << "error: " << corrupted_channel << what << ", between tests\n";
            clean_ = false;
            return;
        }
        lose_worker(slot, failed(slot.in_flight.front().position, corrupted_channel + what,
                                 slot.first_started));
    }

    // The worker has ended on its own: by a crash, an exit or an abort, or between tests.
    void worker_ended(Slot& slot) {
        const int status = slot.worker->reap();
        std::optional<CrashRecord> crash = std::exchange(slot.crash, std::nullopt);
        if (slot.in_flight.empty()) {
            slot.worker.reset();
            end_adopted();
            report_unclean_end(status, "between tests");
            return;
        }
        FinishedTest result = failed(slot.in_flight.front().position, {}, slot.first_started);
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
        lose_worker(slot, std::move(result));
    }

    // Past the time limit: the worker and every process below it die.
    void kill(Slot& slot) {
        const std::string& seconds = options_.isolation.timeout->seconds;
        const std::string cause = "killed after " + seconds + seconds_word(seconds);
        const std::size_t position = slot.in_flight.front().position;
        FinishedTest result = failed(position, cause, slot.first_started);
        result.output = "test '" + std::string(tests_[position].name) + "' " + cause +
                        " (FLATLAND_TEST_TIMEOUT), with the processes it started\n";
        lose_worker(slot, std::move(result));
    }

    // The worker is gone, or goes now, with the first test in flight, which ends with
    // `result`; the tests that waited behind it go to a new worker.
    void lose_worker(Slot& slot, FinishedTest result) {
        slot.worker.reset();  // kills the worker, if it still runs, with what is below it
        end_adopted();
        slot.kill_at.reset();
        InFlight test = take_first(slot);
        if (!slot.in_flight.empty()) {
            send_from(slot, 0);
        }
        finish_attempt(slot, std::move(test), std::move(result));
    }

    FinishedTest failed(std::size_t position, std::string cause, Clock::time_point started) const {
        FinishedTest result{.descriptor = tests_[position],
                            .outcome = TestOutcome{TestOutcome::Failed, {}, {}},
                            .elapsed = Clock::now() - started};
        if (options_.time_options) {
            result.duration = result.elapsed;
        }
        if (!cause.empty()) {
            result.output = cause + "\n";
            result.failure_text = std::move(cause);
        }
        return result;
    }

    // The attempt's result: another attempt, after the tests already sent, when retries are
    // left for a failure; else the test's result.
    void finish_attempt(Slot& slot, InFlight test, FinishedTest result) {
        if (result.failed() && test.failed_attempts.size() < options_.retries) {
            test.failed_attempts.push_back(std::move(result));
            slot.in_flight.push_back(std::move(test));
            send_from(slot, slot.in_flight.size() - 1);
            return;
        }
        result.failed_attempts = std::move(test.failed_attempts);
        sink_.on_event(FinishedEvent{std::move(result)});
    }

    // What the run's tests started and left to this process, orphaned by a worker that ended,
    // dies now: the tree walk is paid when a worker ends, never for each test.
    void end_adopted() {
        worker_pids_.clear();
        for (const Slot& slot : slots_) {
            if (slot.worker) {
                worker_pids_.push_back(slot.worker->pid());
            }
        }
        adoption_.end_adopted(worker_pids_);
    }

    void report_unclean_end(int status, std::string_view when) {
        std::cerr << "error: a worker process ended " << how_process_ended(status) << ' ' << when
                  << '\n';
        clean_ = false;
    }

    const RunOptions& options_;
    const std::vector<TestDescriptor>& tests_;
    EventSink& sink_;
    const bool serial_;
    const std::chrono::nanoseconds slow_after_;
    // Before the slots: workers that go when the run does (by an exception) go first.
    OrphanAdoption adoption_;
    std::vector<Slot> slots_;
    std::vector<pid_t> worker_pids_;
    bool clean_ = true;
    // What each wait watches, and whose each descriptor is; kept to spare the allocations.
    std::vector<pollfd> watched_;
    std::vector<Slot*> owners_;
    // The one-time backtrace note, once for the run as in-process.
    bool note_pending_ = true;
};

}  // namespace

bool run_isolated(const RunOptions& options, const std::vector<TestDescriptor>& tests,
                  EventSink& sink, std::uint64_t workers, std::chrono::nanoseconds slow_after) {
    return IsolatedRun(options, tests, sink, workers, slow_after).run();
}

}  // namespace flatland::harness::detail

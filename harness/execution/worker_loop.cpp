#include "execution/worker_loop.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "checks_internal.hpp"
#include "cli/worker_count.hpp"
#include "descriptor_write.hpp"
#include "execution/crash_handler.hpp"
#include "execution/output_capture.hpp"
#include "execution/single_run.hpp"
#include "execution/worker_protocol.hpp"

namespace flatland::harness::detail {
namespace {

// What the crash handler needs to answer for the test that ends the process.
struct CrashAnswer {
    WorkerToken token;
    std::atomic<std::uint64_t> sequence{0};  // of the request running or last run
};

void send_crash_frame(const CrashFacts& facts, void* context) {
    const auto& answer = *static_cast<const CrashAnswer*>(context);
    write_crash_frame(worker_socket_descriptor, answer.token, answer.sequence.load(), facts);
}

// The token: the first bytes the supervisor sends.
std::optional<WorkerToken> read_token() {
    WorkerToken token{};
    std::size_t filled = 0;
    while (filled < token.size()) {
        const ssize_t count =
            ::read(worker_socket_descriptor, token.data() + filled, token.size() - filled);
        if (count > 0) {
            filled += static_cast<std::size_t>(count);
        } else if (count == 0 || errno != EINTR) {
            return std::nullopt;
        }
    }
    return token;
}

// The next request; none when the supervisor has closed its end.
std::optional<Frame> next_request(FrameReader& frames) {
    char buffer[4096];
    for (;;) {
        if (std::optional<Frame> frame = frames.next()) {
            if (frame->kind != FrameKind::RunTest) {
                return std::nullopt;
            }
            return frame;
        }
        if (!frames.corruption().empty()) {
            return std::nullopt;
        }
        const ssize_t count = ::read(worker_socket_descriptor, buffer, sizeof buffer);
        if (count > 0) {
            frames.append({buffer, static_cast<std::size_t>(count)});
        } else if (count == 0 || errno != EINTR) {
            return std::nullopt;
        }
    }
}

}  // namespace

bool run_as_worker(const RunOptions& options, const std::vector<TestDescriptor>& tests) {
    // A process that a test starts must not hold the socket: the supervisor would never see
    // this end close.
    ::fcntl(worker_socket_descriptor, F_SETFD, FD_CLOEXEC);
    // A supervisor killed (by Ctrl-C, say) takes its workers with it: they are in process groups
    // of their own, which a terminal's signals do not reach.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // What a test starts stays below this process, whatever group or session it moves to and
    // however often it forks: orphans come here, where the supervisor's walk finds them.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    const std::optional<WorkerToken> token = read_token();
    if (!token) {
        return false;
    }
    std::unordered_map<std::string_view, const TestDescriptor*> by_name;
    for (const TestDescriptor& test : tests) {
        by_name.emplace(test.name, &test);
    }
    if (!options.nocapture) {
        install_output_routing();
    }
    // The supervisor reports crashes; retries are its to run too, since a crash may need one.
    CrashHandling::set_report_to_standard_error(false);
    CrashAnswer crash_answer{.token = *token};
    CrashHandling::set_listener(&send_crash_frame, &crash_answer);
    auto worker_options = std::make_shared<RunOptions>(options);
    worker_options->retries = 0;
    // Tests run where the in-process run would put them: on threads of their own when several
    // run at once.
    const Placement placement =
        worker_count(options) > 1 ? Placement::OwnThread : Placement::CallingThread;
    const auto queue = std::make_shared<ResultQueue>();

    // Started and set up: from here on, a test's time limit counts the test alone.
    if (write_all(worker_socket_descriptor, encode_frame(*token, FrameKind::Ready, 0, {})) != 0) {
        CrashHandling::set_listener(nullptr, nullptr);
        return false;
    }
    FrameReader frames(*token);
    bool answered_all = true;
    while (std::optional<Frame> frame = next_request(frames)) {
        const std::optional<TestRequest> request = decode_request(frame->payload);
        if (!request) {
            answered_all = false;
            break;
        }
        crash_answer.sequence.store(frame->sequence);
        const auto found = by_name.find(request->name);
        if (found == by_name.end()) {
            answered_all = false;
            break;
        }
        // The supervisor sends only tests that run: ignored ones it finishes itself.
        TestDescriptor test = *found->second;
        test.ignored = false;
        core::detail::set_backtrace_note_pending(request->note_pending);
        std::optional<TestThread> thread =
            run_one_test(worker_options, test, 0, Ignoring::AsMarked, placement, queue);
        FinishedTest result = queue->take().result;
        if (thread) {
            thread->join();
        }
        // What the test wrote past the capture comes before the line the supervisor writes next.
        std::cout.flush();
        std::fflush(stdout);
        const std::string answer =
            encode_frame(*token, FrameKind::Result, frame->sequence,
                         encode_answer(result, core::detail::backtrace_note_pending()));
        if (write_all(worker_socket_descriptor, answer) != 0) {
            answered_all = false;
            break;
        }
    }
    CrashHandling::set_listener(nullptr, nullptr);
    return answered_all;
}

}  // namespace flatland::harness::detail

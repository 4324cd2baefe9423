#include "execution/worker_loop.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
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

void send_crash_frame(const CrashFacts& facts, void* /*unused*/) {
    write_crash_frame(worker_socket_descriptor, facts);
}

// The next test to run; none when the supervisor has closed its end.
std::optional<TestRequest> next_request(FrameReader& frames) {
    char buffer[4096];
    for (;;) {
        if (std::optional<Frame> frame = frames.next()) {
            if (frame->kind != FrameKind::RunTest) {
                return std::nullopt;
            }
            return decode_request(frame->payload);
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
    std::unordered_map<std::string_view, const TestDescriptor*> by_name;
    for (const TestDescriptor& test : tests) {
        by_name.emplace(test.name, &test);
    }
    if (!options.nocapture) {
        install_output_routing();
    }
    // The supervisor reports crashes; retries are its to run too, since a crash may need one.
    CrashHandling::set_report_to_standard_error(false);
    CrashHandling::set_listener(&send_crash_frame, nullptr);
    auto worker_options = std::make_shared<RunOptions>(options);
    worker_options->retries = 0;
    // Tests run where the in-process run would put them: on threads of their own when several
    // run at once.
    const Placement placement =
        worker_count(options) > 1 ? Placement::OwnThread : Placement::CallingThread;
    const auto queue = std::make_shared<ResultQueue>();

    // Started and set up: from here on, a test's time limit counts the test alone.
    if (write_all(worker_socket_descriptor, encode_frame(FrameKind::Ready, {})) != 0) {
        return false;
    }
    FrameReader frames;
    bool answered_all = true;
    while (std::optional<TestRequest> request = next_request(frames)) {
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
        const std::string frame = encode_frame(
            FrameKind::Result, encode_answer(result, core::detail::backtrace_note_pending()));
        if (write_all(worker_socket_descriptor, frame) != 0) {
            answered_all = false;
            break;
        }
    }
    CrashHandling::set_listener(nullptr, nullptr);
    return answered_all;
}

}  // namespace flatland::harness::detail

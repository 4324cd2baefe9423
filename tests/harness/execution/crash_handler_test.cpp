#include "execution/crash_handler.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace flatland::harness::detail {
namespace {

void clients_handler(int) {}

void set_handler(int signal_number, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    ::sigemptyset(&action.sa_mask);
    ASSERT_EQ(::sigaction(signal_number, &action, nullptr), 0);
}

// Who has a signal: the crash handler is the only one here that takes the signal's details.
std::string action_of(int signal_number) {
    struct sigaction action {};
    ::sigaction(signal_number, nullptr, &action);
    if ((action.sa_flags & SA_SIGINFO) != 0) {
        return "crash handler";
    }
    if (action.sa_handler == SIG_DFL) {
        return "default";
    }
    return action.sa_handler == &clients_handler ? "client" : "other";
}

// The signals' actions as they were, put back afterwards: the sanitizers have their own.
class SavedActions {
  public:
    SavedActions() {
        for (int signal_number : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGUSR1}) {
            ::sigaction(signal_number, nullptr, &saved_[signal_number]);
        }
    }
    ~SavedActions() {
        for (const auto& [signal_number, action] : saved_) {
            ::sigaction(signal_number, &action, nullptr);
        }
    }
    SavedActions(const SavedActions&) = delete;
    SavedActions& operator=(const SavedActions&) = delete;

  private:
    std::map<int, struct sigaction> saved_;
};

// A handler of the program's own, installed before the harness starts or while it runs, keeps
// its signal; only signals still at their default action are taken, and given back after.
TEST(CrashHandling, LeavesTheProgramsOwnHandlersAndOtherSignalsAlone) {
    const SavedActions saved;
    set_handler(SIGSEGV, SIG_DFL);
    set_handler(SIGILL, SIG_DFL);
    set_handler(SIGFPE, SIG_DFL);
    set_handler(SIGBUS, &clients_handler);
    set_handler(SIGUSR1, SIG_DFL);
    {
        const CrashHandling handling;
        EXPECT_EQ(action_of(SIGSEGV), "crash handler");
        EXPECT_EQ(action_of(SIGILL), "crash handler");
        EXPECT_EQ(action_of(SIGFPE), "crash handler");
        EXPECT_EQ(action_of(SIGBUS), "client");
        EXPECT_EQ(action_of(SIGUSR1), "default");

        set_handler(SIGFPE, &clients_handler);  // installed by a test, say
    }
    EXPECT_EQ(action_of(SIGSEGV), "default");
    EXPECT_EQ(action_of(SIGILL), "default");
    EXPECT_EQ(action_of(SIGFPE), "client");
    EXPECT_EQ(action_of(SIGBUS), "client");
    EXPECT_EQ(action_of(SIGUSR1), "default");
}

using namespace std::chrono_literals;

// How a child process that crashed ended, and what it wrote to standard error.
struct ChildEnd {
    int signal = 0;     // the signal that ended it; 0 when it exited
    bool hung = false;  // still running at the limit, then killed
    std::chrono::milliseconds took{};
    std::string err;
};

// Runs `crash` in a child process, since the handler ends the process it runs in, and waits
// for it no longer than `limit`.
ChildEnd run_crashing_child(const std::function<void()>& crash, std::chrono::milliseconds limit) {
    ChildEnd end;
    int err_pipe[2];
    if (::pipe(err_pipe) != 0) {
        ADD_FAILURE() << "pipe";
        return end;
    }
    const auto started = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(err_pipe[1], STDERR_FILENO);
        ::close(err_pipe[0]);
        ::close(err_pipe[1]);
        crash();
        ::_exit(0);
    }
    ::close(err_pipe[1]);
    const auto deadline = started + limit;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd readable{err_pipe[0], POLLIN, 0};
        if (left <= 0ms || ::poll(&readable, 1, static_cast<int>(left.count())) == 0) {
            end.hung = true;
            ::kill(child, SIGKILL);
            break;
        }
        char buffer[4096];
        const ssize_t count = ::read(err_pipe[0], buffer, sizeof buffer);
        if (count <= 0) {
            break;  // the child is gone
        }
        end.err.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(err_pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    end.took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - started);
    end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return end;
}

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

std::atomic<bool> report_hangs{false};

// A report that never ends, as one that deadlocks would.
void hang(const CrashFacts&, void*) {
    report_hangs = true;
    constexpr std::string_view marker = "the report hangs\n";
    static_cast<void>(::write(STDERR_FILENO, marker.data(), marker.size()));
    for (;;) {
        ::sleep(1);
    }
}

// In the child: the handler, with a listener that hangs, takes the signals that the test
// raises (the sanitizers' own handlers give way).
void handle_crashes(CrashTimeLimits limits, CrashListener listener) {
    for (int signal_number : {SIGSEGV, SIGFPE}) {
        set_handler(signal_number, SIG_DFL);
    }
    static const CrashHandling handling;
    CrashHandling::set_time_limits(limits);
    CrashHandling::set_listener(listener, nullptr);
}

const std::string segv_report = "' received SIGSEGV (sent by a process) outside any test\n";

// A report that hangs is ended by the alarm, by the crash's signal: on the thread that crashed
// or, when the alarm goes to another, there. SIGALRM blocked by the program is no hindrance.
TEST(CrashHandling, AHangingReportIsEndedByTheCrashsSignalAfterTheAlarm) {
    const std::vector<std::pair<std::string, std::function<void()>>> cases = {
        {"on the only thread", [] { ::raise(SIGSEGV); }},
        {"on a thread that the main thread joins",
         [] { std::thread([] { ::raise(SIGSEGV); }).join(); }},
        {"with SIGALRM blocked on every thread",
         [] {
             sigset_t alarm;
             ::sigemptyset(&alarm);
             ::sigaddset(&alarm, SIGALRM);
             ::pthread_sigmask(SIG_BLOCK, &alarm, nullptr);
             std::thread([] { ::raise(SIGSEGV); }).join();
         }},
    };
    for (const auto& [where, crash] : cases) {
        const ChildEnd end = run_crashing_child(
            [&crash = crash] {
                handle_crashes({.report = 1s, .second_crash = 10s}, &hang);
                crash();
            },
            10s);
        EXPECT_FALSE(end.hung) << where;
        EXPECT_EQ(end.signal, SIGSEGV) << where;
        EXPECT_GE(end.took, 1s) << where;  // the report had its time
        EXPECT_EQ(count_of(end.err, segv_report), 1u) << where << "\n" << end.err;
        EXPECT_TRUE(end.err.ends_with("the report hangs\n")) << where << "\n" << end.err;
    }
}

void raise_sigfpe(const CrashFacts&, void*) {
    ::raise(SIGFPE);
}

// A crash while another is reported, on another thread or in the report itself, yields no
// report of its own. When the first report never ends, the second crash ends the process by its
// own signal after its wait, before the alarm would.
TEST(CrashHandling, ASecondCrashWaitsForTheFirstReportThenDiesByItsOwnSignal) {
    const std::vector<std::pair<std::string, std::function<void()>>> cases = {
        {"on another thread",
         [] {
             handle_crashes({.report = 60s, .second_crash = 300ms}, &hang);
             std::thread([] { ::raise(SIGSEGV); }).detach();
             for (int waited_ms = 0; !report_hangs && waited_ms < 5000; ++waited_ms) {
                 std::this_thread::sleep_for(1ms);
             }
             ::raise(SIGFPE);
         }},
        {"in the report",
         [] {
             handle_crashes({.report = 60s, .second_crash = 300ms}, &raise_sigfpe);
             ::raise(SIGSEGV);
         }},
    };
    for (const auto& [where, crash] : cases) {
        const ChildEnd end = run_crashing_child(crash, 10s);
        EXPECT_FALSE(end.hung) << where;
        EXPECT_EQ(end.signal, SIGFPE) << where;
        EXPECT_GE(end.took, 300ms) << where;
        EXPECT_EQ(count_of(end.err, segv_report), 1u) << where << "\n" << end.err;
        EXPECT_EQ(count_of(end.err, "SIGFPE"), 0u) << where << "\n" << end.err;
    }
}

}  // namespace
}  // namespace flatland::harness::detail

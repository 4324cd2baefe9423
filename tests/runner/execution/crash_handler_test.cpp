#include "runner/execution/crash_handler.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <string>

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

}  // namespace
}  // namespace flatland::harness::detail

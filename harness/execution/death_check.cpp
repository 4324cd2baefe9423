#include "execution/death_check.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include <flatland/death_check.hpp>

#include "cli/environment_variables.hpp"
#include "descriptor_write.hpp"
#include "execution/child_environment.hpp"
#include "execution/signal_description.hpp"

namespace flatland::harness::detail {
namespace {

// Written by the child on standard error just before the statement runs: what comes after it is
// the statement's own, and a child that never writes it never reached the check.
constexpr std::string_view reached_marker = "\n[flatland death check: statement starts]\n";

std::atomic<std::uint64_t> child_ordinal{0};  // 0: not a child
std::atomic<bool> statement_running{false};

struct ScopeState {
    std::string_view test_name;
    std::uint64_t checks = 0;
    bool active = false;
};
thread_local ScopeState scope;

// The environment of the child: the parent's, without what makes a run write reports, protocol
// files or annotations, or run its tests otherwise, and with the check's number.
std::vector<std::string> death_child_environment(std::uint64_t ordinal) {
    constexpr std::array kept = {min_stack_variable};
    return child_environment(kept,
                             std::string(death_child_variable) + "=" + std::to_string(ordinal));
}

struct ChildEnd {
    int wait_status = 0;
    std::string standard_error;
};

// Runs the current test again in a child up to the death check `ordinal`. Empty when the
// child could not be started.
std::optional<ChildEnd> run_child(std::string_view test_name, std::uint64_t ordinal) {
    int pipe_ends[2];
    if (::pipe2(pipe_ends, O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    std::vector<std::string> arguments = {"/proc/self/exe",    "-Z",      "unstable-options",
                                          "--include-ignored", "--exact", std::string(test_name),
                                          "--test-threads",    "1",       "--nocapture"};
    std::vector<std::string> environment = death_child_environment(ordinal);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDERR_FILENO);
    pid_t child = 0;
    const int spawned =
        ::posix_spawn(&child, "/proc/self/exe", &actions, nullptr, pointers_to(arguments).data(),
                      pointers_to(environment).data());
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_ends[1]);
    if (spawned != 0) {
        ::close(pipe_ends[0]);
        return std::nullopt;
    }
    ChildEnd end;
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(pipe_ends[0], buffer, sizeof buffer);
        if (count > 0) {
            end.standard_error.append(buffer, static_cast<std::size_t>(count));
        } else if (count == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(pipe_ends[0]);
    while (::waitpid(child, &end.wait_status, 0) < 0 && errno == EINTR) {
    }
    return end;
}

core::detail::CheckResult failure(std::string_view statement_text, const std::string& what) {
    return core::detail::hold_failure("assertion failed: `" + std::string(statement_text) +
                                      "` dies\n" + what);
}

// In the child, at the check it was started for: the statement alone, then the end.
[[noreturn]] void run_statement_and_end(void (*statement)(void*), void* context) {
    std::cout.flush();
    std::cerr.flush();
    write_all(STDERR_FILENO, reached_marker);
    statement_running = true;
    statement(context);
    // It returned: the child ends as a survivor, without the rest of the test.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    ::_exit(0);
}

}  // namespace

void set_death_check_child(std::optional<std::uint64_t> ordinal) noexcept {
    child_ordinal = ordinal.value_or(0);
}

bool death_check_statement_running() noexcept {
    return statement_running;
}

DeathCheckScope::DeathCheckScope(std::string_view test_name) noexcept {
    scope = ScopeState{test_name, 0, true};
}

DeathCheckScope::~DeathCheckScope() {
    scope = ScopeState{};
}

core::detail::CheckResult check_dies(void (*statement)(void*), void* context,
                                     std::string_view statement_text,
                                     std::string_view expected_text) {
    if (!scope.active) {
        return failure(statement_text,
                       "a death check runs only on the thread of a test that the harness runs");
    }
    const std::uint64_t ordinal = ++scope.checks;
    if (const std::uint64_t target = child_ordinal.load(); target != 0) {
        // The parent judged the checks before this one already.
        if (ordinal == target) {
            run_statement_and_end(statement, context);
        }
        return nullptr;
    }
    const std::optional<ChildEnd> end = run_child(scope.test_name, ordinal);
    if (!end) {
        return failure(statement_text, "the child process could not be started");
    }
    const std::size_t marker = end->standard_error.find(reached_marker);
    if (marker == std::string::npos) {
        return failure(statement_text,
                       "the child process ended " + how_process_ended(end->wait_status) +
                           " before it reached the statement:\n" + end->standard_error);
    }
    const std::string written = end->standard_error.substr(marker + reached_marker.size());
    const bool died = WIFSIGNALED(end->wait_status) ||
                      (WIFEXITED(end->wait_status) && WEXITSTATUS(end->wait_status) != 0);
    if (!died) {
        return failure(statement_text, "the statement did not die: the child process ended " +
                                           how_process_ended(end->wait_status));
    }
    if (written.find(expected_text) == std::string::npos) {
        return failure(statement_text, "the statement died " + how_process_ended(end->wait_status) +
                                           ", but what it wrote to standard error does not "
                                           "contain `" +
                                           std::string(expected_text) + "`:\n" + written);
    }
    return nullptr;
}

}  // namespace flatland::harness::detail

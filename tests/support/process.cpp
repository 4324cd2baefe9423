/*
 * Starts a program with fork and execve, collects what it writes through two pipes and reports how
 * it ended; a separate search finds an executable on PATH. The argument and environment strings
 * are built before the fork and must stay alive until execve, which gets only pointers into them.
 * The parent drains both pipes together and reaps the child afterwards, so a child with much
 * output never blocks on a full pipe while the parent waits for its exit. A failed chdir or execve
 * in the child shows up as exit code 126 or 127, not as an exception.
 */
#include "support/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

extern char** environ;

namespace flatland::testing {
namespace {

// Merging through a map leaves one entry per name, and applying spec.env last lets it override
// what was inherited.
std::vector<std::string> build_environment(const ProcessSpec& spec) {
    std::map<std::string, std::string> variables;
    if (!spec.clear_env) {
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text(*entry);
            const auto equals = text.find('=');
            // Only the first equals sign splits, so "A=b=c" gives the name A and the value "b=c".
            if (equals != std::string::npos) {
                variables[text.substr(0, equals)] = text.substr(equals + 1);
            }
        }
    }
    for (const auto& [name, value] : spec.env) {
        if (value) {
            variables[name] = *value;
        } else {
            variables.erase(name);
        }
    }
    std::vector<std::string> result;
    for (const auto& [name, value] : variables) {
        result.push_back(name + "=" + value);
    }
    return result;
}

// The pointers lead into the strings' own buffers, so texts must not change or go away while they
// are in use. The closing null marks the end of the list for execve.
std::vector<char*> pointers_to(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (auto& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// Reads errno, so it must directly follow the call it judges.
void check(bool ok, const char* what) {
    if (!ok) {
        throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
    }
}

}  // namespace

ProcessResult run_process(const ProcessSpec& spec) {
    std::vector<std::string> argument_texts{spec.program};
    argument_texts.insert(argument_texts.end(), spec.args.begin(), spec.args.end());
    std::vector<std::string> environment_texts = build_environment(spec);
    // Built before fork: the child only calls async-signal-safe functions.
    std::vector<char*> arguments = pointers_to(argument_texts);
    std::vector<char*> environment = pointers_to(environment_texts);

    int out_pipe[2];
    int err_pipe[2];
    // Close-on-exec drops the original descriptors at execve, while the copies dup2 makes on 1 and
    // 2 stay open. A stray write end in the program would delay end of file for the parent.
    check(::pipe2(out_pipe, O_CLOEXEC) == 0, "pipe");
    check(::pipe2(err_pipe, O_CLOEXEC) == 0, "pipe");
    int stdout_file = -1;
    if (spec.stdout_path) {
        stdout_file =
            ::open(spec.stdout_path->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        check(stdout_file >= 0, "open stdout file");
    }

    const pid_t child = ::fork();
    check(child >= 0, "fork");
    if (child == 0) {
        // A group of its own lets the later kill reach the child's descendants without hitting the
        // caller.
        if (spec.time_limit) {
            ::setpgid(0, 0);
        }
        const int null_input = ::open("/dev/null", O_RDONLY);
        ::dup2(null_input, STDIN_FILENO);
        ::dup2(stdout_file >= 0 ? stdout_file : out_pipe[1], STDOUT_FILENO);
        ::dup2(err_pipe[1], STDERR_FILENO);
        // This comes before execve, so a relative program path is resolved from the new directory.
        if (spec.working_directory && ::chdir(spec.working_directory->c_str()) != 0) {
            ::_exit(126);
        }
        ::execve(spec.program.c_str(), arguments.data(), environment.data());
        ::_exit(127);
    }
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    if (stdout_file >= 0) {
        ::close(stdout_file);
    }

    ProcessResult result;
    std::optional<std::chrono::steady_clock::time_point> deadline;
    if (spec.time_limit) {
        // Both sides set the group, so that it exists whichever runs first.
        ::setpgid(child, child);
        deadline = std::chrono::steady_clock::now() + *spec.time_limit;
    }
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open_count = 2;
    char buffer[65536];
    while (open_count > 0) {
        int wait_ms = -1;
        if (deadline) {
            // Rounding up turns 0.4 ms into 1 rather than 0, which avoids waking before the
            // deadline. A negative remainder becomes 0 because poll takes a negative timeout as
            // endless.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                *deadline - std::chrono::steady_clock::now());
            wait_ms = static_cast<int>(std::max<std::int64_t>(left.count(), 0));
        }
        const int ready = ::poll(fds, 2, wait_ms);
        if (ready < 0) {
            check(errno == EINTR, "poll");
            continue;
        }
        if (ready == 0) {
            // Whoever still holds the pipes is in the group, or is no longer read.
            result.timed_out = true;
            ::kill(-child, SIGKILL);
            for (pollfd& fd : fds) {
                if (fd.fd >= 0) {
                    ::close(fd.fd);
                }
            }
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // Any event leads to a read, since a closed pipe may report only a hang-up without
            // POLLIN.
            if (fds[i].fd < 0 || fds[i].revents == 0) {
                continue;
            }
            const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                // poll skips negative descriptors, so the finished pipe drops out while the other
                // is still read.
                fds[i].fd = -1;
                --open_count;
            }
        }
    }

    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        check(errno == EINTR, "waitpid");
    }
    if (WIFEXITED(status)) {
        result.exit_code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

std::optional<std::string> find_program(std::string_view name) {
    const char* path = std::getenv("PATH");
    std::string_view directories = path != nullptr ? path : "/usr/bin:/bin";
    while (!directories.empty()) {
        const auto colon = directories.find(':');
        const auto directory = directories.substr(0, colon);
        const auto candidate = std::filesystem::path(directory) / name;
        if (!directory.empty() && ::access(candidate.c_str(), X_OK) == 0) {
            return candidate.string();
        }
        // With "/usr/bin:/bin" the colon is at 8, leaving "/bin"; the next pass finds none and
        // empties the view, which ends the loop.
        directories = colon == std::string_view::npos ? "" : directories.substr(colon + 1);
    }
    return std::nullopt;
}

}  // namespace flatland::testing

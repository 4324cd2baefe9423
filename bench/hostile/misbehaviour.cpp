#include "misbehaviour.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <thread>

namespace flatland::bench {
namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Controls, DEL, an escape sequence and bytes that are not UTF-8.
constexpr char control_text[] = "bell\x07 nul\x00 esc\x1b[31m del\x7f cut\xc3 ff\xff end";

}  // namespace

// Opened as the program starts, before any test can lower the descriptor limit or change
// directory; a forked child and an isolated run's workers (which start the program again) have
// it too.
const int trace_descriptor = [] {
    const std::string path = environment("FLATLAND_HOSTILE_TRACE_FILE");
    return path.empty() ? -1
                        : ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}();

void record_run(const char* test) {
    // One write, appended whole: several processes may share the file.
    const std::string line = std::string(test) + " " + std::to_string(::getpid()) + "\n";
    static_cast<void>(::write(trace_descriptor, line.data(), line.size()));
    // What a passing test writes is where a framework keeps it: Catch2's JUnit report lists a
    // passing test only when it wrote something.
    std::cout << "running " << test << std::endl;
}

std::string misbehave() {
    const std::string name = environment("FLATLAND_HOSTILE_CASE");
    std::cout << "misbehaving: " << name << std::endl;
    if (name == "exit_0") {
        std::exit(0);
    }
    if (name == "underscore_exit_0") {
        ::_exit(0);
    }
    if (name == "segfault") {
        volatile int* volatile pointer = nullptr;
        return std::to_string(*pointer);
    }
    if (name == "abort") {
        std::abort();
    }
    if (name == "sigkill") {
        ::kill(::getpid(), SIGKILL);
    }
    if (name == "hang") {
        // Far past any bound of the comparison, but not forever.
        std::this_thread::sleep_for(std::chrono::minutes(2));
        return "the hang ended";
    }
    if (name == "control_characters") {
        const std::string bytes(control_text, sizeof control_text - 1);
        std::cout << bytes << std::endl;
        return bytes;
    }
    if (name == "chdir") {
        return ::chdir("/") == 0 ? "" : "chdir failed";
    }
    if (name == "close_stdout") {
        std::cout.flush();
        return ::close(STDOUT_FILENO) == 0 ? "" : "close failed";
    }
    if (name == "descriptor_limit") {
        const rlimit three{3, 3};
        return ::setrlimit(RLIMIT_NOFILE, &three) == 0 ? "" : "setrlimit failed";
    }
    if (name == "fork") {
        // The child returns into the framework, as a second copy of the run.
        const pid_t child = ::fork();
        if (child > 0) {
            int status = 0;
            ::waitpid(child, &status, 0);
        }
        return "";
    }
    return "unknown FLATLAND_HOSTILE_CASE `" + name + "`";
}

}  // namespace flatland::bench

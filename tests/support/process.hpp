#pragma once

// Runs a real executable and collects exactly what it wrote and how it ended, for tests that
// compare bytes of standard output, standard error and the exit status.

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace flatland::testing {

struct ProcessSpec {
    std::string program;
    std::vector<std::string> args;  // without the program name
    // Changes to the inherited environment: a value sets the variable, nullopt removes it.
    std::map<std::string, std::optional<std::string>> env;
    // Start from an empty environment instead of the inherited one.
    bool clear_env = false;
    // Send standard output to this file instead of collecting it (for example "/dev/full").
    std::optional<std::string> stdout_path;
    std::optional<std::string> working_directory;
    // Past it, the process and every process it started (its process group) are killed, and the
    // result says so; without one, the wait has no end.
    std::optional<std::chrono::milliseconds> time_limit;
};

struct ProcessResult {
    std::string out;
    std::string err;
    int exit_code = -1;      // -1 when the process was ended by a signal
    int signal = 0;          // the ending signal, or 0
    bool timed_out = false;  // killed at the time limit
};

ProcessResult run_process(const ProcessSpec& spec);

// The absolute path of a program found on PATH, or nullopt.
std::optional<std::string> find_program(std::string_view name);

}  // namespace flatland::testing

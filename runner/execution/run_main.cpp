/*
 * Serves as the main function of a test program: a normal return gives status 0, while a failed
 * check that escapes the run ends the process with 101.
 */
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string_view>
#include <vector>

#include "core/failure.hpp"
#include "runner/execution/process_exit.hpp"
#include "runner/harness.hpp"

namespace flatland::harness {

int run_main(int argc, char** argv, std::span<const TestDescriptor* const> table) {
    // With SIGPIPE ignored, writing to a closed pipe fails with EPIPE instead of killing the
    // process.
    std::signal(SIGPIPE, SIG_IGN);
    core::set_current_thread_name("main");
    std::vector<std::string_view> words(argv, argv + argc);
    try {
        run_test_table(words, table);
    } catch (const core::CheckFailure&) {
        // The failed check has already written its report to standard error.
        exit_process_now(101);
    }
    std::cout.flush();
    std::fflush(stdout);
    return 0;
}

}  // namespace flatland::harness

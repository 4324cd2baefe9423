/*
 * Prepares the process, runs the test table on the command line's words and flushes both output
 * layers before handing back the status.
 */
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string_view>
#include <vector>

#include <flatland/harness.hpp>

#include "checks_internal.hpp"

namespace flatland::harness {

int run_main(int argc, char** argv, std::span<const TestDescriptor* const> table) {
    // Writing to a closed pipe now fails with EPIPE instead of killing the process, so the failure
    // can be handled as a write error.
    std::signal(SIGPIPE, SIG_IGN);
    core::detail::set_current_thread_name("main");
    const std::vector<std::string_view> words(argv, argv + argc);
    const int status = run_test_table(words, table);
    std::cout.flush();
    std::fflush(stdout);
    return status;
}

}  // namespace flatland::harness

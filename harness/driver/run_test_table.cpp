/*
 * Takes a command line and a table of tests and reduces every handled outcome to an exit status.
 * run_test_table() puts up the guards for stray failures, crashes and early exits, calls
 * list_or_run() inside them, and afterwards turns the status into a failure if checks failed
 * outside the harness's threads. list_or_run() parses the words and then prints help, acts as a
 * worker, lists or runs. Help, bad options and duplicate names end it before any protocol file is
 * touched.
 */
#include <algorithm>
#include <cstdint>
#include <iostream>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include <flatland/failure.hpp>
#include <flatland/harness.hpp>

#include "checks_internal.hpp"
#include "cli/command_line.hpp"
#include "driver/console_listing.hpp"
#include "driver/console_report.hpp"
#include "driver/exit_guard.hpp"
#include "driver/process_exit.hpp"
#include "driver/protocol_files.hpp"
#include "execution/crash_handler.hpp"
#include "execution/stray_failures.hpp"
#include "execution/threads.hpp"
#include "execution/worker_loop.hpp"
#include "io_error.hpp"

namespace flatland::harness {
namespace {

constexpr int success_status = 0;
using detail::failure_status;

// Filters, listings and CTest's test-by-test runs name a test; two tests with one name could
// not be told apart.
std::optional<std::string_view> duplicate_name(const std::vector<TestDescriptor>& tests) {
    std::vector<std::string_view> names;
    names.reserve(tests.size());
    for (const TestDescriptor& test : tests) {
        names.push_back(test.name);
    }
    std::sort(names.begin(), names.end());
    // Sorting has put equal names next to each other, so one pass over neighbours is enough. With
    // several duplicated names, the first in sorted order is returned.
    const auto duplicate = std::adjacent_find(names.begin(), names.end());
    if (duplicate == names.end()) {
        return std::nullopt;
    }
    return *duplicate;
}

// The invocation name without its directory: "flatland-tests" for "./build/app/flatland-tests".
std::string_view program_name(std::span<const std::string_view> words) {
    if (words.empty()) {
        return {};
    }
    const std::string_view invocation = words.front();
    // Without a slash, rfind() gives npos, and npos + 1 wraps to 0, so the whole word is kept.
    return invocation.substr(invocation.rfind('/') + 1);
}

int list_or_run(std::span<const std::string_view> words,
                std::span<const TestDescriptor* const> table) {
    std::vector<TestDescriptor> tests;
    tests.reserve(table.size());
    for (const TestDescriptor* entry : table) {
        tests.push_back(*entry);
    }

    const detail::ParseResult parsed = detail::parse_options(words);
    if (const auto* help = std::get_if<detail::HelpRequested>(&parsed)) {
        std::cout << help->text;
        std::cout.flush();
        return success_status;
    }
    if (const auto* error = std::get_if<detail::OptionError>(&parsed)) {
        std::cerr << "error: " << error->message << '\n';
        return failure_status;
    }
    const detail::RunOptions& options = std::get<detail::RunOptions>(parsed);
    // Checked after the parse results, so help and option errors are answered even when the table
    // has a duplicate.
    if (const auto name = duplicate_name(tests)) {
        std::cerr << "error: more than one test is named `" << *name << "`\n";
        return failure_status;
    }
    try {
        detail::touch_shard_status_file(options.shard_status_file);
        detail::PrematureExitFile premature_exit(options.premature_exit_file);
        int status = success_status;
        // The worker role wins over a listing when both options are set.
        if (options.isolated_worker) {
            status = detail::run_as_worker(options, tests) ? success_status : failure_status;
        } else if (options.list) {
            detail::list_console_tests(options, tests);
        } else if (!detail::run_console_report(options, tests, program_name(words))) {
            status = failure_status;
        }
        // Reached after failed tests too, since they only change the status. An exception skips it
        // and leaves the file in place, as an early end should.
        premature_exit.remove_at_normal_end();
        return status;
    } catch (const detail::IoError& error) {
        std::cerr << "error: io error when listing tests: " << error.diagnostic() << '\n';
        return failure_status;
    }
}

}  // namespace

int run_test_table(std::span<const std::string_view> words,
                   std::span<const TestDescriptor* const> table) {
    // Failures are counted as a difference, so those from before this call do not matter: 3 before
    // and 5 after are reported as 2.
    const std::uint64_t stray_failures_before = detail::stray_failure_count();
    // Starts as a failure, so a CheckFailure that cuts list_or_run() short leaves the right status
    // behind.
    int status = failure_status;
    {
        // The calling thread runs tests in serial runs; every failed check on it is caught.
        core::detail::set_failures_caught_on_this_thread(true);
        // These four live until the end of the block and are destroyed in reverse order, the exit
        // guard first. The stray count below is read once they are gone.
        const detail::StrayFailureHandling stray_failure_handling;
        const detail::CrashHandling crash_handling;
        const detail::CrashStack crash_stack;
        const detail::ExitGuard exit_guard;
        try {
            status = list_or_run(words, table);
        } catch (const core::CheckFailure&) {
            // A failed check outside any test (an invalid environment value): its report is
            // already on standard error.
            core::detail::failure_handled();
        }
        core::detail::set_failures_caught_on_this_thread(false);
    }
    if (const std::uint64_t strays = detail::stray_failure_count() - stray_failures_before;
        strays > 0) {
        std::cerr << "error: " << strays << (strays == 1 ? " check" : " checks")
                  << " failed outside the harness's own threads\n";
        // Overrides even a run in which every test passed: a check that failed on a foreign thread
        // belongs to no test's result.
        status = failure_status;
    }
    if (detail::test_thread_abandoned()) {
        // A test left running by a failed report may still use what static destructors and
        // exit handlers would tear down.
        detail::exit_process_now(status);
    }
    return status;
}

}  // namespace flatland::harness

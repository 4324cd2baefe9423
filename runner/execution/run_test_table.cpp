/*
 * Turns the command-line words and a table of tests into help text, a listing or a run with a
 * console report. Those return to the caller when they succeed; a bad option, an unsuccessful run
 * or an IoError ends the process with status 101 instead, so a caller needs no result to check.
 */
#include <iostream>
#include <variant>
#include <vector>

#include "runner/cli/command_line.hpp"
#include "runner/execution/process_exit.hpp"
#include "runner/harness.hpp"
#include "runner/io_error.hpp"
#include "runner/report/console_report.hpp"

namespace flatland::harness {

void run_test_table(std::span<const std::string_view> words,
                    std::span<const TestDescriptor* const> table) {
    // The table holds pointers, while the listing and the report take the descriptors themselves
    // in one vector.
    std::vector<TestDescriptor> tests;
    tests.reserve(table.size());
    for (const TestDescriptor* entry : table) {
        tests.push_back(*entry);
    }

    const ParseResult parsed = parse_options(words);
    if (const auto* help = std::get_if<HelpRequested>(&parsed)) {
        std::cout << help->text;
        std::cout.flush();
        return;
    }
    if (const auto* error = std::get_if<OptionError>(&parsed)) {
        std::cerr << "error: " << error->message << '\n';
        exit_process_now(101);
    }
    const RunOptions& options = std::get<RunOptions>(parsed);
    try {
        if (options.list) {
            list_console_tests(options, tests);
            return;
        }
        if (!run_console_report(options, tests)) {
            exit_process_now(101);
        }
    } catch (const IoError& error) {
        std::cerr << "error: io error when listing tests: " << error.diagnostic() << '\n';
        exit_process_now(101);
    }
}

}  // namespace flatland::harness

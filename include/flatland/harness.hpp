#pragma once

// The public face of the test harness: tests registered with FLATLAND_TEST, or a table of
// TestDescriptor records, handed with the command-line words to run_main or run_test_table.
// See the README for complete clients.

#include <span>
#include <string_view>

#include <flatland/bencher.hpp>
#include <flatland/death_check.hpp>
#include <flatland/fixture.hpp>
#include <flatland/test_descriptor.hpp>
#include <flatland/test_registration.hpp>

namespace flatland::harness {

// Lists or runs the table's tests as the command line asks, and returns the exit status: 0 when
// every selected test passed (or help, or a listing, was written), 101 otherwise, after writing
// what went wrong. `words` are all command-line words, the program's invocation name first.
//
// It returns in every case but one: when writing the report fails while tests are still running
// on threads of their own, those threads cannot be stopped and may go on using what the
// program's static destructors and exit handlers tear down, so the process ends at once with
// status 101 (standard streams flushed, no exit handlers run).
[[nodiscard]] int run_test_table(std::span<const std::string_view> words,
                                 std::span<const TestDescriptor* const> table);

// A complete process entry, for `return run_main(argc, argv, table);` in main: names the main
// thread "main", ignores SIGPIPE (a closed pipe is an I/O error of the report, not a silent
// death), runs the table, and flushes standard output. Returns run_test_table's status.
[[nodiscard]] int run_main(int argc, char** argv, std::span<const TestDescriptor* const> table);

}  // namespace flatland::harness

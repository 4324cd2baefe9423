#pragma once

// The public face of the test harness: build a table of TestDescriptor records and hand it,
// with the command-line words, to run_test_table. See the README for a complete client.

#include <span>
#include <string_view>

#include "runner/bencher.hpp"
#include "runner/test_descriptor.hpp"

namespace flatland::harness {

// Lists or runs the table's tests as the command line asks. Returns when the run succeeded
// (exit status 0); otherwise writes what went wrong and ends the process with status 101.
// `words` are all command-line words, the program's invocation name first.
void run_test_table(std::span<const std::string_view> words,
                    std::span<const TestDescriptor* const> table);

// A complete process entry: names the main thread "main", ignores SIGPIPE (a closed pipe is an
// I/O error of the report, not a silent death), runs the table, turns a failed check on the
// main thread into exit status 101, and flushes standard output before the process ends.
int run_main(int argc, char** argv, std::span<const TestDescriptor* const> table);

}  // namespace flatland::harness

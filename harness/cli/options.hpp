#pragma once

// The settings of one run, read-only once the command line is parsed, and the three decisions
// taken from them: which tests run in which order, how many at once, and whether to colour.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <flatland/test_descriptor.hpp>

#include "cli/isolation_variables.hpp"

namespace flatland::harness::detail {

inline constexpr std::size_t default_test_stack_size = std::size_t{2} * 1024 * 1024;

// The stack size that a FLATLAND_MIN_STACK value asks for: a decimal number of bytes, else
// (unset included) the default.
std::size_t stack_size_from(const std::optional<std::string>& value);

enum class RunIgnored { Normal, Include, Only };
enum class ColorChoice { Auto, Always, Never };
enum class ReportFormat { Pretty, Terse, Json };

struct TimeThreshold {
    std::chrono::nanoseconds warn;
    std::chrono::nanoseconds critical;
};

struct TimeOptions {
    bool enforce_limits = false;
    bool colored = false;
    TimeThreshold unit{std::chrono::milliseconds(50), std::chrono::milliseconds(100)};
    TimeThreshold integration{std::chrono::milliseconds(500), std::chrono::milliseconds(1000)};
    TimeThreshold documentation{std::chrono::milliseconds(500), std::chrono::milliseconds(1000)};

    // Unknown tests always use 60 s and 120 s.
    TimeThreshold threshold_for(TestKind kind) const noexcept;
};

// This process's part of a sharded run: test number i (from 0) of the filtered, sorted selection
// belongs to shard i % total.
struct Shard {
    std::uint64_t index = 0;
    std::uint64_t total = 1;
};

struct RunOptions {
    bool list = false;
    // A test is selected when its name matches any of them; none selects every test.
    std::vector<std::string> filters;
    bool exact = false;
    bool force_run_in_process = false;
    bool exclude_expected_failure = false;
    RunIgnored run_ignored = RunIgnored::Normal;
    bool run_tests = true;
    bool bench_mode = false;
    std::optional<std::string> logfile;
    bool nocapture = false;
    ColorChoice color = ColorChoice::Auto;
    ReportFormat format = ReportFormat::Pretty;
    std::optional<std::uint64_t> test_threads;
    std::vector<std::string> skip;
    std::optional<TimeOptions> time_options;
    bool show_output = false;
    std::optional<Shard> shard;  // from TEST_TOTAL_SHARDS and TEST_SHARD_INDEX

    // The rest of the environment, read with the command line so that later layers take values
    // rather than variable names. FLATLAND_TEST_THREADS is kept as text: only a run that needs
    // the number checks it (see worker_count).
    std::optional<std::string> test_threads_text;
    std::size_t test_stack_size = default_test_stack_size;  // FLATLAND_MIN_STACK
    std::optional<std::string> junit_path;                  // XML_OUTPUT_FILE, never empty
    std::optional<std::string> shard_status_file;           // TEST_SHARD_STATUS_FILE
    std::optional<std::string> premature_exit_file;         // TEST_PREMATURE_EXIT_FILE
    // What describes the terminal: TERM, TERMINFO, TERMINFO_DIRS, HOME and MSYSCON, those set.
    std::map<std::string, std::string, std::less<>> terminal_variables;
    // GITHUB_ACTIONS is exactly "true": failed tests also become workflow error annotations.
    bool github_annotations = false;
    // How many more times a failed test runs (FLATLAND_TEST_RETRIES): it passes when any
    // attempt does.
    std::uint64_t retries = 0;
    // In the child process of a death check: the number of the check whose statement it runs.
    std::optional<std::uint64_t> death_check_child;
    // Where tests run (FLATLAND_TEST_ISOLATION), and how long each may run in a process of its
    // own (FLATLAND_TEST_TIMEOUT).
    IsolationSettings isolation;
    // This process is a worker of an isolated run: it runs the tests its supervisor sends.
    bool isolated_worker = false;
    // The command line after the program's name, which the workers of an isolated run and the
    // children of death checks are started with.
    std::vector<std::string> arguments;
};

}  // namespace flatland::harness::detail

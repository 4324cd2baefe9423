// The help screen, written whole to standard output whenever the command line parses.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "executables.hpp"

namespace flatland::e2e {
namespace {

// Everything after the usage line, which names the first word of the command line.
const std::string help_body = R"(
Options:
        --include-ignored 
                        Run ignored and not ignored tests
        --ignored       Run only ignored tests
        --force-run-in-process 
                        Accepted for compatibility; tests always run
                        in-process in this harness
        --exclude-should-panic 
                        Excludes tests whose TestDescriptor expects a failure
        --test          Run tests and not benchmarks
        --bench         Run benchmarks instead of tests
        --list          List all tests and benchmarks
    -h, --help          Display this message (longer with --help)
        --logfile PATH  Write logs to the specified file instead of stdout
        --nocapture     don't capture stdout/stderr of each task, allow
                        printing directly
        --test-threads n_threads
                        Number of threads used for running tests in parallel
        --skip FILTER   Skip tests whose names contain FILTER (this flag can
                        be used multiple times)
    -q, --quiet         Display one character per test instead of one line.
                        Alias to --format=terse
        --exact         Exactly match filters rather than by substring
        --color auto|always|never
                        Configure coloring of output:
                        auto = colorize if stdout is a tty and tests are run
                        on serially (default);
                        always = always colorize output;
                        never = never colorize output;
        --format pretty|terse|json
                        Configure formatting of output:
                        pretty = Print verbose output;
                        terse = Display one character per test;
                        json = Output a json document
        --show-output   Show captured stdout of successful tests
    -Z unstable-options Enable experimental flags:
                        unstable-options = Allow use of experimental features
        --report-time [plain|colored]
                        Show execution time of each test. Available values:
                        plain = do not colorize the execution time (default);
                        colored = colorize output according to the `color`
                        parameter value;
                        Threshold values for colorized output can be
                        configured via the variables
                        `FLATLAND_TEST_TIME_UNIT`,
                        `FLATLAND_TEST_TIME_INTEGRATION` and
                        `FLATLAND_TEST_TIME_DOCTEST`.
                        Expected format of environment variable is
                        `VARIABLE=WARN_TIME,CRITICAL_TIME`.
                        Durations must be specified in milliseconds, e.g.
                        `500,2000` means that the warn time
                        is 0.5 seconds, and the critical time is 2 seconds.
                        Not available for --format=terse
        --ensure-time   Treat excess of the test execution time limit as
                        error.
                        Threshold values for this option can be configured via
                        `FLATLAND_TEST_TIME_UNIT`,
                        `FLATLAND_TEST_TIME_INTEGRATION` and
                        `FLATLAND_TEST_TIME_DOCTEST` environment variables.
                        Expected format of environment variable is
                        `VARIABLE=WARN_TIME,CRITICAL_TIME`.
                        `CRITICAL_TIME` here means the limit that should not
                        be exceeded by test.


The FILTER string is tested against the name of all tests, and only those
tests whose names contain the filter are run.

By default, all tests are run in parallel. This can be altered with the
--test-threads flag or the FLATLAND_TEST_THREADS environment variable when running
tests (set it to 1).

All tests have their standard output and standard error captured by default.
This can be overridden with the --nocapture flag or setting FLATLAND_TEST_NOCAPTURE
environment variable to a value other than "0". Logging is not captured by default.

Test Attributes:

    function = TestFn - Marks a test: a plain function that takes nothing and
        returns nothing.
    function = BenchFn - Marks a benchmark: the function receives a Bencher and
        is measured when the run is started with --bench.
    expected_failure = Any - Marks a test that passes only by ending with a failed
        check; WithMessage also needs the failure message to contain its text.
    ignored = true - The test is not run unless --ignored or --include-ignored
        is given.
)";

TEST(HelpScreen, IsWrittenWholeWhenTheCommandLineParses) {
    struct Case {
        std::vector<std::string> args;
        std::string first_word;
    };
    const std::vector<Case> cases = {
        {{"--help"}, "--help"},
        {{"-h"}, "-h"},
        {{"color", "--help"}, "color"},
        // Only parsing is checked before help: a bad value is never validated.
        {{"--help", "--color", "bad"}, "--help"},
        {{"--help", "--test-threads", "0", "--format", "json"}, "--help"},
    };
    for (const auto& row : cases) {
        const auto result = run(tests_exe, row.args);
        const std::string where = ::testing::PrintToString(row.args);
        EXPECT_EQ(result.out, "Usage: " + row.first_word + " [OPTIONS] [FILTER]\n" + help_body)
            << where;
        EXPECT_EQ(result.err, "") << where;
        EXPECT_EQ(result.exit_code, 0) << where;
    }
}

}  // namespace
}  // namespace flatland::e2e

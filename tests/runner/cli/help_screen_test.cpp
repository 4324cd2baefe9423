// The help screen, byte for byte. Descriptions start at column 24 and wrap at 54 columns.

#include <gtest/gtest.h>

#include <string>

#include "cli_test_support.hpp"

namespace flatland::harness::detail::testing {
namespace {

// Everything after the usage line.
const std::string expected_options =
    "\n"
    "Options:\n"
    "        --include-ignored \n"
    "                        Run ignored and not ignored tests\n"
    "        --ignored       Run only ignored tests\n"
    "        --force-run-in-process \n"
    "                        Accepted for compatibility; tests always run\n"
    "                        in-process in this harness\n"
    "        --exclude-should-panic \n"
    "                        Excludes tests whose TestDescriptor expects a failure\n"
    "        --test          Run tests and not benchmarks\n"
    "        --bench         Run benchmarks instead of tests\n"
    "        --list          List all tests and benchmarks\n"
    "    -h, --help          Display this message (longer with --help)\n"
    "        --logfile PATH  Write logs to the specified file instead of stdout\n"
    "        --nocapture     don't capture stdout/stderr of each task, allow\n"
    "                        printing directly\n"
    "        --test-threads n_threads\n"
    "                        Number of threads used for running tests in parallel\n"
    "        --skip FILTER   Skip tests whose names contain FILTER (this flag can\n"
    "                        be used multiple times)\n"
    "    -q, --quiet         Display one character per test instead of one line.\n"
    "                        Alias to --format=terse\n"
    "        --exact         Exactly match filters rather than by substring\n"
    "        --color auto|always|never\n"
    "                        Configure coloring of output:\n"
    "                        auto = colorize if stdout is a tty and tests are run\n"
    "                        on serially (default);\n"
    "                        always = always colorize output;\n"
    "                        never = never colorize output;\n"
    "        --format pretty|terse|json\n"
    "                        Configure formatting of output:\n"
    "                        pretty = Print verbose output;\n"
    "                        terse = Display one character per test;\n"
    "                        json = Output a json document\n"
    "        --show-output   Show captured stdout of successful tests\n"
    "    -Z unstable-options Enable experimental flags:\n"
    "                        unstable-options = Allow use of experimental features\n"
    "        --report-time [plain|colored]\n"
    "                        Show execution time of each test. Available values:\n"
    "                        plain = do not colorize the execution time (default);\n"
    "                        colored = colorize output according to the `color`\n"
    "                        parameter value;\n"
    "                        Threshold values for colorized output can be\n"
    "                        configured via the variables\n"
    "                        `FLATLAND_TEST_TIME_UNIT`,\n"
    "                        `FLATLAND_TEST_TIME_INTEGRATION` and\n"
    "                        `FLATLAND_TEST_TIME_DOCTEST`.\n"
    "                        Expected format of environment variable is\n"
    "                        `VARIABLE=WARN_TIME,CRITICAL_TIME`.\n"
    "                        Durations must be specified in milliseconds, e.g.\n"
    "                        `500,2000` means that the warn time\n"
    "                        is 0.5 seconds, and the critical time is 2 seconds.\n"
    "                        Not available for --format=terse\n"
    "        --ensure-time   Treat excess of the test execution time limit as\n"
    "                        error.\n"
    "                        Threshold values for this option can be configured via\n"
    "                        `FLATLAND_TEST_TIME_UNIT`,\n"
    "                        `FLATLAND_TEST_TIME_INTEGRATION` and\n"
    "                        `FLATLAND_TEST_TIME_DOCTEST` environment variables.\n"
    "                        Expected format of environment variable is\n"
    "                        `VARIABLE=WARN_TIME,CRITICAL_TIME`.\n"
    "                        `CRITICAL_TIME` here means the limit that should not\n"
    "                        be exceeded by test.\n"
    "\n"
    "\n"
    "The FILTER string is tested against the name of all tests, and only those\n"
    "tests whose names contain the filter are run.\n"
    "\n"
    "By default, all tests are run in parallel. This can be altered with the\n"
    "--test-threads flag or the FLATLAND_TEST_THREADS environment variable when running\n"
    "tests (set it to 1).\n"
    "\n"
    "All tests have their standard output and standard error captured by default.\n"
    "This can be overridden with the --nocapture flag or setting FLATLAND_TEST_NOCAPTURE\n"
    "environment variable to a value other than \"0\". Logging is not captured by default.\n"
    "\n"
    "Test Attributes:\n"
    "\n"
    "    function = TestFn - Marks a test: a plain function that takes nothing and\n"
    "        returns nothing.\n"
    "    function = BenchFn - Marks a benchmark: the function receives a Bencher and\n"
    "        is measured when the run is started with --bench.\n"
    "    expected_failure = Any - Marks a test that passes only by ending with a failed\n"
    "        check; WithMessage also needs the failure message to contain its text.\n"
    "    ignored = true - The test is not run unless --ignored or --include-ignored\n"
    "        is given.\n";

class HelpScreen : public CleanEnvironmentTest {};

std::string help_text(const ParseResult& result) {
    if (const auto* help = std::get_if<HelpRequested>(&result)) {
        return help->text;
    }
    return "<" + describe(result) + ">";
}

TEST_F(HelpScreen, IsWrittenOutInFull) {
    EXPECT_EQ(help_text(parse({"--help"})),
              "Usage: --help [OPTIONS] [FILTER]\n" + expected_options);
}

TEST_F(HelpScreen, ShortAndLongFormsGiveTheSameScreen) {
    EXPECT_EQ(help_text(parse({"-h"})), "Usage: -h [OPTIONS] [FILTER]\n" + expected_options);
}

TEST_F(HelpScreen, UsageShowsTheFirstWordAfterTheProgramName) {
    EXPECT_EQ(help_text(parse({"sparse", "--help"})),
              "Usage: sparse [OPTIONS] [FILTER]\n" + expected_options);
    EXPECT_EQ(help_text(parse({"--color=purple", "-qh"})),
              "Usage: --color=purple [OPTIONS] [FILTER]\n" + expected_options);
}

}  // namespace
}  // namespace flatland::harness::detail::testing

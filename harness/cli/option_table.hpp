/*
 * Describes each command-line option once, as constant data: its names, whether it takes a value,
 * its help text and whether it may be repeated. An OptionId doubles as the position of its entry
 * in the table, so option_spec finds an entry by plain indexing instead of a search. Compile-time
 * checks keep that pairing intact and tie the time options' descriptions to the names of the
 * variables they mention. The help screen walks the same table, so an entry added here shows up
 * there without further work.
 */
#pragma once

// The options of the command line, in the order the help screen shows them and the order in
// which repeated options are reported.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "cli/environment_variables.hpp"

namespace flatland::harness::detail {

// No enumerator sets a value, so they count up from 0 without gaps and can serve as array indexes.
// Adding or moving an option means doing the same, at the same position, in option_table.
enum class OptionId {
    IncludeIgnored,
    Ignored,
    ForceRunInProcess,
    ExcludeShouldPanic,
    Test,
    Bench,
    List,
    Help,
    Logfile,
    Nocapture,
    TestThreads,
    Skip,
    Quiet,
    Exact,
    Color,
    Format,
    ShowOutput,
    Unstable,
    ReportTime,
    EnsureTime,
};

// Optional: a value only when attached with "=" to the long name.
enum class ValueKind { Flag, Required, Optional };

// A plain aggregate, so that the table can be filled in at compile time. The views own nothing; in
// the table they refer to string literals, which last as long as the program.
struct OptionSpec {
    // Stated in the entry itself so that it can be compared with the entry's position.
    OptionId id;
    std::string_view letter;     // the one-letter name, or empty
    std::string_view long_name;  // empty when the option has only a one-letter name
    // Also decides how the hint is shown: bare for Required, in square brackets for Optional and
    // not at all for Flag, whose entries leave it empty.
    ValueKind value;
    std::string_view hint;         // the value's placeholder on the help screen
    std::string_view description;  // lines separated by '\n'; rewrapped on the help screen
    // Last and with a default, so that entries can leave it out; in the table only --skip sets it.
    bool repeatable = false;

    // The name used in messages: the long name when there is one.
    std::string_view display_name() const noexcept {
        // Gives "help" for the option that has both names and "Z" for the one without a long name.
        // An entry needs at least one of the two.
        return long_name.empty() ? letter : long_name;
    }
};

// The array's size is deduced from the entries. In the descriptions a '\n' survives as a line
// break on the help screen, but the padding that aligns the "=" signs is collapsed and blank lines
// vanish; both only help reading here. Adjacent literals are joined without a separator, so a
// piece that ends in mid-sentence must carry its own space.
inline constexpr std::array option_table{
    OptionSpec{OptionId::IncludeIgnored, "", "include-ignored", ValueKind::Flag, "",
               "Run ignored and not ignored tests"},
    OptionSpec{OptionId::Ignored, "", "ignored", ValueKind::Flag, "", "Run only ignored tests"},
    OptionSpec{OptionId::ForceRunInProcess, "", "force-run-in-process", ValueKind::Flag, "",
               "Accepted for compatibility; tests always run in-process in this harness"},
    OptionSpec{OptionId::ExcludeShouldPanic, "", "exclude-should-panic", ValueKind::Flag, "",
               "Excludes tests whose TestDescriptor expects a failure"},
    OptionSpec{OptionId::Test, "", "test", ValueKind::Flag, "", "Run tests and not benchmarks"},
    OptionSpec{OptionId::Bench, "", "bench", ValueKind::Flag, "",
               "Run benchmarks instead of tests"},
    OptionSpec{OptionId::List, "", "list", ValueKind::Flag, "", "List all tests and benchmarks"},
    OptionSpec{OptionId::Help, "h", "help", ValueKind::Flag, "",
               "Display this message (longer with --help)"},
    OptionSpec{OptionId::Logfile, "", "logfile", ValueKind::Required, "PATH",
               "Write logs to the specified file instead of stdout"},
    OptionSpec{OptionId::Nocapture, "", "nocapture", ValueKind::Flag, "",
               "don't capture stdout/stderr of each task, allow printing directly"},
    OptionSpec{OptionId::TestThreads, "", "test-threads", ValueKind::Required, "n_threads",
               "Number of threads used for running tests in parallel"},
    OptionSpec{OptionId::Skip, "", "skip", ValueKind::Required, "FILTER",
               "Skip tests whose names contain FILTER (this flag can be used multiple times)",
               true},
    OptionSpec{OptionId::Quiet, "q", "quiet", ValueKind::Flag, "",
               "Display one character per test instead of one line. Alias to --format=terse"},
    OptionSpec{OptionId::Exact, "", "exact", ValueKind::Flag, "",
               "Exactly match filters rather than by substring"},
    OptionSpec{OptionId::Color, "", "color", ValueKind::Required, "auto|always|never",
               "Configure coloring of output:\n"
               "auto   = colorize if stdout is a tty and tests are run on serially (default);\n"
               "always = always colorize output;\n"
               "never  = never colorize output;"},
    OptionSpec{OptionId::Format, "", "format", ValueKind::Required, "pretty|terse|json",
               "Configure formatting of output:\n"
               "pretty = Print verbose output;\n"
               "terse  = Display one character per test;\n"
               "json   = Output a json document"},
    OptionSpec{OptionId::ShowOutput, "", "show-output", ValueKind::Flag, "",
               "Show captured stdout of successful tests"},
    OptionSpec{OptionId::Unstable, "Z", "", ValueKind::Required, "unstable-options",
               "Enable experimental flags:\n"
               "unstable-options = Allow use of experimental features"},
    OptionSpec{OptionId::ReportTime, "", "report-time", ValueKind::Optional, "plain|colored",
               "Show execution time of each test. Available values:\n"
               "plain   = do not colorize the execution time (default);\n"
               "colored = colorize output according to the `color` parameter value;\n"
               "\n"
               "Threshold values for colorized output can be configured via the variables\n"
               "`FLATLAND_TEST_TIME_UNIT`, `FLATLAND_TEST_TIME_INTEGRATION` and "
               "`FLATLAND_TEST_TIME_DOCTEST`.\n"
               "\n"
               "Expected format of environment variable is `VARIABLE=WARN_TIME,CRITICAL_TIME`.\n"
               "Durations must be specified in milliseconds, e.g. `500,2000` means that the warn "
               "time\n"
               "is 0.5 seconds, and the critical time is 2 seconds.\n"
               "\n"
               "Not available for --format=terse"},
    OptionSpec{OptionId::EnsureTime, "", "ensure-time", ValueKind::Flag, "",
               "Treat excess of the test execution time limit as error.\n"
               "\n"
               "Threshold values for this option can be configured via\n"
               "`FLATLAND_TEST_TIME_UNIT`, `FLATLAND_TEST_TIME_INTEGRATION` and "
               "`FLATLAND_TEST_TIME_DOCTEST` environment variables.\n"
               "\n"
               "Expected format of environment variable is `VARIABLE=WARN_TIME,CRITICAL_TIME`.\n"
               "\n"
               "`CRITICAL_TIME` here means the limit that should not be exceeded by test."},
};

// Usable as a constant expression, for instance as the size of an array that holds something for
// each option, indexed through index_of.
inline constexpr std::size_t option_count = option_table.size();

// A scoped enumeration does not convert to an integer by itself, hence the cast.
constexpr std::size_t index_of(OptionId id) noexcept {
    return static_cast<std::size_t>(id);
}

// Every entry sits at the position of its id.
static_assert([] {
    // Stops the build on a misplaced entry. If the entries of Test and Bench were swapped,
    // position 4 would hold the id with value 5 and the result would be false.
    for (std::size_t i = 0; i < option_table.size(); ++i) {
        if (static_cast<std::size_t>(option_table[i].id) != i) {
            return false;
        }
    }
    return true;
}());

// Refers into the table itself, so the reference stays valid for the whole program. There is no
// range check: `id` must be one of the enumerators. Being constexpr, it can also be used in the
// checks below.
constexpr const OptionSpec& option_spec(OptionId id) noexcept {
    return option_table[index_of(id)];
}

// The time options' descriptions name the threshold variables, which are defined once, in
// environment_variables.hpp: a renamed variable must not leave the help screen behind.
constexpr bool names_time_variables(std::string_view text) {
    // True only when all three names occur in the text; where they stand and what surrounds them
    // does not matter.
    return text.find(unit_time_variable) != std::string_view::npos &&
           text.find(integration_time_variable) != std::string_view::npos &&
           text.find(documentation_time_variable) != std::string_view::npos;
}
// Reads the text as stored in the table, before any wrapping.
static_assert(names_time_variables(option_spec(OptionId::ReportTime).description));
static_assert(names_time_variables(option_spec(OptionId::EnsureTime).description));

}  // namespace flatland::harness::detail

// The no-capture, runner filter and time-threshold variables, read while the command line is
// validated.

#include <gtest/gtest.h>

#include <chrono>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "cli_test_support.hpp"
#include "support/capture_failure.hpp"

namespace flatland::harness::detail::testing {
namespace {

using std::chrono::milliseconds;

class NocaptureVariable : public CleanEnvironmentTest {
  protected:
    // Parses a line without arguments, so the setting can only come from the environment. Any
    // other outcome is recorded as a failure before returning, because `std::get` would throw on
    // it and the fatal `ASSERT` macros cannot be used in a function that returns a value.
    static bool nocapture() {
        const auto result = parse({});
        if (!std::holds_alternative<RunOptions>(result)) {
            ADD_FAILURE() << describe(result);
            return false;
        }
        return std::get<RunOptions>(result).nocapture;
    }
};

TEST_F(NocaptureVariable, AnyValueButZeroTurnsCaptureOff) {
    EXPECT_FALSE(nocapture());
    // The value is compared as text and not read as a number or a truth value: `00`, ` 0` and
    // `false` turn capture off, and so does a variable that is set but empty.
    for (const char* value : {"1", "", "00", "false", " 0"}) {
        // The variable lives for one pass of the loop, so its destructor removes the value before
        // the next one is set.
        ScopedVariable variable(nocapture_variable, value);
        EXPECT_TRUE(nocapture()) << '"' << value << '"';
    }
    ScopedVariable zero(nocapture_variable, "0");
    EXPECT_FALSE(nocapture());
    // The variable is still `0` here. It cannot cancel the flag: either source is enough to turn
    // capture off.
    const auto result = parse({"--nocapture"});
    ASSERT_TRUE(std::holds_alternative<RunOptions>(result));
    EXPECT_TRUE(std::get<RunOptions>(result).nocapture);
}

TEST_F(NocaptureVariable, ValueThatIsNotTextCountsAsUnset) {
    // The byte FF never occurs in UTF-8. Compared as raw bytes this value would differ from `0`
    // and turn capture off, so the check for text has to come first.
    ScopedVariable variable(nocapture_variable, "\xFF\xFE");
    EXPECT_FALSE(nocapture());
}

class RunnerFilterVariable : public CleanEnvironmentTest {
  protected:
    // Returns the filters a line ends up with, whether they came from its words or from the
    // variable. A line that does not give options adds a failure and returns an empty list, so
    // tests that expect an empty list still fail.
    static std::vector<std::string> filters(std::initializer_list<std::string_view> arguments) {
        const auto result = parse(arguments);
        if (!std::holds_alternative<RunOptions>(result)) {
            ADD_FAILURE() << describe(result);
            return {};
        }
        return std::get<RunOptions>(result).filters;
    }
};

TEST_F(RunnerFilterVariable, IsTheOnlyFilterWhenTheCommandLineGivesNone) {
    EXPECT_TRUE(filters({"--list"}).empty());
    {
        // One filter, taken whole: no separator splits it.
        ScopedVariable variable(test_filter_variable, "angle lru:trim");
        EXPECT_EQ(filters({"--list"}), std::vector<std::string>{"angle lru:trim"});
        // The value of `--skip` is not a filter, so the variable still applies.
        EXPECT_EQ(filters({"--skip", "x"}), std::vector<std::string>{"angle lru:trim"});
        // Filters on the command line replace the variable's filter; the two are not joined.
        EXPECT_EQ(filters({"lru", "--exact", "trim"}), (std::vector<std::string>{"lru", "trim"}));
        // After `--` the word `--list` is a filter, and that one is enough to displace the
        // variable.
        EXPECT_EQ(filters({"--", "--list"}), std::vector<std::string>{"--list"});
    }
    {
        // A variable that is set but empty gives one empty filter, while an unset one gives none.
        ScopedVariable empty(test_filter_variable, "");
        EXPECT_EQ(filters({}), std::vector<std::string>{""});
    }
    // A value that is not text counts as unset, so the list is empty and does not hold the raw
    // byte.
    ScopedVariable not_text(test_filter_variable, "\xFF");
    EXPECT_TRUE(filters({}).empty());
}

class TimeThresholdVariables : public CleanEnvironmentTest {
  protected:
    // Both arguments are needed: without `--report-time` the thresholds are not read, and without
    // the gate the line is refused. The optional is tested before it is dereferenced, and the
    // defaults returned after a failure let the calling test run on.
    static TimeOptions time_options() {
        const auto result = parse({"-Zunstable-options", "--report-time"});
        if (!std::holds_alternative<RunOptions>(result) ||
            !std::get<RunOptions>(result).time_options) {
            ADD_FAILURE() << describe(result);
            return {};
        }
        return *std::get<RunOptions>(result).time_options;
    }

    // The message of the failed check that parsing raises, or "<no failure>".
    static std::string failure_message() {
        // A malformed threshold does not come back as an `OptionError`. It raises a failed check
        // out of `parse`, which has to be captured here or it would end the calling test.
        // `--ensure-time` reads the same variables as `--report-time`, so the two helpers cover
        // both options.
        const auto failure = flatland::testing::capture_failure([] {
            parse({"-Zunstable-options", "--ensure-time"});
        });
        return failure ? failure->message : "<no failure>";
    }
};

TEST_F(TimeThresholdVariables, ValuesReplaceTheKindsDefaults) {
    // A value is the warn time and the critical time in milliseconds, so `10,20` warns at 10 ms
    // and is critical at 20 ms.
    ScopedVariable unit(unit_time_variable, "10,20");
    // A leading plus sign is accepted, and the two times may be equal: the warn time only must not
    // exceed the critical one.
    ScopedVariable integration(integration_time_variable, "+30,30");
    // The critical part is 2^64 - 1, the largest 64-bit unsigned number. It still parses, but as
    // milliseconds it is far beyond what a count of nanoseconds can hold.
    ScopedVariable documentation(documentation_time_variable, "0,18446744073709551615");
    const TimeOptions time = time_options();
    EXPECT_EQ(time.unit.warn, milliseconds(10));
    EXPECT_EQ(time.unit.critical, milliseconds(20));
    EXPECT_EQ(time.integration.warn, milliseconds(30));
    EXPECT_EQ(time.integration.critical, milliseconds(30));
    EXPECT_EQ(time.documentation.warn, milliseconds(0));
    // Beyond the range of the duration type the critical time saturates instead of wrapping.
    EXPECT_EQ(time.documentation.critical, std::chrono::nanoseconds::max());
}

TEST_F(TimeThresholdVariables, UnsetOrNotTextKeepsDefaults) {
    // C0 80 is an overlong encoding, which UTF-8 forbids, so the value is not text and the unit
    // times stay at 50 and 100 ms. The valid integration value beside it still takes effect: each
    // variable is judged by itself.
    ScopedVariable unit(unit_time_variable, "\xC0\x80");
    ScopedVariable integration(integration_time_variable, "1,2");
    const TimeOptions time = time_options();
    EXPECT_EQ(time.unit.warn, milliseconds(50));
    EXPECT_EQ(time.unit.critical, milliseconds(100));
    EXPECT_EQ(time.integration.critical, milliseconds(2));
    EXPECT_EQ(time.documentation.warn, milliseconds(500));
    EXPECT_EQ(time.documentation.critical, milliseconds(1000));
}

TEST_F(TimeThresholdVariables, NotReadWithoutTimeOptions) {
    // This value would raise a failed check if it were read, so a normal result shows that a run
    // without time options leaves it alone.
    ScopedVariable unit(unit_time_variable, "nonsense");
    EXPECT_TRUE(std::holds_alternative<RunOptions>(parse({})));
    // The gate refusal comes before the variables are read.
    EXPECT_EQ(error_message(parse({"--report-time"})),
              "The \"report-time\" flag is only accepted with \"-Z unstable-options\"");
}

// A value for the unit variable and the complete message of the failed check it must raise.
struct InvalidThreshold {
    std::string value;
    std::string message;
};

// Deriving from the threshold fixture gives the cases its `failure_message` as well as the cleared
// environment.
class InvalidThresholdValue : public TimeThresholdVariables,
                              public ::testing::WithParamInterface<InvalidThreshold> {};

TEST_P(InvalidThresholdValue, IsAFailedCheck) {
    // An empty parameter sets the variable to an empty value and does not remove it, so that case
    // reaches the number check.
    ScopedVariable unit(unit_time_variable, GetParam().value);
    EXPECT_EQ(failure_message(), GetParam().message);
}

// The value is split at its first comma only, so `1,2,3` has the critical part `2,3`, which is not
// a number. `100` passes as the warn part and then fails for want of a comma. Spaces are not
// skipped, hence the refusal of ` 2`. The order of the two times is compared last, once both are
// numbers, as with `200,100`.
INSTANTIATE_TEST_SUITE_P(
    Messages, InvalidThresholdValue,
    ::testing::Values(
        InvalidThreshold{"100",
                         "Duration variable FLATLAND_TEST_TIME_UNIT expected to have 2 "
                         "numbers separated by comma, but got 100"},
        // The warn part is read before the comma is looked for.
        InvalidThreshold{"abc",
                         "Duration value in variable FLATLAND_TEST_TIME_UNIT is expected "
                         "to be a number, but got abc"},
        InvalidThreshold{"",
                         "Duration value in variable FLATLAND_TEST_TIME_UNIT is expected "
                         "to be a number, but got "},
        InvalidThreshold{"x1,2",
                         "Duration value in variable FLATLAND_TEST_TIME_UNIT is "
                         "expected to be a number, but got x1"},
        InvalidThreshold{"1,abc",
                         "Duration value in variable FLATLAND_TEST_TIME_UNIT is "
                         "expected to be a number, but got abc"},
        InvalidThreshold{"1,2,3",
                         "Duration value in variable FLATLAND_TEST_TIME_UNIT is "
                         "expected to be a number, but got 2,3"},
        InvalidThreshold{"1,",
                         "Duration value in variable FLATLAND_TEST_TIME_UNIT is "
                         "expected to be a number, but got "},
        InvalidThreshold{"1, 2",
                         "Duration value in variable FLATLAND_TEST_TIME_UNIT is "
                         "expected to be a number, but got  2"},
        InvalidThreshold{"200,100",
                         "Test execution warn time should be less or equal to the critical time"}));

TEST_F(TimeThresholdVariables, FailureNamesItsVariableAndCheckedInKindOrder) {
    // Two variables are wrong at once, and the message names the integration one, so it is checked
    // before the documentation one.
    ScopedVariable integration(integration_time_variable, "5");
    ScopedVariable documentation(documentation_time_variable, "x");
    EXPECT_EQ(failure_message(),
              "Duration variable FLATLAND_TEST_TIME_INTEGRATION expected to have 2 numbers "
              "separated by comma, but got 5");

    // The other two variables are still wrong, yet adding a bad unit value changes the message:
    // the unit variable is checked first. Here the warn time 9 exceeds the critical time 1.
    ScopedVariable unit(unit_time_variable, "9,1");
    EXPECT_EQ(failure_message(),
              "Test execution warn time should be less or equal to the critical time");
}

TEST_F(TimeThresholdVariables, DocumentationVariableIsRead) {
    ScopedVariable documentation(documentation_time_variable, "x");
    EXPECT_EQ(failure_message(),
              "Duration value in variable FLATLAND_TEST_TIME_DOCTEST is expected to be a number, "
              "but got x");
}

TEST_F(TimeThresholdVariables, FailureComesBeforeLaterValidation) {
    // `1` lacks the comma and the second number, while the line below also combines `--ignored`
    // with `--include-ignored`. The threshold must fail before that pair is looked at.
    ScopedVariable unit(unit_time_variable, "1");
    const auto failure = flatland::testing::capture_failure([] {
        parse({"-Zunstable-options", "--report-time", "--ignored", "--include-ignored"});
    });
    ASSERT_TRUE(failure.has_value());
    // The file recorded in the failure shows which check fired.
    EXPECT_EQ(failure->file, "harness/cli/time_threshold_variable.cpp");
}

// The variables that later layers use are read once, with the command line, into the options.
class RunEnvironment : public CleanEnvironmentTest {};

TEST_F(RunEnvironment, UnsetVariablesLeaveTheDefaults) {
    const RunOptions options = options_from_environment();
    EXPECT_EQ(options.test_threads_text, std::nullopt);
    EXPECT_EQ(options.test_stack_size, default_test_stack_size);
    EXPECT_EQ(options.junit_path, std::nullopt);
    EXPECT_EQ(options.shard_status_file, std::nullopt);
    EXPECT_EQ(options.premature_exit_file, std::nullopt);
}

TEST_F(RunEnvironment, ValuesReachTheOptions) {
    // The thread count is carried as raw text. Parsing succeeds although this is not a number, so
    // code that uses `test_threads_text` cannot take it for a valid count.
    ScopedVariable threads(test_threads_variable, "not checked yet");
    ScopedVariable junit(xml_output_file_variable, "/tmp/report.xml");
    ScopedVariable status(shard_status_file_variable, "/tmp/status");
    // An empty path is kept here as an empty string, unlike an empty report path, which becomes
    // absent.
    ScopedVariable premature(premature_exit_file_variable, "");
    const RunOptions options = options_from_environment();
    EXPECT_EQ(options.test_threads_text, "not checked yet");
    EXPECT_EQ(options.junit_path, "/tmp/report.xml");
    EXPECT_EQ(options.shard_status_file, "/tmp/status");
    EXPECT_EQ(options.premature_exit_file, "");
}

// Terminal names and paths are bytes, kept as they are; unset ones are absent.
TEST_F(RunEnvironment, TerminalVariablesAreKeptAsTheyAre) {
    ScopedVariable term("TERM", "xterm-256color");
    // FF is not valid UTF-8 but must survive. The text check that discards such a value for the
    // filter and capture variables must not be applied to paths.
    ScopedVariable directories("TERMINFO_DIRS", "/opt/\xFF:");
    // `CleanEnvironmentTest` does not clear the terminal variables, so this one is removed here;
    // otherwise the check for its absence would depend on the caller's environment.
    ScopedVariable console("MSYSCON", std::nullopt);
    const RunOptions options = options_from_environment();
    EXPECT_EQ(options.terminal_variables.at("TERM"), "xterm-256color");
    EXPECT_EQ(options.terminal_variables.at("TERMINFO_DIRS"), "/opt/\xFF:");
    EXPECT_FALSE(options.terminal_variables.contains("MSYSCON"));
}

// `XML_OUTPUT_FILE=` turns the report off.
TEST_F(RunEnvironment, EmptyReportPathIsNoReport) {
    ScopedVariable junit(xml_output_file_variable, "");
    EXPECT_EQ(options_from_environment().junit_path, std::nullopt);
}

// GitHub Actions sets exactly "true"; any other value is some other engine's, or a user's.
TEST_F(RunEnvironment, OnlyGithubActionsTrueTurnsAnnotationsOn) {
    EXPECT_FALSE(options_from_environment().github_annotations);
    // The comparison is exact, with no folding of case and no trimming: `TRUE` and `true ` with a
    // trailing space both leave annotations off.
    const std::pair<const char*, bool> cases[] = {
        {"true", true},  {"", false},      {"1", false},     {"TRUE", false},
        {"True", false}, {"true ", false}, {"false", false},
    };
    for (const auto& [value, expected] : cases) {
        ScopedVariable actions(github_actions_variable, value);
        EXPECT_EQ(options_from_environment().github_annotations, expected) << '"' << value << '"';
    }
}

TEST_F(RunEnvironment, StackSizeIsADecimalNumberOfBytesElseTheDefault) {
    // A value is used whole or not at all: `4M` is not read as 4, and a sign, an empty value or a
    // byte that is not text also falls back to the default. The fallback is silent, since
    // `options_from_environment` still receives options and not an error.
    const std::pair<const char*, std::size_t> cases[] = {
        {"8388608", 8388608},
        {"65536", 65536},
        {"", default_test_stack_size},
        {"4M", default_test_stack_size},
        {"-1", default_test_stack_size},
        {"\xFF", default_test_stack_size},
    };
    for (const auto& [value, expected] : cases) {
        ScopedVariable stack(min_stack_variable, value);
        EXPECT_EQ(options_from_environment().test_stack_size, expected) << value;
    }
}

}  // namespace
}  // namespace flatland::harness::detail::testing

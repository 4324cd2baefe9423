// Environment variables read by the runner: invalid values end the process as a failed check on
// the main thread.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "executables.hpp"

namespace flatland::e2e {
namespace {

// Used as a name filter that has to pick exactly one passing test of `tests_exe`: the
// accepted-value cases look for `1 passed`, so a second match would break them.
const std::string from_hex = "color::color_type::tests::test_from_hex";
// Ends the first failure report of a run while `FLATLAND_BACKTRACE` is unset, which
// `quiet_environment` sees to.
const std::string note =
    "note: run with `FLATLAND_BACKTRACE=1` environment variable to display a backtrace\n";

// The result is a regular expression, not plain text. `message` goes in as it is, so callers
// escape it first; the location accepts any source file under `harness/cli` with any line and
// column, so edits there do not disturb the tests.
std::string main_thread_failure(const std::string& message) {
    return "thread 'main' panicked at '" + message + "', harness/cli/[a-z_/]+\\.cpp:\\d+:\\d+\n";
}

// In the replacement `$&` stands for the matched character, so each special one gets a backslash
// in front: `integer.` becomes `integer\.`, and the dot no longer matches any character.
std::string escape_for_regex(const std::string& text) {
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    return std::regex_replace(text, special, R"(\$&)");
}

TEST(Environment, InvalidValuesFailOnTheMainThread) {
    struct Case {
        std::vector<std::string> args;
        Env env;
        std::string message;
    };
    // The time variables are read only when times are asked for, so these rows need
    // `--report-time` to reach the check at all.
    const std::vector<std::string> timed = {"-Z", "unstable-options", "--report-time", from_hex};
    const std::string unit = "FLATLAND_TEST_TIME_UNIT";
    // The time rows pin down the order of the checks. `ab` has no comma, yet it is reported as not
    // a number, so the first value is parsed before the second is missed. `500,1000,2000` is split
    // at the first comma only, which leaves `1000,2000` as the second value. `1000,500` parses and
    // fails on the order of the two.
    const std::vector<Case> cases = {
        {{from_hex},
         {{"FLATLAND_TEST_THREADS", "abc"}},
         "FLATLAND_TEST_THREADS is `abc`, should be a positive integer."},
        {{from_hex},
         {{"FLATLAND_TEST_THREADS", "0"}},
         "FLATLAND_TEST_THREADS is `0`, should be a positive integer."},
        {{from_hex},
         {{"FLATLAND_TEST_RETRIES", "-1"}},
         "FLATLAND_TEST_RETRIES is `-1`, should be a non-negative integer."},
        {timed,
         {{unit, "500"}},
         "Duration variable " + unit +
             " expected to have 2 numbers separated by comma, but got 500"},
        {timed,
         {{unit, "ab,1000"}},
         "Duration value in variable " + unit + " is expected to be a number, but got ab"},
        {timed,
         {{unit, "ab"}},
         "Duration value in variable " + unit + " is expected to be a number, but got ab"},
        {timed,
         {{unit, "500,x1"}},
         "Duration value in variable " + unit + " is expected to be a number, but got x1"},
        {timed,
         {{unit, "500,1000,2000"}},
         "Duration value in variable " + unit + " is expected to be a number, but got 1000,2000"},
        {timed,
         {{unit, "1000,500"}},
         "Test execution warn time should be less or equal to the critical time"},
        {timed,
         {{"FLATLAND_TEST_TIME_DOCTEST", "1,"}},
         "Duration value in variable FLATLAND_TEST_TIME_DOCTEST is expected to be a number, but "
         "got "},
    };
    for (const auto& row : cases) {
        const auto result = run(tests_exe, row.args, row.env);
        // The label dereferences the first variable of the row, so a row has to set at least one
        // and give it a value.
        const std::string where = ::testing::PrintToString(row.args) + " " +
                                  row.env.begin()->first + "=" + *row.env.begin()->second;
        const std::regex expected(main_thread_failure(escape_for_regex(row.message)) +
                                  escape_for_regex(note));
        // `regex_match` has to cover the whole of standard error, so any line besides the report
        // and its note fails the case.
        EXPECT_TRUE(std::regex_match(result.err, expected)) << where << "\n" << result.err;
        // Both are read while the run is set up, before the report writes anything.
        EXPECT_EQ(result.out, "") << where;
        EXPECT_EQ(result.exit_code, 101) << where;
    }
}

TEST(Environment, AcceptedValuesRunNormally) {
    // Each row is near a rejected one: equal thresholds satisfy "less or equal", and a leading
    // plus sign still counts as a number.
    const std::vector<std::pair<std::vector<std::string>, Env>> cases = {
        {{"-Z", "unstable-options", "--report-time", from_hex},
         {{"FLATLAND_TEST_TIME_UNIT", "700,700"}}},
        {{"-Z", "unstable-options", "--report-time", from_hex},
         {{"FLATLAND_TEST_TIME_UNIT", "+5,+9"}}},
        {{from_hex}, {{"FLATLAND_TEST_THREADS", "+2"}}},
        // One worker from the option: the variable is not read at all.
        {{"--test-threads", "1", from_hex}, {{"FLATLAND_TEST_THREADS", "abc"}}},
        // Time thresholds are only read when times are asked for.
        {{from_hex}, {{"FLATLAND_TEST_TIME_UNIT", "junk"}}},
    };
    for (const auto& [args, env] : cases) {
        const auto result = run(tests_exe, args, env);
        const std::string where = ::testing::PrintToString(args);
        EXPECT_EQ(result.err, "") << where;
        EXPECT_NE(result.out.find("test result: ok. 1 passed"), std::string::npos)
            << where << result.out;
        EXPECT_EQ(result.exit_code, 0) << where;
    }
}

TEST(Environment, NoCaptureSendsFailureReportsToStandardError) {
    const std::vector<std::string> args = {"--test-threads", "1", "--exact", "fail::boolean"};
    // The location is already masked here, so output is compared with it only after
    // `mask_locations`.
    const std::string report =
        "thread 'main' panicked at 'assertion failed: small > 2', "
        "tests/fixture/outcome_table.cpp:L:C\n" +
        note;
    // One entry is selected and 26 are filtered out of the fixture's 27; a new entry in the table
    // changes this number.
    const std::string summary =
        "\ntest result: FAILED. 0 passed; 1 failed; 0 ignored; 0 measured; 26 filtered out\n\n";

    const auto captured = run(fixture_exe, args);
    EXPECT_EQ(mask_locations(captured.out),
              "\nrunning 1 test\ntest fail::boolean ... FAILED\n\nfailures:\n\n"
              "---- fail::boolean stdout ----\n" +
                  report + "\n\nfailures:\n    fail::boolean\n" + summary);
    EXPECT_EQ(captured.err, "");

    // Being set is not what counts: both of these values turn capturing off, while `0` below
    // leaves it on.
    for (const std::string value : {"1", ""}) {
        const auto uncaptured = run(fixture_exe, args, {{"FLATLAND_TEST_NOCAPTURE", value}});
        // The failing test is still listed by name, but its output section is gone, as the report
        // went to standard error instead.
        EXPECT_EQ(uncaptured.out,
                  "\nrunning 1 test\ntest fail::boolean ... FAILED\n\nfailures:\n\nfailures:\n"
                  "    fail::boolean\n" +
                      summary)
            << "FLATLAND_TEST_NOCAPTURE=" << value;
        EXPECT_EQ(mask_locations(uncaptured.err), report) << "FLATLAND_TEST_NOCAPTURE=" << value;
        EXPECT_EQ(uncaptured.exit_code, 101);
    }
    const auto zero = run(fixture_exe, args, {{"FLATLAND_TEST_NOCAPTURE", "0"}});
    // No masking is needed: both runs come from the same executable, so even the line numbers
    // agree.
    EXPECT_EQ(zero.out, captured.out);
    EXPECT_EQ(zero.err, "");
}

}  // namespace
}  // namespace flatland::e2e

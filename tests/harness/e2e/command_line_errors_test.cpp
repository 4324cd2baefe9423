// Every rejected command line: one error line on standard error, nothing on standard output,
// exit status 101, before anything is listed or run.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "executables.hpp"

namespace flatland::e2e {
namespace {

// The message leaves out the "error: " prefix and the final newline, which the test adds when it
// compares.
struct RejectedLine {
    std::vector<std::string> args;
    std::string message;
};

// Looked for anywhere in a gate message, since the wording around it is not fixed.
const std::string gate_note = "-Z unstable-options";

TEST(CommandLineErrors, EachRejectedLineWritesOnlyItsErrorAndEndsWith101) {
    // Near-identical rows separate different rules. "--test-threads" alone lacks its argument,
    // while "--test-threads=" has an empty one that fails as a number. "-1" is taken as the value,
    // not as another option. Twenty nines exceed the largest 64-bit number, 18446744073709551615.
    // Short and long spellings count as one option, so "-h --help" is a repeat, and --help does
    // not hide a later unknown option. The mutual exclusion row passes the gate, because
    // --include-ignored without it is refused for that reason instead.
    const std::vector<RejectedLine> cases = {
        {{"--bogus"}, "Unrecognized option: 'bogus'"},
        {{"--bogus=3"}, "Unrecognized option: 'bogus'"},
        {{"-x"}, "Unrecognized option: 'x'"},
        {{"--help", "--bogus"}, "Unrecognized option: 'bogus'"},
        {{"--test-threads"}, "Argument to option 'test-threads' missing"},
        {{"--logfile"}, "Argument to option 'logfile' missing"},
        {{"-Z"}, "Argument to option 'Z' missing"},
        {{"--list", "--list"}, "Option 'list' given more than once"},
        {{"-h", "--help"}, "Option 'help' given more than once"},
        {{"-q", "--quiet"}, "Option 'quiet' given more than once"},
        {{"--color", "never", "--color", "never"}, "Option 'color' given more than once"},
        {{"--list=x"}, "Option 'list' does not take an argument"},
        {{"--exact="}, "Option 'exact' does not take an argument"},
        {{"-Z", "stable"}, "Unrecognized option to `Z`"},
        {{"-Zunstable"}, "Unrecognized option to `Z`"},
        {{"--include-ignored", "--ignored", "-Z", "unstable-options"},
         "the options --include-ignored and --ignored are mutually exclusive"},
        {{"--test-threads", "0"}, "argument for --test-threads must not be 0"},
        {{"--test-threads", "abc"},
         "argument for --test-threads must be a number > 0 (error: invalid digit found in string)"},
        {{"--test-threads", "-1"},
         "argument for --test-threads must be a number > 0 (error: invalid digit found in string)"},
        {{"--test-threads="},
         "argument for --test-threads must be a number > 0 (error: cannot parse integer from "
         "empty string)"},
        {{"--test-threads", "+"},
         "argument for --test-threads must be a number > 0 (error: cannot parse integer from "
         "empty string)"},
        {{"--test-threads", "99999999999999999999"},
         "argument for --test-threads must be a number > 0 (error: number too large to fit in "
         "target type)"},
        {{"--color", "sometimes"},
         "argument for --color must be auto, always, or never (was sometimes)"},
        {{"--color", "Never"}, "argument for --color must be auto, always, or never (was Never)"},
        {{"--format", "xml"}, "argument for --format must be pretty, terse, or json (was xml)"},
    };
    for (const auto& row : cases) {
        const auto result = run(tests_exe, row.args);
        const std::string where = ::testing::PrintToString(row.args);
        // Comparing the whole text also rules out a usage message or a second error line after the
        // first.
        EXPECT_EQ(result.err, "error: " + row.message + "\n") << where;
        EXPECT_EQ(result.out, "") << where;
        EXPECT_EQ(result.exit_code, 101) << where;
    }
}

// The gate messages are worded freely; each names its flag in double quotes and the gate.
TEST(CommandLineErrors, GatedOptionsNeedTheGate) {
    // The second string is the start of the message when it begins with "error: ", and otherwise a
    // fragment that may stand anywhere in it. Only the json row uses a fragment.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--force-run-in-process"}, "error: The \"force-run-in-process\" flag is only accepted"},
        {{"--exclude-should-panic"}, "error: The \"exclude-should-panic\" flag is only accepted"},
        {{"--include-ignored"}, "error: The \"include-ignored\" flag is only accepted"},
        {{"--report-time"}, "error: The \"report-time\" flag is only accepted"},
        {{"--report-time", "colored"}, "error: The \"report-time\" flag is only accepted"},
        {{"--ensure-time"}, "error: The \"ensure-time\" flag is only accepted"},
        // The gated flags are checked in their own order, whatever the command line's order.
        {{"--ensure-time", "--include-ignored"},
         "error: The \"include-ignored\" flag is only accepted"},
        {{"--format", "json"}, "\"json\""},
    };
    for (const auto& [args, start] : cases) {
        const auto result = run(tests_exe, args);
        const std::string where = ::testing::PrintToString(args);
        // rfind with position 0 can match only at the start, so this is a prefix test. It is an
        // ASSERT, so a row without the prefix ends the test there.
        ASSERT_EQ(result.err.rfind("error: ", 0), 0U) << where << result.err;
        if (start.rfind("error: ", 0) == 0) {
            EXPECT_EQ(result.err.rfind(start, 0), 0U) << where << result.err;
        } else {
            EXPECT_NE(result.err.find(start), std::string::npos) << where << result.err;
        }
        // Whichever form the row used, the message must also tell the user which option opens the
        // gate.
        EXPECT_NE(result.err.find(gate_note), std::string::npos) << where << result.err;
        // The first newline has to be the last character, so the message is exactly one line.
        // Empty output would pass this check too, since size() - 1 wraps round to npos, but the
        // ASSERT above has already excluded it.
        EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << where << result.err;
        EXPECT_EQ(result.out, "") << where;
        EXPECT_EQ(result.exit_code, 101) << where;
    }
}

}  // namespace
}  // namespace flatland::e2e

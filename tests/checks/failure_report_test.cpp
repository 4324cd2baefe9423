// What a failing process writes and how it ends, byte for byte.

#include <gtest/gtest.h>

#include <csignal>
#include <regex>

#include "support/process.hpp"

namespace {

using flatland::testing::ProcessResult;
using flatland::testing::ProcessSpec;
using flatland::testing::run_process;

// Used both as plain text in searches and as part of regular expressions, which works because it
// contains no character that is special in a pattern. Keep it so when the wording changes.
constexpr const char* note =
    "note: run with `FLATLAND_BACKTRACE=1` environment variable to display a backtrace\n";
constexpr const char* probe_file = "tests/checks/failure_probe.cpp";

// Runs one scenario in a process of its own, since some of them end in an abort. An empty optional
// stands for an unset variable, which is different from an empty string.
ProcessResult probe(const char* scenario, std::optional<std::string> backtrace = std::nullopt) {
    ProcessSpec spec;
    spec.program = FLATLAND_FAILURE_PROBE;
    spec.args = {scenario};
    spec.env["FLATLAND_BACKTRACE"] = backtrace;
    return run_process(spec);
}

// "thread '<name>' panicked at '<message>', <file>:<line>:<column>\n" with any line and column.
std::string report_pattern(const std::string& thread, const std::string& message) {
    // The message goes into the pattern as it is, so callers have to escape characters such as `+`
    // and parentheses.
    return "thread '" + thread + "' panicked at '" + message + "', " + probe_file + ":\\d+:\\d+\n";
}

TEST(FailureReport, FirstReportCarriesTheNoteAndLaterOnesDoNot) {
    const ProcessResult result = probe("two-failures");
    // The program handles both failures and returns normally, so a failed check alone does not
    // change the exit code.
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.out, "");
    const std::string expected =
        report_pattern("main", "assertion failed: 1 \\+ 1 == 3") + note +
        report_pattern("main",
                       "assertion failed: `\\(left == right\\)`\n  left: `4`,\n right: `5`");
    // The whole output has to match, so any additional line, such as a second note, makes this
    // fail.
    EXPECT_TRUE(std::regex_match(result.err, std::regex(expected))) << result.err;
}

TEST(FailureReport, BacktraceModeFollowsTheVariable) {
    struct Case {
        std::optional<std::string> value;
        bool note;
        bool backtrace;
    };
    // Only an unset variable and "0" leave backtraces off. Any other value tried here turns them
    // on, even an empty one, and the note is then left out.
    const Case cases[] = {
        {std::nullopt, true, false}, {"0", true, false},    {"", false, true},
        {"1", false, true},          {"full", false, true}, {"FULL", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.value_or("<unset>"));
        const ProcessResult result = probe("two-failures", c.value);
        EXPECT_EQ(result.exit_code, 0);
        // Comparing two booleans tests for absence as well as presence.
        EXPECT_EQ(result.err.find(note) != std::string::npos, c.note) << result.err;
        EXPECT_EQ(result.err.find("stack backtrace:\n") != std::string::npos, c.backtrace)
            << result.err;
        // The first line of each report is the same whatever the mode.
        EXPECT_EQ(result.err.rfind("thread 'main' panicked at 'assertion failed: 1 + 1 == 3', ", 0),
                  0u);
    }
}

TEST(FailureReport, ModeIsDecidedOnceAndKept) {
    // The scenario starts with the variable unset, and that is the setting both failures must
    // follow.
    const ProcessResult result = probe("mode-is-kept");
    EXPECT_EQ(result.exit_code, 0);
    // The variable was set to "full" after the first failure: no backtrace follows.
    EXPECT_EQ(result.err.find("stack backtrace:"), std::string::npos) << result.err;
    const std::string expected = report_pattern("<unnamed>", "assertion failed: false") + note +
                                 report_pattern("<unnamed>", "assertion failed: false");
    EXPECT_TRUE(std::regex_match(result.err, std::regex(expected))) << result.err;
}

TEST(FailureReport, NamesTheThread) {
    const ProcessResult result = probe("thread-names");
    // The threads run one after the other, so the order is fixed. The note is missing from the
    // second report although another thread writes it, so it appears once per process and not once
    // per thread.
    const std::string expected = report_pattern("<unnamed>", "assertion failed: false") + note +
                                 report_pattern("suite::named", "assertion failed: false");
    EXPECT_TRUE(std::regex_match(result.err, std::regex(expected))) << result.err;
}

TEST(FailureReport, FailureWhileUnwindingAbortsAfterAFullReport) {
    // The first failure unwinds a guard whose destructor fails a second check, comparing 2 with 3.
    const ProcessResult result = probe("failure-while-unwinding");
    EXPECT_EQ(result.signal, SIGABRT);
    const std::string second =
        "thread '<unnamed>' panicked at 'assertion failed: `\\(left == right\\)`\n  left: `2`,\n"
        " right: `3`', " +
        std::string(probe_file) + ":\\d+:\\d+\n";
    // The second report brings a backtrace although the variable is unset. The group `(.|\n)*`
    // spans its lines, because a dot alone does not match a line break.
    const std::string expected = report_pattern("<unnamed>", "assertion failed: false") + note +
                                 second + "stack backtrace:\n(.|\n)*" +
                                 "thread panicked while panicking\\. aborting\\.\n";
    EXPECT_TRUE(std::regex_match(result.err, std::regex(expected))) << result.err;
    // The abort comes before the handler around the scenario can run, so nothing after it is
    // printed.
    EXPECT_EQ(result.err.find("not reached"), std::string::npos);
}

TEST(FailureReport, MemoryExhaustionReportsTheRequestAndAborts) {
#if defined(FLATLAND_SANITIZED)
    GTEST_SKIP() << "the sanitizer runtime brings its own allocation functions";
#endif
    const ProcessResult result = probe("allocation");
    EXPECT_EQ(result.signal, SIGABRT);
    // The scenario requests 2^46 bytes, which is the number shown. The text is compared exactly:
    // no thread name, no note and no line break at the end.
    EXPECT_EQ(result.err, "memory allocation of 70368744177664 bytes failed");
}

}  // namespace

// Paths of the harness that need a particular fixture entry: progress breaks of large runs,
// time limits, backtrace modes and a failure during the clean-up of a failing test.

#include <gtest/gtest.h>

#include <csignal>
#include <regex>
#include <string>
#include <vector>

#include "executables.hpp"

namespace flatland::e2e {
namespace {

// The terse progress of `count` passing tests, one dot for each.
std::string dots(std::size_t count) {
    return std::string(count, '.');
}

// The break with the running count is written after each full hundred, even when that was the last
// result. With 100 tests the line is therefore already ended, and the newline that opens the
// summary shows as a blank line. With 250 the last 50 dots have no break, so that same newline
// only ends their line.
TEST(FixturePaths, CompactProgressBreaksAfterEveryHundredResults) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"100", "\nrunning 100 tests\n" + dots(100) +
                    " 100/100\n\ntest result: ok. 100 passed; 0 "
                    "failed; 0 ignored; 0 measured; 0 filtered "
                    "out\n\n"},
        {"250", "\nrunning 250 tests\n" + dots(100) + " 100/250\n" + dots(100) + " 200/250\n" +
                    dots(50) +
                    "\ntest result: ok. 250 passed; 0 failed; 0 ignored; 0 measured; 0 filtered "
                    "out\n\n"},
    };
    for (const auto& [count, expected] : cases) {
        // With the variable set the run holds just that many passing tests, as `0 filtered out` in
        // the expected text shows; the usual table is not part of it.
        const auto result = run(fixture_exe, {"-q"}, {{"FLATLAND_FIXTURE_TRIVIAL", count}});
        EXPECT_EQ(result.out, expected) << count;
        EXPECT_EQ(result.err, "") << count;
        EXPECT_EQ(result.exit_code, 0) << count;
    }
}

TEST(FixturePaths, TimeLimitsJudgeTheSlowEntryByItsKindsThresholds) {
    const std::string name = "timing::sleeps_120_ms";
    const std::string summary_tail = "; 0 ignored; 0 measured; 26 filtered out\n\n";
    struct Case {
        std::vector<std::string> args;
        Env env;
        // A regular expression, because the measured time varies. Literal dots and parentheses
        // need a backslash in each row; `summary_tail` has no special characters and is added as
        // it is.
        std::string expected_pattern;
        int exit_code;
    };
    // Accepts 0.100 to 0.199 seconds. The entry sleeps for 120 ms, so a machine that adds 80 ms or
    // more makes these cases fail.
    const std::string time = R"( <0\.1\d\ds>)";
    // The same 120 ms are judged differently by row: `--report-time` only shows them,
    // `--ensure-time` fails them against 100 ms, and raising the critical time to 1000 ms lets
    // them pass again. A test that is merely too slow still turns the exit status into 101.
    const std::vector<Case> cases = {
        {{"--report-time"},
         {},
         "\nrunning 1 test\ntest timing::sleeps_120_ms \\.\\.\\. ok" + time +
             "\n\ntest result: ok\\. 1 passed; 0 failed" + summary_tail,
         0},
        // The unit kind's critical time is 100 ms.
        {{"--ensure-time"},
         {},
         "\nrunning 1 test\ntest timing::sleeps_120_ms \\.\\.\\. FAILED \\(time limit "
         "exceeded\\)" +
             time +
             "\n\nfailures \\(time limit exceeded\\):\n\nfailures \\(time limit exceeded\\):\n"
             "    timing::sleeps_120_ms\n\ntest result: FAILED\\. 0 passed; 1 failed" +
             summary_tail,
         101},
        {{"--ensure-time"},
         {{"FLATLAND_TEST_TIME_UNIT", "500,1000"}},
         "\nrunning 1 test\ntest timing::sleeps_120_ms \\.\\.\\. ok" + time +
             "\n\ntest result: ok\\. 1 passed; 0 failed" + summary_tail,
         0},
        // The terse format never shows times and lists no time failures by name.
        {{"--ensure-time", "-q"},
         {},
         "\nrunning 1 test\nF\nfailures:\n\nfailures:\n\ntest result: FAILED\\. 0 passed; 1 "
         "failed" +
             summary_tail,
         101},
    };
    for (const auto& row : cases) {
        auto args = std::vector<std::string>{"-Z", "unstable-options", "--test-threads",
                                             "1",  "--exact",          name};
        args.insert(args.end(), row.args.begin(), row.args.end());
        const auto result = run(fixture_exe, args, row.env);
        const std::string where = ::testing::PrintToString(row.args);
        EXPECT_TRUE(std::regex_match(result.out, std::regex(row.expected_pattern))) << where << "\n"
                                                                                    << result.out;
        EXPECT_EQ(result.err, "") << where;
        EXPECT_EQ(result.exit_code, row.exit_code) << where;
    }
}

// The search goes on one character after each match, so overlapping matches count too: `aa` occurs
// twice in `aaa`.
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

TEST(FixturePaths, BacktraceModeComesFromTheEnvironment) {
    const std::vector<std::string> one_failure = {"--test-threads", "1", "--exact",
                                                  "fail::boolean"};
    const auto short_mode = run(fixture_exe, one_failure, {{"FLATLAND_BACKTRACE", "1"}});
    // The trace has to follow the location line directly, with no note in between.
    EXPECT_NE(mask_locations(short_mode.out).find("outcome_table.cpp:L:C\nstack backtrace:\n"),
              std::string::npos)
        << mask_locations(short_mode.out);
    // The failing function has to appear by name, so the trace must be resolved to symbols and not
    // only to addresses.
    EXPECT_NE(short_mode.out.find("fails_boolean_check"), std::string::npos) << short_mode.out;
    EXPECT_NE(short_mode.out.find("note: Some details are omitted, run with "
                                  "`FLATLAND_BACKTRACE=full` for a verbose backtrace.\n"),
              std::string::npos)
        << short_mode.out;
    // The hint to switch backtraces on makes no sense once one is shown, so it must be absent.
    EXPECT_EQ(short_mode.out.find("run with `FLATLAND_BACKTRACE=1`"), std::string::npos);

    const auto full_mode = run(fixture_exe, one_failure, {{"FLATLAND_BACKTRACE", "full"}});
    EXPECT_NE(full_mode.out.find("stack backtrace:\n"), std::string::npos) << full_mode.out;
    // Full mode gives each frame its address: this looks for frame 0, indented, followed by a
    // hexadecimal address and a dash.
    EXPECT_TRUE(std::regex_search(full_mode.out, std::regex(R"(\n +0: +0x[0-9a-f]+ - )")))
        << full_mode.out;
    EXPECT_EQ(full_mode.out.find("note: Some details are omitted"), std::string::npos);

    // Without the variable only the first failure of the whole run carries the note.
    const auto no_mode = run(fixture_exe, {"--test-threads", "1", "fail::"});
    // One for each of the seven `fail::` entries; adding an entry to that group changes the
    // number.
    EXPECT_EQ(occurrences(no_mode.out, "thread 'main' panicked at"), 7U) << no_mode.out;
    EXPECT_EQ(occurrences(no_mode.out,
                          "note: run with `FLATLAND_BACKTRACE=1` environment "
                          "variable to display a backtrace\n"),
              1U)
        << no_mode.out;
    EXPECT_EQ(no_mode.out.find("stack backtrace:"), std::string::npos);
    EXPECT_EQ(no_mode.exit_code, 101);
}

TEST(FixturePaths, FailureDuringCleanUpOfAFailureAbortsWithoutSummary) {
    // The entry is marked as ignored in the table so that ordinary runs survive it; `--ignored` is
    // what makes it run here.
    const auto result = run(
        fixture_exe, {"--ignored", "--exact", "abort::fails_in_clean_up", "--test-threads", "1"});
    // The output stops right after the test's name: the process dies before an outcome or a
    // summary can be written.
    EXPECT_EQ(result.out, "\nrunning 1 test\ntest abort::fails_in_clean_up ... ");
    // The abort is reported as a crash of the test, with what the test had written.
    EXPECT_NE(result.err.find("thread panicked while panicking. aborting.\n"
                              "thread 'main' received SIGABRT (abort) while running test "
                              "'abort::fails_in_clean_up'\ncrash backtrace"),
              std::string::npos)
        << result.err;
    const std::string output_section =
        "---- abort::fails_in_clean_up stdout ----\n"
        "thread 'main' panicked at 'assertion failed: false', tests/fixture/outcome_table.cpp:";
    // The first failure, `false`, was captured as the test's output and is only shown because the
    // crash report prints that output.
    EXPECT_NE(result.err.find(output_section), std::string::npos) << result.err;
    // `rfind` with position 0 can match only at the start, so this checks a prefix. The second
    // failure, 4 against 5 during the clean-up, opens standard error, ahead of the abort message
    // and the captured first failure.
    EXPECT_EQ(result.err.rfind("thread 'main' panicked at 'assertion failed: `(left == right)`\n"
                               "  left: `4`,\n right: `5`'",
                               0),
              0U)
        << result.err;
    EXPECT_EQ(result.signal, SIGABRT);
    // A process ended by a signal has no exit status of its own; the result then holds -1.
    EXPECT_EQ(result.exit_code, -1);
}

}  // namespace
}  // namespace flatland::e2e

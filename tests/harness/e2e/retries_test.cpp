// FLATLAND_TEST_RETRIES: a failed test runs again, its result line says how it went, every
// attempt of a test that never passes is shown, and JUnit shows reruns as CI servers read them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "executables.hpp"
#include "junit_reader.hpp"
#include "support/scratch_directory.hpp"

namespace flatland::e2e {
namespace {

// Runs the `retry::` tests with two retries, on one thread and on two, and checks the result
// lines, the attempts shown and the JUnit report. This helper builds the output of one failed
// attempt of retry::fails_every_attempt with its location already masked, so it must be compared
// with text that went through mask_locations. The attempt number is the left value, compared with
// 0, and also tells the attempts apart, so showing one of them twice would be noticed.
std::string failed_attempt(int attempt, const std::string& shown_as) {
    return "attempt " + std::to_string(attempt) + "\nthread '" + shown_as +
           "' panicked at 'assertion failed: `(left == right)`\n  left: `" +
           std::to_string(attempt) + "`,\n right: `0`', tests/fixture/crash/crash_tests.cpp:L:C\n";
}

TEST(Retries, RunAFailedTestAgainAndShowEveryAttempt) {
    for (const std::string threads : {"1", "2"}) {
        const std::string where = "with " + threads + " test threads";
        const testing::ScratchDirectory scratch;
        const std::string report = scratch.path() + "/report.xml";
        // Two retries allow three attempts in all. The filter keeps 3 tests and the summary counts
        // 21 as filtered out, so adding a test to the crash fixture changes that number.
        const auto result = run(crash_fixture_exe, {"retry::", "--test-threads", threads},
                                {{"FLATLAND_TEST_RETRIES", "2"}, {"XML_OUTPUT_FILE", report}});

        // With one test thread the panic line names the main thread; with two it names the thread
        // after the test.
        const std::string thread = threads == "1" ? "main" : "retry::fails_every_attempt";
        const std::string note =
            "note: run with `FLATLAND_BACKTRACE=1` environment variable to display a backtrace\n";
        const std::string lines = threads == "1"
                                      ? "test retry::fails_every_attempt ... FAILED (3 attempts)\n"
                                        "test retry::passes ... ok\n"
                                        "test retry::passes_on_its_second_attempt ... ok (passed "
                                        "on attempt 2)\n"
                                      : "";
        const std::string expected_tail =
            "\nfailures:\n\n---- retry::fails_every_attempt stdout ----\nattempt 1 of 3:\n" +
            failed_attempt(1, thread) + "attempt 2 of 3:\n" + failed_attempt(2, thread) +
            "attempt 3 of 3:\n" + failed_attempt(3, thread) +
            "\n\nfailures:\n    retry::fails_every_attempt\n\n"
            "test result: FAILED. 2 passed; 1 failed; 0 ignored; 0 measured; 21 filtered out\n\n";
        const std::string out = mask_locations(result.out);
        // Only the serial output can be compared as a whole. The tail is cut at the first `attempt
        // 2 of 3`, where the output of attempt 1 ends, and the note goes in between.
        if (threads == "1") {
            // The one-time backtrace note follows the first failure of the process, whichever
            // test's that is; in a serial run it is the first attempt's.
            const std::string with_note =
                expected_tail.substr(0, expected_tail.find("attempt 2 of 3")) + note +
                expected_tail.substr(expected_tail.find("attempt 2 of 3"));
            EXPECT_EQ(out, "\nrunning 3 tests\n" + lines + with_note) << where;
        } else {
            // With two threads the result lines may come in either order, and the process's first
            // failure may belong to passes_on_its_second_attempt, so attempt 1 may lack the note.
            // Attempt 3 is never the first failure, so its text can be checked exactly.
            for (const std::string line :
                 {"test retry::fails_every_attempt ... FAILED (3 attempts)\n",
                  "test retry::passes ... ok\n",
                  "test retry::passes_on_its_second_attempt ... ok (passed on attempt 2)\n"}) {
                EXPECT_NE(out.find(line), std::string::npos) << where << ": " << line << out;
            }
            EXPECT_NE(out.find("attempt 3 of 3:\n" + failed_attempt(3, thread)), std::string::npos)
                << where << out;
        }
        EXPECT_EQ(result.err, "") << where;
        EXPECT_EQ(result.exit_code, 101) << where;

        // A passed test with a flaky failure; a failed one with its first attempt's failure and
        // a rerun failure for each later attempt.
        expect_well_formed(report);
        const auto count = [&](const std::string& path) {
            return xpath(report, "count(/testsuites/testsuite/testcase" + path + ")");
        };
        EXPECT_EQ(xpath(report, "string(/testsuites/@tests)"), "3") << where;
        EXPECT_EQ(xpath(report, "string(/testsuites/@failures)"), "1") << where;
        EXPECT_EQ(count("[@name='passes_on_its_second_attempt']/flakyFailure"), "1") << where;
        EXPECT_EQ(count("[@name='passes_on_its_second_attempt']/failure"), "0") << where;
        // This test compares its attempt number with 2: attempt 1 fails with `1` against `2`, and
        // attempt 2 passes. The message kept is the first attempt's.
        EXPECT_EQ(
            mask_locations(xpath(
                report,
                "string(//testcase[@name='passes_on_its_second_attempt']/flakyFailure/@message)")),
            "assertion failed: `(left == right)`\n  left: `1`,\n right: `2`")
            << where;
        EXPECT_EQ(count("[@name='fails_every_attempt']/failure"), "1") << where;
        EXPECT_EQ(count("[@name='fails_every_attempt']/rerunFailure"), "2") << where;
        // XPath positions start at 1, so rerunFailure[2] is the second rerun, which is attempt 3;
        // attempt 1 is in the failure element.
        EXPECT_EQ(
            mask_locations(xpath(
                report,
                "string(//testcase[@name='fails_every_attempt']/rerunFailure[2]/system-out)")),
            failed_attempt(3, thread))
            << where;
        // A test that passes at once has no child elements, so enabling retries leaves no trace in
        // its testcase.
        EXPECT_EQ(count("[@name='passes']/*"), "0") << where;
    }
}

}  // namespace
}  // namespace flatland::e2e

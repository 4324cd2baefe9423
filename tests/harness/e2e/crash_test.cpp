// Tests that fail on threads of their own or crash the process: no failure goes unreported,
// none ends the run silently, and none lets it end as a success.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <regex>
#include <string>
#include <vector>

#include "executables.hpp"
#include "junit_reader.hpp"
#include "support/scratch_directory.hpp"

namespace flatland::e2e {
namespace {

const std::string child_report =
    "thread '<unnamed>' panicked at 'assertion failed: `(left == right)`\n"
    "  left: `4`,\n"
    " right: `5`', tests/fixture/crash/crash_tests.cpp:L:C\n";
const std::string note =
    "note: run with `FLATLAND_BACKTRACE=1` environment variable to display a backtrace\n";
const std::string charged_note =
    "note: a thread that this test started failed a check: assertion failed: `(left == right)`\n"
    "  left: `4`,\n"
    " right: `5`\n";

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

TEST(ChildThreads, FailuresEndTheirThreadAndFailTheRunButNotTheProcess) {
    for (const std::string threads : {"1", "2"}) {
        const testing::ScratchDirectory scratch;
        const std::string report = scratch.path() + "/report.xml";
        const auto result = run(crash_fixture_exe, {"child::", "--test-threads", threads},
                                with_own_crash_handlers({{"XML_OUTPUT_FILE", report}}));
        const std::string where = "with " + threads + " test threads";
        const std::string out = mask_locations(result.out);
        // Every test of the run is reported; a joined and a detached thread's failure fail the
        // test that started them, a future carries its failure to the test that waits on it.
        for (const std::string& line : std::vector<std::string>{
                 "test child::fails_and_is_joined ... FAILED\n",
                 "test child::fails_while_detached ... FAILED\n",
                 "test child::fails_through_a_future ... FAILED\n", "test child::passes ... ok\n",
                 "---- child::fails_and_is_joined stdout ----\n" + charged_note,
                 "---- child::fails_while_detached stdout ----\n" + charged_note,
                 "\ntest result: FAILED. 1 passed; 3 failed; 0 ignored; 0 measured; 20 filtered "
                 "out\n\n"}) {
            EXPECT_NE(out.find(line), std::string::npos) << where << ": " << line << out;
        }
        // Each failure is reported on standard error, as on any thread without capture; the
        // two that nothing caught are counted at the end.
        const std::string err = mask_locations(result.err);
        EXPECT_EQ(count_of(err, child_report), 3u) << where << err;
        EXPECT_EQ(count_of(err, note), 1u) << where << err;
        EXPECT_TRUE(err.ends_with("error: 2 checks failed outside the harness's own threads\n"))
            << where << err;
        EXPECT_EQ(result.signal, 0) << where;
        EXPECT_EQ(result.exit_code, 101) << where;

        // The report says the same as standard output.
        expect_well_formed(report);
        const std::string message =
            "assertion failed: `(left == right)`\n  left: `4`,\n right: `5`";
        const std::vector<Testcase> expected = {
            {"child", "fails_and_is_joined", "failure", message, charged_note},
            {"child", "fails_through_a_future", "failure", message, ""},
            {"child", "fails_while_detached", "failure", message, charged_note},
            {"child", "passes", "", "", ""},
        };
        EXPECT_EQ(testcases(report), expected) << where;
        EXPECT_EQ(xpath(report, "string(/testsuites/@failures)"), "3") << where;
    }
}

// The operating system keeps fifteen bytes of a thread's name, and tests that run at the same
// time often share that much: the failures are charged to the right tests all the same.
TEST(ChildThreads, FailuresAreChargedToTheirTestsWhoseNamesShareALongPrefix) {
    const auto result =
        run(crash_fixture_exe, {"tests_sharing_a_long_prefix::", "--test-threads", "2"},
            with_own_crash_handlers());
    const std::string out = mask_locations(result.out);
    for (const std::string test : {"first", "second"}) {
        const std::string name = "tests_sharing_a_long_prefix::" + test;
        EXPECT_NE(out.find("test " + name + " ... FAILED\n"), std::string::npos) << out;
        EXPECT_NE(out.find("---- " + name + " stdout ----\n" + charged_note), std::string::npos)
            << out;
    }
    EXPECT_TRUE(result.err.ends_with("error: 2 checks failed outside the harness's own threads\n"))
        << result.err;
    EXPECT_EQ(result.exit_code, 101);
}

TEST(ChildThreads, APassingChildLeavesTheRunASuccess) {
    const auto result =
        run(crash_fixture_exe, {"--exact", "child::passes"}, with_own_crash_handlers());
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exit_code, 0);
}

struct CrashCase {
    std::string test;
    Env env;
    int signal;
    std::string cause;               // after "thread '<name>' "
    bool on_spawned_thread = false;  // a thread the test started, not the test's own
};

TEST(Crashes, AreReportedWithTheThreadTheTestAndTheCause) {
    const std::vector<CrashCase> cases = {
        {"crash::overflows_its_stack", {}, SIGSEGV, "stack overflow"},
        {"crash::overflows_its_stack",
         {{"FLATLAND_MIN_STACK", "131072"}},
         SIGSEGV,
         "stack overflow"},
        {"crash::dereferences_null",
         {},
         SIGSEGV,
         "SIGSEGV (invalid memory access: address not mapped)"},
        {"crash::divides_by_zero",
         {},
         SIGFPE,
         "SIGFPE (arithmetic error: integer division by zero)"},
        {"crash::aborts", {}, SIGABRT, "SIGABRT (abort)"},
        {"crash::spawned_thread_dereferences_null",
         {},
         SIGSEGV,
         "SIGSEGV (invalid memory access: address not mapped)",
         true},
    };
    for (const CrashCase& c : cases) {
        for (const std::string threads : {"1", "2"}) {
            const std::string where = c.test + " with " + threads + " test threads";
            // The other crash tests and the child threads are skipped; the two tests named
            // "before::" run first in serial runs.
            std::vector<std::string> args = {"--test-threads", threads, "--skip",
                                             "tests_sharing_a_long_prefix::"};
            for (const std::string other : {"child::", "crash::overflows", "crash::dereferences",
                                            "crash::divides", "crash::aborts", "crash::spawned",
                                            "crash::two", "ends::", "retry::", "death::"}) {
                if (c.test.find(other) != 0) {
                    args.insert(args.end(), {"--skip", other});
                }
            }
            const testing::ScratchDirectory scratch;
            const std::string report = scratch.path() + "/report.xml";
            Env env = c.env;
            env["XML_OUTPUT_FILE"] = report;
            const auto result = run(crash_fixture_exe, args, with_own_crash_handlers(env));

            // The thread, the test, the cause and where; then what the test had written, which
            // a thread the test started cannot safely read.
            const std::string thread = c.on_spawned_thread ? "<unnamed>"
                                       : threads == "1"    ? "main"
                                                           : c.test;
            const bool overflow = c.cause == "stack overflow";
            const std::string what =
                overflow
                    ? "overflowed its stack"
                    : "received " + std::regex_replace(c.cause, std::regex(R"([()])"), R"(\$&)") +
                          (c.signal == SIGSEGV   ? " accessing address 0x0"
                           : c.signal == SIGABRT ? ""  // raised, not faulted: no address
                                                 : " at instruction address 0x[0-9a-f]+");
            const std::string output = "going down\n";
            const std::regex expected_err(
                "thread '" + thread + "' " + what +
                (c.on_spawned_thread ? " on a thread started by test '" : " while running test '") +
                c.test +
                "'\ncrash backtrace \\(object\\+offset, for addr2line -f -e <object> "
                "<offset>\\):\n   0: 0x[0-9a-f]+ \\([^\n]*\\+0x[0-9a-f]+\\)\n(.*\n)*" +
                (c.on_spawned_thread ? "" : "---- " + c.test + " stdout ----\n" + output));
            EXPECT_TRUE(std::regex_match(result.err, expected_err)) << where << "\n" << result.err;
            EXPECT_EQ(result.signal, c.signal) << where;
            if (threads == "1") {
                EXPECT_EQ(result.out,
                          "\nrunning 3 tests\ntest before::first ... ok\n"
                          "test before::second ... ok\ntest " +
                              c.test + " ... ")
                    << where;
            }

            // The report was written whole before the process died: the tests that had
            // finished, and the crashed one as an error with what it had written.
            EXPECT_EQ(scratch.entries(), std::vector<std::string>{"report.xml"}) << where;
            expect_well_formed(report);
            const auto separator = c.test.rfind("::");
            const Testcase crashed{c.test.substr(0, separator), c.test.substr(separator + 2),
                                   "error", c.cause, c.on_spawned_thread ? "" : output};
            std::vector<Testcase> found = testcases(report);
            EXPECT_NE(std::find(found.begin(), found.end(), crashed), found.end()) << where;
            if (threads == "1") {
                EXPECT_EQ(found, (std::vector<Testcase>{{"before", "first", "", "", ""},
                                                        {"before", "second", "", "", ""},
                                                        crashed}))
                    << where;
            }
            EXPECT_EQ(xpath(report, "string(/testsuites/@tests)"), std::to_string(found.size()));
            EXPECT_EQ(xpath(report, "string(/testsuites/@errors)"), "1") << where;
            EXPECT_EQ(xpath(report, "string(/testsuites/@failures)"), "0") << where;
        }
    }
}

// Two threads that crash at once: the first to reach the handler reports, the other waits, and
// the process dies by the signal as soon as the report is written, long before the second
// crash's wait (five seconds) would end it.
TEST(Crashes, OnTwoThreadsAtOnceAreReportedOnce) {
    const testing::ScratchDirectory scratch;
    const std::string report = scratch.path() + "/report.xml";
    const std::string test = "crash::two_threads_dereference_null";
    const auto started = std::chrono::steady_clock::now();
    const auto result = run(crash_fixture_exe, {"--exact", test},
                            with_own_crash_handlers({{"XML_OUTPUT_FILE", report}}));
    const auto took = std::chrono::steady_clock::now() - started;

    const std::string cause = "SIGSEGV (invalid memory access: address not mapped)";
    EXPECT_TRUE(result.err.starts_with("thread '<unnamed>' received " + cause +
                                       " accessing address 0x0 on a thread started by test '" +
                                       test + "'\n"))
        << result.err;
    EXPECT_EQ(count_of(result.err, "crash backtrace"), 1u) << result.err;
    EXPECT_EQ(result.signal, SIGSEGV);
    EXPECT_LT(took, std::chrono::seconds(4));
    expect_well_formed(report);
    EXPECT_EQ(
        testcases(report),
        (std::vector<Testcase>{{"crash", "two_threads_dereference_null", "error", cause, ""}}));
}

// A test that ends the process itself must not end the run with its own status, 0 least of all:
// it is reported like a crash, without a backtrace, and the run ends with the failure status.
TEST(ProcessEnds, ByATestAreFailuresThatNameTheTestAndTheStatus) {
    struct EndCase {
        std::string test;
        std::string cause;
        bool on_spawned_thread = false;
    };
    const std::vector<EndCase> cases = {
        {"ends::calls_exit_0", "called exit with status 0"},
        {"ends::calls_exit_3", "called exit with status 3"},
        {"ends::calls_quick_exit", "called quick_exit"},
        {"ends::spawned_thread_calls_exit", "called exit with status 0", true},
    };
    for (const EndCase& c : cases) {
        for (const std::string threads : {"1", "2"}) {
            const std::string where = c.test + " with " + threads + " test threads";
            const testing::ScratchDirectory scratch;
            const std::string report = scratch.path() + "/report.xml";
            const auto result =
                run(crash_fixture_exe, {"--exact", c.test, "--test-threads", threads},
                    with_own_crash_handlers({{"XML_OUTPUT_FILE", report}}));

            const std::string thread = c.on_spawned_thread ? "<unnamed>"
                                       : threads == "1"    ? "main"
                                                           : c.test;
            EXPECT_EQ(
                result.err,
                "thread '" + thread + "' " + c.cause +
                    (c.on_spawned_thread ? " on a thread started by test '"
                                         : " while running test '") +
                    c.test + "'\n" +
                    (c.on_spawned_thread ? "" : "---- " + c.test + " stdout ----\ngoing away\n"))
                << where;
            EXPECT_EQ(result.exit_code, 101) << where;
            EXPECT_EQ(result.signal, 0) << where;
            // A serial run names the test as it starts; a parallel one when it ends.
            EXPECT_EQ(result.out, "\nrunning 1 test\n" +
                                      (threads == "1" ? "test " + c.test + " ... " : std::string()))
                << where;

            expect_well_formed(report);
            const auto separator = c.test.rfind("::");
            EXPECT_EQ(testcases(report),
                      (std::vector<Testcase>{{c.test.substr(0, separator),
                                              c.test.substr(separator + 2), "error", c.cause,
                                              c.on_spawned_thread ? "" : "going away\n"}}))
                << where;
        }
    }
}

}  // namespace
}  // namespace flatland::e2e

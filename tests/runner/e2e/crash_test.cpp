// Tests that fail on threads of their own or crash the process: no failure goes unreported,
// none ends the run silently, and none lets it end as a success.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "executables.hpp"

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

// The sanitizers handle these signals themselves unless told not to; the harness's own handler
// is what these tests look at.
Env crash_environment(Env more = {}) {
    constexpr const char* own_handlers =
        "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0";
    for (const char* variable : {"ASAN_OPTIONS", "TSAN_OPTIONS"}) {
        const char* inherited = std::getenv(variable);
        more[variable] =
            (inherited != nullptr ? std::string(inherited) + ":" : std::string()) + own_handlers;
    }
    return more;
}

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

TEST(ChildThreads, FailuresEndTheirThreadAndFailTheRunButNotTheProcess) {
    for (const std::string threads : {"1", "2"}) {
        const auto result =
            run(crash_fixture_exe, {"child::", "--test-threads", threads}, crash_environment());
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
                 "\ntest result: FAILED. 1 passed; 3 failed; 0 ignored; 0 measured; 5 filtered "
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
    }
}

TEST(ChildThreads, APassingChildLeavesTheRunASuccess) {
    const auto result = run(crash_fixture_exe, {"--exact", "child::passes"}, crash_environment());
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exit_code, 0);
}

struct CrashCase {
    std::string test;
    Env env;
    int signal;
    std::string cause;  // after "thread '<name>' "
};

TEST(Crashes, AreReportedWithTheThreadTheTestAndTheCause) {
    const std::vector<CrashCase> cases = {
        {"crash::overflows_its_stack", {}, SIGSEGV, "overflowed its stack"},
        {"crash::overflows_its_stack",
         {{"FLATLAND_MIN_STACK", "131072"}},
         SIGSEGV,
         "overflowed its stack"},
        {"crash::dereferences_null",
         {},
         SIGSEGV,
         "received SIGSEGV \\(invalid memory access: address not mapped\\) accessing address 0x0"},
        {"crash::divides_by_zero",
         {},
         SIGFPE,
         "received SIGFPE \\(arithmetic error: integer division by zero\\) at instruction "
         "address 0x[0-9a-f]+"},
    };
    for (const CrashCase& c : cases) {
        for (const std::string threads : {"1", "2"}) {
            const std::string where = c.test + " with " + threads + " test threads";
            // The other crash tests and the child threads are skipped; the two tests named
            // "before::" run first in serial runs.
            std::vector<std::string> args = {"--test-threads", threads};
            for (const std::string other :
                 {"child::", "crash::overflows", "crash::dereferences", "crash::divides"}) {
                if (c.test.find(other) != 0) {
                    args.insert(args.end(), {"--skip", other});
                }
            }
            const auto result = run(crash_fixture_exe, args, crash_environment(c.env));

            const std::string thread = threads == "1" ? "main" : c.test;
            const std::regex report(
                "thread '" + thread + "' " + c.cause + " while running test '" + c.test +
                "'\ncrash backtrace \\(object\\+offset, for addr2line -f -e "
                "<object> <offset>\\):\n   0: 0x[0-9a-f]+ \\([^\n]*\\+0x[0-9a-f]+\\)\n"
                "(.*\n)*");
            EXPECT_TRUE(std::regex_match(result.err, report)) << where << "\n" << result.err;
            EXPECT_EQ(result.signal, c.signal) << where;
            if (threads == "1") {
                EXPECT_EQ(result.out,
                          "\nrunning 3 tests\ntest before::first ... ok\n"
                          "test before::second ... ok\ntest " +
                              c.test + " ... ")
                    << where;
            }
        }
    }
}

}  // namespace
}  // namespace flatland::e2e

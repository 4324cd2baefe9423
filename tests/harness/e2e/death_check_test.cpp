// Death checks run their statement in a child process: the program executed again for the one
// test, up to the check.

#include <gtest/gtest.h>

#include <string>

#include "executables.hpp"
#include "support/scratch_directory.hpp"

namespace flatland::e2e {
namespace {

TEST(DeathChecks, PassWhenTheStatementDiesWithTheTextAndFailOtherwise) {
    const testing::ScratchDirectory scratch;
    const std::string report = scratch.path() + "/report.xml";
    // The parent's report and protocol files are its own: the children never touch them.
    const auto result =
        run(crash_fixture_exe, {"death::", "--test-threads", "1"}, {{"XML_OUTPUT_FILE", report}});
    EXPECT_EQ(
        mask_locations(result.out),
        "\nrunning 3 tests\n"
        "test death::dies_without_the_text ... FAILED\n"
        "test death::passes ... ok\n"
        "test death::statement_survives ... FAILED\n"
        "\nfailures:\n\n"
        "---- death::dies_without_the_text stdout ----\n"
        "thread 'main' panicked at 'assertion failed: `{ std::cerr << \"something else\\n\"; "
        "std::exit(0 + 2); }` dies\n"
        "the statement died with status 2, but what it wrote to standard error does not contain "
        "`never written`:\nsomething else\n', tests/fixture/crash/crash_tests.cpp:L:C\n"
        "note: run with `FLATLAND_BACKTRACE=1` environment variable to display a backtrace\n"
        "went on after the failed check\n"
        "\n---- death::statement_survives stdout ----\n"
        "thread 'main' panicked at 'assertion failed: `std::cerr << \"all is well\\n\"` dies\n"
        "the statement did not die: the child process ended with status 0', "
        "tests/fixture/crash/crash_tests.cpp:L:C\n"
        "\n\nfailures:\n    death::dies_without_the_text\n    death::statement_survives\n\n"
        "test result: FAILED. 1 passed; 2 failed; 0 ignored; 0 measured; 21 filtered out\n\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exit_code, 101);
    EXPECT_EQ(scratch.entries(), std::vector<std::string>{"report.xml"});
}

}  // namespace
}  // namespace flatland::e2e

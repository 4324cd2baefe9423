// Programs whose tests register themselves: names from their namespaces, attributes, sorted
// runs whatever the order of registration, and a name registered twice.

#include <gtest/gtest.h>

#include <string>

#include "executables.hpp"

namespace flatland::e2e {
namespace {

// The list is sorted by full name, and an anonymous namespace adds no part to it. Benchmarks are
// listed among the tests but counted apart: 10 and 1 make the 11 that a full run reports.
TEST(Registration, NamesComeFromTheEnclosingNamedNamespaces) {
    const auto result = run(registered_fixture_exe, {"--list"});
    EXPECT_EQ(result.out,
              "at_file_scope: test\n"
              "geometry::area::tests::adds_up: test\n"
              "geometry::area::tests::in_anonymous_namespace: test\n"
              "geometry::area::tests::prints_then_fails: test\n"
              "hidden::slow: test\n"
              "outcomes::allowed_to_fail: test\n"
              "outcomes::fails_as_expected: test\n"
              "outcomes::fails_with_the_expected_message: test\n"
              "outcomes::integration_kind: test\n"
              "outcomes::premature_exit_file_exists_while_running: test\n"
              "outcomes::sums: benchmark\n"
              "\n"
              "10 tests, 1 benchmark\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exit_code, 0);
}

TEST(Registration, AttributesDecideTheOutcomes) {
    // With one test thread the tests run in turn on the main thread, which fixes the order of the
    // lines and the thread name in the failure report.
    const auto result = run(registered_fixture_exe, {"--test-threads", "1"});
    // Locations are masked to L:C, so moving lines in the fixture does not change the expected
    // text. The totals add up to the 11 tests: 8 passed, 2 failed and 1 ignored. The allowed
    // failure is one of the 2 but is left out of the failures list, and the benchmark counts as
    // passed, not measured.
    EXPECT_EQ(mask_locations(result.out),
              "\nrunning 11 tests\n"
              "test at_file_scope ... ok\n"
              "test geometry::area::tests::adds_up ... ok\n"
              "test geometry::area::tests::in_anonymous_namespace ... ok\n"
              "test geometry::area::tests::prints_then_fails ... FAILED\n"
              "test hidden::slow ... ignored\n"
              "test outcomes::allowed_to_fail ... FAILED (allowed)\n"
              "test outcomes::fails_as_expected ... ok\n"
              "test outcomes::fails_with_the_expected_message ... ok\n"
              "test outcomes::integration_kind ... ok\n"
              "test outcomes::premature_exit_file_exists_while_running ... ok\n"
              "test outcomes::sums ... ok\n"
              "\nfailures:\n\n"
              "---- geometry::area::tests::prints_then_fails stdout ----\n"
              "area is 12\n"
              "thread 'main' panicked at 'assertion failed: `(left == right)`\n"
              "  left: `12`,\n"
              " right: `13`', tests/fixture/registered/geometry_tests.cpp:L:C\n"
              "note: run with `FLATLAND_BACKTRACE=1` environment variable to display a "
              "backtrace\n"
              "\n\nfailures:\n"
              "    geometry::area::tests::prints_then_fails\n"
              "\ntest result: FAILED. 8 passed; 2 failed (1 allowed); 1 ignored; 0 measured; 0 "
              "filtered out\n\n");
    // The failing test's report is captured and shown under its heading on standard output, so
    // nothing is left for standard error.
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exit_code, 101);

    // The ignored test runs when asked for; a filter picks registered tests like any others.
    const auto ignored = run(registered_fixture_exe, {"--ignored", "--test-threads", "1"});
    // This test fails when it runs, so the FAILED line proves that its body was entered and not
    // merely listed.
    EXPECT_NE(ignored.out.find("test hidden::slow ... FAILED\n"), std::string::npos) << ignored.out;
    const auto filtered =
        run(registered_fixture_exe, {"--exact", "geometry::area::tests::adds_up"});
    // One of 11 is picked, and the ignored test counts among the 10 filtered out.
    EXPECT_NE(filtered.out.find("1 passed; 0 failed; 0 ignored; 0 measured; 10 filtered out"),
              std::string::npos)
        << filtered.out;
    EXPECT_EQ(filtered.exit_code, 0);
}

TEST(Registration, ANameRegisteredTwiceIsAnErrorBeforeAnythingRuns) {
    // A plain run, a listing and a filter that does not match the duplicated name all stop with
    // the same error. Standard output stays empty, so the names are checked before the list or the
    // "running" line is printed.
    for (const auto& args : {std::vector<std::string>{}, std::vector<std::string>{"--list"},
                             std::vector<std::string>{"only_here"}}) {
        const auto result = run(duplicate_fixture_exe, args);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "error: more than one test is named `twice::same_name`\n");
        EXPECT_EQ(result.exit_code, 101);
    }
}

}  // namespace
}  // namespace flatland::e2e

// Programs whose tests register themselves: names from their namespaces, attributes, sorted
// runs whatever the order of registration, and a name registered twice.

#include <gtest/gtest.h>

#include <string>

#include "executables.hpp"

namespace flatland::e2e {
namespace {

// Runs programs whose tests register themselves and compares the listing, the results and the
// error for a repeated name with fixed text. The listing gives the whole set, and the totals in
// the next test depend on it: 38 tests and 1 benchmark make 39 names, of which 28 begin with
// `shapes::`. Adding a test to the fixture therefore changes the listing and the counts of
// filtered tests. Names are sorted by their bytes, so `Quiet` comes before `per_case`, and an
// anonymous namespace adds nothing to a name.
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
              "shapes::cases::greets::english: test\n"
              "shapes::cases::greets::french: test\n"
              "shapes::cases::parses::letters: test\n"
              "shapes::cases::parses::negative: test\n"
              "shapes::cases::parses::positive: test\n"
              "shapes::cases::scales::double: test\n"
              "shapes::cases::scales::unit: test\n"
              "shapes::cases::scales::wrong: test\n"
              "shapes::escapes::Quiet::on_fixture: test\n"
              "shapes::escapes::per_case::one: test\n"
              "shapes::escapes::per_type::long: test\n"
              "shapes::escapes::plain: test\n"
              "shapes::fixtures::Ledger::balances: test\n"
              "shapes::fixtures::Ledger::fails_then_leaves_a_balance: test\n"
              "shapes::fixtures::Ledger::leaves_a_balance: test\n"
              "shapes::fixtures::Ledger::starts_at_zero: test\n"
              "shapes::fixtures::Ledger::throws: test\n"
              "shapes::fixtures::Offline::never_runs_its_body: test\n"
              // Named like the functions beside them.
              "shapes::textutil::tests::trim: test\n"
              "shapes::textutil::width: test\n"
              // Named by the types as written, whatever commas and brackets they hold.
              "shapes::types::one_byte::char: test\n"
              "shapes::types::one_byte::int: test\n"
              "shapes::types::one_byte::unsigned char: test\n"
              "shapes::types::start_empty::std::array<int, (2 > 1) - 1>: test\n"
              "shapes::types::start_empty::std::function<int(int, int)>: test\n"
              "shapes::types::start_empty::std::map<int, int>: test\n"
              "shapes::types::start_empty::std::pair<std::vector<int>, std::map<int, int>>: "
              "test\n"
              "shapes::types::start_empty::std::vector<int>: test\n"
              "\n"
              "38 tests, 1 benchmark\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exit_code, 0);
}

// The first run leaves out the 28 `shapes::` names, so 39 - 28 = 11 remain: 8 pass, 2 fail and 1
// is ignored. Both failures are counted, but only prints_then_fails is listed under `failures:`,
// because the other one is allowed.
TEST(Registration, AttributesDecideTheOutcomes) {
    // The shapes of tests have tests of their own (test_shapes_test.cpp).
    const auto result = run(registered_fixture_exe, {"--skip", "shapes::", "--test-threads", "1"});
    // mask_locations puts `L:C` in place of line and column numbers, so edits to the fixture do
    // not disturb the text. The single test thread fixes the order of the lines, the thread name
    // 'main' and the place of the backtrace note, which follows the first failure shown.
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
              "\ntest result: FAILED. 8 passed; 2 failed (1 allowed); 1 ignored; 0 measured; 28 "
              "filtered out\n\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exit_code, 101);

    // The ignored test runs when asked for; a filter picks registered tests like any others.
    const auto ignored = run(registered_fixture_exe, {"--ignored", "--test-threads", "1"});
    // hidden::slow fails when it is executed, so FAILED proves that its body ran; the first run
    // reported it as ignored.
    EXPECT_NE(ignored.out.find("test hidden::slow ... FAILED\n"), std::string::npos) << ignored.out;
    const auto filtered =
        run(registered_fixture_exe, {"--exact", "geometry::area::tests::adds_up"});
    // `--exact` matches one whole name, so 39 - 1 = 38 are filtered out, the benchmark among them.
    EXPECT_NE(filtered.out.find("1 passed; 0 failed; 0 ignored; 0 measured; 38 filtered out"),
              std::string::npos)
        << filtered.out;
    EXPECT_EQ(filtered.exit_code, 0);
}

// A run, a listing and a filtered run must all give the same error. `only_here` does not occur in
// `twice::same_name`, so the last case shows that a repeated name is an error even when the filter
// would leave it out. Empty standard output shows that no heading or listing was printed first.
TEST(Registration, ANameRegisteredTwiceIsAnErrorBeforeAnythingRuns) {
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

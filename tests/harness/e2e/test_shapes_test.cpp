// The shapes of registered tests (a test per case, per type, on a fixture) as the program's
// users see them: filters, shards, fixture tear-down, escaped exceptions and JUnit reports, from
// tests/fixture/registered/shapes_tests.cpp.

#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "executables.hpp"
#include "junit_reader.hpp"
#include "support/scratch_directory.hpp"

namespace flatland::e2e {
namespace {

using flatland::testing::ScratchDirectory;

// Printed once per run, after the first failure message. The expected texts below therefore carry
// it in one place, and the serial runs fix which test that is.
const std::string backtrace_note =
    "note: run with `FLATLAND_BACKTRACE=1` environment variable to display a backtrace\n";

// The test names of a listing, in its order.
std::vector<std::string> listed_names(const std::string& listing) {
    std::vector<std::string> names;
    std::istringstream lines(listing);
    std::string line;
    while (std::getline(lines, line)) {
        const std::string suffix = ": test";
        // The names of type tests contain "::", spaces and commas, so a line is recognised by its
        // ending alone. The length check drops a line that would leave an empty name.
        if (line.size() > suffix.size() && line.ends_with(suffix)) {
            names.push_back(line.substr(0, line.size() - suffix.size()));
        }
    }
    return names;
}

// The inverse of listed_names: it rebuilds the complete listing, with "1 test" in the singular. It
// suits at least one name, because the harness prints an empty listing without the blank line that
// this puts before the count.
std::string listing_of(const std::vector<std::string>& names) {
    std::string listing;
    for (const std::string& name : names) {
        listing += name + ": test\n";
    }
    return listing + "\n" + std::to_string(names.size()) +
           (names.size() == 1 ? " test" : " tests") + ", 0 benchmarks\n";
}

TEST(TestShapes, AnExactFilterSelectsOneCaseOrOneTypeAsDiscoveryRunsThem) {
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    // The fixture program registers 39 tests, so the passed and filtered counts of each run add up
    // to that: 1 and 38, or 2 and 37. After "--" nothing is read as an option, which lets
    // discovery pass any name on unchanged.
    const std::vector<Case> cases = {
        // CTest discovery runs each listed name as `--exact -- <name>`.
        {{"--exact", "--", "shapes::cases::scales::double"},
         "\nrunning 1 test\n"
         "test shapes::cases::scales::double ... ok\n"
         "\ntest result: ok. 1 passed; 0 failed; 0 ignored; 0 measured; 38 filtered out\n\n"},
        // Not the pair whose name holds the same type.
        {{"--exact", "--", "shapes::types::start_empty::std::map<int, int>"},
         "\nrunning 1 test\n"
         "test shapes::types::start_empty::std::map<int, int> ... ok\n"
         "\ntest result: ok. 1 passed; 0 failed; 0 ignored; 0 measured; 38 filtered out\n\n"},
        {{"--exact", "--list", "shapes::types::one_byte::unsigned char"},
         "shapes::types::one_byte::unsigned char: test\n\n1 test, 0 benchmarks\n"},
        // A substring reaches into the names of the types. Serial, so in name order.
        {{"--test-threads", "1", "std::map<int, int>"},
         "\nrunning 2 tests\n"
         "test shapes::types::start_empty::std::map<int, int> ... ok\n"
         "test shapes::types::start_empty::std::pair<std::vector<int>, std::map<int, int>> ... "
         "ok\n"
         "\ntest result: ok. 2 passed; 0 failed; 0 ignored; 0 measured; 37 filtered out\n\n"},
        // A group's name selects its cases, and a fixture's its tests.
        {{"--list", "shapes::cases::greets", "Offline"},
         "shapes::cases::greets::english: test\n"
         "shapes::cases::greets::french: test\n"
         "shapes::fixtures::Offline::never_runs_its_body: test\n"
         "\n3 tests, 0 benchmarks\n"},
    };
    for (const Case& c : cases) {
        const auto result = run(registered_fixture_exe, c.args);
        // The last argument is a filter in each row, which is enough to tell the rows apart in a
        // failure message.
        EXPECT_EQ(result.out, c.out) << c.args.back();
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.exit_code, 0);
    }
}

// Tear-down checks, set-up failures and an exception, each in the failure section, and each
// test's message in the JUnit report: the first failure's.
TEST(TestShapes, FixturesSetUpAndTearDownEachTest) {
    const ScratchDirectory directory;
    const std::string report = directory.path() + "/report.xml";
    // One thread makes the tests run in name order, which fixes both the order of the report and
    // the test that carries the backtrace note.
    const auto result = run(registered_fixture_exe, {"shapes::fixtures", "--test-threads", "1"},
                            {{"XML_OUTPUT_FILE", report}});
    // The tail of a failed tear-down check. The full message is tear_down_failure, then the
    // balance found with "right: `0`", then this; only the balance differs between the tests, 7 in
    // one and 5 in the other.
    const std::string at_tear_down =
        "unbalanced at close', tests/fixture/registered/shapes_tests.cpp:L:C\n";
    const std::string tear_down_failure =
        "thread 'main' panicked at 'assertion failed: `(left == right)`\n  left: `";
    // The masked text has L:C in place of line and column, so moving code within shapes_tests.cpp
    // does not break the comparison. The 6 selected tests and 33 filtered out make up the 39
    // registered ones.
    EXPECT_EQ(
        mask_locations(result.out),
        "\nrunning 6 tests\n"
        "test shapes::fixtures::Ledger::balances ... ok\n"
        "test shapes::fixtures::Ledger::fails_then_leaves_a_balance ... FAILED\n"
        "test shapes::fixtures::Ledger::leaves_a_balance ... FAILED\n"
        "test shapes::fixtures::Ledger::starts_at_zero ... ok\n"
        "test shapes::fixtures::Ledger::throws ... FAILED\n"
        "test shapes::fixtures::Offline::never_runs_its_body ... FAILED\n"
        "\nfailures:\n\n"
        // The body's failure, then the tear-down's, which runs as that failure leaves the test.
        "---- shapes::fixtures::Ledger::fails_then_leaves_a_balance stdout ----\n"
        "ledger opened\n"
        "thread 'main' panicked at 'assertion failed: balance < 0', "
        "tests/fixture/registered/shapes_tests.cpp:L:C\n" +
            backtrace_note + "ledger closed\n" + tear_down_failure +
            "7`,\n right: `0`: " + at_tear_down +
            "\n---- shapes::fixtures::Ledger::leaves_a_balance stdout ----\n"
            "ledger opened\n"
            "ledger closed\n" +
            tear_down_failure + "5`,\n right: `0`: " + at_tear_down +
            // The tear-down has run by the time the exception reaches the harness.
            "\n---- shapes::fixtures::Ledger::throws stdout ----\n"
            "ledger opened\n"
            "ledger closed\n"
            "thread 'main' panicked at 'uncaught exception std::runtime_error: ledger is "
            "locked', tests/fixture/registered/shapes_tests.cpp:L:C\n"
            // Neither the body nor the tear-down runs after a failed set-up.
            "\n---- shapes::fixtures::Offline::never_runs_its_body stdout ----\n"
            "thread 'main' panicked at 'assertion failed: connected: no connection', "
            "tests/fixture/registered/shapes_tests.cpp:L:C\n"
            "\n\nfailures:\n"
            "    shapes::fixtures::Ledger::fails_then_leaves_a_balance\n"
            "    shapes::fixtures::Ledger::leaves_a_balance\n"
            "    shapes::fixtures::Ledger::throws\n"
            "    shapes::fixtures::Offline::never_runs_its_body\n"
            "\ntest result: FAILED. 2 passed; 4 failed; 0 ignored; 0 measured; 33 filtered "
            "out\n\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exit_code, 101);

    expect_well_formed(report);
    const std::string ledger = "shapes::fixtures::Ledger";
    // Each row gives the class name, the name, the kind of result, the message and the captured
    // output; a passing test leaves the last three empty. When body and tear-down both fail, the
    // output keeps both messages while the message field has the body's, which came first.
    const std::vector<Testcase> expected = {
        {ledger, "balances", "", "", ""},
        {ledger, "fails_then_leaves_a_balance", "failure", "assertion failed: balance < 0",
         "ledger opened\nthread 'main' panicked at 'assertion failed: balance < 0', "
         "tests/fixture/registered/shapes_tests.cpp:L:C\n" +
             backtrace_note + "ledger closed\n" + tear_down_failure +
             "7`,\n right: `0`: " + at_tear_down},
        {ledger, "leaves_a_balance", "failure",
         "assertion failed: `(left == right)`\n  left: `5`,\n right: `0`: unbalanced at close",
         "ledger opened\nledger closed\n" + tear_down_failure +
             "5`,\n right: `0`: " + at_tear_down},
        {ledger, "starts_at_zero", "", "", ""},
        {ledger, "throws", "failure", "uncaught exception std::runtime_error: ledger is locked",
         "ledger opened\nledger closed\nthread 'main' panicked at 'uncaught exception "
         "std::runtime_error: ledger is locked', tests/fixture/registered/shapes_tests.cpp:L:C\n"},
        {"shapes::fixtures::Offline", "never_runs_its_body", "failure",
         "assertion failed: connected: no connection",
         "thread 'main' panicked at 'assertion failed: connected: no connection', "
         "tests/fixture/registered/shapes_tests.cpp:L:C\n"},
    };
    EXPECT_EQ(testcases(report), expected);
}

// The text of a source line from the report's column: g++ places a macro's location at its
// name, clang++ 14 at its closing parenthesis, so there the macro is the nearest before it.
std::string source_at(const std::string& file, std::size_t line_number, std::size_t column) {
    std::ifstream source(std::string(FLATLAND_SOURCE_DIR) + "/" + file);
    std::string line;
    // The condition does all the work: it reads lines until the wanted one is in `line`. If the
    // file is missing or too short, getline fails and leaves the stream in a failed state for the
    // check below.
    for (std::size_t number = 1; number <= line_number && std::getline(source, line); ++number) {
    }
    // Columns count from 1, so 0 and values past the line's end are refused before 1 is
    // subtracted. The text returned instead matches no macro, so the comparison fails and shows
    // the location that could not be found.
    if (!source || column == 0 || column > line.size()) {
        return "<no source at " + file + ":" + std::to_string(line_number) + ":" +
               std::to_string(column) + ">";
    }
#if defined(__clang__)
    // The search runs backwards from the column. In "FLATLAND_TEST(plain) {" at the start of a
    // line, the closing parenthesis is column 20, so it starts at index 19 and finds the macro at
    // 0. Without a macro the whole line is returned, which shows up in the failure message.
    const std::size_t start = line.rfind("FLATLAND_", column - 1);
    return start == std::string::npos ? line : line.substr(start);
#else
    // The column already points at the macro's name, so the rest of the line from there is the
    // text wanted.
    return line.substr(column - 1);
#endif
}

TEST(TestShapes, AnEscapedExceptionIsReportedWhereTheTestsMacroStands) {
    const auto result = run(registered_fixture_exe, {"shapes::escapes", "--test-threads", "1"});
    const std::string at = "', tests/fixture/registered/shapes_tests.cpp:L:C\n";
    // Masked here, because this comparison is about wording and order; whether the locations are
    // right is checked separately below, on the unmasked output.
    EXPECT_EQ(mask_locations(result.out),
              "\nrunning 4 tests\n"
              "test shapes::escapes::Quiet::on_fixture ... FAILED\n"
              "test shapes::escapes::per_case::one ... FAILED\n"
              "test shapes::escapes::per_type::long ... FAILED\n"
              "test shapes::escapes::plain ... FAILED\n"
              "\nfailures:\n\n"
              "---- shapes::escapes::Quiet::on_fixture stdout ----\n"
              "thread 'main' panicked at 'uncaught exception std::runtime_error: from a fixture "
              "test" +
                  at + backtrace_note +
                  "\n---- shapes::escapes::per_case::one stdout ----\n"
                  "thread 'main' panicked at 'uncaught exception std::runtime_error: from case "
                  "one" +
                  at +
                  "\n---- shapes::escapes::per_type::long stdout ----\n"
                  "thread 'main' panicked at 'uncaught exception std::runtime_error: from a type "
                  "test" +
                  at +
                  "\n---- shapes::escapes::plain stdout ----\n"
                  "thread 'main' panicked at 'uncaught exception std::runtime_error: from a "
                  "plain test" +
                  at +
                  "\n\nfailures:\n"
                  "    shapes::escapes::Quiet::on_fixture\n"
                  "    shapes::escapes::per_case::one\n"
                  "    shapes::escapes::per_type::long\n"
                  "    shapes::escapes::plain\n"
                  "\ntest result: FAILED. 0 passed; 4 failed; 0 ignored; 0 measured; 35 "
                  "filtered out\n\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exit_code, 101);

    // In the order of the failure section.
    const std::vector<std::string> macros = {
        "FLATLAND_TEST_F(Quiet, on_fixture) {",
        "FLATLAND_TEST_CASES(per_case, only, which) {",
        "FLATLAND_TEST_TYPES(per_type, T, long) {",
        "FLATLAND_TEST(plain) {",
    };
    // The closing quote of the message and the line feed anchor the match, so it picks up the
    // location of a panic message and not other text. The groups are file, line and column.
    static const std::regex location(R"(', (\S+\.cpp):(\d+):(\d+)\n)");
    std::vector<std::string> found;
    // Walks the original output, not the masked one, since the numbers are needed to look up the
    // source. The iterator refers into result.out, which has to stay alive and unchanged during
    // the loop.
    for (auto match = std::sregex_iterator(result.out.begin(), result.out.end(), location);
         match != std::sregex_iterator(); ++match) {
        found.push_back(source_at((*match)[1], std::stoul((*match)[2]), std::stoul((*match)[3])));
    }
    // Comparing whole lists also checks the count: a test reported without a location, or with
    // two, shifts or lengthens the list.
    EXPECT_EQ(found, macros);
}

TEST(TestShapes, ShardsSplitTheCasesTypesAndFixtureTests) {
    const auto whole = run(registered_fixture_exe, {"--list", "shapes"});
    const std::vector<std::string> all = listed_names(whole.out);
    // 28 is the sum of what the other tests here select: 6 fixture tests, 4 escapes and 18 cases,
    // types and textutil tests. A test added to the shapes group changes this number as well as
    // the filtered counts.
    ASSERT_EQ(all.size(), 28u) << whole.out;
    for (const int total : {2, 3}) {
        for (int index = 0; index < total; ++index) {
            // Test number i of the sorted selection belongs to shard i mod total, whatever
            // macro made it.
            std::vector<std::string> expected;
            // Stepping by total from index gives the shard's share: with 28 tests and 3 shards,
            // the shards get 10, 9 and 9. No shard is empty, as listing_of needs.
            for (std::size_t i = static_cast<std::size_t>(index); i < all.size(); i += total) {
                expected.push_back(all[i]);
            }
            const auto listed = run(registered_fixture_exe, {"--list", "shapes"},
                                    {{"TEST_TOTAL_SHARDS", std::to_string(total)},
                                     {"TEST_SHARD_INDEX", std::to_string(index)}});
            // Comparing the full text checks the order and the closing count too, so the count
            // must be that of the shard and not of the whole selection.
            EXPECT_EQ(listed.out, listing_of(expected)) << index << " of " << total;
            EXPECT_EQ(listed.exit_code, 0);
        }
    }

    // The cases of one array run in different shards.
    const auto shard = [](int index) {
        return Env{{"TEST_TOTAL_SHARDS", "2"}, {"TEST_SHARD_INDEX", std::to_string(index)}};
    };
    // The filter leaves double, unit and wrong at positions 0, 1 and 2. Positions are counted
    // after filtering, so shard 0 of 2 gets double and wrong, and shard 1 gets unit.
    const std::vector<std::string> scales = {"shapes::cases::scales", "--test-threads", "1"};
    const auto first = run(registered_fixture_exe, scales, shard(0));
    // The case of the other shard counts as filtered out: 2 tests run and 37 do not, although the
    // filter alone matches 3.
    EXPECT_EQ(mask_locations(first.out),
              "\nrunning 2 tests\n"
              "test shapes::cases::scales::double ... ok\n"
              "test shapes::cases::scales::wrong ... FAILED\n"
              "\nfailures:\n\n"
              "---- shapes::cases::scales::wrong stdout ----\n"
              "thread 'main' panicked at 'assertion failed: `(left == right)`\n  left: `9`,\n "
              "right: `10`', tests/fixture/registered/shapes_tests.cpp:L:C\n" +
                  backtrace_note +
                  "\n\nfailures:\n"
                  "    shapes::cases::scales::wrong\n"
                  "\ntest result: FAILED. 1 passed; 1 failed; 0 ignored; 0 measured; 37 "
                  "filtered out\n\n");
    EXPECT_EQ(first.exit_code, 101);
    const auto second = run(registered_fixture_exe, scales, shard(1));
    // This shard has no failure, so it exits with 0 while its sibling exits with 101. Nothing
    // needs masking, as a passing run prints no locations.
    EXPECT_EQ(second.out,
              "\nrunning 1 test\n"
              "test shapes::cases::scales::unit ... ok\n"
              "\ntest result: ok. 1 passed; 0 failed; 0 ignored; 0 measured; 38 filtered out\n\n");
    EXPECT_EQ(second.exit_code, 0);
}

TEST(TestShapes, JunitNamesEachCaseAndTypeTest) {
    const ScratchDirectory directory;
    const std::string report = directory.path() + "/report.xml";
    // Kept apart from the run's arguments, so that the listing further down asks for exactly the
    // same tests.
    const std::vector<std::string> selection = {"shapes::cases", "shapes::types",
                                                "shapes::textutil"};
    std::vector<std::string> args = selection;
    args.insert(args.end(), {"--test-threads", "1"});
    const auto result = run(registered_fixture_exe, args, {{"XML_OUTPUT_FILE", report}});
    EXPECT_EQ(result.exit_code, 101);
    expect_well_formed(report);
    // Counts stated by the suite element. The three failures are parses::letters, scales::wrong
    // and one_byte::int, each checked in detail below.
    EXPECT_EQ(xpath(report, "string(/testsuites/testsuite/@tests)"), "18");
    EXPECT_EQ(xpath(report, "string(/testsuites/testsuite/@failures)"), "3");

    // Each testcase is one listed test: its class and name put together give the test's name.
    std::map<std::string, Testcase> by_name;
    for (const Testcase& testcase : testcases(report)) {
        by_name[testcase.classname + "::" + testcase.name] = testcase;
    }
    std::vector<std::string> names;
    for (const auto& [name, testcase] : by_name) {
        names.push_back(name);
    }
    args = selection;
    args.push_back("--list");
    // The equality holds only if the listing is sorted the same way as the map's keys, and if
    // joining class and name with "::" restores the listed name, even for a type such as std::pair
    // with "::" in its arguments.
    EXPECT_EQ(names, listed_names(run(registered_fixture_exe, args).out));

    // The test of a case or of a type is a testcase of its group.
    const std::string at = "', tests/fixture/registered/shapes_tests.cpp:L:C\n";
    // A sample, not the full report: passing and failing tests of each kind. The backtrace note
    // belongs to parses::letters because, in name order on one thread, it is the first test to
    // fail.
    const std::vector<Testcase> expected = {
        {"shapes::cases::greets", "french", "", "", ""},
        {"shapes::cases::parses", "letters", "failure",
         "uncaught exception std::invalid_argument: stoi",
         "thread 'main' panicked at 'uncaught exception std::invalid_argument: stoi" + at +
             backtrace_note},
        {"shapes::cases::scales", "wrong", "failure",
         "assertion failed: `(left == right)`\n  left: `9`,\n right: `10`",
         "thread 'main' panicked at 'assertion failed: `(left == right)`\n  left: `9`,\n right: "
         "`10`" +
             at},
        {"shapes::textutil::tests", "trim", "", "", ""},
        {"shapes::types::one_byte", "int", "failure",
         "assertion failed: `(left == right)`\n  left: `4`,\n right: `1`",
         "thread 'main' panicked at 'assertion failed: `(left == right)`\n  left: `4`,\n right: "
         "`1`" +
             at},
        {"shapes::types::one_byte", "unsigned char", "", "", ""},
        // Split at the last "::" outside the type's template arguments.
        {"shapes::types::start_empty::std", "pair<std::vector<int>, std::map<int, int>>", "", "",
         ""},
    };
    for (const Testcase& testcase : expected) {
        // Indexing creates an empty Testcase for a missing name, so an absent test shows up as a
        // mismatch instead of a crash. That also adds to the map, which is why the names were
        // collected before this loop.
        EXPECT_EQ(by_name[testcase.classname + "::" + testcase.name], testcase);
    }
}

}  // namespace
}  // namespace flatland::e2e

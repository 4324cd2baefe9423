// flatland-tests run as a developer runs it: the six tests of the library, in each format.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "executables.hpp"
#include "support/lines.hpp"

namespace flatland::e2e {
namespace {

using flatland::testing::lines_of;

// Kept in sorted order, because a serial run and a listing print the tests that way and the
// parallel test compares its sorted lines with this list. A new library test needs its place here,
// and the counts of 6 and 5 in this file change with it.
const std::vector<std::string> six_names = {
    "collections::sparse_grid_2d::tests::test_basic_setting_removing",
    "collections::sparse_grid_2d::tests::test_setting_at_chunk_borders",
    "collections::sparse_grid_2d::tests::test_setting_getting_around_zero",
    "color::color_type::tests::test_from_hex",
    "glmh::angle::tests::angle_to_dir",
    "glmh::angle::tests::dir_to_angle",
};

// Repeats one line pattern for each of the six tests. Nothing is added between them, so `after`
// has to bring its own line feed.
std::string lines_for(const std::string& before, const std::string& after) {
    std::string text;
    for (const auto& name : six_names) {
        text += before + name + after;
    }
    return text;
}

const std::string from_hex = "color::color_type::tests::test_from_hex";

// One command line with the exact output and exit code it must give. Standard error has no field,
// because check_runs expects it to be empty for each row.
struct ExpectedRun {
    std::vector<std::string> args;
    std::string out;
    int exit_code;
};

void check_runs(const std::vector<ExpectedRun>& cases) {
    for (const auto& row : cases) {
        const auto result = run(tests_exe, row.args);
        // The printed arguments go into each message, since all rows share the same three checks.
        const std::string where = ::testing::PrintToString(row.args);
        EXPECT_EQ(result.out, row.out) << where;
        EXPECT_EQ(result.err, "") << where;
        EXPECT_EQ(result.exit_code, row.exit_code) << where;
    }
}

TEST(TestsExecutable, ReportsAndListingsByteForByte) {
    // The rows compare whole outputs, so they need one thread wherever several named lines are
    // printed by a run; "-q" prints identical dots and can do without. Selecting nothing is a
    // success with exit code 0. "--bench" reports the tests as ignored, not filtered out, and
    // adding "--test" runs them again. An explicit "--format pretty" wins over "-q". In a listing,
    // "-q" drops the count, the JSON format changes nothing, and an empty result loses the blank
    // line before the count.
    const std::vector<ExpectedRun> cases = {
        {{"--test-threads", "1"},
         "\nrunning 6 tests\n" + lines_for("test ", " ... ok\n") +
             "\ntest result: ok. 6 passed; 0 failed; 0 ignored; 0 measured; 0 filtered out\n\n",
         0},
        {{"--test-threads", "1", from_hex},
         "\nrunning 1 test\ntest " + from_hex +
             " ... ok\n\ntest result: ok. 1 passed; 0 failed; 0 ignored; 0 measured; 5 filtered "
             "out\n\n",
         0},
        {{"--test-threads", "1", "--exact", from_hex},
         "\nrunning 1 test\ntest " + from_hex +
             " ... ok\n\ntest result: ok. 1 passed; 0 failed; 0 ignored; 0 measured; 5 filtered "
             "out\n\n",
         0},
        {{"--test-threads", "1", "--exact", "color"},
         "\nrunning 0 tests\n\ntest result: ok. 0 passed; 0 failed; 0 ignored; 0 measured; 6 "
         "filtered out\n\n",
         0},
        {{"no_such_test"},
         "\nrunning 0 tests\n\ntest result: ok. 0 passed; 0 failed; 0 ignored; 0 measured; 6 "
         "filtered out\n\n",
         0},
        {{"--test-threads", "1", "--skip", "sparse_grid", "--skip", "angle"},
         "\nrunning 1 test\ntest " + from_hex +
             " ... ok\n\ntest result: ok. 1 passed; 0 failed; 0 ignored; 0 measured; 5 filtered "
             "out\n\n",
         0},
        {{"--ignored"},
         "\nrunning 0 tests\n\ntest result: ok. 0 passed; 0 failed; 0 ignored; 0 measured; 6 "
         "filtered out\n\n",
         0},
        {{"--test-threads", "1", "--bench"},
         "\nrunning 6 tests\n" + lines_for("test ", " ... ignored\n") +
             "\ntest result: ok. 0 passed; 0 failed; 6 ignored; 0 measured; 0 filtered out\n\n",
         0},
        {{"--test-threads", "1", "--bench", "--test"},
         "\nrunning 6 tests\n" + lines_for("test ", " ... ok\n") +
             "\ntest result: ok. 6 passed; 0 failed; 0 ignored; 0 measured; 0 filtered out\n\n",
         0},
        {{"-q"},
         "\nrunning 6 tests\n......\ntest result: ok. 6 passed; 0 failed; 0 ignored; 0 "
         "measured; 0 filtered out\n\n",
         0},
        {{"-q", "--format", "pretty", "--test-threads", "1", from_hex},
         "\nrunning 1 test\ntest " + from_hex +
             " ... ok\n\ntest result: ok. 1 passed; 0 failed; 0 ignored; 0 measured; 5 filtered "
             "out\n\n",
         0},
        {{"-Z", "unstable-options", "--format", "json", from_hex},
         "{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": 1 }\n"
         "{ \"type\": \"test\", \"event\": \"started\", \"name\": \"" +
             from_hex +
             "\" }\n"
             "{ \"type\": \"test\", \"name\": \"" +
             from_hex +
             "\", \"event\": \"ok\" }\n"
             "{ \"type\": \"suite\", \"event\": \"ok\", \"passed\": 1, \"failed\": 0, "
             "\"allowed_fail\": 0, \"ignored\": 0, \"measured\": 0, \"filtered_out\": 5 }\n",
         0},
        {{"--list"}, lines_for("", ": test\n") + "\n6 tests, 0 benchmarks\n", 0},
        {{"--list", "-q"}, lines_for("", ": test\n"), 0},
        {{"--list", "-Zunstable-options", "--format=json"},
         lines_for("", ": test\n") + "\n6 tests, 0 benchmarks\n",
         0},
        {{"--list", "no_such_test"}, "0 tests, 0 benchmarks\n", 0},
        {{"--list", "--exact", from_hex}, from_hex + ": test\n\n1 test, 0 benchmarks\n", 0},
    };
    check_runs(cases);
}

// The pretty report of a serial run in which exactly `names` pass, in this order.
std::string passing_run(const std::vector<std::string>& names) {
    // The header says "test" for exactly one name and "tests" otherwise, zero included.
    std::string text =
        "\nrunning " + std::to_string(names.size()) + (names.size() == 1 ? " test\n" : " tests\n");
    for (const auto& name : names) {
        text += "test " + name + " ... ok\n";
    }
    return text + "\ntest result: ok. " + std::to_string(names.size()) +
           " passed; 0 failed; 0 ignored; 0 measured; " + std::to_string(6 - names.size()) +
           " filtered out\n\n";
}

// A test runs when it matches any of the free arguments, once however many it matches.
TEST(TestsExecutable, EveryFreeArgumentFilters) {
    const std::string dir_to_angle = "glmh::angle::tests::dir_to_angle";
    const std::string angle_to_dir = "glmh::angle::tests::angle_to_dir";
    const std::string chunk_borders =
        "collections::sparse_grid_2d::tests::test_setting_at_chunk_borders";
    // In the row with three skips, "sparse_grid" and "angle" match five tests; "zero", "removing"
    // and "angle_to" take away one each, leaving two. In the last row "-q" stands after "--", so
    // it is a filter that matches nothing, and the count line that a quiet listing would drop is
    // still there.
    const std::vector<ExpectedRun> cases = {
        {{"--test-threads", "1", "dir_to", "from_hex"}, passing_run({from_hex, dir_to_angle}), 0},
        {{"dir_to", "--test-threads", "1", "angle", "glmh", "dir_to"},
         passing_run({angle_to_dir, dir_to_angle}),
         0},
        {{"--test-threads", "1", "no_such_test", "from_hex"}, passing_run({from_hex}), 0},
        {{"--test-threads", "1", "--exact", "color", dir_to_angle, from_hex},
         passing_run({from_hex, dir_to_angle}),
         0},
        {{"--test-threads", "1", "sparse_grid", "angle", "--skip", "zero", "--skip", "removing",
          "--skip", "angle_to"},
         passing_run({chunk_borders, dir_to_angle}),
         0},
        {{"--list", "chunk", "from_hex", "chunk"},
         chunk_borders + ": test\n" + from_hex + ": test\n\n2 tests, 0 benchmarks\n",
         0},
        {{"--list", "--exact", "--", dir_to_angle, "-q"},
         dir_to_angle + ": test\n\n1 test, 0 benchmarks\n",
         0},
    };
    check_runs(cases);
}

// Several workers report in completion order, so only the set of result lines is fixed.
TEST(TestsExecutable, ParallelRunReportsEachTestOnceBetweenFixedHeaderAndSummary) {
    // The empty string stands for leaving the option out, which tests the default number of
    // threads; the other round asks for four.
    for (const std::string threads : {"", "4"}) {
        const auto result =
            threads.empty() ? run(tests_exe, {}) : run(tests_exe, {"--test-threads", threads});
        const std::string header = "\nrunning 6 tests\n";
        const std::string summary =
            "\ntest result: ok. 6 passed; 0 failed; 0 ignored; 0 measured; 0 filtered out\n\n";
        // Searching backwards from position 0 can match only at the very start, so this asks
        // whether the output begins with the header.
        ASSERT_EQ(result.out.rfind(header, 0), 0U) << result.out;
        // Without this, header and summary could overlap in a short output, and the unsigned
        // subtraction below would wrap around. The checks up to here are fatal because the slicing
        // depends on them.
        ASSERT_GE(result.out.size(), header.size() + summary.size());
        ASSERT_EQ(result.out.substr(result.out.size() - summary.size()), summary) << result.out;
        auto middle = lines_of(
            result.out.substr(header.size(), result.out.size() - header.size() - summary.size()));
        // Sorting removes the effect of completion order. The lines share their beginning and end
        // and no name is the start of another, so they sort like six_names. A test reported twice
        // or not at all still makes the lists differ.
        std::sort(middle.begin(), middle.end());
        std::vector<std::string> expected;
        for (const auto& name : six_names) {
            expected.push_back("test " + name + " ... ok");
        }
        EXPECT_EQ(middle, expected);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.exit_code, 0);
    }
}

}  // namespace
}  // namespace flatland::e2e

// Which tests a run selects, in which order, and how many it leaves out.

#include "cli/selection.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace flatland::harness::detail::testing {
namespace {

// An empty body for the descriptors: selection is judged here by names and flags, so what a test
// would do does not matter.
void nothing() {}

// Sets only the name and the function; tests that need a kind, an ignored mark or an expected
// failure set it on the result. Callers pass string literals, whose characters outlive every table
// and selection built from them.
TestDescriptor test(std::string_view name) {
    return TestDescriptor{.name = name, .function = &nothing};
}

// The library's table, in table order (not name order).
std::vector<TestDescriptor> library_table() {
    // Only one pair is out of name order: the test ending in around_zero stands before the one
    // ending in chunk_borders. Without that pair a selection that did not sort at all would pass.
    return {test("collections::sparse_grid_2d::tests::test_basic_setting_removing"),
            test("collections::sparse_grid_2d::tests::test_setting_getting_around_zero"),
            test("collections::sparse_grid_2d::tests::test_setting_at_chunk_borders"),
            test("color::color_type::tests::test_from_hex"),
            test("glmh::angle::tests::angle_to_dir"),
            test("glmh::angle::tests::dir_to_angle")};
}

// Reduces a selection to its names in the order it holds them, so one comparison checks both which
// tests were kept and how they were sorted.
std::vector<std::string_view> names(const Selection& selection) {
    std::vector<std::string_view> result;
    for (const TestDescriptor& selected : selection.tests) {
        result.push_back(selected.name);
    }
    return result;
}

// The second and third table entries have to change places, because test_setting_at sorts before
// test_setting_getting.
TEST(SelectTests, DefaultsSelectAllInNameOrder) {
    const Selection selection = select_tests(RunOptions{}, library_table());
    EXPECT_EQ(names(selection),
              (std::vector<std::string_view>{
                  "collections::sparse_grid_2d::tests::test_basic_setting_removing",
                  "collections::sparse_grid_2d::tests::test_setting_at_chunk_borders",
                  "collections::sparse_grid_2d::tests::test_setting_getting_around_zero",
                  "color::color_type::tests::test_from_hex", "glmh::angle::tests::angle_to_dir",
                  "glmh::angle::tests::dir_to_angle"}));
    EXPECT_EQ(selection.filtered_out, 0u);
}

// One row of the filter tables: the options to set and the names expected back, in name order. An
// empty filters list is not the same as a list that holds one empty text; the rows below cover
// both.
struct FilterCase {
    std::vector<std::string> filters;
    bool exact;
    std::vector<std::string> skip;
    std::vector<std::string_view> selected;
};

class Filtering : public ::testing::TestWithParam<FilterCase> {};

// The count of tests left out is worked out from the table, not given per row: with six tests and
// one selected, filtered_out has to be 5. The table is a local so that its size is at hand after
// the selection.
TEST_P(Filtering, KeepsMatchingNamesAndCountsTheRest) {
    RunOptions options;
    options.filters = GetParam().filters;
    options.exact = GetParam().exact;
    options.skip = GetParam().skip;
    const auto table = library_table();
    const Selection selection = select_tests(options, table);
    EXPECT_EQ(names(selection), GetParam().selected);
    EXPECT_EQ(selection.filtered_out, table.size() - GetParam().selected.size());
}

// The whole library table in name order, expected by rows that leave nothing out. It has to change
// together with library_table.
const std::vector<std::string_view> all_six{
    "collections::sparse_grid_2d::tests::test_basic_setting_removing",
    "collections::sparse_grid_2d::tests::test_setting_at_chunk_borders",
    "collections::sparse_grid_2d::tests::test_setting_getting_around_zero",
    "color::color_type::tests::test_from_hex",
    "glmh::angle::tests::angle_to_dir",
    "glmh::angle::tests::dir_to_angle"};

// Without the exact rule a text matches anywhere in a name and case counts, so color finds one
// test and Color none. The empty text is part of every name and selects all six, but under the
// exact rule it equals no name and selects nothing. As a skip text it removes everything. In the
// exact skip row, angle equals no name and removes nothing, so only dir_to_angle goes and five
// remain.
INSTANTIATE_TEST_SUITE_P(
    OneFilter, Filtering,
    ::testing::Values(
        FilterCase{{"color"}, false, {}, {"color::color_type::tests::test_from_hex"}},
        FilterCase{{"color"}, true, {}, {}},
        FilterCase{{"color::color_type::tests::test_from_hex"},
                   true,
                   {},
                   {"color::color_type::tests::test_from_hex"}},
        FilterCase{{"Color"}, false, {}, {}}, FilterCase{{""}, false, {}, all_six},
        FilterCase{{""}, true, {}, {}},
        FilterCase{{"angle::tests::"},
                   false,
                   {},
                   {"glmh::angle::tests::angle_to_dir", "glmh::angle::tests::dir_to_angle"}},
        FilterCase{
            {}, false, {"sparse_grid", "angle"}, {"color::color_type::tests::test_from_hex"}},
        FilterCase{{"angle"}, false, {"dir_to"}, {"glmh::angle::tests::angle_to_dir"}},
        // Skip texts follow the exact rule as well.
        FilterCase{{},
                   true,
                   {"angle", "glmh::angle::tests::dir_to_angle"},
                   {"collections::sparse_grid_2d::tests::test_basic_setting_removing",
                    "collections::sparse_grid_2d::tests::test_setting_at_chunk_borders",
                    "collections::sparse_grid_2d::tests::test_setting_getting_around_zero",
                    "color::color_type::tests::test_from_hex", "glmh::angle::tests::angle_to_dir"}},
        FilterCase{{}, false, {""}, {}}, FilterCase{{"nothing matches this"}, false, {}, {}}));

// A test runs when its name matches any filter, once however many it matches.
INSTANTIATE_TEST_SUITE_P(
    SeveralFilters, Filtering,
    ::testing::Values(
        // No filter at all selects everything, with or without the exact rule.
        FilterCase{{}, false, {}, all_six}, FilterCase{{}, true, {}, all_six},
        FilterCase{{"dir_to", "color"},
                   false,
                   {},
                   {"color::color_type::tests::test_from_hex", "glmh::angle::tests::dir_to_angle"}},
        // Overlapping and repeated filters select a test once.
        FilterCase{{"angle", "dir_to_angle", "glmh", "angle"},
                   false,
                   {},
                   {"glmh::angle::tests::angle_to_dir", "glmh::angle::tests::dir_to_angle"}},
        FilterCase{
            {"no such test", "from_hex"}, false, {}, {"color::color_type::tests::test_from_hex"}},
        FilterCase{{"", "color"}, false, {}, all_six},
        FilterCase{{"glmh::angle::tests::dir_to_angle", "angle",
                    "color::color_type::tests::test_from_hex"},
                   true,
                   {},
                   {"color::color_type::tests::test_from_hex", "glmh::angle::tests::dir_to_angle"}},
        FilterCase{{"", "glmh::angle::tests::angle_to_dir"},
                   true,
                   {},
                   {"glmh::angle::tests::angle_to_dir"}},
        // Skips win over every filter.
        FilterCase{{"sparse_grid", "color"},
                   false,
                   {"chunk", "zero"},
                   {"collections::sparse_grid_2d::tests::test_basic_setting_removing",
                    "color::color_type::tests::test_from_hex"}},
        FilterCase{{"color", "angle"}, false, {"color", "angle"}, {}}));

// One table passes through the three modes in turn, and only b is ignored, so each change in the
// result comes from run_ignored alone. b is at index 0 of the table but at index 1 once sorted.
TEST(SelectTests, IgnoredModes) {
    std::vector<TestDescriptor> table{test("b"), test("a"), test("c")};
    table[0].ignored = true;

    RunOptions options;
    Selection normal = select_tests(options, table);
    ASSERT_EQ(names(normal), (std::vector<std::string_view>{"a", "b", "c"}));
    // By default an ignored test stays in the selection and keeps its mark.
    EXPECT_TRUE(normal.tests[1].ignored);

    options.run_ignored = RunIgnored::Include;
    Selection include = select_tests(options, table);
    ASSERT_EQ(names(include), (std::vector<std::string_view>{"a", "b", "c"}));
    // Include clears the mark on the selected copy, so b looks like any other test from here on.
    EXPECT_FALSE(include.tests[1].ignored);
    EXPECT_EQ(include.filtered_out, 0u);

    // Only keeps b and leaves out a and c, hence a count of 2. The mark is cleared here as well.
    options.run_ignored = RunIgnored::Only;
    Selection only = select_tests(options, table);
    ASSERT_EQ(names(only), (std::vector<std::string_view>{"b"}));
    EXPECT_FALSE(only.tests[0].ignored);
    EXPECT_EQ(only.filtered_out, 2u);

    // The caller's descriptors are untouched.
    EXPECT_TRUE(table[0].ignored);
    // The mode is still Only, and no test in the library table is ignored.
    EXPECT_TRUE(select_tests(options, library_table()).tests.empty());
}

// Both kinds of expected failure are left out, with or without a message, and both are counted in
// filtered_out. The first call shows that all three tests are kept unless the option is set.
TEST(SelectTests, ExcludeExpectedFailure) {
    std::vector<TestDescriptor> table{test("any"), test("message"), test("plain")};
    table[0].expected_failure = {ExpectedFailure::Any};
    table[1].expected_failure = {ExpectedFailure::WithMessage, "boom"};
    RunOptions options;
    EXPECT_EQ(select_tests(options, table).tests.size(), 3u);
    options.exclude_expected_failure = true;
    const Selection selection = select_tests(options, table);
    EXPECT_EQ(names(selection), std::vector<std::string_view>{"plain"});
    EXPECT_EQ(selection.filtered_out, 2u);
}

// Bytes compare as unsigned values: B (0x42) comes before a (0x61), and a::b, a_b, ab follow from
// 0x3A, 0x5F and 0x62. The name starting with 0xC3 comes last; compared as signed chars it would
// come first.
TEST(SelectTests, SortIsByteWiseAndStable) {
    std::vector<TestDescriptor> table{test("b"),        test("ab"), test("a"),    test("B"),
                                      test("\xC3\xA9"), test("a"),  test("a::b"), test("a_b")};
    table[2].kind = TestKind::Integration;  // tells the two "a" entries apart
    const Selection selection = select_tests(RunOptions{}, table);
    EXPECT_EQ(names(selection),
              (std::vector<std::string_view>{"B", "a", "a", "a::b", "a_b", "ab", "b", "\xC3\xA9"}));
    // The Integration entry is at index 2 of the table and the other a at index 5, so a stable
    // sort has to keep it in front.
    EXPECT_EQ(selection.tests[1].kind, TestKind::Integration);
    EXPECT_EQ(selection.tests[2].kind, TestKind::Unit);
}

}  // namespace
}  // namespace flatland::harness::detail::testing

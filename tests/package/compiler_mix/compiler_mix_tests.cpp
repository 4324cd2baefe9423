// A project's tests that use every kind of check, passing and failing, built by one compiler
// against flatland's package built by another (compiler_mix_test.sh). What crosses from here
// into the package's libraries is each failure's location and message, the registered tests and
// the table's entries; the report must not depend on which compiler built which side.
//
// Each check is on a line of its own: g++ and clang++ give a macro that spans lines different
// lines, and the expected report holds the lines.

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <flatland/check.hpp>
#include <flatland/checked.hpp>
#include <flatland/harness.hpp>
#include <flatland/optional_ref.hpp>

namespace mixed::comparisons {

using flatland::harness::ExpectedFailure;

FLATLAND_TEST(all_hold) {
    const std::string word = "word";
    FLATLAND_ASSERT_EQ(word, "word");
    FLATLAND_ASSERT_NE(1, 2);
    FLATLAND_ASSERT_LT(1, 2);
    FLATLAND_ASSERT_LE(2, 2);
    FLATLAND_ASSERT_GT(3, 2);
    FLATLAND_ASSERT_GE(3, 3);
    FLATLAND_ASSERT(word.size() == 4);
    FLATLAND_ASSERT_NEAR(1.0, 1.05, 0.1);
    FLATLAND_EXPECT_EQ(-1, -1);
    FLATLAND_EXPECT(true);
    FLATLAND_EXPECT_NEAR(2.0, 2.0, 0.0);
}

FLATLAND_TEST(assert_eq_fails) {
    FLATLAND_ASSERT_EQ(1, 2);
}

FLATLAND_TEST(assert_fails) {
    FLATLAND_ASSERT(1 > 2);
}

FLATLAND_TEST(expect_eq_fails) {
    FLATLAND_EXPECT_EQ(1, 2);
}

// Every report is written; the test fails when it ends, with the first one's message.
FLATLAND_TEST(every_expect_fails_and_goes_on) {
    FLATLAND_EXPECT_NE(std::string("same"), "same");
    FLATLAND_EXPECT_LT(2, 1);
    FLATLAND_EXPECT_LE(2u, 1u);
    FLATLAND_EXPECT_GT(-1, 0u);
    FLATLAND_EXPECT_GE(std::vector<int>{1}, std::vector<int>{2});
    FLATLAND_EXPECT(2 + 2 == 5);
    FLATLAND_EXPECT_NEAR(1.0, 2.0, 0.5);
}

FLATLAND_TEST(assert_near_fails) {
    FLATLAND_ASSERT_NEAR(1.0, 1.5, 0.25);
}

FLATLAND_TEST(message_after_the_check) {
    const int row = 3;
    FLATLAND_ASSERT_EQ(row * 2, 7) << "row " << row << ", " << std::string("cells ") << 1.5;
}

FLATLAND_TEST(message_of_an_expect) {
    FLATLAND_EXPECT(false) << "first";
    FLATLAND_EXPECT_EQ_MSG('a', 'b', "second");
}

FLATLAND_TEST(context_lines) {
    for (int row = 0; row < 3; ++row) {
        FLATLAND_CONTEXT("row ", row, " of ", 3);
        FLATLAND_ASSERT_NE(row, 1);
    }
}

FLATLAND_TEST_WITH(expected_to_fail, {.expected_failure = ExpectedFailure::with_message("`4`")}) {
    FLATLAND_ASSERT_EQ(2 + 2, 5);
}

}  // namespace mixed::comparisons

namespace mixed::exceptions {

int parse(const std::string& text) {
    if (text.empty()) {
        throw std::invalid_argument("empty text");
    }
    return std::stoi(text);
}

// Its check's failure leaves through the exception check: the package throws it, and this
// program's exception check must know it for what it is.
int parse_digit(const std::string& text) {
    const int value = parse(text);
    FLATLAND_ASSERT_LT(value, 10);
    return value;
}

FLATLAND_TEST(throws_holds) {
    FLATLAND_ASSERT_THROWS(parse(""), std::invalid_argument);
    FLATLAND_ASSERT_THROWS(parse(""), std::logic_error);
    FLATLAND_ASSERT_NO_THROW(parse("12"));
    FLATLAND_EXPECT_THROWS(parse(""), std::exception);
    FLATLAND_EXPECT_NO_THROW(parse("7"));
}

FLATLAND_TEST(throws_nothing) {
    FLATLAND_ASSERT_THROWS(parse("1"), std::invalid_argument);
}

FLATLAND_TEST(throws_another_type) {
    FLATLAND_EXPECT_THROWS(parse(""), std::out_of_range);
}

FLATLAND_TEST(no_throw_fails) {
    FLATLAND_ASSERT_NO_THROW(parse(""));
}

FLATLAND_TEST(check_fails_inside) {
    FLATLAND_ASSERT_THROWS(parse_digit("12"), std::exception);
}

FLATLAND_TEST(exception_escapes) {
    static_cast<void>(parse(""));
}

}  // namespace mixed::exceptions

namespace mixed::values {

FLATLAND_TEST(checked_holds) {
    const std::int64_t width = 1000;
    FLATLAND_ASSERT_EQ((FLATLAND_CHECKED(width) * width + 1).value(), 1'000'001);
}

FLATLAND_TEST(checked_overflows) {
    const std::int64_t big = std::numeric_limits<std::int64_t>::max() / 2 + 1;
    static_cast<void>((FLATLAND_CHECKED(big) * 2).value());
}

FLATLAND_TEST(checked_divides_by_zero) {
    const std::uint64_t zero = 0;
    static_cast<void>((FLATLAND_CHECKED(std::uint64_t{7}) / zero).value());
}

FLATLAND_TEST(unwrap_holds) {
    const std::optional<int> some = 4;
    FLATLAND_ASSERT_EQ(FLATLAND_UNWRAP(some), 4);
}

FLATLAND_TEST(unwrap_of_nothing) {
    const std::optional<int> none;
    static_cast<void>(FLATLAND_UNWRAP(none));
}

FLATLAND_TEST(optional_ref_compared) {
    int stored = 5;
    const flatland::core::OptionalRef<int> found(stored);
    FLATLAND_ASSERT_EQ(found, flatland::core::OptionalRef<int>());
}

}  // namespace mixed::values

namespace mixed::deaths {

FLATLAND_TEST(dies_holds) {
    FLATLAND_ASSERT_DIES(std::abort(), "");
    FLATLAND_EXPECT_DIES(std::exit(3), "");
}

FLATLAND_TEST(does_not_die) {
    FLATLAND_ASSERT_DIES(static_cast<void>(0), "");
}

}  // namespace mixed::deaths

namespace mixed::fixtures {

class Counter {
  protected:
    Counter() : count(2) {}
    ~Counter() { FLATLAND_EXPECT_EQ(count, 2); }
    int count;
};

FLATLAND_TEST_F(Counter, starts_at_two) {
    FLATLAND_ASSERT_EQ(count, 2);
}

FLATLAND_TEST_F(Counter, body_fails) {
    FLATLAND_ASSERT_GT(count, 5);
}

FLATLAND_TEST_F(Counter, tear_down_fails) {
    ++count;
}

}  // namespace mixed::fixtures

namespace mixed::groups {
namespace {

struct Square {
    const char* label;
    int side;
    int area;
};

constexpr Square squares[] = {{"one", 1, 1}, {"two", 2, 4}, {"wrong", 3, 10}};

FLATLAND_TEST_CASES(area, squares, square) {
    FLATLAND_ASSERT_EQ(square.side * square.side, square.area);
}

FLATLAND_TEST_TYPES(four_bytes, T, std::int32_t, float, std::int64_t) {
    FLATLAND_ASSERT_EQ(sizeof(T), 4u);
}

}  // namespace
}  // namespace mixed::groups

namespace {

using flatland::harness::test_body;
using flatland::harness::TestDescriptor;

int returns_zero() {
    return 0;
}

int returns_three() {
    return 3;
}

constexpr TestDescriptor status_zero{.name = "mixed::table::status_zero",
                                     .function = &test_body<&returns_zero>};
constexpr TestDescriptor status_three{.name = "mixed::table::status_three",
                                      .function = &test_body<&returns_three>};

}  // namespace

// The registered tests and a table's entries, in one run.
int main(int argc, char** argv) {
    const auto registered = flatland::harness::registered_tests();
    std::vector<const TestDescriptor*> tests(registered.begin(), registered.end());
    tests.push_back(&status_zero);
    tests.push_back(&status_three);
    return flatland::harness::run_main(argc, argv, tests);
}

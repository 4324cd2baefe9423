// Checked 64-bit arithmetic: every operation that does not fit fails with its own message at
// the location where the expression begins.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>

#include <flatland/checked.hpp>

#include "support/capture_failure.hpp"

namespace {

using flatland::testing::capture_failure;
using flatland::testing::source_at;
using ::testing::StartsWith;

// The signed range is not symmetric: the minimum is -2^63 but the maximum is 2^63 - 1. Negating
// the minimum therefore does not fit, which the divisions by -1 below rely on.
constexpr std::int64_t i_min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t i_max = std::numeric_limits<std::int64_t>::max();
constexpr std::uint64_t u_max = std::numeric_limits<std::uint64_t>::max();

struct Case {
    const char* name;
    // Stored unexecuted and run later inside capture_failure, so a failure is tied to its row
    // while the loop's trace is active.
    std::function<void()> operation;
    const char* message;  // nullptr: the operation holds
};

TEST(Checked, OperationsThatDoNotFitFailWithTheirMessage) {
    // Volatile operands keep the compiler from folding the operations away.
    static volatile std::int64_t minimum = i_min, maximum = i_max;
    // Being static, these can be used in the lambdas below without a capture.
    static volatile std::uint64_t unsigned_max = u_max;
    // The braces copy each volatile value into a plain one of the exact type. The unsigned product
    // is 2^32 * 2^32 = 2^64, one more than the maximum. The minimum divided by -1 would be 2^63,
    // and its remainder fails too, although mathematically 0, because C++ leaves it undefined when
    // the quotient does not fit. The last four rows stay just inside the range.
    const Case cases[] = {
        {"signed add", [] { (void)(FLATLAND_CHECKED(std::int64_t{maximum}) + 1); },
         "attempt to add with overflow"},
        {"unsigned add", [] { (void)(FLATLAND_CHECKED(std::uint64_t{unsigned_max}) + 1); },
         "attempt to add with overflow"},
        {"signed subtract", [] { (void)(FLATLAND_CHECKED(std::int64_t{minimum}) - 1); },
         "attempt to subtract with overflow"},
        {"unsigned below zero", [] { (void)(FLATLAND_CHECKED(std::uint64_t{1}) - 2); },
         "attempt to subtract with overflow"},
        {"signed multiply", [] { (void)(FLATLAND_CHECKED(std::int64_t{maximum}) * 2); },
         "attempt to multiply with overflow"},
        {"unsigned multiply",
         [] { (void)(FLATLAND_CHECKED(std::uint64_t{1} << 32) * (1ull << 32)); },
         "attempt to multiply with overflow"},
        {"divide by zero", [] { (void)(FLATLAND_CHECKED(std::int64_t{minimum}) / 0); },
         "attempt to divide by zero"},
        {"unsigned divide by zero", [] { (void)(FLATLAND_CHECKED(std::uint64_t{1}) / 0); },
         "attempt to divide by zero"},
        {"minimum divided by -1", [] { (void)(FLATLAND_CHECKED(std::int64_t{minimum}) / -1); },
         "attempt to divide with overflow"},
        {"remainder by zero", [] { (void)(FLATLAND_CHECKED(std::int64_t{minimum}) % 0); },
         "attempt to calculate the remainder with a divisor of zero"},
        {"unsigned remainder by zero", [] { (void)(FLATLAND_CHECKED(std::uint64_t{5}) % 0); },
         "attempt to calculate the remainder with a divisor of zero"},
        {"minimum remainder -1", [] { (void)(FLATLAND_CHECKED(std::int64_t{minimum}) % -1); },
         "attempt to calculate the remainder with overflow"},
        {"largest sum", [] { (void)(FLATLAND_CHECKED(std::int64_t{maximum - 1}) + 1); }, nullptr},
        {"smallest difference", [] { (void)(FLATLAND_CHECKED(std::int64_t{minimum + 1}) - 1); },
         nullptr},
        {"maximum divided by -1", [] { (void)(FLATLAND_CHECKED(std::int64_t{maximum}) / -1); },
         nullptr},
        {"minimum remainder 1", [] { (void)(FLATLAND_CHECKED(std::int64_t{minimum}) % 1); },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto failure = capture_failure(c.operation);
        // These rows must not fail at all, and skipping the rest avoids reading a failure that is
        // not there.
        if (c.message == nullptr) {
            EXPECT_FALSE(failure);
            continue;
        }
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->message, c.message);
        // The location is that of the macro which starts the expression, not of the operator that
        // failed.
        EXPECT_THAT(source_at(*failure), StartsWith("FLATLAND_CHECKED("));
    }
}

TEST(Checked, ResultsAreExact) {
    // Division rounds towards zero, -3.5 to -3, and the remainder takes the sign of the left
    // operand, so that -3 * 2 + -1 gives -7 again.
    EXPECT_EQ((FLATLAND_CHECKED(std::int64_t{-7}) / 2).value(), -3);  // truncating
    EXPECT_EQ((FLATLAND_CHECKED(std::int64_t{-7}) % 2).value(), -1);
    // Each result can be used as the left operand of the next operation: 12, then 17, then 16.
    EXPECT_EQ((FLATLAND_CHECKED(std::uint64_t{3}) * 4 + 5 - 1).value(), 16u);
    // One above the minimum is the lowest value that can be negated, and the result is exactly the
    // maximum.
    EXPECT_EQ((FLATLAND_CHECKED(i_min + 1) / -1).value(), i_max);
}

// Both halves compute x + y * width with x at the maximum. In the first, 1 * 4 = 4 fits and the
// sum overflows. In the second, 2^62 * 4 = 2^64 does not fit, so the product fails before any
// addition takes place.
TEST(Checked, EachExpressionReportsWhereItBegins) {
    const std::uint64_t width = 4;
    const std::uint64_t x = u_max;
    const std::uint64_t y = 1;
    // The multiplication holds; the addition overflows and reports the start of the sum.
    const auto add =
        capture_failure([&] { (void)(FLATLAND_CHECKED(x) + FLATLAND_CHECKED(y) * width).value(); });
    ASSERT_TRUE(add);
    EXPECT_EQ(add->message, "attempt to add with overflow");
    EXPECT_THAT(source_at(*add), StartsWith("FLATLAND_CHECKED(x) + FLATLAND_CHECKED(y)"));

    const std::uint64_t huge_y = std::uint64_t{1} << 62;
    const auto multiply = capture_failure(
        [&] { (void)(FLATLAND_CHECKED(x) + FLATLAND_CHECKED(huge_y) * width).value(); });
    ASSERT_TRUE(multiply);
    EXPECT_EQ(multiply->message, "attempt to multiply with overflow");
    // The product begins at its own left operand, so the location lies in the middle of the whole
    // expression.
    EXPECT_THAT(source_at(*multiply), StartsWith("FLATLAND_CHECKED(huge_y) * width"));
    // The two captured expressions stand seven lines apart in this file. Adding or removing a line
    // between them, even a comment, means changing this number.
    EXPECT_EQ(multiply->line, add->line + 7);
}

}  // namespace

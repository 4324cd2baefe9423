// Checked arithmetic and the checks themselves: what passes, and the failures a test can expect.

#include <cstdint>
#include <limits>
#include <optional>

#include <flatland/check.hpp>
#include <flatland/checked.hpp>
#include <flatland/harness.hpp>
#include <flatland/text_form.hpp>

namespace example::checked {

using flatland::core::text_form;
using flatland::harness::ExpectedFailure;

constexpr std::int64_t min_i64 = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t max_i64 = std::numeric_limits<std::int64_t>::max();
constexpr std::uint64_t max_u64 = std::numeric_limits<std::uint64_t>::max();

FLATLAND_TEST(results_up_to_the_limits_pass) {
    // The plain `max_i64 - 1` is in range before the checking starts; the checked addition then
    // lands exactly on the limit.
    FLATLAND_ASSERT_EQ((FLATLAND_CHECKED(max_i64 - 1) + 1).value(), max_i64);
    FLATLAND_ASSERT_EQ((FLATLAND_CHECKED(min_i64 + 1) - 1).value(), min_i64);
    // Halving the odd maximum drops 1: doubling gives `max_u64 - 1`, and the last addition reaches
    // the limit.
    FLATLAND_ASSERT_EQ((FLATLAND_CHECKED(max_u64 / 2) * 2 + 1).value(), max_u64);
}

FLATLAND_TEST(division_rounds_towards_zero) {
    // The exact quotient is -3.5; rounding down would give -4 instead.
    FLATLAND_ASSERT_EQ((FLATLAND_CHECKED(std::int64_t{-7}) / 2).value(), std::int64_t{-3});
    FLATLAND_ASSERT_EQ((FLATLAND_CHECKED(std::int64_t{7}) / -2).value(), std::int64_t{-3});
}

FLATLAND_TEST(the_remainder_takes_the_sign_of_the_dividend) {
    // Matches the quotients above: -7 is -3 * 2 - 1, and likewise 7 is -2 * -3 + 1.
    FLATLAND_ASSERT_EQ((FLATLAND_CHECKED(std::int64_t{-7}) % 3).value(), std::int64_t{-1});
    FLATLAND_ASSERT_EQ((FLATLAND_CHECKED(std::int64_t{7}) % -3).value(), std::int64_t{1});
}

FLATLAND_TEST(min_divided_by_one_fits) {
    // The minimum as dividend is no overflow by itself; only the divisor -1 makes it one.
    FLATLAND_ASSERT_EQ((FLATLAND_CHECKED(min_i64) / 1).value(), min_i64);
}

FLATLAND_TEST(text_forms_of_optionals) {
    FLATLAND_ASSERT_EQ(text_form(std::optional<int>()), "None");
    FLATLAND_ASSERT_EQ(text_form(std::optional<int>(-3)), "Some(-3)");
}

FLATLAND_TEST_WITH(dividing_by_zero_fails, {.expected_failure = ExpectedFailure::with_message(
                                                "attempt to divide by zero")}) {
    // The result is dropped without `value()`, so the division itself has to fail.
    FLATLAND_CHECKED(std::int64_t{1}) / 0;
}

FLATLAND_TEST_WITH(
    min_divided_by_minus_one_overflows,
    {.expected_failure = ExpectedFailure::with_message("attempt to divide with overflow")}) {
    // The quotient would be 2^63, one more than `max_i64`.
    FLATLAND_CHECKED(min_i64) / -1;
}

FLATLAND_TEST_WITH(unsigned_results_below_zero_fail, {.expected_failure = ExpectedFailure::any()}) {
    // Plain unsigned arithmetic would wrap to `max_u64` without a failure. `any()` leaves the
    // message open, so this test does not pin its wording.
    FLATLAND_CHECKED(std::uint64_t{2}) - 3;
}

FLATLAND_TEST_WITH(a_check_message_follows_the_values,
                   {.expected_failure = ExpectedFailure::with_message("the status says why")}) {
    const int status = 2;
    // 2 differs from 0, so the check fails; the expectation names only the custom text, not the
    // two values.
    FLATLAND_ASSERT_EQ_MSG(status, 0, "the status says why");
}

}  // namespace example::checked

#pragma once

// The checks of tests. Each FLATLAND_ASSERT_* leaves the test when it fails; its twin
// FLATLAND_EXPECT_* writes the same report and lets the test go on, to fail when it ends.
//
//     FLATLAND_ASSERT(condition)                    "assertion failed: condition"
//     FLATLAND_ASSERT_EQ(left, right)               also _NE, _LT, _LE, _GT, _GE
//     FLATLAND_ASSERT_NEAR(left, right, tolerance)  |left - right| <= tolerance
//     FLATLAND_ASSERT_THROWS(expression, Type)      throws Type (or a type derived from it)
//     FLATLAND_ASSERT_NO_THROW(expression)          throws nothing
//     FLATLAND_ASSERT_EQ_MSG(left, right, message)  the same as FLATLAND_ASSERT_EQ(...) << message
//
// Any check takes a message, added to the failure's after ": ":
//
//     FLATLAND_ASSERT(x > 0) << "row " << row;
//
// The operands are evaluated once each, left before right, inside one full-expression that
// also compares them and, on failure, writes their text forms: a temporary an operand refers
// to (`words()[0]`, `*parse()`) lives until the check is done with it. A check that holds
// costs the evaluation and the comparison; the message and the text forms are only built when
// it fails. Integers compare by value, whatever their signedness, and C strings by text.

#include <cmath>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <flatland/check_message.hpp>
#include <flatland/context.hpp>
#include <flatland/failure.hpp>
#include <flatland/location.hpp>
#include <flatland/text_form.hpp>

namespace flatland::core::detail {

// The first lines of a failed check's message, held for its thread from when the check fails
// until the check's reporter takes them (a check that fails inside another's message holds
// its own).
struct HeldFailure;

// The outcome of evaluating a check: null while it holds. A bare pointer, so that a check's
// passing path has nothing to destroy and no clean-up to emit, which is most of what a check
// costs to compile without optimisation.
using CheckResult = const HeldFailure*;

[[gnu::cold]] CheckResult hold_failure(std::string text);
[[gnu::cold]] CheckResult hold_failure(const char* text);

// The two operands of a comparison, bound in a braced initialiser so that the left one is
// evaluated first. Only ever a temporary inside the check's full-expression. An aggregate, so
// that binding them is no call when nothing is inlined.
template <class Left, class Right>
struct Operands {
    const Left& left;
    const Right& right;
};

template <class Left, class Right>
Operands(const Left&, const Right&) -> Operands<Left, Right>;

// How a failing check hands an operand to its cold path: small trivially copyable values by
// value, everything else by reference. A reference would take the operand's address, and an
// operand whose address is taken anywhere lives in memory on the passing path too.
template <class T>
using Operand = std::conditional_t<!std::is_array_v<T> && std::is_trivially_copyable_v<T> &&
                                       sizeof(T) <= 2 * sizeof(void*),
                                   T, const T&>;

template <class T>
inline constexpr bool is_compared_integer =
    std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char> &&
    !std::is_same_v<T, wchar_t> && !std::is_same_v<T, char8_t> && !std::is_same_v<T, char16_t> &&
    !std::is_same_v<T, char32_t>;

template <class T>
inline constexpr bool is_c_string =
    std::is_same_v<std::decay_t<T>, const char*> || std::is_same_v<std::decay_t<T>, char*>;

// C strings compare by text; a null pointer comes before every string.
int compare_c_strings(const char* left, const char* right) noexcept;

struct Equal {
    static constexpr std::string_view symbol = "==";
    template <class L, class R>
    static constexpr bool holds(const L& left, const R& right) {
        if constexpr (is_compared_integer<L> && is_compared_integer<R>) {
            return std::cmp_equal(left, right);
        } else if constexpr (is_c_string<L> && is_c_string<R>) {
            return compare_c_strings(left, right) == 0;
        } else {
            return static_cast<bool>(left == right);
        }
    }
};

struct NotEqual {
    static constexpr std::string_view symbol = "!=";
    template <class L, class R>
    static constexpr bool holds(const L& left, const R& right) {
        if constexpr ((is_compared_integer<L> && is_compared_integer<R>) ||
                      (is_c_string<L> && is_c_string<R>)) {
            return !Equal::holds(left, right);
        } else {
            return static_cast<bool>(left != right);
        }
    }
};

#define FLATLAND_DETAIL_ORDERING(Name, op, integer_compare)                   \
    struct Name {                                                             \
        static constexpr std::string_view symbol = #op;                       \
        template <class L, class R>                                           \
        static constexpr bool holds(const L& left, const R& right) {          \
            if constexpr (is_compared_integer<L> && is_compared_integer<R>) { \
                return std::integer_compare(left, right);                     \
            } else if constexpr (is_c_string<L> && is_c_string<R>) {          \
                return compare_c_strings(left, right) op 0;                   \
            } else {                                                          \
                return static_cast<bool>(left op right);                      \
            }                                                                 \
        }                                                                     \
    };
FLATLAND_DETAIL_ORDERING(Less, <, cmp_less)
FLATLAND_DETAIL_ORDERING(LessEqual, <=, cmp_less_equal)
FLATLAND_DETAIL_ORDERING(Greater, >, cmp_greater)
FLATLAND_DETAIL_ORDERING(GreaterEqual, >=, cmp_greater_equal)
#undef FLATLAND_DETAIL_ORDERING

// "assertion failed: `(left == right)`" and the two operands' lines.
std::string comparison_message(std::string_view symbol, std::string_view left,
                               std::string_view right);

template <class Comparison, class Left, class Right>
[[gnu::cold, gnu::noinline]] CheckResult describe_comparison(Operand<Left> left,
                                                             Operand<Right> right) {
    return hold_failure(comparison_message(Comparison::symbol, text_form(left), text_form(right)));
}

template <class Comparison, class Left, class Right>
[[nodiscard]] inline CheckResult compare(const Operands<Left, Right>& operands) {
    if (Comparison::holds(operands.left, operands.right)) [[likely]] {
        return nullptr;
    }
    return describe_comparison<Comparison, Left, Right>(operands.left, operands.right);
}

std::string near_message(std::string_view left, std::string_view right, std::string_view tolerance,
                         std::string_view difference);

// Shows the operands as written, not as converted for the comparison.
template <class Left, class Right, class Tolerance, class Difference>
[[gnu::cold, gnu::noinline]] CheckResult describe_distance(Left left, Right right,
                                                           Tolerance tolerance,
                                                           Difference difference) {
    return hold_failure(near_message(text_form(left), text_form(right), text_form(tolerance),
                                     text_form(difference)));
}

template <class Left, class Right, class Tolerance>
[[nodiscard]] inline CheckResult compare_near(const Operands<Left, Right>& operands,
                                              const Tolerance& tolerance) {
    static_assert(std::is_arithmetic_v<Left> && std::is_arithmetic_v<Right> &&
                      std::is_arithmetic_v<Tolerance>,
                  "FLATLAND_ASSERT_NEAR compares numbers");
    using Common = std::common_type_t<Left, Right, Tolerance, float>;
    const Common left = operands.left;
    const Common right = operands.right;
    const Common difference = std::abs(left - right);
    // Equal values are near even when infinite; a NaN is near nothing.
    if (left == right || difference <= static_cast<Common>(tolerance)) [[likely]] {
        return nullptr;
    }
    return describe_distance<Left, Right, Tolerance, Common>(operands.left, operands.right,
                                                             tolerance, difference);
}

// "std::runtime_error: what it said" for the exception being handled; for an exception that is
// not a std::exception, its type and "unknown exception".
std::string describe_current_exception();

CheckResult throws_failure(std::string_view expression, std::string_view expected,
                           std::string_view thrown);

template <class Expected, class Expression>
[[nodiscard]] CheckResult check_throws(Expression&& expression, std::string_view expression_text,
                                       std::string_view expected_text) {
    try {
        expression();
    } catch (const Expected&) {
        return nullptr;
    } catch (const CheckFailure&) {
        // A check inside the expression failed: that failure ends the test, not this check.
        throw;
    } catch (...) {
        return throws_failure(expression_text, expected_text, describe_current_exception());
    }
    return throws_failure(expression_text, expected_text, "nothing");
}

CheckResult no_throw_failure(std::string_view expression, std::string_view thrown);

template <class Expression>
[[nodiscard]] CheckResult check_no_throw(Expression&& expression,
                                         std::string_view expression_text) {
    try {
        expression();
    } catch (const CheckFailure&) {
        throw;
    } catch (...) {
        return no_throw_failure(expression_text, describe_current_exception());
    }
    return nullptr;
}

// The end of a failed check: its held failure, with the streamed text after ": ", reported as
// the check's kind demands. Assigned from the streamed message, which binds tighter than `=`;
// out of line, so that the failing branch holds no more than the call.
struct FatalCheck {
    CheckResult failure;
    Location where;
    [[gnu::cold, gnu::noinline]] void operator=(MessageStart) const;
    [[gnu::cold, gnu::noinline]] void operator=(const Message& message) const;
};

struct NonFatalCheck {
    CheckResult failure;
    Location where;
    [[gnu::cold, gnu::noinline]] void operator=(MessageStart) const;
    [[gnu::cold, gnu::noinline]] void operator=(const Message& message) const;
};

// The reporters are built where a check is written and read by flatland's compiled libraries,
// whichever compiler built them: they carry the whole Location, nothing of the compiler's own.
static_assert(sizeof(FatalCheck) == sizeof(CheckResult) + sizeof(Location) &&
              sizeof(NonFatalCheck) == sizeof(CheckResult) + sizeof(Location));

}  // namespace flatland::core::detail

// `switch` keeps a caller's `if (...) FLATLAND_ASSERT(...); else ...` meaning what it says.
#define FLATLAND_DETAIL_CHECK(result_expression, Reporter)                                     \
    switch (0)                                                                                 \
    case 0:                                                                                    \
    default:                                                                                   \
        if (const ::flatland::core::detail::CheckResult flatland_failure_ = result_expression; \
            flatland_failure_ == nullptr) [[likely]] {                                         \
        } else                                                                                 \
            ::flatland::core::detail::Reporter{flatland_failure_, FLATLAND_SITE} =             \
                ::flatland::core::detail::MessageStart()

#define FLATLAND_DETAIL_CONDITION(Reporter, ...)                                           \
    switch (0)                                                                             \
    case 0:                                                                                \
    default:                                                                               \
        if (static_cast<bool>(__VA_ARGS__)) [[likely]] {                                   \
        } else                                                                             \
            ::flatland::core::detail::Reporter{                                            \
                ::flatland::core::detail::hold_failure("assertion failed: " #__VA_ARGS__), \
                FLATLAND_SITE} = ::flatland::core::detail::MessageStart()

#define FLATLAND_DETAIL_COMPARE(Comparison, Reporter, left, right)                                 \
    FLATLAND_DETAIL_CHECK(::flatland::core::detail::compare<::flatland::core::detail::Comparison>( \
                              ::flatland::core::detail::Operands{(left), (right)}),                \
                          Reporter)

#define FLATLAND_DETAIL_NEAR(Reporter, left, right, tolerance)                                 \
    FLATLAND_DETAIL_CHECK(::flatland::core::detail::compare_near(                              \
                              ::flatland::core::detail::Operands{(left), (right)}, tolerance), \
                          Reporter)

#define FLATLAND_DETAIL_THROWS(Reporter, expression, ...)                                         \
    FLATLAND_DETAIL_CHECK(::flatland::core::detail::check_throws<__VA_ARGS__>(                    \
                              [&] { static_cast<void>(expression); }, #expression, #__VA_ARGS__), \
                          Reporter)

// The expression may hold commas of its own, as a lambda or a braced initialiser does.
#define FLATLAND_DETAIL_NO_THROW(Reporter, ...)                                       \
    FLATLAND_DETAIL_CHECK(::flatland::core::detail::check_no_throw(                   \
                              [&] { static_cast<void>(__VA_ARGS__); }, #__VA_ARGS__), \
                          Reporter)

#define FLATLAND_ASSERT(...) FLATLAND_DETAIL_CONDITION(FatalCheck, __VA_ARGS__)
#define FLATLAND_ASSERT_EQ(left, right) FLATLAND_DETAIL_COMPARE(Equal, FatalCheck, left, right)
#define FLATLAND_ASSERT_NE(left, right) FLATLAND_DETAIL_COMPARE(NotEqual, FatalCheck, left, right)
#define FLATLAND_ASSERT_LT(left, right) FLATLAND_DETAIL_COMPARE(Less, FatalCheck, left, right)
#define FLATLAND_ASSERT_LE(left, right) FLATLAND_DETAIL_COMPARE(LessEqual, FatalCheck, left, right)
#define FLATLAND_ASSERT_GT(left, right) FLATLAND_DETAIL_COMPARE(Greater, FatalCheck, left, right)
#define FLATLAND_ASSERT_GE(left, right) \
    FLATLAND_DETAIL_COMPARE(GreaterEqual, FatalCheck, left, right)
#define FLATLAND_ASSERT_NEAR(left, right, tolerance) \
    FLATLAND_DETAIL_NEAR(FatalCheck, left, right, tolerance)
#define FLATLAND_ASSERT_THROWS(expression, ...) \
    FLATLAND_DETAIL_THROWS(FatalCheck, expression, __VA_ARGS__)
#define FLATLAND_ASSERT_NO_THROW(...) FLATLAND_DETAIL_NO_THROW(FatalCheck, __VA_ARGS__)
#define FLATLAND_ASSERT_EQ_MSG(left, right, message) FLATLAND_ASSERT_EQ(left, right) << (message)

#define FLATLAND_EXPECT(...) FLATLAND_DETAIL_CONDITION(NonFatalCheck, __VA_ARGS__)
#define FLATLAND_EXPECT_EQ(left, right) FLATLAND_DETAIL_COMPARE(Equal, NonFatalCheck, left, right)
#define FLATLAND_EXPECT_NE(left, right) \
    FLATLAND_DETAIL_COMPARE(NotEqual, NonFatalCheck, left, right)
#define FLATLAND_EXPECT_LT(left, right) FLATLAND_DETAIL_COMPARE(Less, NonFatalCheck, left, right)
#define FLATLAND_EXPECT_LE(left, right) \
    FLATLAND_DETAIL_COMPARE(LessEqual, NonFatalCheck, left, right)
#define FLATLAND_EXPECT_GT(left, right) FLATLAND_DETAIL_COMPARE(Greater, NonFatalCheck, left, right)
#define FLATLAND_EXPECT_GE(left, right) \
    FLATLAND_DETAIL_COMPARE(GreaterEqual, NonFatalCheck, left, right)
#define FLATLAND_EXPECT_NEAR(left, right, tolerance) \
    FLATLAND_DETAIL_NEAR(NonFatalCheck, left, right, tolerance)
#define FLATLAND_EXPECT_THROWS(expression, ...) \
    FLATLAND_DETAIL_THROWS(NonFatalCheck, expression, __VA_ARGS__)
#define FLATLAND_EXPECT_NO_THROW(...) FLATLAND_DETAIL_NO_THROW(NonFatalCheck, __VA_ARGS__)
#define FLATLAND_EXPECT_EQ_MSG(left, right, message) FLATLAND_EXPECT_EQ(left, right) << (message)

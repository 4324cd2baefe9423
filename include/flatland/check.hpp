#pragma once

// The checks of tests. A check that holds costs one evaluation and one comparison; messages
// and text forms are only built when it fails. A failed check never returns (see failure.hpp).
//
//     FLATLAND_ASSERT(condition)                   "assertion failed: condition"
//     FLATLAND_ASSERT_EQ(left, right)              left, then right, compared with ==
//     FLATLAND_ASSERT_EQ_MSG(left, right, message) as above, message added on failure

#include <string>
#include <string_view>
#include <type_traits>

#include <flatland/failure.hpp>
#include <flatland/location.hpp>
#include <flatland/text_form.hpp>

namespace flatland::core::detail {

std::string equality_message(std::string_view left, std::string_view right);

// How a failing check hands an operand to its cold path: small trivially copyable values by
// value, everything else by reference. A reference would take the operand's address, and an
// operand whose address is taken anywhere lives in memory on the passing path too.
template <class T>
using Operand = std::conditional_t<!std::is_array_v<std::remove_cvref_t<T>> &&
                                       std::is_trivially_copyable_v<std::remove_cvref_t<T>> &&
                                       sizeof(std::remove_cvref_t<T>) <= 2 * sizeof(void*),
                                   std::remove_cvref_t<T>, const std::remove_cvref_t<T>&>;

template <class Left, class Right>
[[noreturn, gnu::cold, gnu::noinline]] void fail_equality(Operand<Left> left, Operand<Right> right,
                                                          Location where) {
    fail(equality_message(text_form(left), text_form(right)), where);
}

template <class Left, class Right, class Message>
[[noreturn, gnu::cold, gnu::noinline]] void fail_equality(Operand<Left> left, Operand<Right> right,
                                                          const Message& message, Location where) {
    std::string text = equality_message(text_form(left), text_form(right));
    text += ": ";
    text += std::string_view(message);
    fail(text, where);
}

}  // namespace flatland::core::detail

#define FLATLAND_ASSERT(...)                                                          \
    do {                                                                              \
        if (!static_cast<bool>(__VA_ARGS__)) [[unlikely]] {                           \
            ::flatland::core::fail("assertion failed: " #__VA_ARGS__, FLATLAND_HERE); \
        }                                                                             \
    } while (false)

// The operands are bound in order, so the left one is always evaluated first.
#define FLATLAND_ASSERT_EQ(left, right)                                         \
    do {                                                                        \
        auto&& flatland_left_ = (left);                                         \
        auto&& flatland_right_ = (right);                                       \
        if (!(flatland_left_ == flatland_right_)) [[unlikely]] {                \
            ::flatland::core::detail::fail_equality<decltype(flatland_left_),   \
                                                    decltype(flatland_right_)>( \
                flatland_left_, flatland_right_, FLATLAND_HERE);                \
        }                                                                       \
    } while (false)

#define FLATLAND_ASSERT_EQ_MSG(left, right, message)                            \
    do {                                                                        \
        auto&& flatland_left_ = (left);                                         \
        auto&& flatland_right_ = (right);                                       \
        if (!(flatland_left_ == flatland_right_)) [[unlikely]] {                \
            ::flatland::core::detail::fail_equality<decltype(flatland_left_),   \
                                                    decltype(flatland_right_)>( \
                flatland_left_, flatland_right_, (message), FLATLAND_HERE);     \
        }                                                                       \
    } while (false)

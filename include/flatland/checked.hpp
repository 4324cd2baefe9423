#pragma once

// Checked arithmetic on 64-bit integers: an operation whose result does not fit fails the
// current test instead of wrapping. The location of an expression is where it begins, so wrap
// the first operand of each expression that should carry its own location:
//
//     FLATLAND_CHECKED(x) + FLATLAND_CHECKED(y) * width   // add at x, multiply at y
//     ((FLATLAND_CHECKED(a) + 1) / s - 1).value()          // every step at a

#include <concepts>
#include <cstdint>
#include <limits>
#include <type_traits>

#include <flatland/failure.hpp>
#include <flatland/location.hpp>

namespace flatland::core {

template <class T>
concept CheckedInteger = std::same_as<T, std::int64_t> || std::same_as<T, std::uint64_t>;

template <CheckedInteger T>
class Checked {
  public:
    constexpr Checked(T value, Location where) noexcept : value_(value), where_(where) {}

    constexpr T value() const noexcept { return value_; }
    constexpr Location where() const noexcept { return where_; }

    friend constexpr Checked operator+(Checked a, T b) {
        T result;
        if (__builtin_add_overflow(a.value_, b, &result)) [[unlikely]] {
            fail_operation("attempt to add with overflow", a.where_);
        }
        return {result, a.where_};
    }

    friend constexpr Checked operator-(Checked a, T b) {
        T result;
        if (__builtin_sub_overflow(a.value_, b, &result)) [[unlikely]] {
            fail_operation("attempt to subtract with overflow", a.where_);
        }
        return {result, a.where_};
    }

    friend constexpr Checked operator*(Checked a, T b) {
        T result;
        if (__builtin_mul_overflow(a.value_, b, &result)) [[unlikely]] {
            fail_operation("attempt to multiply with overflow", a.where_);
        }
        return {result, a.where_};
    }

    // The zero test comes before the overflow test.
    friend constexpr Checked operator/(Checked a, T b) {
        if (b == 0) [[unlikely]] {
            fail_operation("attempt to divide by zero", a.where_);
        }
        if (is_min_by_minus_one(a.value_, b)) [[unlikely]] {
            fail_operation("attempt to divide with overflow", a.where_);
        }
        return {static_cast<T>(a.value_ / b), a.where_};
    }

    // min % -1 is reported as an overflow although the true remainder is 0: the hardware
    // division behind it overflows.
    friend constexpr Checked operator%(Checked a, T b) {
        if (b == 0) [[unlikely]] {
            fail_operation("attempt to calculate the remainder with a divisor of zero", a.where_);
        }
        if (is_min_by_minus_one(a.value_, b)) [[unlikely]] {
            fail_operation("attempt to calculate the remainder with overflow", a.where_);
        }
        return {static_cast<T>(a.value_ % b), a.where_};
    }

    friend constexpr Checked operator+(Checked a, Checked b) { return a + b.value_; }
    friend constexpr Checked operator-(Checked a, Checked b) { return a - b.value_; }
    friend constexpr Checked operator*(Checked a, Checked b) { return a * b.value_; }
    friend constexpr Checked operator/(Checked a, Checked b) { return a / b.value_; }
    friend constexpr Checked operator%(Checked a, Checked b) { return a % b.value_; }

  private:
    // Cold and out of line: an operation that passes holds no more than this call.
    [[noreturn, gnu::cold, gnu::noinline]] static void fail_operation(const char* message,
                                                                      Location where) {
        fail(message, where);
    }

    static constexpr bool is_min_by_minus_one(T a, T b) noexcept {
        if constexpr (std::is_signed_v<T>) {
            return a == std::numeric_limits<T>::min() && b == -1;
        } else {
            return false;
        }
    }

    T value_;
    Location where_;
};

template <class T>
Checked(T, Location) -> Checked<T>;

// Its operations are inline, so flatland's compiled libraries may hold their own copies, built
// by another compiler, and the linker keeps one: the layout is the same for every compiler.
static_assert(sizeof(Checked<std::int64_t>) == sizeof(std::int64_t) + sizeof(Location));

}  // namespace flatland::core

#define FLATLAND_CHECKED(value) (::flatland::core::Checked{(value), FLATLAND_SITE})

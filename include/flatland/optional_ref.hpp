#pragma once

// OptionalRef<T>: a reference that may be absent, as lookups return it. Compares by the value
// it refers to (never by address) and reads "None" or "Some(value)" in failure messages.
// FLATLAND_UNWRAP takes the value out of an OptionalRef or a std::optional and fails the
// current test when there is none.

#include <concepts>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <flatland/failure.hpp>
#include <flatland/location.hpp>
#include <flatland/text_form.hpp>

namespace flatland::core {

inline constexpr std::string_view absent_value_message = "value taken out of an absent optional";

template <class T>
class OptionalRef {
  public:
    constexpr OptionalRef() noexcept = default;
    constexpr OptionalRef(std::nullopt_t) noexcept {}
    constexpr explicit OptionalRef(T& value) noexcept : value_(&value) {}

    // A mutable reference converts to a read-only one.
    template <class U>
    requires(!std::same_as<U, T> &&
             std::convertible_to<U*, T*>) constexpr OptionalRef(OptionalRef<U> other) noexcept
        : value_(other.get()) {}

    constexpr bool is_some() const noexcept { return value_ != nullptr; }
    constexpr bool is_none() const noexcept { return value_ == nullptr; }
    constexpr explicit operator bool() const noexcept { return is_some(); }

    // Unchecked access; use FLATLAND_UNWRAP where absence is a failure.
    constexpr T& operator*() const noexcept { return *value_; }
    constexpr T* operator->() const noexcept { return value_; }
    // The address of the value, or nullptr when absent.
    constexpr T* get() const noexcept { return value_; }

    template <class U>
    friend constexpr bool operator==(OptionalRef a, OptionalRef<U> b) {
        if (a.is_none() || b.is_none()) {
            return a.is_none() && b.is_none();
        }
        return *a == *b;
    }

    template <class U>
    friend constexpr bool operator==(OptionalRef a, const std::optional<U>& b) {
        if (a.is_none() || !b.has_value()) {
            return a.is_none() && !b.has_value();
        }
        return *a == *b;
    }

    friend constexpr bool operator==(OptionalRef a, std::nullopt_t) noexcept { return a.is_none(); }

    friend void write_text_form(std::string& out, OptionalRef a) {
        if (a.is_none()) {
            out += "None";
            return;
        }
        out += "Some(";
        append_text_form(out, *a);
        out += ')';
    }

  private:
    T* value_ = nullptr;
};

template <class T>
constexpr T& unwrap(OptionalRef<T> value, Location where) {
    if (value.is_none()) [[unlikely]] {
        fail(absent_value_message, where);
    }
    return *value;
}

template <class T>
constexpr T& unwrap(std::optional<T>& value, Location where) {
    if (!value.has_value()) [[unlikely]] {
        fail(absent_value_message, where);
    }
    return *value;
}

template <class T>
constexpr const T& unwrap(const std::optional<T>& value, Location where) {
    if (!value.has_value()) [[unlikely]] {
        fail(absent_value_message, where);
    }
    return *value;
}

template <class T>
constexpr T unwrap(std::optional<T>&& value, Location where) {
    if (!value.has_value()) [[unlikely]] {
        fail(absent_value_message, where);
    }
    return std::move(*value);
}

}  // namespace flatland::core

#define FLATLAND_UNWRAP(optional) (::flatland::core::unwrap((optional), FLATLAND_HERE))

#pragma once

// Text forms of values, as failed equality checks show them. A type provides its own form by
// declaring, in its namespace (found by argument-dependent lookup):
//
//     void write_text_form(std::string& out, const MyType& value);
//
// or, for a type from a namespace that is not yours, by specialising TextForm below.
//
// RecordForm below writes the usual record layout: `Name { field: value, other: value }`.

#include <charconv>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace flatland::core {

// Appends `text` between double quotes, with a backslash before quotes and backslashes and
// control characters written as escapes (\n, \t, \r, \0, \u{1b}, ...).
void append_quoted(std::string& out, std::string_view text);

template <class T>
void append_text_form(std::string& out, const T& value);

// The text form of a type whose namespace is not yours to extend (a third-party type), given by
// specialising this template with a static `write(std::string& out, const T& value)`.
template <class T>
struct TextForm {};

namespace detail {

template <class T>
concept HasOwnTextForm = requires(std::string& out, const T& value) {
    write_text_form(out, value);
};

template <class T>
struct IsStdOptional : std::false_type {};
template <class T>
struct IsStdOptional<std::optional<T>> : std::true_type {};

template <class T>
concept HasTextFormSpecialization = requires(std::string& out, const T& value) {
    TextForm<T>::write(out, value);
};

template <class>
inline constexpr bool always_false = false;

template <class Number>
void append_number(std::string& out, Number value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

}  // namespace detail

// Writes `Name { a: 1, b: 2 }`, or just `Name` for a record without fields.
class RecordForm {
  public:
    RecordForm(std::string& out, std::string_view type_name) : out_(out) { out_ += type_name; }

    template <class T>
    RecordForm& field(std::string_view name, const T& value) {
        out_ += fields_ == 0 ? " { " : ", ";
        out_ += name;
        out_ += ": ";
        append_text_form(out_, value);
        ++fields_;
        return *this;
    }

    void finish() {
        if (fields_ > 0) {
            out_ += " }";
        }
    }

  private:
    std::string& out_;
    int fields_ = 0;
};

template <class T>
void append_text_form(std::string& out, const T& value) {
    if constexpr (detail::HasOwnTextForm<T>) {
        write_text_form(out, value);
    } else if constexpr (detail::HasTextFormSpecialization<T>) {
        TextForm<T>::write(out, value);
    } else if constexpr (std::is_same_v<T, bool>) {
        out += value ? "true" : "false";
    } else if constexpr (std::is_same_v<T, char>) {
        out += '\'';
        out += value;
        out += '\'';
    } else if constexpr (std::is_integral_v<T> || std::is_floating_point_v<T>) {
        // Integers in decimal; floats in their shortest round-trip form.
        detail::append_number(out, value);
    } else if constexpr (std::is_enum_v<T>) {
        detail::append_number(out, static_cast<std::underlying_type_t<T>>(value));
    } else if constexpr (std::is_same_v<T, std::nullopt_t>) {
        out += "None";
    } else if constexpr (detail::IsStdOptional<T>::value) {
        if (value.has_value()) {
            out += "Some(";
            append_text_form(out, *value);
            out += ')';
        } else {
            out += "None";
        }
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        append_quoted(out, std::string_view(value));
    } else {
        static_assert(
            detail::always_false<T>,
            "no text form for this type: declare write_text_form(std::string&, const T&)");
    }
}

template <class T>
std::string text_form(const T& value) {
    std::string out;
    append_text_form(out, value);
    return out;
}

}  // namespace flatland::core

#pragma once

// Text forms of values, as failed equality checks show them. A type provides its own form by
// declaring, in its namespace (found by argument-dependent lookup):
//
//     void write_text_form(std::string& out, const MyType& value);
//
// or, for a type from a namespace that is not yours, by specialising TextForm below. Either
// wins over the built-in forms:
//
//     bool, integers, floats     true, -42, 0.5 (floats in their shortest round-trip form)
//     char                       'a', '\n'
//     other character types      as numbers: signed char, unsigned char (so std::uint8_t),
//                                char8_t, char16_t, char32_t and wchar_t
//     strings and C strings      "text" with escapes; u8"", u"", U"" and L"" for the others;
//                                a null C string as nullptr
//     pointers, nullptr          0x7ffd5a2c, nullptr; smart pointers (anything with element_type
//                                and a get() returning a pointer) the same way, never the pointee;
//                                weak pointers as what they observe, nullptr once it is gone
//     optionals                  None, Some(1)
//     enumerations               Colour(2): the type's short name and the underlying value
//     ranges                     [1, 2, 3]; maps {"k": 1}; sets {1, 2}
//     pairs and tuples           (1, "p")
//     variants                   the active alternative's form, or valueless_by_exception
//     durations                  5ms, 3s, 1min, 7[1/3]s (other ratios as [num/den]s or [num]s)
//     error codes                generic:2 (No such file or directory)
//     paths                      "/tmp/x"
//     anything else              Opaque{0a 00 00 00}: its short name and its first bytes
//
// A short name is the type's name without any scope, spelt the same by g++ and clang++:
// `app::Box<std::int64_t>` reads `Box<long>`, lambdas `<lambda>`, unnamed types `<unnamed enum>`.
//
// The standard types are recognised by their members rather than by name, so this header
// needs none of their headers.
//
// RecordForm below writes the usual record layout: `Name { field: value, other: value }`.

#include <charconv>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <flatland/type_name.hpp>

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

// The non-template parts, in text_form.cpp.
void append_quoted_char(std::string& out, char c);
void append_quoted(std::string& out, std::u8string_view text);
void append_quoted(std::string& out, std::u16string_view text);
void append_quoted(std::string& out, std::u32string_view text);
void append_quoted(std::string& out, std::wstring_view text);
void append_address(std::string& out, std::uintptr_t address);
void append_duration_unit(std::string& out, std::intmax_t num, std::intmax_t den);
void append_error_code(std::string& out, std::string_view category, int value,
                       std::string_view message);
// `{0a 00 00 00}`: the first bytes of a value without a form.
void append_opaque(std::string& out, const unsigned char* bytes, std::size_t size);
// Appends a type's name as g++ and clang++ both spell it, without scopes: `app::Box<long int>`
// and `app::Box<long>` both read `Box<long>`.
void append_type_name(std::string& out, std::string_view name);

template <class T>
concept HasOwnTextForm = requires(std::string& out, const T& value) {
    write_text_form(out, value);
};

template <class T>
concept HasTextFormSpecialization = requires(std::string& out, const T& value) {
    TextForm<T>::write(out, value);
};

template <class T>
struct IsStdOptional : std::false_type {};
template <class T>
struct IsStdOptional<std::optional<T>> : std::true_type {};

template <class T>
concept CharacterType = std::is_same_v<T, char> || std::is_same_v<T, char8_t> ||
                        std::is_same_v<T, char16_t> || std::is_same_v<T, char32_t> ||
                        std::is_same_v<T, wchar_t>;

template <class T>
concept CString = std::is_pointer_v<T> && CharacterType<std::remove_cv_t<std::remove_pointer_t<T>>>;

template <class T>
concept CharacterArray = std::is_array_v<T> && std::extent_v<T> > 0 &&
                         CharacterType<std::remove_cv_t<std::remove_extent_t<T>>>;

template <class T>
concept SmartPointer = requires(const T& value) {
    typename T::element_type;
    { value.get() } -> std::convertible_to<const volatile void*>;
    requires std::is_pointer_v<decltype(value.get())>;
};

// Recognised by what locking it gives.
template <class T>
concept WeakPointer = requires(const T& value) {
    typename T::element_type;
    { value.expired() } -> std::convertible_to<bool>;
    requires SmartPointer<std::remove_cvref_t<decltype(value.lock())>>;
};

template <class T>
concept PathLike = requires(const T& value) {
    value.native();
    { value.string() } -> std::convertible_to<std::string>;
};

template <class T>
concept ErrorCodeLike = requires(const T& value) {
    { value.category().name() } -> std::convertible_to<std::string_view>;
    { value.value() } -> std::convertible_to<int>;
    { value.message() } -> std::convertible_to<std::string>;
};

template <class T>
concept DurationLike = requires(const T& value) {
    typename T::rep;
    { T::period::num } -> std::convertible_to<std::intmax_t>;
    { T::period::den } -> std::convertible_to<std::intmax_t>;
    { value.count() } -> std::same_as<typename T::rep>;
};

// Ranges, tuples and variants are reached through begin/end and get<I> as their own namespace
// declares them, with the standard ones in reach for arrays and pairs.
namespace access {

using std::begin;
using std::end;
using std::get;

template <class T>
concept Iterable = requires(const T& value) {
    begin(value) != end(value);
    *begin(value);
};

template <class Range>
using Element = std::remove_cvref_t<decltype(*begin(std::declval<const Range&>()))>;

template <class T, std::size_t... Index>
constexpr bool has_get_for(std::index_sequence<Index...>) {
    return (requires(const T& value) { get<Index>(value); } && ...);
}

template <class T>
concept TupleLike = requires {
    { std::tuple_size<T>::value } -> std::convertible_to<std::size_t>;
} && has_get_for<T>(std::make_index_sequence<std::tuple_size<T>::value>());

template <class T>
struct TemplateArgumentCount {};
template <template <class...> class Template, class... Arguments>
struct TemplateArgumentCount<Template<Arguments...>> {
    static constexpr std::size_t value = sizeof...(Arguments);
};

template <class T>
concept VariantLike = requires(const T& value) {
    { value.index() } -> std::convertible_to<std::size_t>;
    { value.valueless_by_exception() } -> std::convertible_to<bool>;
    TemplateArgumentCount<T>::value;
} && has_get_for<T>(std::make_index_sequence<TemplateArgumentCount<T>::value>());

template <class T, std::size_t... Index>
void append_tuple(std::string& out, [[maybe_unused]] const T& value,
                  std::index_sequence<Index...>) {
    out += '(';
    ((out += Index == 0 ? "" : ", ", append_text_form(out, get<Index>(value))), ...);
    out += ')';
}

template <class T, std::size_t... Index>
void append_variant(std::string& out, const T& value, std::index_sequence<Index...>) {
    const std::size_t active = value.index();
    ((active == Index ? append_text_form(out, get<Index>(value)) : void()), ...);
}

template <class Pair>
void append_entry(std::string& out, const Pair& entry) {
    append_text_form(out, get<0>(entry));
    out += ": ";
    append_text_form(out, get<1>(entry));
}

// Writes the elements between `open` and `close`, each as `element` does.
template <class Range, class Element>
void append_elements(std::string& out, const Range& range, char open, char close,
                     Element element) {
    out += open;
    bool first = true;
    for (auto at = begin(range), stop = end(range); at != stop; ++at) {
        if (!first) {
            out += ", ";
        }
        first = false;
        element(out, *at);
    }
    out += close;
}

}  // namespace access

// A range whose elements are ranges of the same type (a path's components) would never end.
template <class T>
concept Sequence = access::Iterable<T> && !std::is_same_v<access::Element<T>, T>;

template <class T>
concept MapLike = Sequence<T> && requires {
    typename T::key_type;
    typename T::mapped_type;
} && access::TupleLike<access::Element<T>>;

template <class T>
concept SetLike = Sequence<T> && requires { typename T::key_type; };

template <class Number>
void append_number(std::string& out, Number value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

template <class Pointer>
void append_pointer(std::string& out, Pointer pointer) {
    if (pointer == nullptr) {
        out += "nullptr";
    } else {
        append_address(out, reinterpret_cast<std::uintptr_t>(pointer));
    }
}

template <class Character>
void append_text(std::string& out, std::basic_string_view<Character> text) {
    if constexpr (std::is_same_v<Character, char>) {
        core::append_quoted(out, text);
    } else {
        detail::append_quoted(out, text);
    }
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

namespace detail {

template <class T>
void append_built_in_form(std::string& out, const T& value) {
    if constexpr (std::is_same_v<T, bool>) {
        out += value ? "true" : "false";
    } else if constexpr (std::is_same_v<T, char>) {
        append_quoted_char(out, value);
    } else if constexpr (std::is_integral_v<T>) {
        // Every other character type is a number: std::uint8_t is an unsigned char.
        append_number(out, +value);
    } else if constexpr (std::is_floating_point_v<T>) {
        append_number(out, value);
    } else if constexpr (std::is_enum_v<T>) {
        append_type_name(out, type_name<T>());
        out += '(';
        append_number(out, +static_cast<std::underlying_type_t<T>>(value));
        out += ')';
    } else if constexpr (std::is_null_pointer_v<T>) {
        out += "nullptr";
    } else if constexpr (std::is_same_v<T, std::nullopt_t>) {
        out += "None";
    } else if constexpr (IsStdOptional<T>::value) {
        if (value.has_value()) {
            out += "Some(";
            append_text_form(out, *value);
            out += ')';
        } else {
            out += "None";
        }
    } else if constexpr (CString<T>) {
        if (value == nullptr) {
            out += "nullptr";
        } else {
            append_text(out, std::basic_string_view<std::remove_cv_t<std::remove_pointer_t<T>>>(
                                 value));
        }
    } else if constexpr (CharacterArray<T>) {
        // Up to the first NUL, never past the array: a buffer need not be terminated.
        using Character = std::remove_cv_t<std::remove_extent_t<T>>;
        const std::basic_string_view<Character> whole(value, std::extent_v<T>);
        append_text(out, whole.substr(0, whole.find(Character{})));
    } else if constexpr (std::is_pointer_v<T>) {
        append_pointer(out, value);
    } else if constexpr (std::is_function_v<T>) {
        append_pointer(out, &value);
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        core::append_quoted(out, std::string_view(value));
    } else if constexpr (std::is_convertible_v<const T&, std::u8string_view>) {
        append_text(out, std::u8string_view(value));
    } else if constexpr (std::is_convertible_v<const T&, std::u16string_view>) {
        append_text(out, std::u16string_view(value));
    } else if constexpr (std::is_convertible_v<const T&, std::u32string_view>) {
        append_text(out, std::u32string_view(value));
    } else if constexpr (std::is_convertible_v<const T&, std::wstring_view>) {
        append_text(out, std::wstring_view(value));
    } else if constexpr (PathLike<T>) {
        core::append_quoted(out, value.string());
    } else if constexpr (ErrorCodeLike<T>) {
        append_error_code(out, value.category().name(), value.value(), value.message());
    } else if constexpr (DurationLike<T>) {
        append_text_form(out, value.count());
        append_duration_unit(out, T::period::num, T::period::den);
    } else if constexpr (SmartPointer<T>) {
        append_pointer(out, value.get());
    } else if constexpr (WeakPointer<T>) {
        // What it observes, if that still lives: its own bytes would show its control block.
        append_pointer(out, value.lock().get());
    } else if constexpr (access::VariantLike<T>) {
        if (value.valueless_by_exception()) {
            out += "valueless_by_exception";
        } else {
            access::append_variant(
                out, value, std::make_index_sequence<access::TemplateArgumentCount<T>::value>());
        }
    } else if constexpr (MapLike<T>) {
        access::append_elements(out, value, '{', '}', [](std::string& text, const auto& entry) {
            access::append_entry(text, entry);
        });
    } else if constexpr (Sequence<T>) {
        access::append_elements(out, value, SetLike<T> ? '{' : '[', SetLike<T> ? '}' : ']',
                                [](std::string& text, const auto& element) {
                                    append_text_form(text, element);
                                });
    } else if constexpr (access::TupleLike<T>) {
        access::append_tuple(out, value, std::make_index_sequence<std::tuple_size<T>::value>());
    } else if constexpr (std::is_empty_v<T>) {
        append_type_name(out, type_name<T>());
        out += "{}";
    } else {
        // No form: the type's name and its bytes, which at least tell two values apart.
        append_type_name(out, type_name<T>());
        append_opaque(out, &reinterpret_cast<const unsigned char&>(value), sizeof(T));
    }
}

}  // namespace detail

template <class T>
void append_text_form(std::string& out, const T& value) {
    if constexpr (detail::HasOwnTextForm<T>) {
        write_text_form(out, value);
    } else if constexpr (detail::HasTextFormSpecialization<T>) {
        TextForm<T>::write(out, value);
    } else {
        detail::append_built_in_form(out, value);
    }
}

template <class T>
std::string text_form(const T& value) {
    std::string out;
    append_text_form(out, value);
    return out;
}

}  // namespace flatland::core

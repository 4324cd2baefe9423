#pragma once

// The name of a type as the compiler spells it, known at compile time and without RTTI:
//
//     flatland::core::type_name<std::int64_t>()   // "long int" (g++), "long" (clang++)
//     flatland::core::type_name<app::Token>()     // "app::Token"
//
// Names are qualified. Spellings differ between compilers for standard library types, anonymous
// namespaces and lambdas, so compare names of your own named types only. The view refers to
// static storage and is followed by a NUL.

#include <cstddef>
#include <string_view>

namespace flatland::core {

namespace detail {

// What follows is each compiler's own: the spelling of a name, and so the size of its text. A
// namespace per compiler keeps apart the copies that a program built by two compilers (flatland's
// libraries by one, its tests by the other) would otherwise merge under one symbol.
#if defined(__clang__)
inline namespace spelt_by_clang {
#else
inline namespace spelt_by_gnu {
#endif

// The compiler's signature of this function names T between a fixed prefix and suffix. It has a
// namespace to itself: g++ leaves out the namespace of a type declared beside the function.
namespace naming {
template <class T>
constexpr std::string_view signature_naming() noexcept {
    return __PRETTY_FUNCTION__;
}
}  // namespace naming

// Where the name sits in the signature, measured once on a type whose spelling is known.
inline constexpr std::string_view type_name_probe = naming::signature_naming<int>();
inline constexpr std::size_t type_name_prefix = type_name_probe.find("int");
inline constexpr std::size_t type_name_suffix = type_name_probe.size() - type_name_prefix - 3;

template <class T>
constexpr std::string_view type_name_in_signature() noexcept {
    constexpr std::string_view signature = naming::signature_naming<T>();
    return signature.substr(type_name_prefix,
                            signature.size() - type_name_prefix - type_name_suffix);
}

template <std::size_t Size>
struct TypeNameText {
    char chars[Size + 1] = {};
};

// A copy of the name alone, so the rest of the signature need not be kept.
template <class T>
inline constexpr auto type_name_text = [] {
    constexpr std::string_view name = type_name_in_signature<T>();
    TypeNameText<name.size()> text;
    for (std::size_t i = 0; i < name.size(); ++i) {
        text.chars[i] = name[i];
    }
    return text;
}();

}  // namespace spelt_by_clang, spelt_by_gnu
}  // namespace detail

template <class T>
constexpr std::string_view type_name() noexcept {
    return {detail::type_name_text<T>.chars, sizeof(detail::type_name_text<T>.chars) - 1};
}

namespace detail {
template <class>
struct TypeNameLayoutCheck {};
}  // namespace detail

static_assert(type_name<detail::TypeNameLayoutCheck<double>>() ==
                  "flatland::core::detail::TypeNameLayoutCheck<double>",
              "the compiler's function signature does not have the expected layout");

}  // namespace flatland::core

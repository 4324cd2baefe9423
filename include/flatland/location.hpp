#pragma once

#include <cstdint>
#if !defined(__clang__)
#include <source_location>
#endif

namespace flatland::core {

// Where a check, an arithmetic expression or a value-taking call begins in the source.
// The file is relative to the project root (the build strips the root prefix).
//
// Checks hand it to flatland's compiled libraries, which may have been built by another
// compiler than the one that compiles this header: it is the same plain record for every
// compiler, and only how it is filled in depends on the compiler.
struct Location {
    const char* file = "<unknown>";
    std::uint32_t line = 0;
    std::uint32_t column = 0;
};

static_assert(sizeof(Location) == sizeof(const char*) + 2 * sizeof(std::uint32_t),
              "Location is a file pointer and two 32-bit numbers, whatever the compiler");

#if !defined(__clang__)
namespace detail {

constexpr Location location_of(std::source_location where) noexcept {
    return {where.file_name(), where.line(), where.column()};
}

// The same, evaluated by the compiler: an unoptimised build stores three constants and calls
// nothing. Being immediate, it is evaluated where it is written, also in a default argument.
consteval Location site_of(std::source_location where) noexcept {
    return {where.file_name(), where.line(), where.column()};
}

}  // namespace detail
#endif

}  // namespace flatland::core

// The location where this macro is written; inside another macro, where that macro is invoked;
// as a default argument, where the function is called; in a default member initialiser, where
// the object is initialised.
// g++ 12 has std::source_location but no __builtin_COLUMN; clang 14 is the other way round.
// clang 14 reports a function-like macro invocation at its closing parenthesis, so in clang
// builds the column of a check is where the check ends rather than where it begins.
#if defined(__clang__)
#define FLATLAND_HERE \
    (::flatland::core::Location{__builtin_FILE(), __builtin_LINE(), __builtin_COLUMN()})
#else
#define FLATLAND_HERE (::flatland::core::detail::location_of(::std::source_location::current()))
#endif

// Where a check or a checked value is written, as constants even without optimisation, for the
// checks' failing paths. clang's builtins are constants already; clang 14 rejects an immediate
// call in a default argument.
#if defined(__clang__)
#define FLATLAND_SITE FLATLAND_HERE
#else
#define FLATLAND_SITE (::flatland::core::detail::site_of(::std::source_location::current()))
#endif

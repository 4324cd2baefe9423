#pragma once

#include <cstdint>
#if !defined(__clang__)
#include <source_location>
#endif

namespace flatland::core {

// Where a check, an arithmetic expression or a value-taking call begins in the source.
// The file is relative to the project root (the build strips the root prefix).
struct Location {
    const char* file = "<unknown>";
    std::uint32_t line = 0;
    std::uint32_t column = 0;

    constexpr Location() noexcept = default;
    constexpr Location(const char* file_, std::uint32_t line_, std::uint32_t column_) noexcept
        : file(file_), line(line_), column(column_) {}
#if !defined(__clang__)
    // Implicit so that FLATLAND_HERE can be a plain std::source_location on g++.
    constexpr Location(std::source_location where) noexcept
        : file(where.file_name()), line(where.line()), column(where.column()) {}
#endif
};

}  // namespace flatland::core

// The location where this macro is written; inside another macro, where that macro is invoked.
// g++ 12 has std::source_location but no __builtin_COLUMN; clang 14 is the other way round.
// clang 14 reports a function-like macro invocation at its closing parenthesis, so in clang
// builds the column of a check is where the check ends rather than where it begins.
#if defined(__clang__)
#define FLATLAND_HERE \
    (::flatland::core::Location{__builtin_FILE(), __builtin_LINE(), __builtin_COLUMN()})
#else
#define FLATLAND_HERE (::flatland::core::Location{::std::source_location::current()})
#endif

namespace flatland::core {

// What a value carries on its hot path to say where it came from, turned into a Location only
// when a check fails. On g++ that is the std::source_location itself, one pointer to constant
// data: copying its three fields into every checked value would load them up front.
#if defined(__clang__)
using SourceSite = Location;
#else
using SourceSite = std::source_location;
#endif

}  // namespace flatland::core

#if defined(__clang__)
#define FLATLAND_SITE FLATLAND_HERE
#else
#define FLATLAND_SITE (::std::source_location::current())
#endif

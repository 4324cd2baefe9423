/*
 * Turns benchmark figures into one line of text: doubles are clamped to whole nanoseconds, split
 * into groups of three digits, then joined with their units.
 */
#include "report/bench_figures_text.hpp"

#include <array>
#include <cmath>
#include <cstdio>
#include <limits>

namespace flatland::harness::detail {

std::uint64_t saturating_nanoseconds(double nanoseconds) {
    // NaN and values of -1 or below have no defined conversion to an unsigned integer, so they
    // must leave before the cast.
    if (std::isnan(nanoseconds) || nanoseconds <= 0) {
        return 0;
    }
    // 2^64 is exact as a double; every double below it converts without overflow.
    if (nanoseconds >= 18446744073709551616.0) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return static_cast<std::uint64_t>(nanoseconds);
}

std::string thousands_text(std::uint64_t value) {
    const std::array<std::uint64_t, 4> groups = {
        value / 1'000'000'000,
        value / 1'000'000 % 1000,
        value / 1000 % 1000,
        value % 1000,
    };
    std::size_t first = 0;
    // Stops at the last group even when it is zero, so 0 reads "0"; 1234567 splits into 0, 1, 234,
    // 567 and starts at the 1.
    while (first + 1 < groups.size() && groups[first] == 0) {
        ++first;
    }
    std::string text = std::to_string(groups[first]);
    for (std::size_t i = first + 1; i < groups.size(); ++i) {
        char digits[8];
        // Inner zeros must stay: 1005 reads "1,005", not "1,5".
        std::snprintf(digits, sizeof digits, ",%03u", static_cast<unsigned>(groups[i]));
        text += digits;
    }
    return text;
}

std::string bench_figures_text(const BenchFigures& figures) {
    const std::string median = thousands_text(saturating_nanoseconds(figures.median_ns));
    const std::string spread =
        thousands_text(saturating_nanoseconds(figures.max_ns - figures.min_ns));
    constexpr std::size_t median_width = 11;
    std::string text;
    // Keeps the unsigned subtraction from wrapping; "1,234" gets six spaces, a longer median none.
    if (median.size() < median_width) {
        text.assign(median_width - median.size(), ' ');
    }
    text += median + " ns/iter (+/- " + spread + ")";
    if (figures.mb_per_second != 0) {
        text += " = " + std::to_string(figures.mb_per_second) + " MB/s";
    }
    return text;
}

}  // namespace flatland::harness::detail

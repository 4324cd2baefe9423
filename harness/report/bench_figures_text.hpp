#pragma once

// How a benchmark result reads in the pretty and terse formats and in the log file.

#include <cstdint>
#include <string>

#include "execution/outcome.hpp"

namespace flatland::harness::detail {

// Truncates toward zero; negative values and NaN give 0, values beyond the range the largest.
std::uint64_t saturating_nanoseconds(double nanoseconds);

// Groups of three digits separated by ","; everything above the billions stays in the first
// group, so 10^12 reads "1000,000,000,000".
std::string thousands_text(std::uint64_t value);

// "<median> ns/iter (+/- <spread>)", the median right-aligned in 11 characters, then
// " = <n> MB/s" when a throughput was measured.
std::string bench_figures_text(const BenchFigures& figures);

}  // namespace flatland::harness::detail

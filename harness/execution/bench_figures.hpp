#pragma once

// The figures of a benchmark from its samples.

#include <cstdint>
#include <span>

#include "execution/outcome.hpp"

namespace flatland::harness::detail {

// Median, minimum and maximum of `samples_ns` (nanoseconds per iteration), and the throughput
// in MB/s (10^6 bytes) at the median when `bytes_per_iteration` is not 0. All zero without
// samples.
BenchFigures bench_figures(std::span<const double> samples_ns, std::uint64_t bytes_per_iteration);

}  // namespace flatland::harness::detail

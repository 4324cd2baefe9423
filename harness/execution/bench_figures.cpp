/*
 * Sorts a copy of the samples, reads the median, minimum and maximum off it, and derives the
 * throughput from the median.
 */
#include "execution/bench_figures.hpp"

#include <algorithm>
#include <limits>
#include <vector>

namespace flatland::harness::detail {
namespace {

// Needs a non-empty vector, or the even branch would index far out of range; bench_figures returns
// early for that. For 1, 2, 4, 9 the result is (2 + 4) / 2 = 3.
double median_of_sorted(const std::vector<double>& sorted) {
    const std::size_t middle = sorted.size() / 2;
    if (sorted.size() % 2 == 1) {
        return sorted[middle];
    }
    return (sorted[middle - 1] + sorted[middle]) / 2;
}

// Bytes per nanosecond times 1000 is megabytes (10^6 bytes) per second.
std::uint64_t megabytes_per_second(std::uint64_t bytes, double ns_per_iteration) {
    // Negated so that a NaN time gives 0 too.
    if (bytes == 0 || !(ns_per_iteration > 0)) {
        return 0;
    }
    const double rate = static_cast<double>(bytes) * 1000.0 / ns_per_iteration;
    // As a double the maximum rounds up to 2^64, so >= also stops that value, whose conversion
    // would be undefined.
    if (rate >= static_cast<double>(std::numeric_limits<std::uint64_t>::max())) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return static_cast<std::uint64_t>(rate);
}

}  // namespace

BenchFigures bench_figures(std::span<const double> samples_ns, std::uint64_t bytes_per_iteration) {
    if (samples_ns.empty()) {
        return {};
    }
    std::vector<double> sorted(samples_ns.begin(), samples_ns.end());
    std::sort(sorted.begin(), sorted.end());
    BenchFigures figures;
    figures.median_ns = median_of_sorted(sorted);
    figures.min_ns = sorted.front();
    figures.max_ns = sorted.back();
    figures.mb_per_second = megabytes_per_second(bytes_per_iteration, figures.median_ns);
    return figures;
}

}  // namespace flatland::harness::detail

/*
 * Checks how timing samples in nanoseconds become summary figures, and that a bencher supplies
 * such samples. Fixed samples go straight to bench_figures, so the results can be worked out by
 * hand. The Bencher tests time a real body, where durations vary, so they check call counts and
 * relations between figures instead.
 */
#include "execution/bench_figures.hpp"

#include <gtest/gtest.h>

#include <vector>

#include <flatland/bencher.hpp>

namespace flatland::harness::detail {
namespace {

TEST(BenchFigures, MedianMinimumAndMaximumOfUnsortedSamples) {
    const std::vector<double> odd = {30, 10, 20, 50, 40};
    const BenchFigures figures = bench_figures(odd, 0);
    EXPECT_EQ(figures.median_ns, 30);
    EXPECT_EQ(figures.min_ns, 10);
    EXPECT_EQ(figures.max_ns, 50);
    EXPECT_EQ(figures.mb_per_second, 0u);

    // An even count has no middle sample: sorted, 1 2 3 4 gives the mean of 2 and 3, which is 2.5.
    const std::vector<double> even = {4, 1, 3, 2};
    EXPECT_EQ(bench_figures(even, 0).median_ns, 2.5);
}

TEST(BenchFigures, ThroughputIsMegabytesPerSecondAtTheMedian) {
    // 1000 bytes in 1000 ns is 10^9 bytes per second.
    EXPECT_EQ(bench_figures(std::vector<double>{1000}, 1000).mb_per_second, 1000u);
    // 42 bytes in 1 ns; truncated, never rounded up.
    EXPECT_EQ(bench_figures(std::vector<double>{1, 1, 3}, 42).mb_per_second, 42000u);
    // 1 byte in 3 ns is 333.3 megabytes per second, cut to 333.
    EXPECT_EQ(bench_figures(std::vector<double>{3}, 1).mb_per_second, 333u);
    // A median of zero gives no throughput rather than a division by zero.
    EXPECT_EQ(bench_figures(std::vector<double>{0}, 64).mb_per_second, 0u);
}

TEST(BenchFigures, NoSamplesGiveZeroFigures) {
    const BenchFigures figures = bench_figures({}, 100);
    EXPECT_EQ(figures.median_ns, 0);
    EXPECT_EQ(figures.min_ns, 0);
    EXPECT_EQ(figures.max_ns, 0);
    EXPECT_EQ(figures.mb_per_second, 0u);
}

TEST(Bencher, RunsTheBodyOnceWhenNotMeasuring) {
    Bencher bencher(Bencher::Mode::Once);
    int calls = 0;
    bencher.iter([&] { ++calls; });
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(bencher.samples_ns().empty());
}

TEST(Bencher, MeasuringTakesSamplesPerIteration) {
    Bencher bencher;
    // Without a byte count there is no throughput to check. With 8 bytes, a median of m ns gives
    // 8000 / m, which stays above zero up to 8000 ns.
    bencher.bytes = 8;
    long long calls = 0;
    bencher.iter([&] { return ++calls; });
    ASSERT_GE(bencher.samples_ns().size(), 5u);
    const BenchFigures figures = bencher.figures();
    EXPECT_GT(calls, static_cast<long long>(bencher.samples_ns().size()));
    EXPECT_LE(figures.min_ns, figures.median_ns);
    EXPECT_LE(figures.median_ns, figures.max_ns);
    EXPECT_GT(figures.mb_per_second, 0u);
}

}  // namespace
}  // namespace flatland::harness::detail

// What a passing check costs over the bare operation it guards. Each operand goes through
// DoNotOptimize, so both sides load, compare or multiply for real, one operation at a time.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <random>

#include "core/check.hpp"
#include "core/checked.hpp"

namespace flatland::bench {
namespace {

constexpr std::size_t batch = 256;

using Batch = std::array<std::int64_t, batch>;

// Small factors: no product overflows, so every checked multiply passes.
Batch operands(std::uint64_t seed) {
    std::mt19937_64 random(seed);
    std::uniform_int_distribution<std::int64_t> value(-1'000'000, 1'000'000);
    Batch result{};
    for (std::int64_t& each : result) {
        each = value(random);
    }
    return result;
}

// The operands of every benchmark here, at fixed, page-aligned addresses: both sides of a
// ratio read the very same memory, wherever the allocator would have put their copies.
struct alignas(4096) SharedOperands {
    Batch left;
    Batch right;
};

const SharedOperands& equal_operands() {
    static const SharedOperands shared{operands(1), operands(1)};
    return shared;
}

const SharedOperands& multiply_operands() {
    static const SharedOperands shared{operands(2), operands(3)};
    return shared;
}

void passing_assert_eq(benchmark::State& state) {
    const Batch& left = equal_operands().left;
    const Batch& right = equal_operands().right;
    for (auto _ : state) {
        for (std::size_t i = 0; i < batch; ++i) {
            std::int64_t a = left[i];
            std::int64_t b = right[i];
            benchmark::DoNotOptimize(a);
            benchmark::DoNotOptimize(b);
            FLATLAND_ASSERT_EQ(a, b);
        }
    }
    state.counters["ops"] = batch;
}

void bare_comparison(benchmark::State& state) {
    const Batch& left = equal_operands().left;
    const Batch& right = equal_operands().right;
    for (auto _ : state) {
        for (std::size_t i = 0; i < batch; ++i) {
            std::int64_t a = left[i];
            std::int64_t b = right[i];
            benchmark::DoNotOptimize(a);
            benchmark::DoNotOptimize(b);
            if (!(a == b)) [[unlikely]] {
                std::abort();
            }
        }
    }
    state.counters["ops"] = batch;
}

void passing_checked_multiply(benchmark::State& state) {
    const Batch& left = multiply_operands().left;
    const Batch& right = multiply_operands().right;
    for (auto _ : state) {
        for (std::size_t i = 0; i < batch; ++i) {
            std::int64_t a = left[i];
            std::int64_t b = right[i];
            benchmark::DoNotOptimize(a);
            benchmark::DoNotOptimize(b);
            std::int64_t product = (FLATLAND_CHECKED(a) * b).value();
            benchmark::DoNotOptimize(product);
        }
    }
    state.counters["ops"] = batch;
}

void bare_multiply(benchmark::State& state) {
    const Batch& left = multiply_operands().left;
    const Batch& right = multiply_operands().right;
    for (auto _ : state) {
        for (std::size_t i = 0; i < batch; ++i) {
            std::int64_t a = left[i];
            std::int64_t b = right[i];
            benchmark::DoNotOptimize(a);
            benchmark::DoNotOptimize(b);
            std::int64_t product = a * b;
            benchmark::DoNotOptimize(product);
        }
    }
    state.counters["ops"] = batch;
}

// Each product feeds the next, as in index arithmetic: the overflow branch is off the chain.
// The factors are -1 and 1, so the running product never overflows.
Batch signs() {
    Batch result = operands(4);
    for (std::int64_t& each : result) {
        each = each < 0 ? -1 : 1;
    }
    return result;
}

void chained_checked_multiply(benchmark::State& state) {
    const Batch factors = signs();
    std::int64_t product = 1;
    for (auto _ : state) {
        for (const std::int64_t factor : factors) {
            product = (FLATLAND_CHECKED(product) * factor).value();
        }
        benchmark::DoNotOptimize(product);
    }
    state.counters["ops"] = batch;
}

void chained_bare_multiply(benchmark::State& state) {
    const Batch factors = signs();
    std::int64_t product = 1;
    for (auto _ : state) {
        for (const std::int64_t factor : factors) {
            product = product * factor;
        }
        benchmark::DoNotOptimize(product);
    }
    state.counters["ops"] = batch;
}

BENCHMARK(passing_assert_eq)->Name("check/assert_eq/flatland");
BENCHMARK(bare_comparison)->Name("check/assert_eq/bare");
BENCHMARK(passing_checked_multiply)->Name("check/multiply/flatland");
BENCHMARK(bare_multiply)->Name("check/multiply/bare");
BENCHMARK(chained_checked_multiply)->Name("check/multiply_chain/flatland");
BENCHMARK(chained_bare_multiply)->Name("check/multiply_chain/bare");

}  // namespace
}  // namespace flatland::bench

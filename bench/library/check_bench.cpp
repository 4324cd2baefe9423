// What a passing check costs over the bare operation it guards. Each operand goes through
// DoNotOptimize, so both sides load, compare or multiply for real, one operation at a time.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <random>

#include <flatland/check.hpp>
#include <flatland/checked.hpp>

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

// One operation per pair of operands. The operation is inlined, so the loop around it is the
// same for both sides of a ratio.
template <class Operation>
void each_pair(benchmark::State& state, const SharedOperands& operands, Operation operation) {
    for (auto _ : state) {
        for (std::size_t i = 0; i < batch; ++i) {
            std::int64_t a = operands.left[i];
            std::int64_t b = operands.right[i];
            benchmark::DoNotOptimize(a);
            benchmark::DoNotOptimize(b);
            operation(a, b);
        }
    }
    state.counters["ops"] = batch;
}

void passing_assert_eq(benchmark::State& state) {
    each_pair(state, equal_operands(),
              [](std::int64_t a, std::int64_t b) { FLATLAND_ASSERT_EQ(a, b); });
}

void bare_comparison(benchmark::State& state) {
    each_pair(state, equal_operands(), [](std::int64_t a, std::int64_t b) {
        if (!(a == b)) [[unlikely]] {
            std::abort();
        }
    });
}

void passing_checked_multiply(benchmark::State& state) {
    each_pair(state, multiply_operands(), [](std::int64_t a, std::int64_t b) {
        std::int64_t product = (FLATLAND_CHECKED(a) * b).value();
        benchmark::DoNotOptimize(product);
    });
}

void bare_multiply(benchmark::State& state) {
    each_pair(state, multiply_operands(), [](std::int64_t a, std::int64_t b) {
        std::int64_t product = a * b;
        benchmark::DoNotOptimize(product);
    });
}

// Each product feeds the next, as in index arithmetic: the overflow branch is off the chain.
// The factors are -1 and 1, so the running product never overflows.
template <class Multiply>
void chained(benchmark::State& state, Multiply multiply) {
    Batch factors = operands(4);
    for (std::int64_t& each : factors) {
        each = each < 0 ? -1 : 1;
    }
    std::int64_t product = 1;
    for (auto _ : state) {
        for (const std::int64_t factor : factors) {
            product = multiply(product, factor);
        }
        benchmark::DoNotOptimize(product);
    }
    state.counters["ops"] = batch;
}

void chained_checked_multiply(benchmark::State& state) {
    chained(state, [](std::int64_t product, std::int64_t factor) {
        return (FLATLAND_CHECKED(product) * factor).value();
    });
}

void chained_bare_multiply(benchmark::State& state) {
    chained(state, [](std::int64_t product, std::int64_t factor) { return product * factor; });
}

BENCHMARK(passing_assert_eq)->Name("check/assert_eq/flatland");
BENCHMARK(bare_comparison)->Name("check/assert_eq/bare");
BENCHMARK(passing_checked_multiply)->Name("check/multiply/flatland");
BENCHMARK(bare_multiply)->Name("check/multiply/bare");
BENCHMARK(chained_checked_multiply)->Name("check/multiply_chain/flatland");
BENCHMARK(chained_bare_multiply)->Name("check/multiply_chain/bare");

}  // namespace
}  // namespace flatland::bench

// Time per point of the sparse grid and the two per-point maps on the same square of about
// 250,000 values at 20 % density.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "point_maps.hpp"
#include "square.hpp"

namespace flatland::bench {
namespace {

constexpr std::size_t value_count = 250'000;
constexpr double density = 0.2;

const Square& the_square() {
    static const Square square = make_square(density, value_count, 42);
    return square;
}

template <class Container>
void fill(Container& container, const Square& square) {
    for (std::size_t i = 0; i < square.points.size(); ++i) {
        store(container, square.points[i], square.values[i]);
    }
}

// One populated container of each kind, shared by the benchmarks that keep its point set.
template <class Container>
Container& populated() {
    static Container container = [] {
        Container filled = make_container<Container>();
        fill(filled, the_square());
        return filled;
    }();
    return container;
}

const std::vector<Vec2I64>& probes() {
    static const std::vector<Vec2I64> points = random_probes(the_square(), 1 << 20, 7);
    return points;
}

template <class Container>
void random_get(benchmark::State& state) {
    const Container& container = populated<Container>();
    const std::vector<Vec2I64>& points = probes();
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(lookup(container, points[next]));
        next = (next + 1) & (points.size() - 1);
    }
}

// Stored points only, in random order: every lookup finds its value.
template <class Container>
void random_hit(benchmark::State& state) {
    const Container& container = populated<Container>();
    const std::vector<Vec2I64>& points = the_square().points;
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(lookup(container, points[next]));
        if (++next == points.size()) {
            next = 0;
        }
    }
}

// Row by row over the whole square.
template <class Container>
void coherent_get(benchmark::State& state) {
    const Container& container = populated<Container>();
    const Square& square = the_square();
    const std::int64_t end = square.low + square.side;
    Vec2I64 point(square.low, square.low);
    for (auto _ : state) {
        benchmark::DoNotOptimize(lookup(container, point));
        if (++point.x == end) {
            point.x = square.low;
            if (++point.y == end) {
                point.y = square.low;
            }
        }
    }
}

// Overwrites stored points in random order; the point set never changes.
template <class Container>
void set_existing(benchmark::State& state) {
    Container& container = populated<Container>();
    const Square& square = the_square();
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(store(container, square.points[next], square.values[next]));
        if (++next == square.points.size()) {
            next = 0;
        }
    }
}

// Each iteration fills an empty container with the whole square.
template <class Container>
void set_new(benchmark::State& state) {
    const Square& square = the_square();
    for (auto _ : state) {
        Container container = make_container<Container>();
        fill(container, square);
        benchmark::DoNotOptimize(container);
        state.PauseTiming();
        {
            // Freeing the container is not part of the measure.
            const Container gone = std::move(container);
        }
        state.ResumeTiming();
    }
    state.counters["ops"] = static_cast<double>(square.points.size());
}

// Each iteration empties a full container in random order.
template <class Container>
void remove_until_empty(benchmark::State& state) {
    const Square& square = the_square();
    for (auto _ : state) {
        state.PauseTiming();
        Container container = make_container<Container>();
        fill(container, square);
        state.ResumeTiming();
        for (const Vec2I64 point : square.points) {
            benchmark::DoNotOptimize(take(container, point));
        }
    }
    state.counters["ops"] = static_cast<double>(square.points.size());
}

// Points just outside the square: nothing is stored there.
template <class Container>
void miss(benchmark::State& state) {
    const Container& container = populated<Container>();
    const std::vector<Vec2I64>& points = probes();
    const std::int64_t shift = the_square().side + 1000;
    std::size_t next = 0;
    for (auto _ : state) {
        const Vec2I64 point = points[next] + Vec2I64(shift, 0);
        benchmark::DoNotOptimize(lookup(container, point));
        next = (next + 1) & (points.size() - 1);
    }
}

template <class Container>
void register_all(const std::string& name) {
    benchmark::RegisterBenchmark(("sparse/random_get/" + name).c_str(), random_get<Container>);
    benchmark::RegisterBenchmark(("sparse/random_hit/" + name).c_str(), random_hit<Container>);
    benchmark::RegisterBenchmark(("sparse/coherent_get/" + name).c_str(), coherent_get<Container>);
    benchmark::RegisterBenchmark(("sparse/set_existing/" + name).c_str(), set_existing<Container>);
    benchmark::RegisterBenchmark(("sparse/set_new/" + name).c_str(), set_new<Container>)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("sparse/remove_until_empty/" + name).c_str(),
                                 remove_until_empty<Container>)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("sparse/miss/" + name).c_str(), miss<Container>);
}

const bool registered = [] {
    register_all<Grid>("flatland");
    register_all<FlatMap>("absl");
    register_all<StdMap>("std");
    return true;
}();

}  // namespace
}  // namespace flatland::bench

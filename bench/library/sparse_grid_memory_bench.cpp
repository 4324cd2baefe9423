// Heap bytes per stored value of the sparse grid and the two per-point maps, each holding
// about 250,000 values spread over a square at 5 %, 20 % and 80 % density. Everything the
// container allocates counts: the grid's chunk map and chunk cells, the maps' nodes and slots.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

#include "heap_in_use.hpp"
#include "point_maps.hpp"
#include "square.hpp"

namespace flatland::bench {
namespace {

constexpr std::size_t value_count = 250'000;

template <class Container>
void bytes_per_value(benchmark::State& state, double density) {
    const Square square = make_square(density, value_count, 1234);
    double bytes = 0;
    for (auto _ : state) {
        const std::size_t before = heap_in_use();
        {
            Container container = make_container<Container>();
            for (std::size_t i = 0; i < square.points.size(); ++i) {
                store(container, square.points[i], square.values[i]);
            }
            benchmark::DoNotOptimize(container);
            bytes = static_cast<double>(heap_in_use() - before);
        }
    }
    state.counters["bytes_per_value"] = bytes / static_cast<double>(square.points.size());
    state.counters["values"] = static_cast<double>(square.points.size());
}

template <class Container>
void register_density(const std::string& name, int percent) {
    benchmark::RegisterBenchmark(
        ("sparse/bytes_per_value/" + std::to_string(percent) + "%/" + name).c_str(),
        [percent](benchmark::State& state) { bytes_per_value<Container>(state, percent / 100.0); })
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
}

const bool registered = [] {
    for (const int percent : {5, 20, 80}) {
        register_density<Grid>("flatland", percent);
        register_density<FlatMap>("absl", percent);
        register_density<StdMap>("std", percent);
    }
    return true;
}();

}  // namespace
}  // namespace flatland::bench

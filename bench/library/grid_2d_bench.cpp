// The dense grid against a std::vector indexed by hand with the same range test: row-major
// index, absent past the end.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <numeric>
#include <vector>

#include <flatland/grid_2d.hpp>
#include <flatland/vec2.hpp>

namespace flatland::bench {
namespace {

using collections::Grid2D;

constexpr std::uint64_t width = 256;
constexpr std::uint64_t height = 256;

// What a user writes without the grid: the same index and range test, no overflow checks. The
// width is a run-time value, as it is for the grid: a constant would turn the multiplication
// into a shift that neither container could use in real code.
class HandIndexed {
  public:
    explicit HandIndexed(std::uint64_t row_width)
        : width_(row_width), cells_(row_width * height, 1) {}

    const std::int32_t* get(Vec2U64 coord) const {
        const std::uint64_t index = coord.x + coord.y * width_;
        return index < cells_.size() ? &cells_[index] : nullptr;
    }

    std::int32_t* set(Vec2U64 coord, std::int32_t value) {
        const std::uint64_t index = coord.x + coord.y * width_;
        if (index >= cells_.size()) {
            return nullptr;
        }
        cells_[index] = value;
        return &cells_[index];
    }

    const std::vector<std::int32_t>& cells() const { return cells_; }

  private:
    std::uint64_t width_;
    std::vector<std::int32_t> cells_;
};

// The width as the compiler sees it at run time.
std::uint64_t runtime_width() {
    std::uint64_t value = width;
    benchmark::DoNotOptimize(value);
    return value;
}

// Row by row; the coordinate goes through DoNotOptimize so no lookup is folded away.
template <class Visit>
void walk(benchmark::State& state, Visit&& visit) {
    Vec2U64 coord(0, 0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(coord);
        visit(coord);
        if (++coord.x == width) {
            coord.x = 0;
            if (++coord.y == height) {
                coord.y = 0;
            }
        }
    }
}

void grid_get(benchmark::State& state) {
    const Grid2D<std::int32_t> grid(Vec2U64(runtime_width(), height), 1);
    walk(state, [&](Vec2U64 coord) {
        const auto cell = grid.get(coord);
        benchmark::DoNotOptimize(cell.is_some() ? *cell : 0);
    });
}

void vector_get(benchmark::State& state) {
    const HandIndexed cells(runtime_width());
    walk(state, [&](Vec2U64 coord) {
        const std::int32_t* cell = cells.get(coord);
        benchmark::DoNotOptimize(cell != nullptr ? *cell : 0);
    });
}

void grid_set(benchmark::State& state) {
    Grid2D<std::int32_t> grid(Vec2U64(width, height), 1);
    walk(state, [&](Vec2U64 coord) { benchmark::DoNotOptimize(grid.set(coord, 2).get()); });
}

void vector_set(benchmark::State& state) {
    HandIndexed cells(runtime_width());
    walk(state, [&](Vec2U64 coord) { benchmark::DoNotOptimize(cells.set(coord, 2)); });
}

void grid_iter(benchmark::State& state) {
    const Grid2D<std::int32_t> grid(Vec2U64(runtime_width(), height), 1);
    for (auto _ : state) {
        const auto cells = grid.iter();
        benchmark::DoNotOptimize(std::accumulate(cells.begin(), cells.end(), std::int64_t{0}));
    }
    state.counters["ops"] = static_cast<double>(width * height);
}

void vector_iter(benchmark::State& state) {
    const HandIndexed cells(runtime_width());
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            std::accumulate(cells.cells().begin(), cells.cells().end(), std::int64_t{0}));
    }
    state.counters["ops"] = static_cast<double>(width * height);
}

BENCHMARK(grid_get)->Name("grid_2d/get/flatland");
BENCHMARK(vector_get)->Name("grid_2d/get/vector");
BENCHMARK(grid_set)->Name("grid_2d/set/flatland");
BENCHMARK(vector_set)->Name("grid_2d/set/vector");
BENCHMARK(grid_iter)->Name("grid_2d/iter/flatland");
BENCHMARK(vector_iter)->Name("grid_2d/iter/vector");

}  // namespace
}  // namespace flatland::bench

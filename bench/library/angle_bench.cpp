// Throughput of the angle conversions and the approximate comparison of directions.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <random>
#include <vector>

#include <flatland/angle.hpp>
#include <flatland/vec2.hpp>

namespace flatland::bench {
namespace {

namespace angle = glmh::angle;

constexpr std::size_t batch = 1024;

std::vector<float> random_angles() {
    // The fixed seed gives every benchmark here the same angles, so their runs can be compared.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> value(-angle::FULL, angle::FULL);
    std::vector<float> angles(batch);
    for (float& each : angles) {
        each = value(random);
    }
    return angles;
}

std::vector<Vec2> random_directions() {
    std::vector<Vec2> directions;
    for (const float each : random_angles()) {
        // Built by the conversion itself, so the directions have unit length and match
        // random_angles() one for one.
        directions.push_back(angle::angle_to_dir_2d(each));
    }
    return directions;
}

void angle_to_dir(benchmark::State& state) {
    const std::vector<float> angles = random_angles();
    for (auto _ : state) {
        for (const float each : angles) {
            // Uses the result, so that the compiler cannot drop the conversion.
            benchmark::DoNotOptimize(angle::angle_to_dir_2d(each));
        }
    }
    // The count for one iteration, not a total: each pass converts the whole batch.
    state.counters["ops"] = batch;
}

void dir_to_angle(benchmark::State& state) {
    const std::vector<Vec2> directions = random_directions();
    for (auto _ : state) {
        for (const Vec2 each : directions) {
            benchmark::DoNotOptimize(angle::dir_2d_to_angle(each));
        }
    }
    state.counters["ops"] = batch;
}

// Each direction against its neighbour in the list: mostly unequal, some equal.
void approx_eq_v(benchmark::State& state) {
    const std::vector<Vec2> directions = random_directions();
    for (auto _ : state) {
        for (std::size_t i = 0; i < batch; ++i) {
            // An even i meets itself and an odd i the next entry: 2 is compared with 2, 3 with 4,
            // and 1023 wraps round to 0. The angle:: prefix is needed because this function has
            // the same name as the one it measures.
            benchmark::DoNotOptimize(
                angle::approx_eq_v(directions[i], directions[(i + (i & 1)) % batch]));
        }
    }
    state.counters["ops"] = batch;
}

// Registered as the program starts, under these names instead of the functions' own.
BENCHMARK(angle_to_dir)->Name("angle/angle_to_dir_2d");
BENCHMARK(dir_to_angle)->Name("angle/dir_2d_to_angle");
BENCHMARK(approx_eq_v)->Name("angle/approx_eq_v");

}  // namespace
}  // namespace flatland::bench

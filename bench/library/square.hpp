#pragma once

// A square of the plane, centred on the origin so that both signs of coordinates are in use,
// in which each point holds a value with a given probability.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include <flatland/vec2.hpp>

namespace flatland::bench {

struct Square {
    std::int64_t low = 0;              // first coordinate on both axes
    std::int64_t side = 0;             // edge length
    std::vector<Vec2I64> points;       // the points holding values, in random order
    std::vector<std::int32_t> values;  // the value of each of them
};

// About `value_count` values at the given density.
inline Square make_square(double density, std::size_t value_count, std::uint64_t seed) {
    Square square;
    square.side = static_cast<std::int64_t>(std::llround(std::sqrt(value_count / density)));
    square.low = -square.side / 2;
    std::mt19937_64 random(seed);
    std::bernoulli_distribution holds(density);
    for (std::int64_t y = square.low; y < square.low + square.side; ++y) {
        for (std::int64_t x = square.low; x < square.low + square.side; ++x) {
            if (holds(random)) {
                square.points.emplace_back(x, y);
            }
        }
    }
    std::shuffle(square.points.begin(), square.points.end(), random);
    std::uniform_int_distribution<std::int32_t> value(1, 1 << 30);
    for (std::size_t i = 0; i < square.points.size(); ++i) {
        square.values.push_back(value(random));
    }
    return square;
}

// Random points of the square, holding a value or not.
inline std::vector<Vec2I64> random_probes(const Square& square, std::size_t count,
                                          std::uint64_t seed) {
    std::mt19937_64 random(seed);
    std::uniform_int_distribution<std::int64_t> coordinate(square.low,
                                                           square.low + square.side - 1);
    std::vector<Vec2I64> probes;
    probes.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::int64_t x = coordinate(random);
        probes.emplace_back(x, coordinate(random));
    }
    return probes;
}

}  // namespace flatland::bench

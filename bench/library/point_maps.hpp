#pragma once

// The per-point maps the sparse grid is measured against, and one interface over all three
// containers so that every benchmark body is the same code for each of them. The maps hash
// with the grid's own seeded chunk hash, so hash quality is equal on both sides.

#include <absl/container/flat_hash_map.h>

#include <cstdint>
#include <optional>
#include <unordered_map>

#include <flatland/sparse_grid_2d.hpp>
#include <flatland/vec2.hpp>

namespace flatland::bench {

using PointHash = flatland::detail::ChunkHash;
using Grid = collections::SparseGrid2D<std::int32_t>;
using StdMap = std::unordered_map<Vec2I64, std::int32_t, PointHash>;
using FlatMap = absl::flat_hash_map<Vec2I64, std::int32_t, PointHash>;

// Fixed seeds: runs are comparable with each other.
inline PointHash point_hash() {
    return PointHash(0x243F6A8885A308D3u, 0x13198A2E03707344u);
}

template <class Container>
Container make_container() {
    if constexpr (std::is_same_v<Container, Grid>) {
        return Grid();
    } else {
        return Container(0, point_hash());
    }
}

// The value at the point, or 0 when there is none.
inline std::int32_t lookup(const Grid& grid, Vec2I64 point) {
    const auto value = grid.get(point);
    return value.is_some() ? *value : 0;
}

template <class Map>
std::int32_t lookup(const Map& map, Vec2I64 point) {
    const auto found = map.find(point);
    return found == map.end() ? 0 : found->second;
}

inline std::int32_t& store(Grid& grid, Vec2I64 point, std::int32_t value) {
    return grid.set(point, value);
}

template <class Map>
std::int32_t& store(Map& map, Vec2I64 point, std::int32_t value) {
    return map.insert_or_assign(point, value).first->second;
}

inline std::optional<std::int32_t> take(Grid& grid, Vec2I64 point) {
    return grid.remove(point);
}

template <class Map>
std::optional<std::int32_t> take(Map& map, Vec2I64 point) {
    const auto found = map.find(point);
    if (found == map.end()) {
        return std::nullopt;
    }
    const std::int32_t value = found->second;
    map.erase(found);
    return value;
}

}  // namespace flatland::bench

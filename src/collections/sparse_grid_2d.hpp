#pragma once

// SparseGrid2D<V>: an optional value at every point of the signed 64-bit plane. Values live in
// square chunks (dense grids of optional values); a chunk exists only while one of its cells
// holds a value, so empty regions cost nothing.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>

#include "collections/grid_2d.hpp"
#include "core/checked.hpp"
#include "core/optional_ref.hpp"
#include "flatland_types.hpp"

namespace flatland::collections::sparse_grid_2d {

// Hash of chunk coordinates. std::hash of an integer is the identity on this platform, which
// leaves both the mixing of the two components and any protection against crafted keys to the
// map; this one mixes both components through 128-bit products and is seeded per map.
class ChunkHash {
  public:
    // Two fresh 64-bit words from a per-thread generator seeded from std::random_device.
    static ChunkHash random_seeded();

    constexpr ChunkHash(std::uint64_t seed0, std::uint64_t seed1) noexcept : seed_{seed0, seed1} {}

    std::size_t operator()(const Vec2I64& key) const noexcept {
        const std::uint64_t x = static_cast<std::uint64_t>(key.x);
        const std::uint64_t y = static_cast<std::uint64_t>(key.y);
        const std::uint64_t h = fold_multiply(x ^ seed_[0], 0x9E3779B97F4A7C15u);
        return static_cast<std::size_t>(fold_multiply(h ^ y ^ seed_[1], 0xD6E8FEB86659FD93u));
    }

  private:
    // High and low halves of the full product, xor-ed: every input bit reaches every output
    // bit. The constants are odd, so a zero operand never meets a zero multiplier.
    static constexpr std::uint64_t fold_multiply(std::uint64_t a, std::uint64_t b) noexcept {
        __extension__ typedef unsigned __int128 Wide;
        const Wide product = static_cast<Wide>(a) * b;
        return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
    }

    std::array<std::uint64_t, 2> seed_;
};

// Where a point lies: its chunk and its cell inside that chunk.
struct SplitCoord {
    Vec2I64 chunk;
    Vec2U64 local;
};

template <class V>
class SparseGrid2D {
  public:
    using Chunk = grid_2d::Grid2D<std::optional<V>>;

    static constexpr std::int64_t default_chunk_size() noexcept { return 32; }

    SparseGrid2D() : SparseGrid2D(default_chunk_size()) {}

    static SparseGrid2D with_chunk_size(std::int64_t chunk_size) {
        return SparseGrid2D(chunk_size);
    }

    std::int64_t chunk_size() const noexcept { return chunk_size_; }
    std::size_t chunk_count() const noexcept { return chunks_.size(); }

    // Rounds towards minus infinity, so the local coordinate is always in 0 .. chunk_size - 1.
    // Evaluated in the order d(x), d(y), r(x), r(y); every step is overflow-tested.
    SplitCoord split_coord(Vec2I64 point) const {
        const std::int64_t s = chunk_size_;
        const std::int64_t chunk_x = chunk_component(point.x, s);
        const std::int64_t chunk_y = chunk_component(point.y, s);
        const std::int64_t local_x = local_component(point.x, s);
        const std::int64_t local_y = local_component(point.y, s);
        return {Vec2I64(chunk_x, chunk_y),
                Vec2U64(static_cast<std::uint64_t>(local_x), static_cast<std::uint64_t>(local_y))};
    }

    core::OptionalRef<const V> get(Vec2I64 point) const {
        const auto [chunk, local] = split_coord(point);
        const auto found = chunks_.find(chunk);
        if (found == chunks_.end()) {
            return std::nullopt;
        }
        const core::OptionalRef<const std::optional<V>> cell = found->second.get(local);
        if (cell.is_none() || !cell->has_value()) {
            return std::nullopt;
        }
        return core::OptionalRef<const V>(**cell);
    }

    // Stores the value, creating the chunk on first use; a previous value is dropped.
    V& set(Vec2I64 point, V value) {
        const auto [chunk, local] = split_coord(point);
        auto found = chunks_.find(chunk);
        if (found == chunks_.end()) {
            found = chunks_.emplace(chunk, new_chunk()).first;
        }
        // A local coordinate always lies inside its chunk, so neither unwrap can fail.
        std::optional<V>& cell =
            FLATLAND_UNWRAP(found->second.set(local, std::optional<V>(std::move(value))));
        return FLATLAND_UNWRAP(cell);
    }

    // Takes the value out; the chunk goes away with its last value.
    std::optional<V> remove(Vec2I64 point) {
        std::optional<V> result;
        const auto [chunk, local] = split_coord(point);
        const auto found = chunks_.find(chunk);
        if (found == chunks_.end()) {
            return result;
        }
        if (const core::OptionalRef<std::optional<V>> cell = found->second.get_mut(local)) {
            std::swap(result, *cell);
        }
        const bool any_left = std::ranges::any_of(
            found->second.iter(), [](const std::optional<V>& value) { return value.has_value(); });
        if (!any_left) {
            chunks_.erase(found);
        }
        return result;
    }

  private:
    explicit SparseGrid2D(std::int64_t chunk_size)
        : chunks_(0, ChunkHash::random_seeded()), chunk_size_(chunk_size) {}

    // A square of absent cells. Built from a producer rather than copies of a fill value, so
    // that move-only values can be stored.
    Chunk new_chunk() const {
        const auto edge = static_cast<std::uint64_t>(chunk_size_);
        return Chunk::new_with(Vec2U64(edge, edge), [] { return std::optional<V>(); });
    }

    // d(a) = floor(a / s). Each branch is one expression, reported at its own location.
    static std::int64_t chunk_component(std::int64_t a, std::int64_t s) {
        if (a < 0) {
            return ((FLATLAND_CHECKED(a) + 1) / s - 1).value();
        }
        return (FLATLAND_CHECKED(a) / s).value();
    }

    // r(a) = a - s * d(a), without the multiplication that could overflow.
    static std::int64_t local_component(std::int64_t a, std::int64_t s) {
        if (a < 0) {
            return ((FLATLAND_CHECKED(a) + 1) % s + s - 1).value();
        }
        return (FLATLAND_CHECKED(a) % s).value();
    }

    std::unordered_map<Vec2I64, Chunk, ChunkHash> chunks_;
    std::int64_t chunk_size_;
};

namespace tests {

void test_basic_setting_removing();
void test_setting_getting_around_zero();
void test_setting_at_chunk_borders();

}  // namespace tests
}  // namespace flatland::collections::sparse_grid_2d

namespace flatland::collections {
using sparse_grid_2d::SparseGrid2D;
}  // namespace flatland::collections

#pragma once

// SparseGrid2D<V>: an optional value at every point of the signed 64-bit plane. Values live in
// square chunks (dense grids of optional values); a chunk exists only while one of its cells
// holds a value, so empty regions cost nothing.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <flatland/checked.hpp>
#include <flatland/detail/chunk_map.hpp>
#include <flatland/detail/sparse_grid_2d_hash.hpp>
#include <flatland/grid_2d.hpp>
#include <flatland/optional_ref.hpp>
#include <flatland/vec2.hpp>

namespace flatland::collections::sparse_grid_2d {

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
    // Evaluated in the order d(x), d(y), r(x), r(y); every step is overflow-tested. For a
    // positive power of two an arithmetic shift and a mask give the same floor division and
    // remainder, and with a positive divisor none of the tests could fail.
    SplitCoord split_coord(Vec2I64 point) const {
        if (shift_ >= 0) [[likely]] {
            const std::int64_t mask = chunk_size_ - 1;
            return {Vec2I64(point.x >> shift_, point.y >> shift_),
                    Vec2U64(static_cast<std::uint64_t>(point.x & mask),
                            static_cast<std::uint64_t>(point.y & mask))};
        }
        const std::int64_t s = chunk_size_;
        const std::int64_t chunk_x = chunk_component(point.x, s);
        const std::int64_t chunk_y = chunk_component(point.y, s);
        const std::int64_t local_x = local_component(point.x, s);
        const std::int64_t local_y = local_component(point.y, s);
        return {Vec2I64(chunk_x, chunk_y),
                Vec2U64(static_cast<std::uint64_t>(local_x), static_cast<std::uint64_t>(local_y))};
    }

    core::OptionalRef<const V> get(Vec2I64 point) const {
        const CellLocation where = locate(point);
        const StoredChunk* const found = find_chunk(where.chunk);
        if (found == nullptr) {
            return std::nullopt;
        }
        // The presence bit agrees with the cell, so a point without a value never reads it.
        // The cell's line is requested before the bit is known, so that for a point with a
        // value both loads overlap instead of one waiting for the other.
        const std::optional<V>& cell = found->cells.iter()[where.index];
        __builtin_prefetch(&cell);
        if (!found->holds(where.index)) {
            return std::nullopt;
        }
        return core::OptionalRef<const V>(*cell);
    }

    // Stores the value, creating the chunk on first use; a previous value is dropped.
    V& set(Vec2I64 point, V value) {
        const CellLocation where = locate(point);
        StoredChunk* found = find_chunk(where.chunk);
        if (found == nullptr) {
            found = chunks_.emplace(where.chunk, new_chunk());
            last_.remember(where.chunk, found);
        }
        std::optional<V>& cell = found->cells.iter_mut()[where.index];
        // Assigning a whole optional: for trivially copyable values that is a plain store,
        // with no read of the cell that is about to be overwritten.
        cell = std::optional<V>(std::move(value));
        found->mark(where.index, true);
        return FLATLAND_UNWRAP(cell);
    }

    // Takes the value out; the chunk goes away with its last value.
    std::optional<V> remove(Vec2I64 point) {
        std::optional<V> result;
        const CellLocation where = locate(point);
        StoredChunk* const found = find_chunk(where.chunk);
        if (found == nullptr) {
            return result;
        }
        std::swap(result, found->cells.iter_mut()[where.index]);
        found->mark(where.index, false);
        if (!found->holds_any()) {
            last_.forget();
            chunks_.erase(where.chunk);
        }
        return result;
    }

  private:
    // A chunk's cells and one bit per cell telling whether it holds a value. Lookups test the
    // bit first: a point without a value reads the bitmap, a few bytes per chunk that stay in
    // cache, instead of its cell. The bits always agree with the cells.
    struct StoredChunk {
        Chunk cells;
        std::vector<std::uint64_t> present;

        bool holds(std::uint64_t index) const noexcept {
            return (present[index / 64] >> (index % 64) & 1) != 0;
        }
        void mark(std::uint64_t index, bool holds) noexcept {
            const std::uint64_t bit = std::uint64_t{1} << (index % 64);
            present[index / 64] = holds ? present[index / 64] | bit : present[index / 64] & ~bit;
        }
        bool holds_any() const noexcept {
            return std::ranges::any_of(present, [](std::uint64_t word) { return word != 0; });
        }
    };

    // The chunk of the last lookup that found one. Runs of nearby points hit the same chunk
    // and skip the hash lookup. The pointer designates a slot of this grid's map, so a copy
    // starts empty, a move empties both sides, and every emplace or erase replaces it.
    class LastChunk {
      public:
        LastChunk() = default;
        LastChunk(const LastChunk&) noexcept {}
        LastChunk(LastChunk&& other) noexcept { other.forget(); }
        LastChunk& operator=(const LastChunk&) noexcept {
            forget();
            return *this;
        }
        LastChunk& operator=(LastChunk&& other) noexcept {
            forget();
            other.forget();
            return *this;
        }
        ~LastChunk() = default;

        StoredChunk* find(Vec2I64 coord) const noexcept {
            return chunk_ != nullptr && coord_ == coord ? chunk_ : nullptr;
        }
        void remember(Vec2I64 coord, StoredChunk* chunk) noexcept {
            coord_ = coord;
            chunk_ = chunk;
        }
        void forget() noexcept { chunk_ = nullptr; }

      private:
        Vec2I64 coord_{0, 0};
        StoredChunk* chunk_ = nullptr;
    };

    explicit SparseGrid2D(std::int64_t chunk_size)
        : chunks_(detail::ChunkHash::random_seeded()),
          chunk_size_(chunk_size),
          shift_(chunk_size > 0 && std::has_single_bit(static_cast<std::uint64_t>(chunk_size))
                     ? std::countr_zero(static_cast<std::uint64_t>(chunk_size))
                     : -1) {}

    // A point's chunk and the linear index of its cell there: what get, set and remove need.
    struct CellLocation {
        Vec2I64 chunk;
        std::uint64_t index;
    };

    // The split followed by the cell's linear index. A local coordinate lies inside its chunk,
    // so the index needs no overflow test and addresses a cell that exists. For a power of two
    // the index is built from the masked components directly, as scalars: the two local
    // components computed alike would be packed into one vector register through memory, and
    // that reload stalls behind every pending store.
    CellLocation locate(Vec2I64 point) const {
        if (shift_ >= 0) [[likely]] {
            const std::uint64_t mask = static_cast<std::uint64_t>(chunk_size_) - 1;
            const std::uint64_t index = (static_cast<std::uint64_t>(point.x) & mask) |
                                        (static_cast<std::uint64_t>(point.y) & mask) << shift_;
            return {Vec2I64(point.x >> shift_, point.y >> shift_), index};
        }
        const auto [chunk, local] = split_coord(point);
        return {chunk, local.x + local.y * static_cast<std::uint64_t>(chunk_size_)};
    }

    // get is const, but the chunk it finds belongs to this grid: only set and remove, which
    // are not const, change it through the pointer.
    StoredChunk* find_chunk(Vec2I64 coord) const {
        if (StoredChunk* const cached = last_.find(coord)) {
            return cached;
        }
        StoredChunk* const chunk = const_cast<StoredChunk*>(chunks_.find(coord));
        if (chunk != nullptr) {
            last_.remember(coord, chunk);
        }
        return chunk;
    }

    // A square of absent cells. Built from a producer rather than copies of a fill value, so
    // that move-only values can be stored.
    StoredChunk new_chunk() const {
        const auto edge = static_cast<std::uint64_t>(chunk_size_);
        Chunk cells = Chunk::new_with(Vec2U64(edge, edge), [] { return std::optional<V>(); });
        const std::size_t words = (cells.iter().size() + 63) / 64;
        return StoredChunk{std::move(cells), std::vector<std::uint64_t>(words, 0)};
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

    detail::ChunkMap<StoredChunk> chunks_;
    std::int64_t chunk_size_;
    int shift_;  // log2 of chunk_size_ when that is a positive power of two, otherwise -1
    mutable LastChunk last_;
};

}  // namespace flatland::collections::sparse_grid_2d

namespace flatland::collections {
using sparse_grid_2d::SparseGrid2D;
}  // namespace flatland::collections

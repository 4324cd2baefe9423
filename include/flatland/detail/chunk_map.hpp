#pragma once

// ChunkMap<Chunk>: the sparse grid's map from chunk coordinate to chunk. Open addressing with
// linear probing in one power-of-two array of slots, at most half full: a lookup is one hash,
// one mask and, almost always, one slot, with no node to chase. Erasing shifts the following
// entries of the run back, so no tombstones pile up.
//
// Chunks move between slots when the table grows or an entry is erased; what a chunk owns on
// the heap (its cells) does not, so references to cells stay valid. Pointers to chunks are
// valid until the next emplace or erase.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <flatland/detail/sparse_grid_2d_hash.hpp>
#include <flatland/vec2.hpp>

namespace flatland::detail {

template <class Chunk>
class ChunkMap {
  public:
    explicit ChunkMap(ChunkHash hash) : hash_(hash) {}

    ChunkMap(const ChunkMap&) = default;
    ChunkMap& operator=(const ChunkMap&) = default;
    ChunkMap(ChunkMap&& other) noexcept
        : hash_(other.hash_),
          slots_(std::exchange(other.slots_, {})),
          size_(std::exchange(other.size_, 0)) {}
    ChunkMap& operator=(ChunkMap&& other) noexcept {
        hash_ = other.hash_;
        slots_ = std::exchange(other.slots_, {});
        size_ = std::exchange(other.size_, 0);
        return *this;
    }
    ~ChunkMap() = default;

    std::size_t size() const noexcept { return size_; }

    const Chunk* find(Vec2I64 coord) const noexcept {
        if (slots_.empty()) {
            return nullptr;
        }
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t index = home(coord, mask);; index = (index + 1) & mask) {
            const std::optional<Entry>& slot = slots_[index];
            if (!slot.has_value()) {
                return nullptr;
            }
            if (slot->coord == coord) {
                return &slot->chunk;
            }
        }
    }

    Chunk* find(Vec2I64 coord) noexcept {
        return const_cast<Chunk*>(std::as_const(*this).find(coord));
    }

    // The coordinate must not be in the map yet.
    Chunk* emplace(Vec2I64 coord, Chunk chunk) {
        if (2 * (size_ + 1) > slots_.size()) {
            grow();
        }
        ++size_;
        return &place(Entry{coord, std::move(chunk)});
    }

    // Removes the chunk of the coordinate, if there is one.
    void erase(Vec2I64 coord) {
        if (slots_.empty()) {
            return;
        }
        const std::size_t mask = slots_.size() - 1;
        std::size_t hole = home(coord, mask);
        while (true) {
            if (!slots_[hole].has_value()) {
                return;
            }
            if (slots_[hole]->coord == coord) {
                break;
            }
            hole = (hole + 1) & mask;
        }
        slots_[hole].reset();
        --size_;
        // Pull back every later entry of the run that may live at the hole: one whose home
        // is not cyclically inside (hole, next].
        for (std::size_t next = (hole + 1) & mask; slots_[next].has_value();
             next = (next + 1) & mask) {
            const std::size_t wanted = home(slots_[next]->coord, mask);
            const bool stays = hole <= next ? (hole < wanted && wanted <= next)
                                            : (hole < wanted || wanted <= next);
            if (!stays) {
                slots_[hole] = std::move(slots_[next]);
                slots_[next].reset();
                hole = next;
            }
        }
    }

  private:
    struct Entry {
        Vec2I64 coord;
        Chunk chunk;
    };

    std::size_t home(Vec2I64 coord, std::size_t mask) const noexcept { return hash_(coord) & mask; }

    Chunk& place(Entry entry) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t index = home(entry.coord, mask);
        while (slots_[index].has_value()) {
            index = (index + 1) & mask;
        }
        return slots_[index].emplace(std::move(entry)).chunk;
    }

    void grow() {
        std::vector<std::optional<Entry>> old = std::exchange(
            slots_,
            std::vector<std::optional<Entry>>(slots_.empty() ? min_slots : 2 * slots_.size()));
        for (std::optional<Entry>& slot : old) {
            if (slot.has_value()) {
                place(std::move(*slot));
            }
        }
    }

    static constexpr std::size_t min_slots = 8;

    ChunkHash hash_;
    std::vector<std::optional<Entry>> slots_;
    std::size_t size_ = 0;
};

}  // namespace flatland::detail

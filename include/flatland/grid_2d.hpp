#pragma once

// Grid2D<T>: a fixed-size rectangle of cells stored row by row in one block. The cell at
// (x, y) lives at linear index x + y * width. Lookups test the linear index only, so on a
// 4 x 4 grid (5, 0) is the cell (1, 1); an index at or past the cell count is absent.

#include <cstdint>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include <flatland/checked.hpp>
#include <flatland/failure.hpp>
#include <flatland/location.hpp>
#include <flatland/optional_ref.hpp>
#include <flatland/vec2.hpp>

namespace flatland::collections::grid_2d {

template <class T>
class Grid2D {
    // std::vector<bool> packs its bits and cannot hand out references to cells.
    static_assert(!std::is_same_v<T, bool>, "Grid2D<bool> is not supported");

  public:
    // Every cell starts as a copy of `fill`.
    Grid2D(Vec2U64 size, const T& fill)
        : Grid2D(FromProducer{}, size, [&fill]() -> T { return fill; }) {}

    // Calls `producer` once per cell, in linear order; never for an empty grid.
    template <class Producer>
    static Grid2D new_with(Vec2U64 size, Producer&& producer) {
        return Grid2D(FromProducer{}, size, std::forward<Producer>(producer));
    }

    static Grid2D new_square(std::uint64_t edge, const T& fill) {
        return Grid2D(Vec2U64(edge, edge), fill);
    }

    static std::uint64_t cell_count(Vec2U64 size) {
        return (FLATLAND_CHECKED(size.x) * size.y).value();
    }

    Vec2U64 size() const noexcept { return size_; }

    // The multiplication and the addition each report their own location on overflow.
    std::uint64_t index_of(Vec2U64 coord) const {
        return (FLATLAND_CHECKED(coord.x) + FLATLAND_CHECKED(coord.y) * size_.x).value();
    }

    core::OptionalRef<const T> get(Vec2U64 coord) const {
        const T* const cell = find_cell(coord);
        return cell != nullptr ? core::OptionalRef<const T>(*cell) : std::nullopt;
    }

    core::OptionalRef<T> get_mut(Vec2U64 coord) {
        const T* const cell = find_cell(coord);
        return cell != nullptr ? core::OptionalRef<T>(const_cast<T&>(*cell)) : std::nullopt;
    }

    // Replaces the cell's value; outside the grid the value is dropped and nothing changes.
    core::OptionalRef<T> set(Vec2U64 coord, T value) {
        const core::OptionalRef<T> cell = get_mut(coord);
        if (cell.is_some()) {
            *cell = std::move(value);
        }
        return cell;
    }

    // The cells in linear order: row y = 0 by increasing x, then row y = 1, and so on.
    std::span<const T> iter() const noexcept { return cells_; }

    // The same cells, writable: a caller that already holds a linear index (below the cell
    // count) reaches its cell without going back through the coordinate.
    std::span<T> iter_mut() noexcept { return cells_; }

  private:
    // The cell at the coordinate's linear index, or none at or past the cell count. Inside the
    // rectangle neither operation can overflow (the index is below the cell count, checked
    // when the grid was built), so only coordinates outside it pay for the checked arithmetic.
    // A pointer rather than an optional index: the lookup stays in registers.
    const T* find_cell(Vec2U64 coord) const {
        if (coord.x < size_.x && coord.y < size_.y) [[likely]] {
            return &cells_[coord.x + coord.y * size_.x];
        }
        const std::uint64_t index = index_of(coord);
        return index < cells_.size() ? &cells_[index] : nullptr;
    }

    // Keeps the producer constructor apart from the fill-value one in overload resolution.
    struct FromProducer {};

    template <class Producer>
    Grid2D(FromProducer, Vec2U64 size, Producer&& producer) : size_(size) {
        const std::uint64_t count = cell_count(size);
        // Report an unrepresentable storage size as a failed check rather than letting
        // std::length_error escape from reserve.
        if (count > cells_.max_size()) [[unlikely]] {
            core::fail("capacity overflow", FLATLAND_HERE);
        }
        cells_.reserve(count);
        for (std::uint64_t index = 0; index < count; ++index) {
            cells_.push_back(producer());
        }
    }

    Vec2U64 size_;
    std::vector<T> cells_;
};

}  // namespace flatland::collections::grid_2d

namespace flatland::collections {
using grid_2d::Grid2D;
}  // namespace flatland::collections

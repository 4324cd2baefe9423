// Dense and sparse grids, as a user of flatland's 2D library tests code built on them.

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include <flatland/check.hpp>
#include <flatland/grid_2d.hpp>
#include <flatland/harness.hpp>
#include <flatland/sparse_grid_2d.hpp>

namespace example::grid {

using flatland::Vec2I64;
using flatland::Vec2U64;
using flatland::collections::Grid2D;
using flatland::collections::SparseGrid2D;
using flatland::harness::ExpectedFailure;

// The ends of the signed range serve the sparse grid's corner test, max_u64 the dense grid's index
// overflow.
constexpr std::int64_t min_i64 = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t max_i64 = std::numeric_limits<std::int64_t>::max();
constexpr std::uint64_t max_u64 = std::numeric_limits<std::uint64_t>::max();

FLATLAND_TEST(every_cell_starts_as_the_fill_value) {
    const Grid2D<int> grid(Vec2U64(3, 2), 7);
    FLATLAND_ASSERT_EQ(grid.iter().size(), std::size_t{6});
    for (const int cell : grid.iter()) {
        FLATLAND_ASSERT_EQ(cell, 7);
    }
}

FLATLAND_TEST(set_then_get_returns_the_value) {
    Grid2D<int> grid(Vec2U64(3, 2), 0);
    FLATLAND_ASSERT(grid.set(Vec2U64(2, 1), 5).is_some());
    FLATLAND_ASSERT_EQ(FLATLAND_UNWRAP(grid.get(Vec2U64(2, 1))), 5);
    // The linear index is y * width + x: 1 * 3 + 2 = 5, the last of the six cells.
    FLATLAND_ASSERT_EQ(grid.iter()[5], 5);
}

FLATLAND_TEST(cells_are_stored_row_by_row) {
    // The producer counts up from 0, so each cell holds its place in the filling order; 3 at (0,
    // 1) shows that the first row of three is filled before the second begins.
    const auto grid = Grid2D<std::uint64_t>::new_with(
        Vec2U64(3, 2), [next = 0]() mutable { return static_cast<std::uint64_t>(next++); });
    FLATLAND_ASSERT_EQ(FLATLAND_UNWRAP(grid.get(Vec2U64(0, 1))), std::uint64_t{3});
    FLATLAND_ASSERT_EQ(grid.index_of(Vec2U64(2, 1)), std::uint64_t{5});
}

FLATLAND_TEST(lookups_test_the_linear_index_only) {
    const auto grid = Grid2D<int>::new_with(Vec2U64(4, 4), [next = 0]() mutable { return next++; });
    // (5, 0) is past the row's end but inside the block: the cell (1, 1).
    FLATLAND_ASSERT_EQ(FLATLAND_UNWRAP(grid.get(Vec2U64(5, 0))), 5);
    // 4 * 4 + 0 = 16 is one past the last index, 15.
    FLATLAND_ASSERT(grid.get(Vec2U64(0, 4)).is_none());
}

FLATLAND_TEST(set_outside_the_grid_changes_nothing) {
    Grid2D<int> grid(Vec2U64(2, 2), 1);
    // The index 2 * 2 + 0 = 4 is one past the end. The loop then shows that the refused write
    // touched no other cell.
    FLATLAND_ASSERT(grid.set(Vec2U64(0, 2), 9).is_none());
    for (const int cell : grid.iter()) {
        FLATLAND_ASSERT_EQ(cell, 1);
    }
}

FLATLAND_TEST(an_empty_grid_never_calls_its_producer) {
    int calls = 0;
    // Zero columns times five rows is zero cells, so the producer has nothing to fill and even
    // index 0 lies outside.
    const auto grid = Grid2D<int>::new_with(Vec2U64(0, 5), [&calls] { return ++calls; });
    FLATLAND_ASSERT_EQ(calls, 0);
    FLATLAND_ASSERT(grid.get(Vec2U64(0, 0)).is_none());
}

FLATLAND_TEST(a_square_grid_has_equal_sides) {
    const auto grid = Grid2D<char>::new_square(3, 'x');
    FLATLAND_ASSERT_EQ(grid.size(), Vec2U64(3, 3));
    FLATLAND_ASSERT_EQ(grid.iter().size(), std::size_t{9});
}

FLATLAND_TEST(get_mut_writes_through) {
    Grid2D<std::vector<int>> grid(Vec2U64(2, 1), {});
    // get_mut must yield the stored vector itself: pushing to a copy would leave the cell at size
    // 0. The neighbour staying empty shows that cells do not share one fill vector.
    FLATLAND_UNWRAP(grid.get_mut(Vec2U64(1, 0))).push_back(4);
    FLATLAND_ASSERT_EQ(FLATLAND_UNWRAP(grid.get(Vec2U64(1, 0))).size(), std::size_t{1});
    FLATLAND_ASSERT(FLATLAND_UNWRAP(grid.get(Vec2U64(0, 0))).empty());
}

FLATLAND_TEST_WITH(
    a_cell_count_past_64_bits_fails,
    {.expected_failure = ExpectedFailure::with_message("attempt to multiply with overflow")}) {
    // 2^40 * 2^40 is 2^80, so the multiplication must fail rather than wrap to a small count.
    Grid2D<int>::cell_count(Vec2U64(std::uint64_t{1} << 40, std::uint64_t{1} << 40));
}

FLATLAND_TEST_WITH(an_index_past_64_bits_fails, {.expected_failure = ExpectedFailure::with_message(
                                                     "attempt to add with overflow")}) {
    // With width 2 the index would be 1 * 2 + max_u64, which is 2 more than 64 bits can hold.
    const Grid2D<int> grid(Vec2U64(2, 2), 0);
    // y * width fits; adding x does not.
    grid.get(Vec2U64(max_u64, 1));
}

namespace sparse {

FLATLAND_TEST(a_new_grid_holds_nothing) {
    const SparseGrid2D<int> grid;
    // The lookup runs before the count, so a count of 0 also shows that reading creates no chunk.
    FLATLAND_ASSERT(grid.get(Vec2I64(0, 0)).is_none());
    FLATLAND_ASSERT_EQ(grid.chunk_count(), std::size_t{0});
}

FLATLAND_TEST(values_at_negative_points) {
    SparseGrid2D<int> grid;
    grid.set(Vec2I64(-1, -1), 1);
    // With chunks of 32, x = -33 falls in chunk -2 at local 31, and y = 70 in chunk 2 at local 6.
    grid.set(Vec2I64(-33, 70), 2);
    FLATLAND_ASSERT_EQ(FLATLAND_UNWRAP(grid.get(Vec2I64(-1, -1))), 1);
    FLATLAND_ASSERT_EQ(FLATLAND_UNWRAP(grid.get(Vec2I64(-33, 70))), 2);
    // (1, 1) mirrors (-1, -1); a lookup that lost the sign would find the value 1 here.
    FLATLAND_ASSERT(grid.get(Vec2I64(1, 1)).is_none());
}

FLATLAND_TEST(set_replaces_a_value) {
    SparseGrid2D<int> grid;
    grid.set(Vec2I64(4, 4), 1);
    grid.set(Vec2I64(4, 4), 2);
    FLATLAND_ASSERT_EQ(FLATLAND_UNWRAP(grid.get(Vec2I64(4, 4))), 2);
    FLATLAND_ASSERT_EQ(grid.chunk_count(), std::size_t{1});
}

FLATLAND_TEST(remove_hands_back_the_value) {
    SparseGrid2D<int> grid;
    grid.set(Vec2I64(7, -7), 3);
    FLATLAND_ASSERT_EQ(grid.remove(Vec2I64(7, -7)), std::optional<int>(3));
    FLATLAND_ASSERT(grid.get(Vec2I64(7, -7)).is_none());
    // A second removal finds nothing and gives an empty optional instead of failing.
    FLATLAND_ASSERT_EQ(grid.remove(Vec2I64(7, -7)), std::optional<int>());
}

FLATLAND_TEST(a_chunk_lives_as_long_as_its_values) {
    SparseGrid2D<int> grid;
    grid.set(Vec2I64(0, 0), 1);
    // 31 is the last coordinate of chunk 0 on both axes, so this value shares the chunk of (0, 0);
    // x = 32 below opens the next one.
    grid.set(Vec2I64(31, 31), 2);
    FLATLAND_ASSERT_EQ(grid.chunk_count(), std::size_t{1});
    grid.set(Vec2I64(32, 0), 3);
    FLATLAND_ASSERT_EQ(grid.chunk_count(), std::size_t{2});
    // The chunk still holds the value at (31, 31), so the count stays at 2. Only removing that
    // last value drops the chunk, and the other chunk keeps its 3.
    grid.remove(Vec2I64(0, 0));
    FLATLAND_ASSERT_EQ(grid.chunk_count(), std::size_t{2});
    grid.remove(Vec2I64(31, 31));
    FLATLAND_ASSERT_EQ(grid.chunk_count(), std::size_t{1});
    FLATLAND_ASSERT_EQ(FLATLAND_UNWRAP(grid.get(Vec2I64(32, 0))), 3);
}

FLATLAND_TEST(split_rounds_towards_minus_infinity) {
    const SparseGrid2D<int> grid;
    // -1 = -1 * 32 + 31 and 32 = 1 * 32 + 0. Division that truncates towards zero would put -1 in
    // chunk 0 with a local coordinate of -1, which the unsigned local point cannot hold.
    const auto split = grid.split_coord(Vec2I64(-1, 32));
    FLATLAND_ASSERT_EQ(split.chunk, Vec2I64(-1, 1));
    FLATLAND_ASSERT_EQ(split.local, Vec2U64(31, 0));
}

FLATLAND_TEST(chunk_sizes_other_than_powers_of_two) {
    auto grid = SparseGrid2D<int>::with_chunk_size(10);
    // -1 = -1 * 10 + 9 and 25 = 2 * 10 + 5; a shift and mask could not split by 10.
    const auto split = grid.split_coord(Vec2I64(-1, 25));
    FLATLAND_ASSERT_EQ(split.chunk, Vec2I64(-1, 2));
    FLATLAND_ASSERT_EQ(split.local, Vec2U64(9, 5));
    grid.set(Vec2I64(-1, 25), 6);
    FLATLAND_ASSERT_EQ(FLATLAND_UNWRAP(grid.get(Vec2I64(-1, 25))), 6);
}

FLATLAND_TEST(the_corners_of_the_plane) {
    SparseGrid2D<int> grid;
    // On each axis the extremes fall in chunks -2^58 and 2^58 - 1, so the four corners need four
    // chunks, and the split must reach them without overflow.
    const Vec2I64 corners[] = {
        {min_i64, min_i64}, {min_i64, max_i64}, {max_i64, min_i64}, {max_i64, max_i64}};
    int value = 0;
    for (const Vec2I64 corner : corners) {
        grid.set(corner, ++value);
    }
    FLATLAND_ASSERT_EQ(grid.chunk_count(), std::size_t{4});
    value = 0;
    for (const Vec2I64 corner : corners) {
        FLATLAND_ASSERT_EQ(FLATLAND_UNWRAP(grid.get(corner)), ++value);
    }
}

FLATLAND_TEST(copies_are_independent) {
    SparseGrid2D<int> grid;
    grid.set(Vec2I64(1, 2), 1);
    SparseGrid2D<int> copy = grid;
    copy.set(Vec2I64(1, 2), 2);
    // Removing the copy's only value empties its chunk too, while the original keeps both its
    // value and its chunk.
    copy.remove(Vec2I64(1, 2));
    FLATLAND_ASSERT_EQ(FLATLAND_UNWRAP(grid.get(Vec2I64(1, 2))), 1);
    FLATLAND_ASSERT_EQ(copy.chunk_count(), std::size_t{0});
}

FLATLAND_TEST_WITH(
    unwrapping_an_absent_value_fails,
    {.expected_failure = ExpectedFailure::with_message("value taken out of an absent optional")}) {
    const SparseGrid2D<int> grid;
    FLATLAND_UNWRAP(grid.get(Vec2I64(3, 3)));
}

}  // namespace sparse
}  // namespace example::grid

/*
 * Exercises SparseGrid2D through set, get and remove: one cell from empty to filled and back, the
 * four cells around the origin, and blocks laid over chunk borders. Each test builds its own grid,
 * so none depends on another having run. Within the first two tests the order of calls matters,
 * since later checks read what earlier ones stored or removed.
 */
#include "sparse_grid_2d_tests.hpp"

#include <cstdint>

#include <flatland/check.hpp>
#include <flatland/sparse_grid_2d.hpp>
#include <flatland/vec2.hpp>

namespace flatland::collections::sparse_grid_2d::tests {

void test_basic_setting_removing() {
    SparseGrid2D<std::int32_t> grid;
    const Vec2I64 coord(1, 1);

    FLATLAND_ASSERT(grid.get(coord).is_none());

    // Removing from an empty cell is allowed and reports that nothing was there.
    FLATLAND_ASSERT_EQ(grid.remove(coord), std::nullopt);

    // set hands back the value just stored, not the cell's former state, which was empty.
    FLATLAND_ASSERT_EQ(grid.set(coord, 1337), 1337);

    FLATLAND_ASSERT_EQ(grid.get(coord), std::optional<std::int32_t>{1337});

    // remove returns the value it takes out, and the cell must read as empty afterwards.
    FLATLAND_ASSERT_EQ(grid.remove(coord), std::optional<std::int32_t>{1337});

    FLATLAND_ASSERT(grid.get(coord).is_none());
}

// The four cells meet where each coordinate changes sign. Division that truncates towards zero
// would put -1 and 0 in the same chunk 0 for any chunk size above 1; the distinct values 1 to 4
// would show cells that got mixed up.
void test_setting_getting_around_zero() {
    SparseGrid2D<std::int32_t> grid;
    const Vec2I64 a(0, 0);
    const Vec2I64 b(-1, 0);
    const Vec2I64 c(0, -1);
    const Vec2I64 d(-1, -1);

    const auto all_empty = [&](const SparseGrid2D<std::int32_t>* grid) {
        return grid->get(a).is_none() && grid->get(b).is_none() && grid->get(c).is_none() &&
               grid->get(d).is_none();
    };

    FLATLAND_ASSERT(all_empty(&grid));

    FLATLAND_ASSERT_EQ(grid.set(a, 1), 1);
    FLATLAND_ASSERT_EQ(grid.set(b, 2), 2);
    FLATLAND_ASSERT_EQ(grid.set(c, 3), 3);
    FLATLAND_ASSERT_EQ(grid.set(d, 4), 4);

    // One filled cell is enough to pass this; the reads below check each cell.
    FLATLAND_ASSERT(!all_empty(&grid));

    FLATLAND_ASSERT_EQ(grid.get(a), std::optional<std::int32_t>{1});
    FLATLAND_ASSERT_EQ(grid.get(b), std::optional<std::int32_t>{2});
    FLATLAND_ASSERT_EQ(grid.get(c), std::optional<std::int32_t>{3});
    FLATLAND_ASSERT_EQ(grid.get(d), std::optional<std::int32_t>{4});

    FLATLAND_ASSERT_EQ(grid.remove(a), std::optional<std::int32_t>{1});
    FLATLAND_ASSERT_EQ(grid.remove(b), std::optional<std::int32_t>{2});
    FLATLAND_ASSERT_EQ(grid.remove(c), std::optional<std::int32_t>{3});
    FLATLAND_ASSERT_EQ(grid.remove(d), std::optional<std::int32_t>{4});

    FLATLAND_ASSERT(all_empty(&grid));
}

// Values run from 1 to 9 with the second coordinate changing fastest: (-96, -97) is the third cell
// of the second row and gets 6. The checks are on what set returns.
void test_setting_at_chunk_borders() {
    SparseGrid2D<std::int32_t> grid;

    // A 3 x 3 block across the corner of four chunks, on the negative side...
    FLATLAND_ASSERT_EQ(grid.set(Vec2I64(-95, -95), 1), 1);
    FLATLAND_ASSERT_EQ(grid.set(Vec2I64(-95, -96), 2), 2);
    FLATLAND_ASSERT_EQ(grid.set(Vec2I64(-95, -97), 3), 3);
    FLATLAND_ASSERT_EQ(grid.set(Vec2I64(-96, -95), 4), 4);
    FLATLAND_ASSERT_EQ(grid.set(Vec2I64(-96, -96), 5), 5);
    FLATLAND_ASSERT_EQ(grid.set(Vec2I64(-96, -97), 6), 6);
    FLATLAND_ASSERT_EQ(grid.set(Vec2I64(-97, -95), 7), 7);
    FLATLAND_ASSERT_EQ(grid.set(Vec2I64(-97, -96), 8), 8);
    FLATLAND_ASSERT_EQ(grid.set(Vec2I64(-97, -97), 9), 9);

    // ... and on the positive side.
    FLATLAND_ASSERT_EQ(grid.set(Vec2I64(95, 95), 1), 1);
    FLATLAND_ASSERT_EQ(grid.set(Vec2I64(95, 96), 2), 2);
    FLATLAND_ASSERT_EQ(grid.set(Vec2I64(95, 97), 3), 3);
    FLATLAND_ASSERT_EQ(grid.set(Vec2I64(96, 95), 4), 4);
    FLATLAND_ASSERT_EQ(grid.set(Vec2I64(96, 96), 5), 5);
    FLATLAND_ASSERT_EQ(grid.set(Vec2I64(96, 97), 6), 6);
    FLATLAND_ASSERT_EQ(grid.set(Vec2I64(97, 95), 7), 7);
    FLATLAND_ASSERT_EQ(grid.set(Vec2I64(97, 96), 8), 8);
    FLATLAND_ASSERT_EQ(grid.set(Vec2I64(97, 97), 9), 9);
}

}  // namespace flatland::collections::sparse_grid_2d::tests

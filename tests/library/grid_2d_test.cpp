/*
 * Pins down how Grid2D maps a coordinate to a cell and what happens at the limits. The linear
 * index is x + y * width, and only that index is compared with the cell count, so a lookup can
 * find a cell, report it absent, or fail a check when the arithmetic overflows. numbered_4x4
 * supplies grids whose contents equal their indexes, and cells_of takes snapshots for
 * before-and-after comparisons. Calls that must fail run inside expect_failure or capture_failure,
 * so that their message and location can be compared.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

#include <flatland/grid_2d.hpp>
#include <flatland/text_form.hpp>
#include <flatland/vec2.hpp>

#include "expect_failure.hpp"
#include "support/capture_failure.hpp"

namespace flatland::collections {
namespace {

using testing::capture_failure;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing::expect_failure;

constexpr std::uint64_t max_u64 = std::numeric_limits<std::uint64_t>::max();
// Compared with the file recorded in a failure. The source prefixes further down are likewise
// matched against the text of this header, so rewording a checked expression there means updating
// the tests too.
constexpr const char* grid_file = "include/flatland/grid_2d.hpp";

// Returns a copy, so a snapshot taken before a call is unaffected by what the call does to the
// grid.
std::vector<int> cells_of(const Grid2D<int>& grid) {
    return {grid.iter().begin(), grid.iter().end()};
}

// A 4 x 4 grid whose cells hold their own linear index.
Grid2D<int> numbered_4x4() {
    // The counter is captured by reference and dies with this function, so the grid has to be
    // filled completely inside new_with. Cell (1, 2), for example, receives 1 + 2 * 4 = 9.
    int next = 0;
    return Grid2D<int>::new_with(Vec2U64(4, 4), [&next] { return next++; });
}

TEST(Grid2DTest, FillValueIsCopiedIntoEveryCell) {
    const Grid2D<int> grid(Vec2U64(3, 2), 7);
    EXPECT_EQ(grid.size(), Vec2U64(3, 2));
    EXPECT_THAT(cells_of(grid), ElementsAre(7, 7, 7, 7, 7, 7));
    // (2, 1) is index 5, the last cell; (0, 2) is index 6, past it.
    EXPECT_EQ(grid.get(Vec2U64(2, 1)).get(), &grid.iter()[5]);
    EXPECT_TRUE(grid.get(Vec2U64(0, 2)).is_none());
}

TEST(Grid2DTest, NewSquareHasEqualSides) {
    const auto grid = Grid2D<int>::new_square(3, -1);
    EXPECT_EQ(grid.size(), Vec2U64(3, 3));
    EXPECT_THAT(cells_of(grid), ElementsAreArray(std::vector<int>(9, -1)));
}

TEST(Grid2DTest, ProducerResultsAreStoredInRowMajorOrder) {
    int next = 10;
    const auto grid = Grid2D<int>::new_with(Vec2U64(2, 2), [&next] { return next++; });
    // Four cells starting from 10: the producer ran once per cell and no more.
    EXPECT_EQ(next, 14);
    EXPECT_EQ(grid.get(Vec2U64(0, 0)), std::optional<int>(10));
    EXPECT_EQ(grid.get(Vec2U64(1, 0)), std::optional<int>(11));
    EXPECT_EQ(grid.get(Vec2U64(0, 1)), std::optional<int>(12));
    EXPECT_EQ(grid.get(Vec2U64(1, 1)), std::optional<int>(13));
    EXPECT_THAT(cells_of(grid), ElementsAre(10, 11, 12, 13));
}

TEST(Grid2DTest, EmptyGridsNeverCallTheProducer) {
    // Zero in one dimension makes the other irrelevant, even at the top of the range.
    for (const Vec2U64 size :
         {Vec2U64(0, 0), Vec2U64(0, 5), Vec2U64(5, 0), Vec2U64(0, max_u64), Vec2U64(max_u64, 0)}) {
        SCOPED_TRACE(core::text_form(size));
        int calls = 0;
        const auto grid = Grid2D<int>::new_with(size, [&calls] { return ++calls; });
        EXPECT_EQ(calls, 0);
        EXPECT_TRUE(grid.iter().empty());
        // Index 0 is already past the end when there are no cells, so even the origin is absent,
        // also in a grid with a huge width.
        EXPECT_TRUE(grid.get(Vec2U64(0, 0)).is_none());
        EXPECT_EQ(Grid2D<int>::cell_count(size), 0u);
    }
}

// The expected number serves twice: as the index of the cell and, because the grid is
// numbered_4x4, as the value stored in it.
struct LookupCase {
    Vec2U64 coord;
    std::optional<int> expected;  // the linear index of the designated cell
};

void PrintTo(const LookupCase& c, std::ostream* out) {
    *out << core::text_form(c.coord) << " -> " << core::text_form(c.expected);
}

class Grid2DLookupTest : public ::testing::TestWithParam<LookupCase> {};

// Only the linear index is range-tested: x past the width wraps into later rows.
TEST_P(Grid2DLookupTest, GetAndGetMutDesignateTheCellAtTheLinearIndex) {
    const auto [coord, expected] = GetParam();
    auto grid = numbered_4x4();
    // std::as_const makes this a lookup on a const grid, while get_mut needs the non-const one.
    // Their addresses are compared below, which also requires both to agree when the cell is
    // absent.
    const auto read_only = std::as_const(grid).get(coord);
    const auto mutable_ref = grid.get_mut(coord);
    EXPECT_EQ(read_only, expected);
    EXPECT_EQ(read_only.get(), mutable_ref.get());
    if (expected.has_value()) {
        // Comparing addresses rather than values proves that the reference points into the grid's
        // own storage and not at a copy.
        EXPECT_EQ(read_only.get(), &grid.iter()[static_cast<std::size_t>(*expected)]);
    }
}

// With width 4, (5, 0) and (1, 1) both give index 5. The last cell is 15, so (16, 0), (0, 4) and
// (4, 3), which all give 16, are the first absent index. For (3, max_u64 / 4) the product is 2^64
// - 4, and adding 3 lands exactly on max_u64.
INSTANTIATE_TEST_SUITE_P(
    Cells, Grid2DLookupTest,
    ::testing::Values(LookupCase{Vec2U64(0, 0), 0}, LookupCase{Vec2U64(3, 0), 3},
                      LookupCase{Vec2U64(1, 1), 5}, LookupCase{Vec2U64(5, 0), 5},
                      LookupCase{Vec2U64(3, 3), 15}, LookupCase{Vec2U64(15, 0), 15},
                      LookupCase{Vec2U64(16, 0), std::nullopt},
                      LookupCase{Vec2U64(0, 4), std::nullopt},
                      LookupCase{Vec2U64(4, 3), std::nullopt},
                      // Largest indexes that are still computed without overflow.
                      LookupCase{Vec2U64(max_u64, 0), std::nullopt},
                      LookupCase{Vec2U64(3, max_u64 / 4), std::nullopt}));

TEST(Grid2DTest, SetReplacesTheCellAtAPresentIndex) {
    for (const Vec2U64 coord : {Vec2U64(0, 0), Vec2U64(2, 1), Vec2U64(6, 0), Vec2U64(3, 3)}) {
        auto grid = numbered_4x4();
        std::vector<int> expected = cells_of(grid);
        // (2, 1) and (6, 0) both give 6, so a coordinate past the width writes to the same cell as
        // its wrapped counterpart. Comparing the whole contents afterwards shows that no other
        // cell changed.
        const std::uint64_t index = coord.x + coord.y * 4;
        expected[index] = 100;

        const auto cell = grid.set(coord, 100);

        ASSERT_TRUE(cell.is_some());
        EXPECT_EQ(cell.get(), &grid.iter()[index]);
        EXPECT_EQ(cells_of(grid), expected);
    }
}

// The index of (max_u64, 0) is max_u64 itself, which is computed without overflow, so the result
// is an absent cell and not a failed check.
TEST(Grid2DTest, SetOutsideChangesNothing) {
    for (const Vec2U64 coord : {Vec2U64(16, 0), Vec2U64(0, 4), Vec2U64(max_u64, 0)}) {
        auto grid = numbered_4x4();
        const std::vector<int> before = cells_of(grid);
        EXPECT_TRUE(grid.set(coord, 100).is_none());
        EXPECT_EQ(cells_of(grid), before);
    }
}

// The weak pointers observe the values without owning them. Once a shared pointer has been moved
// into set, the grid is the only possible owner, so an expired watch means that the grid has let
// go of the value.
TEST(Grid2DTest, SetDestroysTheReplacedOrTheRejectedValue) {
    Grid2D<std::shared_ptr<int>> grid(Vec2U64(2, 2), nullptr);
    auto first = std::make_shared<int>(1);
    const std::weak_ptr<int> first_watch = first;
    auto second = std::make_shared<int>(2);
    const std::weak_ptr<int> second_watch = second;
    auto rejected = std::make_shared<int>(3);
    const std::weak_ptr<int> rejected_watch = rejected;

    grid.set(Vec2U64(1, 1), std::move(first));
    EXPECT_FALSE(first_watch.expired());
    grid.set(Vec2U64(1, 1), std::move(second));
    EXPECT_TRUE(first_watch.expired());
    EXPECT_EQ(*grid.get(Vec2U64(1, 1)), second_watch.lock());

    // (0, 2) is index 4 in a grid of four cells. The value must be consumed although nothing is
    // stored: if set left the argument untouched, the local pointer would keep it alive and the
    // watch would not expire.
    EXPECT_TRUE(grid.set(Vec2U64(0, 2), std::move(rejected)).is_none());
    EXPECT_TRUE(rejected_watch.expired());
}

TEST(Grid2DTest, CellReferenceAllowsChangingTheCell) {
    auto grid = numbered_4x4();
    *grid.get_mut(Vec2U64(2, 2)) = -5;
    EXPECT_EQ(grid.get(Vec2U64(2, 2)), std::optional<int>(-5));
}

// 2^32 * 2^32 is 2^64, one more than 64 bits can hold. The count is computed before any cell is
// produced, which is why the producer in the last case is never called.
TEST(Grid2DTest, CellCountOverflowFailsAtTheMultiplication) {
    const std::uint64_t two_32 = std::uint64_t{1} << 32;
    expect_failure([&] { Grid2D<int>::new_square(two_32, 0); }, "attempt to multiply with overflow",
                   grid_file, "FLATLAND_CHECKED(size.x) * size.y");
    expect_failure([&] { Grid2D<int>(Vec2U64(max_u64, 2), 0); },
                   "attempt to multiply with overflow", grid_file, "FLATLAND_CHECKED(size.x)");
    int calls = 0;
    expect_failure(
        [&] { Grid2D<int>::new_with(Vec2U64(two_32, two_32), [&calls] { return ++calls; }); },
        "attempt to multiply with overflow", grid_file, "FLATLAND_CHECKED(size.x)");
    EXPECT_EQ(calls, 0);
}

TEST(Grid2DTest, IndexOverflowFailsInsteadOfGivingAbsent) {
    // With width 4, 2^62 * 4 is 2^64 and already fails in the product. In the other coordinate the
    // product is only 4, and adding it to max_u64 overflows in the sum.
    const Vec2U64 multiply_overflows(0, std::uint64_t{1} << 62);
    const Vec2U64 add_overflows(max_u64, 1);
    auto grid = numbered_4x4();
    const char* multiply = "attempt to multiply with overflow";
    const char* add = "attempt to add with overflow";
    // These prefixes tell the two operators apart by the position at which the check reports
    // itself. Each of the four entry points has to fail at the same source text.
    const char* at_multiply = "FLATLAND_CHECKED(coord.y) * size_.x";
    const char* at_add = "FLATLAND_CHECKED(coord.x) + FLATLAND_CHECKED(coord.y)";

    expect_failure([&] { grid.get(multiply_overflows); }, multiply, grid_file, at_multiply);
    expect_failure([&] { grid.get_mut(multiply_overflows); }, multiply, grid_file, at_multiply);
    expect_failure([&] { grid.set(multiply_overflows, 1); }, multiply, grid_file, at_multiply);
    expect_failure([&] { grid.index_of(multiply_overflows); }, multiply, grid_file, at_multiply);
    expect_failure([&] { grid.get(add_overflows); }, add, grid_file, at_add);
    expect_failure([&] { grid.get_mut(add_overflows); }, add, grid_file, at_add);
    expect_failure([&] { grid.set(add_overflows, 1); }, add, grid_file, at_add);
    expect_failure([&] { grid.index_of(add_overflows); }, add, grid_file, at_add);

    // The failed lookups left the grid as it was.
    EXPECT_THAT(cells_of(grid), ElementsAreArray(cells_of(numbered_4x4())));
}

// Here the multiplication succeeds but the cells cannot be stored: 2^62 ints of four bytes would
// take 2^64 bytes. This must surface as the library's own failed check, located in the grid
// header, and before the producer is called.
TEST(Grid2DTest, UnrepresentableStorageIsACapacityOverflow) {
    const std::uint64_t two_32 = std::uint64_t{1} << 32;
    // The first count fits in 64 bits but not in a vector; the second only just fits the
    // multiplication.
    for (const Vec2U64 size :
         {Vec2U64(1, std::uint64_t{1} << 62), Vec2U64(two_32, two_32 - 1), Vec2U64(max_u64, 1)}) {
        SCOPED_TRACE(core::text_form(size));
        int calls = 0;
        const auto failure =
            capture_failure([&] { Grid2D<int>::new_with(size, [&calls] { return ++calls; }); });
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->message, "capacity overflow");
        EXPECT_EQ(failure->file, grid_file);
        EXPECT_EQ(calls, 0);
    }
}

TEST(Grid2DTest, FailedCheckInsideALookupDestroysTheCallersLocals) {
    // Declared outside the callable so that it outlives the locals whose destruction it observes.
    std::weak_ptr<int> watch;
    const auto failure = capture_failure([&watch] {
        auto value = std::make_shared<int>(1);
        watch = value;
        // The grid holds sixteen further owners of the value, so the watch expires only if the
        // failed lookup destroys both the grid and the local pointer on its way out.
        const Grid2D<std::shared_ptr<int>> grid(Vec2U64(4, 4), value);
        grid.get(Vec2U64(0, std::uint64_t{1} << 62));
        ADD_FAILURE() << "the lookup returned";
    });
    ASSERT_TRUE(failure.has_value());
    EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace flatland::collections

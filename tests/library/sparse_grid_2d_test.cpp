/*
 * Exercises a grid that stores values for any signed 64-bit point by splitting it into a chunk
 * coordinate and a local cell. The split rounds towards minus infinity, so chunks have the same
 * extent on both sides of zero and local coordinates are never negative for a positive chunk size.
 * A chunk appears with the first value set in it and disappears with the last one removed;
 * chunk_count makes this visible, and lookups must leave it unchanged. Failing splits are checked
 * by message and source position, and ChunkHash, which hashes chunk coordinates, is tested on its
 * own.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <flatland/sparse_grid_2d.hpp>
#include <flatland/text_form.hpp>
#include <flatland/vec2.hpp>

#include "expect_failure.hpp"
#include "support/capture_failure.hpp"

namespace flatland::collections {
namespace {

using flatland::detail::ChunkHash;
using testing::capture_failure;
using testing::expect_failure;

constexpr std::int64_t min_i64 = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t max_i64 = std::numeric_limits<std::int64_t>::max();
constexpr const char* sparse_file = "include/flatland/sparse_grid_2d.hpp";

// Every row satisfies a = chunk * 32 + local with local in 0 to 31. For -33 that is -2 * 32 + 31.
struct SplitCase {
    std::int64_t a;
    std::int64_t chunk;
    std::uint64_t local;
};

void PrintTo(const SplitCase& c, std::ostream* out) {
    *out << c.a << " -> chunk " << c.chunk << ", local " << c.local;
}

class SplitCoordTest : public ::testing::TestWithParam<SplitCase> {};

// Each component is split on its own, whatever the other one is.
TEST_P(SplitCoordTest, SplitsEachComponentTowardsMinusInfinity) {
    const auto [a, chunk, local] = GetParam();
    const SparseGrid2D<int> grid;
    // The fixed components have known splits: 40 is 1 * 32 + 8 and -40 is -2 * 32 + 24. Testing
    // the value once as x and once as y catches a split that mixes the two up.
    const auto along_x = grid.split_coord(Vec2I64(a, 40));
    EXPECT_EQ(along_x.chunk, Vec2I64(chunk, 1));
    EXPECT_EQ(along_x.local, Vec2U64(local, 8));
    const auto along_y = grid.split_coord(Vec2I64(-40, a));
    EXPECT_EQ(along_y.chunk, Vec2I64(-2, chunk));
    EXPECT_EQ(along_y.local, Vec2U64(24, local));
}

// The rows sit on both sides of chunk borders, where truncating division would go wrong: -1 / 32
// truncates to 0, but the point belongs to chunk -1. The minimum is -2^63 = -2^58 * 32 and
// therefore starts a chunk; the maximum ends one.
INSTANTIATE_TEST_SUITE_P(
    DefaultChunkSize, SplitCoordTest,
    ::testing::Values(SplitCase{0, 0, 0}, SplitCase{1, 0, 1}, SplitCase{31, 0, 31},
                      SplitCase{32, 1, 0}, SplitCase{95, 2, 31}, SplitCase{96, 3, 0},
                      SplitCase{97, 3, 1}, SplitCase{-1, -1, 31}, SplitCase{-32, -1, 0},
                      SplitCase{-33, -2, 31}, SplitCase{-95, -3, 1}, SplitCase{-96, -3, 0},
                      SplitCase{-97, -4, 31}, SplitCase{min_i64, -(std::int64_t{1} << 58), 0},
                      SplitCase{max_i64, (std::int64_t{1} << 58) - 1, 31}));

TEST(SparseGrid2DTest, SplitRecombinesToThePointForOtherChunkSizes) {
    for (const std::int64_t s : {1, 2, 3, 32, 1000}) {
        const auto grid = SparseGrid2D<int>::with_chunk_size(s);
        for (std::int64_t a = -2100; a <= 2100; ++a) {
            // Using a and -a together puts the components on opposite sides of zero throughout the
            // loop.
            const auto split = grid.split_coord(Vec2I64(a, -a));
            const auto local_x = static_cast<std::int64_t>(split.local.x);
            const auto local_y = static_cast<std::int64_t>(split.local.y);
            // The range check and the recombination belong together: for a given size, only one
            // pair of chunk and local value meets both. ASSERT stops at the first mismatch instead
            // of reporting thousands.
            ASSERT_TRUE(0 <= local_x && local_x < s) << "s=" << s << " a=" << a;
            ASSERT_TRUE(0 <= local_y && local_y < s) << "s=" << s << " a=" << a;
            ASSERT_EQ(split.chunk.x * s + local_x, a) << "s=" << s;
            ASSERT_EQ(split.chunk.y * s + local_y, -a) << "s=" << s;
        }
    }
}

TEST(SparseGrid2DTest, NewGridIsEmptyAndLookupsCreateNothing) {
    SparseGrid2D<int> grid;
    EXPECT_EQ(grid.chunk_size(), 32);
    for (const Vec2I64 point : {Vec2I64(0, 0), Vec2I64(-1, -1), Vec2I64(min_i64, max_i64)}) {
        EXPECT_TRUE(grid.get(point).is_none());
        EXPECT_EQ(grid.remove(point), std::nullopt);
    }
    EXPECT_EQ(grid.chunk_count(), 0u);
}

TEST(SparseGrid2DTest, SetCreatesOnlyTheChunkOfThePoint) {
    SparseGrid2D<int> grid;
    // The point is the last cell, (31, 31), of chunk (-1, -1).
    EXPECT_EQ(grid.set(Vec2I64(-1, -1), 5), 5);
    EXPECT_EQ(grid.chunk_count(), 1u);
    EXPECT_EQ(grid.get(Vec2I64(-1, -1)), std::optional<int>(5));
    // Same local cell (31, 31), but in chunk (0, 0), which does not exist.
    EXPECT_TRUE(grid.get(Vec2I64(31, 31)).is_none());
    // Another cell of the same chunk.
    EXPECT_TRUE(grid.get(Vec2I64(-32, -32)).is_none());
    EXPECT_EQ(grid.chunk_count(), 1u);
}

TEST(SparseGrid2DTest, NeighboursAcrossChunkBordersGetChunksOfTheirOwn) {
    // The first group surrounds the origin, where chunks 0 and -1 meet on each axis. In the
    // second, 31 is the end of chunk 0 and 32 the start of chunk 1; in the third, -32 starts chunk
    // -1 and -33 ends chunk -2.
    const std::vector<std::vector<Vec2I64>> groups = {
        {Vec2I64(0, 0), Vec2I64(-1, 0), Vec2I64(0, -1), Vec2I64(-1, -1)},
        {Vec2I64(31, 0), Vec2I64(32, 0)},
        {Vec2I64(0, -32), Vec2I64(0, -33)},
    };
    for (const auto& points : groups) {
        SparseGrid2D<int> grid;
        int value = 0;
        for (const Vec2I64 point : points) {
            grid.set(point, ++value);
        }
        // One chunk per point shows that no two points of the group share one.
        EXPECT_EQ(grid.chunk_count(), points.size());
        // The counter restarts so that reading in the same order expects the numbers that were
        // written.
        value = 0;
        for (const Vec2I64 point : points) {
            EXPECT_EQ(grid.get(point), std::optional<int>(++value));
        }
    }
}

TEST(SparseGrid2DTest, SetOverAValueReplacesItInPlace) {
    SparseGrid2D<std::shared_ptr<int>> grid;
    auto old_value = std::make_shared<int>(1);
    const std::weak_ptr<int> old_watch = old_value;
    grid.set(Vec2I64(3, 4), std::move(old_value));

    std::shared_ptr<int>& stored = grid.set(Vec2I64(3, 4), std::make_shared<int>(2));

    // The old value has to be gone by the time set returns, not only when the grid is destroyed.
    EXPECT_TRUE(old_watch.expired());
    EXPECT_EQ(*stored, 2);
    EXPECT_EQ(grid.get(Vec2I64(3, 4)).get(), &stored);
    EXPECT_EQ(grid.chunk_count(), 1u);
}

TEST(SparseGrid2DTest, ReferenceFromSetChangesTheStoredValue) {
    SparseGrid2D<int> grid;
    // set returns a reference to the stored value, so assigning to the result overwrites the 1
    // that was just stored.
    grid.set(Vec2I64(-7, 9), 1) = 42;
    EXPECT_EQ(grid.get(Vec2I64(-7, 9)), std::optional<int>(42));
}

TEST(SparseGrid2DTest, RemoveDeletesAChunkWithItsLastValueOnly) {
    SparseGrid2D<int> grid;
    grid.set(Vec2I64(1, 1), 11);
    grid.set(Vec2I64(2, 2), 22);   // same chunk
    grid.set(Vec2I64(40, 1), 33);  // chunk (1, 0)
    ASSERT_EQ(grid.chunk_count(), 2u);

    // An empty cell of an existing chunk: nothing to take, chunk kept.
    EXPECT_EQ(grid.remove(Vec2I64(3, 3)), std::nullopt);
    EXPECT_EQ(grid.chunk_count(), 2u);

    EXPECT_EQ(grid.remove(Vec2I64(1, 1)), std::optional<int>(11));
    EXPECT_EQ(grid.chunk_count(), 2u);
    EXPECT_EQ(grid.get(Vec2I64(2, 2)), std::optional<int>(22));

    // This takes the last value of chunk (0, 0), so the chunk goes too, while chunk (1, 0) keeps
    // its value.
    EXPECT_EQ(grid.remove(Vec2I64(2, 2)), std::optional<int>(22));
    EXPECT_EQ(grid.chunk_count(), 1u);
    EXPECT_EQ(grid.get(Vec2I64(40, 1)), std::optional<int>(33));

    // Removing twice finds nothing the second time.
    EXPECT_EQ(grid.remove(Vec2I64(2, 2)), std::nullopt);

    EXPECT_EQ(grid.remove(Vec2I64(40, 1)), std::optional<int>(33));
    EXPECT_EQ(grid.chunk_count(), 0u);
    EXPECT_TRUE(grid.get(Vec2I64(40, 1)).is_none());

    // The chunk comes back with the next value.
    EXPECT_EQ(grid.set(Vec2I64(2, 2), 44), 44);
    EXPECT_EQ(grid.chunk_count(), 1u);
    // The recreated chunk must start out empty: the 11 stored here earlier may not reappear.
    EXPECT_TRUE(grid.get(Vec2I64(1, 1)).is_none());
}

// A unique_ptr cannot be copied, so this compiles only as long as set and remove move the value
// the whole way.
TEST(SparseGrid2DTest, ValuesAreMovedInAndOut) {
    SparseGrid2D<std::unique_ptr<int>> grid;
    grid.set(Vec2I64(5, -5), std::make_unique<int>(9));
    std::optional<std::unique_ptr<int>> taken = grid.remove(Vec2I64(5, -5));
    ASSERT_TRUE(taken.has_value() && *taken != nullptr);
    EXPECT_EQ(**taken, 9);
}

TEST(SparseGrid2DTest, DestroyingTheGridDestroysItsValues) {
    std::vector<std::weak_ptr<int>> watches;
    {
        SparseGrid2D<std::shared_ptr<int>> grid;
        for (const Vec2I64 point : {Vec2I64(0, 0), Vec2I64(1, 0), Vec2I64(-100, 100)}) {
            // The shared pointer is passed as a temporary, so once set has returned the grid is
            // the only owner and the watch follows the grid's lifetime. The first two points share
            // a chunk, and the third lies in chunk (-4, 3).
            watches.push_back(grid.set(point, std::make_shared<int>(1)));
        }
        for (const auto& watch : watches) {
            EXPECT_FALSE(watch.expired());
        }
    }
    for (const auto& watch : watches) {
        EXPECT_TRUE(watch.expired());
    }
}

// The extremes are where an intermediate step of the split, such as negating the minimum, could
// overflow. No such step may fail here.
TEST(SparseGrid2DTest, ExtremePointsAreStoredLikeAnyOther) {
    SparseGrid2D<int> grid;
    const Vec2I64 lowest(min_i64, min_i64);
    const Vec2I64 highest(max_i64, max_i64);
    const auto low_split = grid.split_coord(lowest);
    const auto high_split = grid.split_coord(highest);
    EXPECT_EQ(low_split.chunk, Vec2I64(-(std::int64_t{1} << 58), -(std::int64_t{1} << 58)));
    EXPECT_EQ(low_split.local, Vec2U64(0, 0));
    EXPECT_EQ(high_split.chunk, Vec2I64((std::int64_t{1} << 58) - 1, (std::int64_t{1} << 58) - 1));
    EXPECT_EQ(high_split.local, Vec2U64(31, 31));

    grid.set(lowest, 1);
    grid.set(highest, 2);
    EXPECT_EQ(grid.chunk_count(), 2u);
    EXPECT_EQ(grid.get(lowest), std::optional<int>(1));
    EXPECT_EQ(grid.get(highest), std::optional<int>(2));
    EXPECT_EQ(grid.remove(lowest), std::optional<int>(1));
    EXPECT_EQ(grid.remove(highest), std::optional<int>(2));
    EXPECT_EQ(grid.chunk_count(), 0u);
}

TEST(SparseGrid2DTest, ChunkSizeOneGivesEveryPointAChunkOfItsOwn) {
    auto grid = SparseGrid2D<int>::with_chunk_size(1);
    const std::vector<Vec2I64> points = {Vec2I64(0, 0), Vec2I64(1, 0), Vec2I64(0, 1),
                                         Vec2I64(-1, -1), Vec2I64(min_i64, max_i64)};
    int value = 0;
    for (const Vec2I64 point : points) {
        // With size 1 the chunk is the point itself and the only local cell is (0, 0), so chunks
        // and values are equal in number.
        const auto split = grid.split_coord(point);
        EXPECT_EQ(split.chunk, point);
        EXPECT_EQ(split.local, Vec2U64(0, 0));
        grid.set(point, ++value);
    }
    EXPECT_EQ(grid.chunk_count(), points.size());
    for (const Vec2I64 point : points) {
        grid.remove(point);
    }
    EXPECT_EQ(grid.chunk_count(), 0u);
}

struct SplitFailureCase {
    std::string name;
    std::int64_t chunk_size;
    Vec2I64 point;
    std::string message;
    std::string source_prefix;
};

// With a positive chunk size no step of the split can fail; zero and negative sizes reach
// the checks of each branch.
TEST(SparseGrid2DTest, SplitStepsFailWithTheirOwnLocation) {
    // Each prefix is the source text from the failing operand onwards, which identifies both the
    // branch and the step. For negative a the chunk is (a + 1) / s - 1 and the local part (a + 1)
    // % s + s - 1.
    const std::string floor_of_non_negative = "FLATLAND_CHECKED(a) / s)";
    const std::string floor_of_negative = "FLATLAND_CHECKED(a) + 1) / s - 1)";
    const std::string local_of_negative = "FLATLAND_CHECKED(a) + 1) % s + s - 1)";
    // With the minimum size, x = -1 gives 0 % s = 0, then 0 + s is the minimum, and subtracting 1
    // overflows. For x = -2 the remainder is -1, so adding s already overflows.
    const std::vector<SplitFailureCase> cases = {
        {"zero size, x >= 0", 0, Vec2I64(5, 0), "attempt to divide by zero", floor_of_non_negative},
        {"zero size, x < 0", 0, Vec2I64(-5, 0), "attempt to divide by zero", floor_of_negative},
        // x is split first, whatever y is.
        {"zero size, x = 0, y < 0", 0, Vec2I64(0, -5), "attempt to divide by zero",
         floor_of_non_negative},
        {"minimum size, x = -1", min_i64, Vec2I64(-1, 0), "attempt to subtract with overflow",
         local_of_negative},
        {"minimum size, x = -2", min_i64, Vec2I64(-2, 0), "attempt to add with overflow",
         local_of_negative},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Creating the grid with such a size succeeds; the checks are reached only when a point is
        // split.
        auto grid = SparseGrid2D<int>::with_chunk_size(c.chunk_size);
        expect_failure([&] { grid.get(c.point); }, c.message, sparse_file, c.source_prefix);
        expect_failure([&] { grid.set(c.point, 1); }, c.message, sparse_file, c.source_prefix);
        expect_failure([&] { grid.remove(c.point); }, c.message, sparse_file, c.source_prefix);
        EXPECT_EQ(grid.chunk_count(), 0u);
    }
}

TEST(SparseGrid2DTest, ChunkTooLargeToCountFailsAtTheFirstSet) {
    auto grid = SparseGrid2D<int>::with_chunk_size(std::int64_t{1} << 32);
    // The lookup succeeds because no chunk exists and none has to be built. The first set needs
    // 2^32 * 2^32 cells, which overflows in the cell count of the chunk's own grid.
    EXPECT_TRUE(grid.get(Vec2I64(1, 1)).is_none());
    expect_failure([&] { grid.set(Vec2I64(1, 1), 1); }, "attempt to multiply with overflow",
                   "include/flatland/grid_2d.hpp", "FLATLAND_CHECKED(size.x) * size.y");
    // A chunk that could not be built must not leave an entry behind.
    EXPECT_EQ(grid.chunk_count(), 0u);
}

TEST(ChunkHashTest, MixesBothComponents) {
    // Fixed seeds keep the result the same on every run.
    const ChunkHash hash(0x0123456789ABCDEFu, 0xFEDCBA9876543210u);
    std::set<std::size_t> seen;
    for (std::int64_t x = -32; x < 32; ++x) {
        for (std::int64_t y = -32; y < 32; ++y) {
            seen.insert(hash(Vec2I64(x, y)));
        }
    }
    // The set drops duplicates, so 4096 entries mean that no two keys collided. A plain sum of the
    // components would confuse (1, 2) with (2, 1), and a plain exclusive or would give 0 for the
    // whole diagonal.
    EXPECT_EQ(seen.size(), 64u * 64u);
    // Swapped components, and neighbours on the diagonal, land apart.
    EXPECT_NE(hash(Vec2I64(1, 2)), hash(Vec2I64(2, 1)));
    EXPECT_NE(hash(Vec2I64(1, 1)), hash(Vec2I64(2, 2)));
}

TEST(ChunkHashTest, LowBitsDependOnHighBitsOfTheKey) {
    // Maps pick buckets from the low bits; keys that differ only far up must still spread.
    const ChunkHash hash(1, 2);
    std::set<std::size_t> low_bits;
    for (std::int64_t i = 0; i < 64; ++i) {
        // The keys differ only in bits 40 to 45, so a hash that passed them straight through would
        // yield a single low byte. An even spread gives about 57 distinct values out of 64 keys,
        // well above the limit of 32.
        low_bits.insert(hash(Vec2I64(i << 40, 0)) & 0xFF);
    }
    EXPECT_GT(low_bits.size(), 32u);
}

// The key is the same in both calls, so the results can differ only through the seeds.
TEST(ChunkHashTest, EveryMapGetsItsOwnSeed) {
    const Vec2I64 key(3, -3);
    const auto first = ChunkHash::random_seeded()(key);
    const auto second = ChunkHash::random_seeded()(key);
    EXPECT_NE(first, second);
}

}  // namespace
}  // namespace flatland::collections

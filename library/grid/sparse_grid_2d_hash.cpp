#include <cstdint>
#include <random>

#include <flatland/detail/sparse_grid_2d_hash.hpp>

namespace flatland::detail {

ChunkHash ChunkHash::random_seeded() {
    // One std::random_device read per thread, not per map: maps are cheap to create.
    thread_local std::mt19937_64 generator{[] {
        std::random_device device;
        std::seed_seq seeds{device(), device(), device(), device()};
        return std::mt19937_64(seeds);
    }()};
    const std::uint64_t seed0 = generator();
    const std::uint64_t seed1 = generator();
    return ChunkHash(seed0, seed1);
}

}  // namespace flatland::detail

#pragma once

// ChunkHash: the seeded hash of the sparse grid's chunk coordinates.

#include <array>
#include <cstddef>
#include <cstdint>

#include <flatland/vec2.hpp>

namespace flatland::detail {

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

}  // namespace flatland::detail

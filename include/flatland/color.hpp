#pragma once

// Color: four 8-bit channels, red, green, blue and alpha, in that order.

#include <cstdint>
#include <string>

namespace flatland::color::color_type {

struct Color {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;

    constexpr Color() noexcept = default;
    constexpr Color(std::uint8_t r_, std::uint8_t g_, std::uint8_t b_, std::uint8_t a_) noexcept
        : r(r_), g(g_), b(b_), a(a_) {}

    // 0xRRGGBBAA, most significant byte first. Six written digits still make a 32-bit
    // number: 0xFF0000 is green, not red.
    static constexpr Color from_hex(std::uint32_t hex) noexcept {
        return Color(static_cast<std::uint8_t>(hex >> 24), static_cast<std::uint8_t>(hex >> 16),
                     static_cast<std::uint8_t>(hex >> 8), static_cast<std::uint8_t>(hex));
    }

    friend constexpr bool operator==(const Color&, const Color&) noexcept = default;

    // Color { r: 1, g: 2, b: 3, a: 4 }
    friend void write_text_form(std::string& out, const Color& color);
};

}  // namespace flatland::color::color_type

namespace flatland::color {
using color_type::Color;
}  // namespace flatland::color

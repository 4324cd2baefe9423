#pragma once

// The console's four colour bits (bit 0 blue, bit 1 green, bit 2 red, bit 3 intensity) and
// the terminal colour numbers (red 1, green 2, blue 4, bright +8) are ordered differently.

#include <cstdint>

#include "console/console_channel.hpp"

namespace flatland::harness::detail {

std::uint8_t console_bits_from_color(TermColor color);
TermColor color_from_console_bits(std::uint8_t bits);

}  // namespace flatland::harness::detail

#include "console/console_color_bits.hpp"

namespace flatland::harness::detail {

namespace {

// Red and blue trade places; green stays. The mapping is its own inverse.
constexpr unsigned swap_red_and_blue(unsigned bits) {
    return ((bits & 1U) << 2) | (bits & 2U) | ((bits & 4U) >> 2);
}

}  // namespace

std::uint8_t console_bits_from_color(TermColor color) {
    const auto number = static_cast<unsigned>(color);
    const unsigned intensity = number > 7 ? 8U : 0U;
    return static_cast<std::uint8_t>(intensity | swap_red_and_blue(number & 7U));
}

TermColor color_from_console_bits(std::uint8_t bits) {
    const unsigned bright = (bits & 8U) != 0 ? 8U : 0U;
    return static_cast<TermColor>(bright + swap_red_and_blue(bits & 7U));
}

}  // namespace flatland::harness::detail

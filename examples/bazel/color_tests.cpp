// Colours and their text forms.

#include <cstdint>

#include <flatland/check.hpp>
#include <flatland/color.hpp>
#include <flatland/harness.hpp>
#include <flatland/text_form.hpp>

namespace example::color {

using flatland::color::Color;
using flatland::core::text_form;
using flatland::harness::ExpectedFailure;

// Four different bytes, so a swapped pair of channels would show: 0x01 in the top eight bits
// becomes r, 0x04 in the bottom eight becomes a.
FLATLAND_TEST(from_hex_reads_red_first) {
    FLATLAND_ASSERT_EQ(Color::from_hex(0x01020304), Color(1, 2, 3, 4));
}

FLATLAND_TEST(from_hex_of_the_extremes) {
    FLATLAND_ASSERT_EQ(Color::from_hex(0xFFFFFFFF), Color(255, 255, 255, 255));
    FLATLAND_ASSERT_EQ(Color::from_hex(0), Color());
}

FLATLAND_TEST(each_channel_has_its_own_byte) {
    FLATLAND_ASSERT_EQ(Color::from_hex(0xFF000000), Color(255, 0, 0, 0));
    FLATLAND_ASSERT_EQ(Color::from_hex(0x00FF0000), Color(0, 255, 0, 0));
    FLATLAND_ASSERT_EQ(Color::from_hex(0x0000FF00), Color(0, 0, 255, 0));
    FLATLAND_ASSERT_EQ(Color::from_hex(0x000000FF), Color(0, 0, 0, 255));
}

FLATLAND_TEST(the_default_is_transparent_black) {
    const Color color;
    // Channels are unsigned, so the sum is 0 only when each of the four is 0.
    FLATLAND_ASSERT_EQ(color.r + color.g + color.b + color.a, 0);
}

FLATLAND_TEST(equality_compares_every_channel) {
    // The pairs differ only in the last and only in the first channel, so a comparison that
    // skipped either end would be caught.
    FLATLAND_ASSERT(Color(1, 2, 3, 4) != Color(1, 2, 3, 5));
    FLATLAND_ASSERT(Color(1, 2, 3, 4) != Color(0, 2, 3, 4));
}

FLATLAND_TEST(from_hex_is_usable_in_constant_expressions) {
    // constexpr makes the compiler itself evaluate from_hex; the second byte of 0xFFA500FF, 0xA5,
    // is green.
    constexpr Color orange = Color::from_hex(0xFFA500FF);
    FLATLAND_ASSERT_EQ(orange.g, std::uint8_t{0xA5});
}

FLATLAND_TEST(the_text_form_names_every_channel) {
    FLATLAND_ASSERT_EQ(text_form(Color(1, 2, 3, 4)), "Color { r: 1, g: 2, b: 3, a: 4 }");
}

// Six written digits still make a 32-bit number: 0xFF0000 is a transparent green, not red.
FLATLAND_TEST_WITH(six_hex_digits_are_not_rgb, {.expected_failure = ExpectedFailure::any()}) {
    FLATLAND_ASSERT_EQ(Color::from_hex(0xFF0000), Color(255, 0, 0, 255));
}

FLATLAND_TEST_WITH(
    a_failed_comparison_shows_both_colors,
    {.expected_failure = ExpectedFailure::with_message("Color { r: 0, g: 0, b: 255, a: 0 }")}) {
    // One side sets only blue, the other only alpha; the expected text is the form of the left
    // one.
    FLATLAND_ASSERT_EQ(Color::from_hex(0x0000FF00), Color::from_hex(0x000000FF));
}

// Every 32-bit value read back from its channels: thorough but slow, so it runs only when asked
// for with --ignored.
FLATLAND_TEST_WITH(every_hex_value_round_trips, {.ignored = true}) {
    std::uint32_t hex = 0;
    // The check comes after the body, so 0 is tested too, and the loop ends when ++hex wraps from
    // 0xFFFFFFFF to 0.
    do {
        const Color color = Color::from_hex(hex);
        // Each channel is widened before its shift; promoted to int instead, 255 << 24 would not
        // fit.
        const std::uint32_t back = std::uint32_t{color.r} << 24 | std::uint32_t{color.g} << 16 |
                                   std::uint32_t{color.b} << 8 | color.a;
        FLATLAND_ASSERT_EQ(back, hex);
    } while (++hex != 0);
}

}  // namespace example::color

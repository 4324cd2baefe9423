/*
 * Checks how a colour is packed, compared and printed. HexCase rows run through one parameterized
 * body that compares channel by channel, so a swapped byte shows which channel is wrong. The
 * remaining tests cover the constructor, equality and the text form, which is also what a failed
 * equality check prints for both sides.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>

#include <flatland/check.hpp>
#include <flatland/color.hpp>
#include <flatland/text_form.hpp>

#include "support/capture_failure.hpp"

namespace flatland::color {
namespace {

// Evaluated while compiling, so the file stops building if from_hex, the constructor or the
// comparison can no longer run in a constant expression.
static_assert(Color::from_hex(0x01020304) == Color(1, 2, 3, 4), "usable in constant expressions");

struct HexCase {
    std::uint32_t hex;
    Color expected;
};

void PrintTo(const HexCase& c, std::ostream* out) {
    *out << "0x" << std::hex << c.hex << " -> " << core::text_form(c.expected);
}

class ColorFromHexTest : public ::testing::TestWithParam<HexCase> {};

TEST_P(ColorFromHexTest, ChannelsAreTheBytesFromTheMostSignificant) {
    const auto [hex, expected] = GetParam();
    const Color color = Color::from_hex(hex);
    EXPECT_EQ(color.r, expected.r);
    EXPECT_EQ(color.g, expected.g);
    EXPECT_EQ(color.b, expected.b);
    EXPECT_EQ(color.a, expected.a);
}

INSTANTIATE_TEST_SUITE_P(
    Packed, ColorFromHexTest,
    ::testing::Values(
        HexCase{0x00000000, Color(0, 0, 0, 0)}, HexCase{0xFFFFFFFF, Color(255, 255, 255, 255)},
        HexCase{0xFF000000, Color(255, 0, 0, 0)},
        // Six digits are still a 32-bit number: green, not an opaque red.
        HexCase{0xFF0000, Color(0, 255, 0, 0)}, HexCase{0x0000FF00, Color(0, 0, 255, 0)},
        HexCase{0x000000FF, Color(0, 0, 0, 255)}, HexCase{0x01020304, Color(1, 2, 3, 4)},
        HexCase{0x80C0E0F0, Color(0x80, 0xC0, 0xE0, 0xF0)}));

TEST(ColorTest, ConstructorKeepsTheChannelsInOrder) {
    const Color color(10, 20, 30, 40);
    EXPECT_EQ(color.r, 10);
    EXPECT_EQ(color.g, 20);
    EXPECT_EQ(color.b, 30);
    EXPECT_EQ(color.a, 40);
}

// Each unequal colour differs from the base in a different channel, so a comparison that skipped
// one channel would fail exactly one of these lines.
TEST(ColorTest, ColoursDifferingInOneChannelAreNotEqual) {
    const Color base(1, 2, 3, 4);
    EXPECT_TRUE(base == Color(1, 2, 3, 4));
    EXPECT_FALSE(base == Color(9, 2, 3, 4));
    EXPECT_FALSE(base == Color(1, 9, 3, 4));
    EXPECT_FALSE(base == Color(1, 2, 9, 4));
    EXPECT_FALSE(base == Color(1, 2, 3, 9));
    EXPECT_TRUE(base != Color(1, 2, 3, 5));
}

TEST(ColorTest, TextFormIsARecordInDecimal) {
    EXPECT_EQ(core::text_form(Color(1, 2, 3, 4)), "Color { r: 1, g: 2, b: 3, a: 4 }");
    // The bytes FF, 00, 0A and 64 print as 255, 0, 10 and 100.
    EXPECT_EQ(core::text_form(Color::from_hex(0xFF000A64)),
              "Color { r: 255, g: 0, b: 10, a: 100 }");
}

TEST(ColorTest, FailedEqualityShowsBothColours) {
    const auto failure = testing::capture_failure(
        [] { FLATLAND_ASSERT_EQ(Color::from_hex(0xFF0000), Color(255, 0, 0, 255)); });
    // An ASSERT, because the next statement dereferences the result and must not run when no
    // failure was captured.
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->message,
              "assertion failed: `(left == right)`\n"
              "  left: `Color { r: 0, g: 255, b: 0, a: 0 }`,\n"
              " right: `Color { r: 255, g: 0, b: 0, a: 255 }`");
}

}  // namespace
}  // namespace flatland::color

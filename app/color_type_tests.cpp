/*
 * Checks that a 32-bit hex value unpacks into the four Color components from the highest byte
 * down.
 */
#include "color_type_tests.hpp"

#include <flatland/check.hpp>
#include <flatland/color.hpp>

namespace flatland::color::color_type::tests {

void test_from_hex() {
    FLATLAND_ASSERT_EQ(Color::from_hex(0x00000000), Color(0, 0, 0, 0));
    FLATLAND_ASSERT_EQ(Color::from_hex(0xFF000000), Color(255, 0, 0, 0));
    FLATLAND_ASSERT_EQ(Color::from_hex(0x00FF0000), Color(0, 255, 0, 0));
    FLATLAND_ASSERT_EQ(Color::from_hex(0x0000FF00), Color(0, 0, 255, 0));
    FLATLAND_ASSERT_EQ(Color::from_hex(0x000000FF), Color(0, 0, 0, 255));
    // Four different bytes at once: 0x01 is the top byte and lands first, 0x04 is the lowest and
    // lands last.
    FLATLAND_ASSERT_EQ(Color::from_hex(0x01020304), Color(1, 2, 3, 4));
}

}  // namespace flatland::color::color_type::tests

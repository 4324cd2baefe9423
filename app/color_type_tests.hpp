#pragma once

// The test bodies of this module in flatland-tests.

namespace flatland::color::color_type::tests {

void test_from_hex();

}  // namespace flatland::color::color_type::tests

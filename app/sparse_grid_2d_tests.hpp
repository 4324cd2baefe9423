#pragma once

// The test bodies of this module in flatland-tests.

namespace flatland::collections::sparse_grid_2d::tests {

void test_basic_setting_removing();
void test_setting_getting_around_zero();
void test_setting_at_chunk_borders();

}  // namespace flatland::collections::sparse_grid_2d::tests

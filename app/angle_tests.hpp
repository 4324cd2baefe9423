#pragma once

// The test bodies of this module in flatland-tests.

namespace flatland::glmh::angle::tests {

void angle_to_dir();
void dir_to_angle();

}  // namespace flatland::glmh::angle::tests

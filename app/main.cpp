// flatland-tests: the library's six tests and the console runner.

#include <flatland/harness.hpp>

#include "angle_tests.hpp"
#include "color_type_tests.hpp"
#include "sparse_grid_2d_tests.hpp"

namespace {

using flatland::harness::test_body;
using flatland::harness::TestDescriptor;
namespace sparse_grid_tests = flatland::collections::sparse_grid_2d::tests;
namespace color_tests = flatland::color::color_type::tests;
namespace angle_tests = flatland::glmh::angle::tests;

// The name is written out by hand and follows the function's namespace path without the leading
// flatland::, so renaming a test means changing both. The test is a template argument of
// test_body, so each descriptor points to an instantiation of its own.
constexpr TestDescriptor basic_setting_removing{
    .name = "collections::sparse_grid_2d::tests::test_basic_setting_removing",
    .function = &test_body<&sparse_grid_tests::test_basic_setting_removing>,
};
constexpr TestDescriptor setting_getting_around_zero{
    .name = "collections::sparse_grid_2d::tests::test_setting_getting_around_zero",
    .function = &test_body<&sparse_grid_tests::test_setting_getting_around_zero>,
};
constexpr TestDescriptor setting_at_chunk_borders{
    .name = "collections::sparse_grid_2d::tests::test_setting_at_chunk_borders",
    .function = &test_body<&sparse_grid_tests::test_setting_at_chunk_borders>,
};
constexpr TestDescriptor from_hex{
    .name = "color::color_type::tests::test_from_hex",
    .function = &test_body<&color_tests::test_from_hex>,
};
constexpr TestDescriptor angle_to_dir{
    .name = "glmh::angle::tests::angle_to_dir",
    .function = &test_body<&angle_tests::angle_to_dir>,
};
constexpr TestDescriptor dir_to_angle{
    .name = "glmh::angle::tests::dir_to_angle",
    .function = &test_body<&angle_tests::dir_to_angle>,
};

// Only descriptors listed here reach the runner: a new test needs its descriptor above and an
// entry in this table. The pointers stay valid because the descriptors have static storage, which
// is also what lets their addresses appear in a constexpr array.
constexpr const TestDescriptor* test_table[] = {
    &basic_setting_removing,
    &setting_getting_around_zero,
    &setting_at_chunk_borders,
    &from_hex,
    &angle_to_dir,
    &dir_to_angle,
};

}  // namespace

// The runner's result becomes the exit status of the process.
int main(int argc, char** argv) {
    return flatland::harness::run_main(argc, argv, test_table);
}

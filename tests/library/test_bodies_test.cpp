// The library's own test bodies must pass against the library as built.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "angle_tests.hpp"
#include "color_type_tests.hpp"
#include "sparse_grid_2d_tests.hpp"
#include "support/capture_failure.hpp"

namespace flatland {
namespace {

// The body is a plain function pointer, so it takes no arguments and returns nothing; a failed
// check is its only way to report a problem.
struct Body {
    std::string name;
    void (*run)();
};

void PrintTo(const Body& body, std::ostream* out) {
    *out << body.name;
}

class TestBodyTest : public ::testing::TestWithParam<Body> {};

TEST_P(TestBodyTest, PassesWithoutAFailedCheck) {
    const auto failure = testing::capture_failure(GetParam().run);
    // The report is read only when the expectation fails, which is exactly when a failure is
    // present to dereference.
    EXPECT_FALSE(failure.has_value()) << failure->report;
}

// Bodies run here only if they are listed. The last argument turns each name into the test's
// suffix instead of a number, so names must be unique and consist of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Library, TestBodyTest,
    ::testing::Values(Body{"test_basic_setting_removing",
                           collections::sparse_grid_2d::tests::test_basic_setting_removing},
                      Body{"test_setting_getting_around_zero",
                           collections::sparse_grid_2d::tests::test_setting_getting_around_zero},
                      Body{"test_setting_at_chunk_borders",
                           collections::sparse_grid_2d::tests::test_setting_at_chunk_borders},
                      Body{"test_from_hex", color::color_type::tests::test_from_hex},
                      Body{"angle_to_dir", glmh::angle::tests::angle_to_dir},
                      Body{"dir_to_angle", glmh::angle::tests::dir_to_angle}),
    [](const ::testing::TestParamInfo<Body>& info) { return info.param.name; });

}  // namespace
}  // namespace flatland

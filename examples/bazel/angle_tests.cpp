// Planar angles and directions.

#include <cmath>
#include <limits>

#include <flatland/angle.hpp>
#include <flatland/check.hpp>
#include <flatland/harness.hpp>

namespace example::angle {

using flatland::Vec2;
using flatland::harness::ExpectedFailure;
using namespace flatland::glmh::angle;

// Used only to show that two equal infinities do not count as approximately equal.
constexpr float infinity = std::numeric_limits<float>::infinity();

FLATLAND_TEST(zero_points_along_x) {
    FLATLAND_ASSERT(approx_eq_v(angle_to_dir_2d(NONE), Vec2(1, 0)));
}

FLATLAND_TEST(the_quarter_turns_point_along_the_axes) {
    FLATLAND_ASSERT(approx_eq_v(angle_to_dir_2d(QUARTER), Vec2(0, 1)));
    FLATLAND_ASSERT(approx_eq_v(angle_to_dir_2d(HALF), Vec2(-1, 0)));
    FLATLAND_ASSERT(approx_eq_v(angle_to_dir_2d(-QUARTER), Vec2(0, -1)));
}

FLATLAND_TEST(angles_are_not_wrapped) {
    // The sum goes in as it is, a turn and a quarter. Rounding differs at the larger angle, so the
    // directions are compared approximately.
    FLATLAND_ASSERT(approx_eq_v(angle_to_dir_2d(FULL + QUARTER), angle_to_dir_2d(QUARTER)));
}

FLATLAND_TEST(minus_zero_gives_a_positive_zero_y) {
    const Vec2 dir = angle_to_dir_2d(-0.0f);
    // `-0.0f == 0.0f` holds, so only the sign bit can tell the two zeros apart. The sign matters
    // because `dir_2d_to_angle` picks HALF or -HALF by it.
    FLATLAND_ASSERT(!std::signbit(dir.y));
    FLATLAND_ASSERT_EQ(dir.x, 1.0f);
}

FLATLAND_TEST(the_length_of_a_direction_does_not_matter) {
    FLATLAND_ASSERT(approx_eq(dir_2d_to_angle(Vec2(0, 5)), QUARTER));
    // Equal components lie midway between the axes, however short the vector is.
    FLATLAND_ASSERT(approx_eq(dir_2d_to_angle(Vec2(0.001f, 0.001f)), HALF_QUARTER));
}

FLATLAND_TEST(the_sign_of_a_zero_y_picks_the_end_of_the_range) {
    FLATLAND_ASSERT_EQ(dir_2d_to_angle(Vec2(-1, 0.0f)), HALF);
    // The zero must stay a floating literal: the integer `-0` is plain 0 and would give HALF.
    FLATLAND_ASSERT_EQ(dir_2d_to_angle(Vec2(-1, -0.0f)), -HALF);
}

FLATLAND_TEST(directions_round_trip) {
    // Angles here must lie between -HALF and HALF, since a direction keeps no count of turns:
    // `FULL + 1.0f` would come back as about 1.
    for (const float angle : {-3.0f, -HALF_QUARTER, 0.25f, 1.0f, QUARTER, 3.0f}) {
        FLATLAND_ASSERT(approx_eq(dir_2d_to_angle(angle_to_dir_2d(angle)), angle));
    }
}

FLATLAND_TEST(normalize_keeps_the_direction) {
    // The length is 5, so the components become 3/5 and 4/5.
    FLATLAND_ASSERT(approx_eq_v(normalize(Vec2(3, 4)), Vec2(0.6f, 0.8f)));
    FLATLAND_ASSERT(approx_eq_v(normalize(Vec2(0, -2)), Vec2(0, -1)));
}

FLATLAND_TEST(approx_eq_is_strict_at_the_tolerance) {
    FLATLAND_ASSERT(approx_eq(1.0f, 1.0f + TOLERANCE / 2));
    // Starting from 0 makes the difference exactly TOLERANCE, with no rounding, so accepting
    // equality would fail here. The negative case needs the difference taken without its sign.
    FLATLAND_ASSERT(!approx_eq(0.0f, TOLERANCE));
    FLATLAND_ASSERT(!approx_eq(0.0f, -TOLERANCE));
}

FLATLAND_TEST(approx_eq_rejects_nan_and_infinities) {
    FLATLAND_ASSERT(!approx_eq(std::nanf(""), std::nanf("")));
    // Infinity minus infinity is NaN, which is less than nothing, so a test on the difference
    // rejects even equal infinities.
    FLATLAND_ASSERT(!approx_eq(infinity, infinity));
    FLATLAND_ASSERT(!approx_eq(-infinity, -infinity));
}

FLATLAND_TEST(approx_eq_v_needs_both_components) {
    FLATLAND_ASSERT(!approx_eq_v(Vec2(0, 0), Vec2(0, 1)));
    FLATLAND_ASSERT(!approx_eq_v(Vec2(0, 0), Vec2(1, 0)));
}

FLATLAND_TEST(the_turns_share_one_significand) {
    // Scaling by a power of two changes only the exponent, so exact equality holds.
    FLATLAND_ASSERT_EQ(FULL, 2 * HALF);
    FLATLAND_ASSERT_EQ(FULL, 4 * QUARTER);
    FLATLAND_ASSERT_EQ(FULL, 8 * HALF_QUARTER);
}

FLATLAND_TEST_WITH(
    a_quarter_turn_is_not_the_same_direction,
    {.expected_failure = ExpectedFailure::with_message("assertion failed: approx_eq_v")}) {
    // (0, 1) and (1, 0) differ in both components; the test passes because this assertion fails.
    FLATLAND_ASSERT(approx_eq_v(angle_to_dir_2d(QUARTER), angle_to_dir_2d(NONE)));
}

}  // namespace example::angle

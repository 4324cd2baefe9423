/*
 * Checks the two conversions between an angle and a 2D direction against known values, one
 * function for each way. Both compare within a tolerance, because float sines and cosines rarely
 * come out exact. Together the expected values fix the convention: zero points along +x and
 * positive angles turn towards +y.
 */
#include "angle_tests.hpp"

#include <flatland/angle.hpp>
#include <flatland/check.hpp>

namespace flatland::glmh::angle::tests {

void angle_to_dir() {
    FLATLAND_ASSERT(approx_eq_v(angle_to_dir_2d(NONE), Vec2(1.0f, 0.0f)));

    // The result has unit length, so the expected diagonal is normalised: (0.5, 0.5) becomes about
    // (0.707, 0.707).
    FLATLAND_ASSERT(approx_eq_v(angle_to_dir_2d(HALF_QUARTER), normalize(Vec2(0.5f, 0.5f))));

    FLATLAND_ASSERT(approx_eq_v(angle_to_dir_2d(QUARTER), Vec2(0.0f, 1.0f)));
    FLATLAND_ASSERT(
        approx_eq_v(angle_to_dir_2d(QUARTER + HALF_QUARTER), normalize(Vec2(-0.5f, 0.5f))));

    FLATLAND_ASSERT(approx_eq_v(angle_to_dir_2d(HALF), Vec2(-1.0f, 0.0f)));
    FLATLAND_ASSERT(approx_eq_v(angle_to_dir_2d(FULL), Vec2(1.0f, 0.0f)));

    // Negative angles turn the other way.
    FLATLAND_ASSERT(approx_eq_v(angle_to_dir_2d(-HALF_QUARTER), normalize(Vec2(0.5f, -0.5f))));

    FLATLAND_ASSERT(approx_eq_v(angle_to_dir_2d(-QUARTER), Vec2(0.0f, -1.0f)));
    FLATLAND_ASSERT(
        approx_eq_v(angle_to_dir_2d(-QUARTER - HALF_QUARTER), normalize(Vec2(-0.5f, -0.5f))));

    FLATLAND_ASSERT(approx_eq_v(angle_to_dir_2d(-HALF), Vec2(-1.0f, 0.0f)));
    FLATLAND_ASSERT(approx_eq_v(angle_to_dir_2d(-FULL), Vec2(1.0f, 0.0f)));

    // More than one turn, passed on unreduced.
    FLATLAND_ASSERT(approx_eq_v(angle_to_dir_2d(FULL + HALF), Vec2(-1.0f, 0.0f)));

    // The two full turns drop out and leave an eighth of a turn.
    FLATLAND_ASSERT(
        approx_eq_v(angle_to_dir_2d(FULL + FULL + HALF_QUARTER), normalize(Vec2(0.5f, 0.5f))));

    FLATLAND_ASSERT(approx_eq_v(angle_to_dir_2d(FULL + FULL + FULL), Vec2(1.0f, 0.0f)));

    FLATLAND_ASSERT(approx_eq_v(angle_to_dir_2d(-FULL - HALF), Vec2(-1.0f, 0.0f)));

    FLATLAND_ASSERT(
        approx_eq_v(angle_to_dir_2d(-FULL - FULL - HALF_QUARTER), normalize(Vec2(0.5f, -0.5f))));

    FLATLAND_ASSERT(approx_eq_v(angle_to_dir_2d(-FULL), Vec2(1.0f, 0.0f)));
}

void dir_to_angle() {
    FLATLAND_ASSERT(approx_eq(dir_2d_to_angle(Vec2(1.0f, 0.0f)), NONE));
    // The input need not have unit length: (0.5, 0.5) is about 0.707 long, and only the ratio and
    // signs of its parts decide the angle.
    FLATLAND_ASSERT(approx_eq(dir_2d_to_angle(Vec2(0.5f, 0.5f)), HALF_QUARTER));

    FLATLAND_ASSERT(approx_eq(dir_2d_to_angle(Vec2(0.0f, 1.0f)), QUARTER));
    // y is +0 here: with -0 atan2 would answer -pi.
    FLATLAND_ASSERT(approx_eq(dir_2d_to_angle(Vec2(-1.0f, 0.0f)), HALF));
    // Angles below the x axis come back negative: -3/8 of a turn here, not +5/8.
    FLATLAND_ASSERT(approx_eq(dir_2d_to_angle(Vec2(-0.5f, -0.5f)), -QUARTER - HALF_QUARTER));

    FLATLAND_ASSERT(approx_eq(dir_2d_to_angle(Vec2(0.0f, -1.0f)), -QUARTER));
}

}  // namespace flatland::glmh::angle::tests

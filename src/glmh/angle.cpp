/*
 * Converts between planar angles in radians and direction vectors, and checks both conversions
 * with test functions. Angles turn from the positive x axis towards positive y. The comparisons go
 * through a shared tolerance, because float sines and cosines seldom land exactly on 0 or 1.
 */
#include "glmh/angle.hpp"

#include <cmath>

#include "core/check.hpp"

#define GLM_ENABLE_EXPERIMENTAL
#include <glm/gtx/rotate_vector.hpp>

namespace flatland::glmh::angle {

Vec2 angle_to_dir_2d(float angle) {
    // Rotating (1, 0) yields (cos, sin), a unit vector. Any number of turns is accepted, so angles
    // a full turn apart give nearly the same direction.
    return glm::rotate(Vec2(1.0f, 0.0f), angle);
}

float dir_2d_to_angle(Vec2 dir) {
    // atan2 takes y first and answers within -pi to pi, so whole turns are lost. The length of the
    // vector does not matter.
    return std::atan2(dir.y, dir.x);
}

// glm::normalize multiplies by an inverse square root, which rounds differently.
Vec2 normalize(Vec2 v) {
    // The vector must not be zero: 0 / 0 gives NaN, which compares equal to nothing.
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    return Vec2(v.x / length, v.y / length);
}

bool approx_eq(float a, float b) {
    // The difference is absolute and does not wrap, so pi and -pi count as different angles
    // although they point the same way.
    return std::fabs(a - b) < TOLERANCE;
}

bool approx_eq_v(Vec2 a, Vec2 b) {
    return approx_eq(a.x, b.x) && approx_eq(a.y, b.y);
}

namespace tests {

void angle_to_dir() {
    FLATLAND_ASSERT(approx_eq_v(angle_to_dir_2d(NONE), Vec2(1.0f, 0.0f)));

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
    FLATLAND_ASSERT(approx_eq(dir_2d_to_angle(Vec2(0.5f, 0.5f)), HALF_QUARTER));

    FLATLAND_ASSERT(approx_eq(dir_2d_to_angle(Vec2(0.0f, 1.0f)), QUARTER));
    // y is +0 here: with -0 atan2 would answer -pi.
    FLATLAND_ASSERT(approx_eq(dir_2d_to_angle(Vec2(-1.0f, 0.0f)), HALF));
    // The third quadrant comes back as a negative angle, -3/4 pi rather than 5/4 pi.
    FLATLAND_ASSERT(approx_eq(dir_2d_to_angle(Vec2(-0.5f, -0.5f)), -QUARTER - HALF_QUARTER));

    FLATLAND_ASSERT(approx_eq(dir_2d_to_angle(Vec2(0.0f, -1.0f)), -QUARTER));
}

}  // namespace tests
}  // namespace flatland::glmh::angle

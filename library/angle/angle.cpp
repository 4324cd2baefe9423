/*
 * Converts between angles in radians and plane directions, and compares floats and vectors within
 * an absolute tolerance.
 */
#include <cmath>

#include <flatland/angle.hpp>
#include <flatland/check.hpp>

#define GLM_ENABLE_EXPERIMENTAL
#include <glm/gtx/rotate_vector.hpp>

namespace flatland::glmh::angle {

Vec2 angle_to_dir_2d(float angle) {
    return glm::rotate(Vec2(1.0f, 0.0f), angle);
}

float dir_2d_to_angle(Vec2 dir) {
    // The result lies in [-pi, pi]; (0, 1) gives pi/2.
    return std::atan2(dir.y, dir.x);
}

// glm::normalize multiplies by an inverse square root, which rounds differently.
Vec2 normalize(Vec2 v) {
    // `v` must not be zero: 0 / 0 makes both components NaN.
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    return Vec2(v.x / length, v.y / length);
}

bool approx_eq(float a, float b) {
    return std::fabs(a - b) < TOLERANCE;
}

bool approx_eq_v(Vec2 a, Vec2 b) {
    return approx_eq(a.x, b.x) && approx_eq(a.y, b.y);
}

}  // namespace flatland::glmh::angle

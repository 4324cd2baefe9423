#pragma once

// Planar angles: single-precision radians from the positive x axis towards the positive y
// axis, never wrapped into a range, and their conversion to and from unit directions.

#include <numbers>

#include <flatland/vec2.hpp>

namespace flatland::glmh::angle {

// The float nearest to each multiple of pi. All four non-zero ones share one significand, so
// FULL is exactly 2 * HALF, 4 * QUARTER and 8 * HALF_QUARTER.
inline constexpr float NONE = 0.0f;
inline constexpr float HALF_QUARTER = std::numbers::pi_v<float> / 4.0f;
inline constexpr float QUARTER = std::numbers::pi_v<float> / 2.0f;
inline constexpr float HALF = std::numbers::pi_v<float>;
inline constexpr float FULL = std::numbers::pi_v<float> * 2.0f;

// Absolute tolerance of approx_eq; a difference equal to it does not pass.
inline constexpr float TOLERANCE = 1e-6f;

// (1, 0) rotated by the angle: (cos a, sin a), except that -0 gives y = +0.
Vec2 angle_to_dir_2d(float angle);

// atan2(y, x) in single precision, in [-pi, pi]; the length of the vector does not matter.
float dir_2d_to_angle(Vec2 dir);

// Each component divided by the single-precision length sqrt(x * x + y * y).
Vec2 normalize(Vec2 v);

// |a - b| < TOLERANCE. False whenever a NaN is involved, and for equal infinities.
bool approx_eq(float a, float b);

// approx_eq on x, then (only if that holds) on y.
bool approx_eq_v(Vec2 a, Vec2 b);

}  // namespace flatland::glmh::angle

namespace flatland::glmh {
using angle::angle_to_dir_2d;
using angle::approx_eq;
using angle::approx_eq_v;
using angle::dir_2d_to_angle;
using angle::normalize;
}  // namespace flatland::glmh

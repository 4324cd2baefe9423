#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <flatland/angle.hpp>
#include <flatland/vec2.hpp>

namespace flatland::glmh::angle {
namespace {

std::uint32_t bits(float value) {
    return std::bit_cast<std::uint32_t>(value);
}

TEST(AngleTest, NamedAnglesAreTheNearestFloats) {
    EXPECT_EQ(bits(NONE), 0x00000000u);
    EXPECT_EQ(bits(HALF_QUARTER), 0x3F490FDBu);
    EXPECT_EQ(bits(QUARTER), 0x3FC90FDBu);
    EXPECT_EQ(bits(HALF), 0x40490FDBu);
    EXPECT_EQ(bits(FULL), 0x40C90FDBu);
    EXPECT_EQ(bits(TOLERANCE), 0x358637BDu);
}

TEST(AngleTest, DirectionOfZeroIsExactlyTheXAxis) {
    EXPECT_EQ(bits(angle_to_dir_2d(NONE).x), bits(1.0f));
    EXPECT_EQ(bits(angle_to_dir_2d(NONE).y), bits(0.0f));
    // The rotation adds +0 to sin(-0), so the y of a negative zero angle is +0.
    EXPECT_EQ(bits(angle_to_dir_2d(-0.0f).y), bits(0.0f));
}

struct DirectionCase {
    std::string name;
    float angle;
    Vec2 expected;
};

// The float constants lie slightly off the multiples of pi, which shows in the small
// components; the direction is (cos a, sin a) to the last bit.
TEST(AngleTest, DirectionIsTheCosineAndSineOfTheUnreducedAngle) {
    const std::vector<DirectionCase> cases = {
        {"QUARTER", QUARTER, Vec2(-4.371139e-8f, 1.0f)},
        {"HALF", HALF, Vec2(-1.0f, -8.742278e-8f)},
        {"FULL", FULL, Vec2(1.0f, 1.7484555e-7f)},
        {"FULL + FULL + HALF_QUARTER", FULL + FULL + HALF_QUARTER, Vec2(0.7071063f, 0.7071072f)},
        {"-QUARTER", -QUARTER, Vec2(-4.371139e-8f, -1.0f)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Vec2 dir = angle_to_dir_2d(c.angle);
        EXPECT_FLOAT_EQ(dir.x, c.expected.x);
        EXPECT_FLOAT_EQ(dir.y, c.expected.y);
        EXPECT_EQ(bits(dir.x), bits(std::cos(c.angle)));
        EXPECT_EQ(bits(dir.y), bits(std::sin(c.angle)));
    }
    // Sums of the constants are formed in single precision before the conversion.
    EXPECT_EQ(bits(FULL + FULL + HALF_QUARTER), bits(13.351769f));
    EXPECT_EQ(bits(FULL + HALF), bits(9.424778f));
}

struct AngleCase {
    std::string name;
    Vec2 dir;
    float expected;
};

TEST(AngleTest, AngleOfADirectionIsExactForAxesAndDiagonals) {
    const std::vector<AngleCase> cases = {
        {"+x", Vec2(1.0f, 0.0f), NONE},
        {"+x+y", Vec2(0.5f, 0.5f), HALF_QUARTER},
        {"+y", Vec2(0.0f, 1.0f), QUARTER},
        {"-x, +0", Vec2(-1.0f, 0.0f), HALF},
        {"-x-y", Vec2(-0.5f, -0.5f), -(QUARTER + HALF_QUARTER)},
        {"-y", Vec2(0.0f, -1.0f), -QUARTER},
        // The sign of a zero y decides between pi and -pi.
        {"-x, -0", Vec2(-1.0f, -0.0f), -HALF},
        {"origin", Vec2(0.0f, 0.0f), 0.0f},
        // Only the direction matters, not the length.
        {"long diagonal", Vec2(300.0f, 300.0f), HALF_QUARTER},
        {"short -y", Vec2(0.0f, -1e-20f), -QUARTER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bits(dir_2d_to_angle(c.dir)), bits(c.expected));
    }
}

// Dividing by the length rounds differently from multiplying by its inverse: (10, 10) and
// (-10, -5) come out otherwise that way.
TEST(AngleTest, NormalizeDividesByTheLength) {
    for (const Vec2 v : {Vec2(0.5f, 0.5f), Vec2(10.0f, 10.0f)}) {
        const Vec2 diagonal = normalize(v);
        EXPECT_EQ(bits(diagonal.x), bits(0.70710677f));
        EXPECT_EQ(bits(diagonal.y), bits(0.70710677f));
    }
    const Vec2 two_to_one = normalize(Vec2(-10.0f, -5.0f));
    EXPECT_EQ(bits(two_to_one.x), bits(-0.894427180f));
    EXPECT_EQ(bits(two_to_one.y), bits(-0.447213590f));
    const Vec2 three_four_five = normalize(Vec2(-3.0f, 4.0f));
    EXPECT_EQ(bits(three_four_five.x), bits(-3.0f / 5.0f));
    EXPECT_EQ(bits(three_four_five.y), bits(4.0f / 5.0f));
}

struct ApproxCase {
    std::string name;
    float a;
    float b;
    bool expected;
};

TEST(AngleTest, ApproxEqIsStrictlyWithinTheAbsoluteTolerance) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<ApproxCase> cases = {
        {"equal", 1.0f, 1.0f, true},
        {"signed zeros", -0.0f, 0.0f, true},
        {"difference equal to the tolerance", 0.0f, TOLERANCE, false},
        {"just below the tolerance", 0.0f, std::nextafter(TOLERANCE, 0.0f), true},
        {"eight units in the last place of 1", 1.0f, 1.0f + std::ldexp(1.0f, -20), true},
        {"sixteen units in the last place of 1", 1.0f, 1.0f + std::ldexp(1.0f, -19), false},
        // Absolute, not relative: large neighbours are far apart.
        {"neighbours near 1e6", 1e6f, std::nextafter(1e6f, 2e6f), false},
        {"NaN and zero", nan, 0.0f, false},
        {"NaN and NaN", nan, nan, false},
        {"equal infinities", inf, inf, false},
        {"equal negative infinities", -inf, -inf, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(approx_eq(c.a, c.b), c.expected);
        EXPECT_EQ(approx_eq(c.b, c.a), c.expected);
    }
}

TEST(AngleTest, ApproxEqVNeedsBothComponents) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(approx_eq_v(Vec2(1.0f, 2.0f), Vec2(1.0f + 5e-7f, 2.0f - 5e-7f)));
    EXPECT_FALSE(approx_eq_v(Vec2(1.0f, 2.0f), Vec2(1.0f, 2.1f)));
    EXPECT_FALSE(approx_eq_v(Vec2(1.0f, 2.0f), Vec2(1.1f, 2.0f)));
    EXPECT_FALSE(approx_eq_v(Vec2(nan, 0.0f), Vec2(nan, 0.0f)));
    EXPECT_FALSE(approx_eq_v(Vec2(0.0f, nan), Vec2(0.0f, 0.0f)));
}

}  // namespace
}  // namespace flatland::glmh::angle

// Curve resampling: bit-for-bit against an independent reading of the resampling rule,
// the wall defaults' known points, and the error for too few control points.
#include "curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <stdexcept>

namespace {

// The rule read directly: point k sits at fma(k, step, x0) and takes its value from the
// first segment whose end is not left of it (the last segment past the end).
std::vector<Pos> referenceResample(const std::vector<Pos>& c, uint64_t r)
{
    std::vector<Pos> out;
    const size_t n = c.size();
    // Needs r of at least 2: r = 1 would divide by zero and fma(0, inf, x0) would be NaN, so
    // resolutions 0 and 1 have tests of their own.
    const float step = (c[n - 1].x - c[0].x) / static_cast<float>(r - 1);
    for (uint64_t k = 0; k < r; ++k) {
        const float x = std::fma(static_cast<float>(k), step, c[0].x);
        size_t s = 0;
        // The bound stops s at n - 2, so an x that rounds past the end still uses the last
        // segment. The strict comparison keeps an x exactly on a control point in the segment to
        // its left, where t is 1.
        while (s + 2 < n && x > c[s + 1].x)
            ++s;
        const float t = (x - c[s].x) / (c[s + 1].x - c[s].x);
        // A separate multiply and add rounds twice and can differ from fma in the last bit, which
        // sameBits would report.
        out.push_back(Pos(x, std::fma(t, c[s + 1].y - c[s].y, c[s].y)));
    }
    return out;
}

// Stricter than ==, which takes 0.0 and -0.0 as equal.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(CurveResample, MatchesTheRuleBitForBitOverRandomControlPoints)
{
    std::mt19937 rng(7);
    // Gaps of at least 0.01 are well above float spacing at the x values reached here (below
    // 6000), so x strictly increases and no segment has zero width.
    std::uniform_real_distribution<float> gap(0.01f, 500.0f), value(-3.0f, 3.0f);
    for (uint64_t resolution : {2u, 3u, 17u, 100u, 257u}) {
        for (size_t count : {2u, 3u, 5u, 12u}) {
            std::vector<Pos> control;
            float x = value(rng) * 100;
            for (size_t i = 0; i < count; ++i, x += gap(rng))
                control.push_back(Pos(x, value(rng)));
            Curve curve;
            curve.resolution = resolution;
            curve.resample(control);
            const auto expected = referenceResample(control, resolution);
            ASSERT_EQ(curve.points.size(), expected.size());
            for (size_t k = 0; k < expected.size(); ++k) {
                EXPECT_TRUE(sameBits(curve.points[k].x, expected[k].x)) << "r " << resolution << " k " << k;
                EXPECT_TRUE(sameBits(curve.points[k].y, expected[k].y)) << "r " << resolution << " k " << k;
                EXPECT_EQ(curve.points[k].isSet, 1);
            }
            EXPECT_TRUE(sameBits(curve.points[0].x, control[0].x));
            EXPECT_TRUE(sameBits(curve.points[0].y, control[0].y));
        }
    }
}

TEST(CurveResample, WallReflectivityDefaultHasItsKnownPoints)
{
    Curve curve;
    curve.resolution = 100;
    curve.resample({Pos(0, 0.95f), Pos(12000, 0.80f), Pos(24000, 0.40f)});
    ASSERT_EQ(curve.points.size(), 100u);
    EXPECT_FLOAT_EQ(curve.points[1].x - curve.points[0].x, 242.42424f);
    EXPECT_EQ(curve.points[0].x, 0.0f);
    EXPECT_EQ(curve.points[0].y, 0.95f);
    EXPECT_EQ(curve.points[99].x, 24000.0f);
    EXPECT_FLOAT_EQ(curve.points[99].y, 0.4f);
    // The step is 24000 / 99 = 242.42424, so points 49 and 50 fall on either side of the control
    // point at 12000. Point 49 has t = 0.98990 and y = 0.95 - 0.15 * 0.98990 = 0.80152; point 50
    // has t = 0.01010 in the next segment and y = 0.80 - 0.40 * 0.01010 = 0.79596.
    EXPECT_FLOAT_EQ(curve.points[49].x, 11878.788f);
    EXPECT_FLOAT_EQ(curve.points[49].y, 0.80151516f);
    EXPECT_FLOAT_EQ(curve.points[50].x, 12121.212f);
    EXPECT_FLOAT_EQ(curve.points[50].y, 0.79595959f);
}

TEST(CurveResample, ZeroResolutionGivesAnEmptyCurve)
{
    Curve curve;
    // A point left from earlier shows that resolution 0 clears the curve rather than returning
    // early.
    curve.points = {Pos(1, 1)};
    curve.resolution = 0;
    EXPECT_NO_THROW(curve.resample({Pos(0, 0), Pos(1, 1)}));
    EXPECT_TRUE(curve.points.empty());
}

TEST(CurveResample, FewerThanTwoPointsThrowAndLeaveTheCurveAlone)
{
    for (const std::vector<Pos>& control : {std::vector<Pos>{}, std::vector<Pos>{Pos(3, 4)}}) {
        Curve curve;
        curve.resolution = 100;
        curve.points = {Pos(1, 2), Pos(5, 6)};
        try {
            curve.resample(control);
            FAIL() << "no exception for " << control.size() << " points";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "At least two points are required for interpolation.");
        }
        // The input has to be checked before points is cleared or resized, or the old curve would
        // be lost on the throw.
        ASSERT_EQ(curve.points.size(), 2u);
        EXPECT_EQ(curve.points[1].x, 5.0f);
        EXPECT_EQ(curve.resolution, 100u);
    }
}

TEST(CurveResample, SingleResolutionGivesTheFirstControlPoint)
{
    Curve curve;
    curve.resolution = 1;
    curve.resample({Pos(2, 3), Pos(4, 5)});
    ASSERT_EQ(curve.points.size(), 1u);
    EXPECT_EQ(curve.points[0].x, 2.0f);
    EXPECT_EQ(curve.points[0].y, 3.0f);
}

TEST(Pos, FlagFollowsConstructionAndCopiesButNotInPlaceEdits)
{
    // The flag records which constructor ran: 0 for a default Pos, including those made by resize,
    // and 1 for one built from coordinates. Assigning x leaves it as it was.
    Pos blank;
    EXPECT_EQ(blank.isSet, 0);
    std::vector<Pos> points(1);
    points.resize(3);
    EXPECT_EQ(points[2].isSet, 0);
    EXPECT_EQ(points[2].x, 0.0f);
    blank.x = 4;
    EXPECT_EQ(blank.isSet, 0);
    Pos built(1, 2);
    Pos copy = built;
    EXPECT_EQ(copy.isSet, 1);
}

}  // namespace

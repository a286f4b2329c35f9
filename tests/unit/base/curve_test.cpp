// Curve resampling and reading: resampling bit-for-bit against an independent reading of
// the rule, the wall defaults' known points, the error for too few control points, and
// interpolation held at the ends, also on curves a bad state document could leave behind.
#include "base/curve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <stdexcept>

namespace {

// The rule read directly: point k sits at fma(k, step, x0) and takes its value from the
// first segment whose end is not left of it (the last segment past the end).
std::vector<Pos> referenceResample(const std::vector<Pos>& c, uint64_t r)
{
    std::vector<Pos> out;
    const size_t n = c.size();
    const float step = (c[n - 1].x - c[0].x) / static_cast<float>(r - 1);
    for (uint64_t k = 0; k < r; ++k) {
        const float x = std::fma(static_cast<float>(k), step, c[0].x);
        size_t s = 0;
        while (s + 2 < n && x > c[s + 1].x)
            ++s;
        const float t = (x - c[s].x) / (c[s + 1].x - c[s].x);
        out.push_back(Pos(x, std::fma(t, c[s + 1].y - c[s].y, c[s].y)));
    }
    return out;
}

bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(CurveResample, MatchesTheRuleBitForBitOverRandomControlPoints)
{
    std::mt19937 rng(7);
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
    EXPECT_FLOAT_EQ(curve.points[49].x, 11878.788f);
    EXPECT_FLOAT_EQ(curve.points[49].y, 0.80151516f);
    EXPECT_FLOAT_EQ(curve.points[50].x, 12121.212f);
    EXPECT_FLOAT_EQ(curve.points[50].y, 0.79595959f);
}

TEST(CurveResample, ZeroResolutionGivesAnEmptyCurve)
{
    Curve curve;
    curve.points = {Pos(1, 1)};
    curve.resolution = 0;
    EXPECT_NO_THROW(curve.resample({Pos(0, 0), Pos(1, 1)}));
    EXPECT_TRUE(curve.points.empty());
}

TEST(CurveResample, FewerThanTwoPointsThrowAndLeaveTheCurveAlone)
{
    for (const std::vector<Pos>& control : {std::vector<Pos> {}, std::vector<Pos> {Pos(3, 4)}}) {
        Curve curve;
        curve.resolution = 100;
        curve.points = {Pos(1, 2), Pos(5, 6)};
        try {
            curve.resample(control);
            FAIL() << "no exception for " << control.size() << " points";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "At least two points are required for interpolation.");
        }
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

// --- Reading a curve ---

Curve curveOf(std::vector<Pos> points)
{
    Curve curve;
    curve.resolution = points.size();
    curve.points = std::move(points);
    curve.points.shrink_to_fit();  // a read past either end lands outside the allocation
    return curve;
}

struct ValueCase {
    float x;
    float expected;
};

TEST(CurveValueAt, InterpolatesBetweenKnotsAndHoldsBothEnds)
{
    const float inf = std::numeric_limits<float>::infinity();
    const Curve curve = curveOf({Pos(0, 1), Pos(2, 3), Pos(4, -1), Pos(10, 0)});
    const ValueCase cases[] = {
        {-inf, 1},  {-5, 1},       {0, 1},  // held at the first knot
        {1, 2},     {0.5f, 1.5f},  // first segment
        {2, 3},     {4, -1},  // exact interior knots
        {3, 1},     {3.5f, 0},  // falling segment
        {7, -0.5f}, {9.4f, -0.1f},  // last segment
        {10, 0},    {1e6f, 0},     {inf, 0},  // held at the last knot
    };
    for (const ValueCase& c : cases)
        EXPECT_NEAR(curve.valueAt(c.x), c.expected, 1e-6f) << "x " << c.x;
}

TEST(CurveValueAt, EmptyCurveAndNaNArgumentReadNaN)
{
    const Curve empty;
    const Curve sorted = curveOf({Pos(0, 1), Pos(1, 2), Pos(2, 3)});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (float x : {0.0f, -1.0f, 1e9f, std::numeric_limits<float>::infinity()})
        EXPECT_TRUE(std::isnan(empty.valueAt(x))) << "x " << x;
    EXPECT_TRUE(std::isnan(empty.valueAt(nan)));
    EXPECT_TRUE(std::isnan(sorted.valueAt(nan)));
}

TEST(CurveValueAt, SinglePointCurveIsConstant)
{
    const Curve curve = curveOf({Pos(5, 0.25f)});
    for (float x : {-100.0f, 4.999f, 5.0f, 5.001f, 1e7f})
        EXPECT_EQ(curve.valueAt(x), 0.25f) << "x " << x;
}

// A NaN first or last knot defeats the end checks, so the search can run off an end; such a
// curve reads NaN, like an empty one, rather than whatever lies beside the points.
TEST(CurveValueAt, NaNEndKnotsReadNaNInsteadOfPastTheEnds)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Curve nanFirst = curveOf({Pos(nan, 1), Pos(5, 2), Pos(6, 3)});
    const Curve nanLast = curveOf({Pos(0, 1), Pos(1, 2), Pos(nan, 3)});
    EXPECT_TRUE(std::isnan(nanFirst.valueAt(1)));
    EXPECT_TRUE(std::isnan(nanLast.valueAt(5)));
}

// Unsorted knots (a bad state document): the search still ends between two neighbouring
// knots that bracket x, so the value stays within the knots' values; with NaN knots it may
// also be NaN. Under AddressSanitizer a read past the points fails here.
TEST(CurveValueAt, UnsortedAndNaNKnotsStayWithinTheKnotValues)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> coordinate(-10.0f, 10.0f);
    std::uniform_int_distribution<int> count(1, 9), pick(0, 7);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int trial = 0; trial < 400; ++trial) {
        const bool withNaN = trial % 2 == 1;
        std::vector<Pos> points;
        const int n = count(rng);
        float lowest = std::numeric_limits<float>::infinity(), highest = -lowest;
        for (int i = 0; i < n; ++i) {
            const float x = withNaN && pick(rng) == 0 ? nan : coordinate(rng);
            const float y = coordinate(rng);
            lowest = std::min(lowest, y);
            highest = std::max(highest, y);
            points.push_back(Pos(x, y));
        }
        const Curve curve = curveOf(points);
        for (int k = 0; k < 20; ++k) {
            const float x = coordinate(rng) * 1.2f;
            const float v = curve.valueAt(x);
            if (withNaN && std::isnan(v))
                continue;
            ASSERT_FALSE(std::isnan(v)) << "trial " << trial << " x " << x;
            EXPECT_GE(v, lowest - 1e-4f) << "trial " << trial << " x " << x;
            EXPECT_LE(v, highest + 1e-4f) << "trial " << trial << " x " << x;
        }
    }
}

TEST(CurveValueAt, ReadsTheDefaultReflectivityAsItsPolyline)
{
    Curve curve;
    curve.resolution = 100;
    curve.resample({Pos(0, 0.95f), Pos(12000, 0.80f), Pos(24000, 0.40f)});
    // Away from the kink the resampled points lie on the control polyline.
    EXPECT_NEAR(curve.valueAt(6000), 0.875f, 1e-6f);
    EXPECT_NEAR(curve.valueAt(18000), 0.6f, 1e-6f);
    // At the kink it reads the chord between points 49 and 50, whose midpoint 12000 Hz is.
    EXPECT_NEAR(curve.valueAt(12000), (0.80151516f + 0.79595959f) / 2, 1e-6f);
}

}  // namespace

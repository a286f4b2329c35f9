// The wall record: its constructors' curves, and wall preparation: the unit direction and
// counter-clockwise normal, and the per-bin reflectivity and diffusivity tables read from
// the wall's curves with their 0.99 caps.
#include "scene/wall_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

const double kHalfPi = 1.5707963267948966;

WallModel wallBetween(Pos a, Pos b)
{
    return WallModel(WallPoint {a, 0}, WallPoint {b, 0});
}

Curve flatCurve(float value)
{
    Curve curve;
    curve.resolution = 2;
    curve.resample({Pos(0, value), Pos(24000, value)});
    return curve;
}

TEST(WallRecord, TheConstructorResamplesTheDefaultCurves)
{
    WallModel wall({Pos(-1, 0), 3}, {Pos(1, 0), 0});
    EXPECT_EQ(wall.start.selected, 3);
    EXPECT_EQ(wall.dirty, 1);
    EXPECT_EQ(wall.deleteMark, 0);
    EXPECT_EQ(wall.direction.isSet, 0);
    ASSERT_EQ(wall.reflectivity.points.size(), 100u);
    EXPECT_EQ(wall.reflectivity.points.front().y, 0.95f);
    EXPECT_EQ(wall.reflectivity.points.back().x, 24000.0f);
    ASSERT_EQ(wall.diffusivity.points.size(), 100u);
    EXPECT_EQ(wall.diffusivity.points.front().y, 0.0f);
    EXPECT_FLOAT_EQ(wall.diffusivity.points.back().y, 1.0f);
    EXPECT_TRUE(wall.reflectivityBins.empty());
}

struct GeometryCase {
    Pos start, end;
    Pos direction;  // hand computed
    Pos normal;  // direction turned a quarter turn counter-clockwise
};

TEST(WallPrepare, DirectionIsTheUnitVectorAndNormalTurnsCounterClockwise)
{
    const GeometryCase cases[] = {
        {Pos(0, 0), Pos(3, 4), Pos(0.6f, 0.8f), Pos(-0.8f, 0.6f)},
        {Pos(1, 1), Pos(1, -2), Pos(0, -1), Pos(1, 0)},
        {Pos(-2, 5), Pos(-7, 5), Pos(-1, 0), Pos(0, -1)},
        {Pos(2, 2), Pos(4, 4), Pos(0.70710678f, 0.70710678f), Pos(-0.70710678f, 0.70710678f)},
        {Pos(10, -3), Pos(10.001f, -3), Pos(1, 0), Pos(0, 1)},
    };
    for (const GeometryCase& c : cases) {
        WallModel wall = wallBetween(c.start, c.end);
        wall.prepare(8, 48000);
        EXPECT_NEAR(wall.direction.x, c.direction.x, 1e-6f) << c.end.x << "," << c.end.y;
        EXPECT_NEAR(wall.direction.y, c.direction.y, 1e-6f) << c.end.x << "," << c.end.y;
        EXPECT_NEAR(wall.normal.x, c.normal.x, 1e-6f) << c.end.x << "," << c.end.y;
        EXPECT_NEAR(wall.normal.y, c.normal.y, 1e-6f) << c.end.x << "," << c.end.y;
        EXPECT_EQ(wall.direction.isSet, 1);
        EXPECT_EQ(wall.normal.isSet, 1);
    }
}

TEST(WallPrepare, ArbitraryWallGivesAnOrthonormalRightHandedPair)
{
    WallModel wall = wallBetween(Pos(0.3f, -1.2f), Pos(10.7f, 4.4f));
    wall.prepare(4, 44100);
    const Pos along(10.4f, 5.6f);
    EXPECT_NEAR(dot(wall.direction, wall.direction), 1.0f, 1e-6f);
    EXPECT_NEAR(dot(wall.normal, wall.normal), 1.0f, 1e-6f);
    EXPECT_NEAR(dot(wall.direction, wall.normal), 0.0f, 1e-6f);
    EXPECT_NEAR(cross(wall.direction, wall.normal), 1.0f, 1e-6f);  // normal on the left
    EXPECT_NEAR(cross(wall.direction, along), 0.0f, 1e-5f);  // parallel to the wall
    EXPECT_GT(dot(wall.direction, along), 0.0f);  // from start to end
}

TEST(WallPrepare, ZeroLengthWallHasNaNDirectionAndNormal)
{
    WallModel wall = wallBetween(Pos(1.5f, 2.5f), Pos(1.5f, 2.5f));
    wall.prepare(4, 48000);
    EXPECT_TRUE(std::isnan(wall.direction.x));
    EXPECT_TRUE(std::isnan(wall.direction.y));
    EXPECT_TRUE(std::isnan(wall.normal.x));
    EXPECT_TRUE(std::isnan(wall.normal.y));
    EXPECT_EQ(wall.dirty, 0);
}

// The default curves: reflectivity through (0, 0.95), (12 kHz, 0.80), (24 kHz, 0.40);
// diffusivity f / 24 kHz. Bin b stands for b * 48000 / 256 = 187.5 b Hz.
TEST(WallPrepare, DefaultCurvesGiveTheirTablesAtEveryBin)
{
    WallModel wall = wallBetween(Pos(0, 0), Pos(1, 0));
    wall.prepare(128, 48000);
    ASSERT_EQ(wall.reflectivityBins.size(), 128u);
    ASSERT_EQ(wall.diffusivityBins.size(), 128u);
    EXPECT_EQ(wall.dirty, 0);

    EXPECT_FLOAT_EQ(wall.reflectivityBins[0], 0.95f);
    EXPECT_EQ(wall.diffusivityBins[0], 0.0f);
    // Bin 64 is 12 kHz, the midpoint of the chord between resampled points 49 and 50.
    EXPECT_NEAR(wall.reflectivityBins[64], (0.80151516f + 0.79595959f) / 2, 1e-6f);

    const double capped = std::tan(0.99 * kHalfPi);
    for (int b = 0; b < 128; ++b) {
        const double f = 187.5 * b;
        if (std::fabs(f - 12000) > 121.3) {  // outside the chord across the kink
            const double r = f <= 12000 ? 0.95 - 0.15 * f / 12000 : 0.8 - 0.4 * (f - 12000) / 12000;
            EXPECT_NEAR(wall.reflectivityBins[b], r, 1e-5) << "bin " << b;
        }
        const double d = f / 24000;
        const double expected = d < 0.99 ? std::tan(d * kHalfPi) : capped;
        EXPECT_NEAR(wall.diffusivityBins[b], expected, 1e-4 * expected + 1e-6) << "bin " << b;
    }
    // 23812.5 Hz is beyond diffusivity 0.99, 23625 Hz is not.
    EXPECT_NEAR(wall.diffusivityBins[127], 63.656741, 0.001);
    EXPECT_NEAR(wall.diffusivityBins[126], 1 / std::tan(0.015625 * kHalfPi), 0.01);
}

struct CapCase {
    float reflectivity, diffusivity;
    double expectedReflectivity, expectedDiffusivity;
};

TEST(WallPrepare, ReflectivityTakenInZeroToPointNineNineDiffusivityCappedAndMappedThroughTan)
{
    const CapCase cases[] = {
        {0.5f, 0.5f, 0.5, 1.0},  // tan(pi/4)
        {0.99f, 0.99f, 0.99, 63.6567},  // at the caps
        {1.0f, 1.0f, 0.99, 63.6567},  // tan(0.99 pi/2)
        {1.7f, 3.0f, 0.99, 63.6567},  // far above the caps
        {0.0f, 0.0f, 0.0, 0.0},        {-0.25f, -0.5f, 0.0, -1.0},  // a negative reflectivity would grow the IR
        {-1.5f, 0.5f, 0.0, 1.0},       {0.3f, 1.0f / 3, 0.3, 0.57735027},  // tan(pi/6)
    };
    for (const CapCase& c : cases) {
        WallModel wall = wallBetween(Pos(0, 0), Pos(0, 1));
        wall.reflectivity = flatCurve(c.reflectivity);
        wall.diffusivity = flatCurve(c.diffusivity);
        wall.prepare(16, 48000);
        ASSERT_EQ(wall.reflectivityBins.size(), 16u);
        for (int b = 0; b < 16; ++b) {
            EXPECT_NEAR(wall.reflectivityBins[b], c.expectedReflectivity, 1e-6) << c.reflectivity;
            EXPECT_NEAR(wall.diffusivityBins[b], c.expectedDiffusivity, 1e-3) << c.diffusivity;
        }
    }
}

// A curve over 1..2 kHz only: bins below read its first value, bins above its last.
TEST(WallPrepare, CurvesAreHeldBeyondTheirEnds)
{
    WallModel wall = wallBetween(Pos(0, 0), Pos(0, 1));
    wall.reflectivity.points = {Pos(1000, 0.2f), Pos(2000, 0.6f)};
    wall.diffusivity.points = {Pos(1000, 0.0f), Pos(2000, 0.5f)};
    wall.prepare(8, 8000);  // 500 Hz per bin
    const float reflectivity[8] = {0.2f, 0.2f, 0.2f, 0.4f, 0.6f, 0.6f, 0.6f, 0.6f};
    const double diffusivity[8] = {0, 0, 0, 0.41421356, 1, 1, 1, 1};  // tan(pi/8), tan(pi/4)
    for (int b = 0; b < 8; ++b) {
        EXPECT_NEAR(wall.reflectivityBins[b], reflectivity[b], 1e-6f) << "bin " << b;
        EXPECT_NEAR(wall.diffusivityBins[b], diffusivity[b], 1e-6) << "bin " << b;
    }
}

TEST(WallPrepare, SampleRateSetsTheBinFrequencies)
{
    WallModel wall = wallBetween(Pos(0, 0), Pos(0, 1));
    wall.prepare(128, 96000);  // 375 Hz per bin: bin 64 is 24 kHz, the curves' last point
    EXPECT_NEAR(wall.reflectivityBins[16], 0.875f, 1e-5f);  // 6 kHz
    EXPECT_NEAR(wall.reflectivityBins[32], (0.80151516f + 0.79595959f) / 2, 1e-6f);  // 12 kHz
    EXPECT_NEAR(wall.reflectivityBins[64], 0.4f, 1e-6f);
    EXPECT_NEAR(wall.reflectivityBins[127], 0.4f, 1e-6f);  // held beyond 24 kHz
    EXPECT_NEAR(wall.diffusivityBins[100], 63.656741, 0.001);
    EXPECT_NEAR(wall.diffusivityBins[16], 0.41421356, 1e-5);  // 6 kHz: tan(0.25 pi/2)
}

TEST(WallPrepare, EmptyCurvesGiveNaNInEveryBin)
{
    WallModel wall = wallBetween(Pos(0, 0), Pos(2, 0));
    wall.reflectivity.points.clear();
    wall.diffusivity.points.clear();
    wall.prepare(32, 48000);
    ASSERT_EQ(wall.reflectivityBins.size(), 32u);
    ASSERT_EQ(wall.diffusivityBins.size(), 32u);
    for (int b = 0; b < 32; ++b) {
        EXPECT_TRUE(std::isnan(wall.reflectivityBins[b])) << "bin " << b;
        EXPECT_TRUE(std::isnan(wall.diffusivityBins[b])) << "bin " << b;
    }
}

TEST(WallPrepare, BinCountResizesTheTablesAndNoBinsLeavesThemEmpty)
{
    WallModel wall = wallBetween(Pos(0, 0), Pos(2, 0));
    wall.prepare(128, 48000);
    wall.dirty = 1;
    wall.prepare(16, 48000);  // 1.5 kHz per bin now
    ASSERT_EQ(wall.reflectivityBins.size(), 16u);
    ASSERT_EQ(wall.diffusivityBins.size(), 16u);
    EXPECT_NEAR(wall.reflectivityBins[4], 0.875f, 1e-5f);  // 6 kHz
    EXPECT_NEAR(wall.reflectivityBins[12], 0.6f, 1e-5f);  // 18 kHz
    EXPECT_EQ(wall.dirty, 0);
    for (int bins : {0, -3}) {
        wall.dirty = 1;
        wall.prepare(bins, 48000);
        EXPECT_TRUE(wall.reflectivityBins.empty()) << bins;
        EXPECT_TRUE(wall.diffusivityBins.empty()) << bins;
        EXPECT_EQ(wall.dirty, 0) << bins;
        EXPECT_NEAR(wall.direction.x, 1.0f, 1e-6f) << bins;  // geometry still prepared
    }
}

}  // namespace

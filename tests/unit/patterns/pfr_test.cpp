// The pattern record: band building from rows, level lookup over angle and frequency, the
// baked gain table, and how a record's type selects and rebakes its shared pattern.
#include "patterns/pattern_library.h"
#include "patterns/pfr.h"
#include "scene/scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// Exercises Pfr from the bottom up: addBand turns rows in degrees and decibels into a curve in
// radians, levelDb reads the curves by angle and frequency, and bake stores the levels as linear
// gains. The selectPattern tests then check which pattern a source or mic record ends up with and
// when its table is baked again. The patterns returned by omniPattern, sourcePattern and
// micPattern are shared, so a bake through one record is visible to other tests in the same
// process. The tests that overwrite a gain by hand therefore use a local pattern or end on a fresh
// bake.
constexpr double kPi = 3.14159265358979323846;

std::vector<PatternRow> rowsAt(std::initializer_list<float> degrees, float level = 0)
{
    std::vector<PatternRow> rows;
    for (float d : degrees)
        rows.push_back({d, level});
    return rows;
}

TEST(PfrAddBand, WrapsAnglesIntoOneTurn)
{
    Pfr pfr;
    // Wrapped into one turn these become 330, 90 and 40 degrees, so the knots must come out in the
    // reverse of the order given.
    auto rows = rowsAt({-30, 90, 400});
    pfr.addBand(rows, 1000);
    const auto& k = pfr.bands[0].curve.points;
    ASSERT_EQ(k.size(), 3u);
    EXPECT_NEAR(k[0].x, 40 * kPi / 180, 1e-6);  // 400 degrees
    EXPECT_NEAR(k[1].x, kPi / 2, 1e-6);
    EXPECT_NEAR(k[2].x, 11 * kPi / 6, 1e-6);  // -30 degrees
    EXPECT_EQ(pfr.bands[0].curve.resolution, 3u);
    EXPECT_EQ(k[0].isSet, 1);
}

TEST(PfrAddBand, DropsRowsWithinAHundredthOfARadianOfTheRowBefore)
{
    Pfr pfr;
    // 360 degrees wraps to just above 0 rad, so the 0-degree row sorts first and stays.
    auto wrapped = std::vector<PatternRow> {{360, -1}, {0, -2}, {180, -3}};
    pfr.addBand(wrapped, 100);
    ASSERT_EQ(pfr.bands[0].curve.points.size(), 2u);
    EXPECT_EQ(pfr.bands[0].curve.points[0].y, -2.0f);

    // 0.6 degrees is 0.0105 rad from the first row but only 0.0052 rad from the 0.3-degree row. It
    // is still dropped, so each row is measured against its sorted neighbour even when that
    // neighbour was itself dropped.
    auto chain = std::vector<PatternRow> {{0, -1}, {0.3f, -2}, {0.6f, -3}, {90, -4}};
    pfr.addBand(chain, 200);
    ASSERT_EQ(pfr.bands[1].curve.points.size(), 2u);
    EXPECT_EQ(pfr.bands[1].curve.points[0].y, -1.0f);
    EXPECT_EQ(pfr.bands[1].curve.points[1].y, -4.0f);

    // The check looks for the level -9 instead of a knot count, because it only matters that the
    // NaN row never reaches the curve.
    auto withNan = std::vector<PatternRow> {{0, -1}, {NAN, -9}, {90, -4}};
    pfr.addBand(withNan, 300);
    for (const Pos& p : pfr.bands[2].curve.points)
        EXPECT_NE(p.y, -9.0f);
}

TEST(PfrAddBand, RowsOfExactlyEqualAngleKeepTheOneGivenFirst)
{
    // Whatever the sort does with ties, the first of the equal rows carries the level.
    Pfr pfr;
    // The -4.8 row wraps to 355.2 degrees, so five rows leave three knots: 0, 4.8 and 355.2. Of
    // the later zero rows only the one at -0.83 can be told apart from the first.
    auto rows = std::vector<PatternRow> {{0, -0.8f}, {4.8f, -1}, {-4.8f, -1}, {0, -0.83f}, {0, -0.8f}};
    pfr.addBand(rows, 187.5f);
    ASSERT_EQ(pfr.bands[0].curve.points.size(), 3u);
    EXPECT_EQ(pfr.bands[0].curve.points[0].x, 0.0f);
    EXPECT_EQ(pfr.bands[0].curve.points[0].y, -0.8f);
}

TEST(Omni, HasTwelveZeroKnotsPerBandAndBakesToUnity)
{
    const Pfr& omni = *omniPattern();
    EXPECT_EQ(omni.name, "Omni");
    EXPECT_EQ(omni.type, 0);
    ASSERT_EQ(omni.bands.size(), 9u);
    EXPECT_EQ(omni.bands.front().frequency, 125.0f);
    EXPECT_EQ(omni.bands.back().frequency, 32000.0f);
    for (const PfrBand& band : omni.bands) {
        ASSERT_EQ(band.curve.points.size(), 12u);
        for (size_t i = 0; i < 12; ++i) {
            EXPECT_NEAR(band.curve.points[i].x, i * kPi / 6, 1e-6);
            EXPECT_EQ(band.curve.points[i].y, 0.0f);
        }
    }
    // Baking a copy leaves the gain table of the shared pattern as it was. A level of 0 dB gives
    // 10^0, so the gains can be compared with 1 exactly.
    Pfr copy = omni;
    copy.bake(128, 100, 48000);
    for (const auto& row : copy.gains)
        for (float g : row)
            ASSERT_EQ(g, 1.0f);
}

TEST(PfrLevel, NoBandsIsZeroAndOneBandIgnoresFrequency)
{
    Pfr pfr;
    // Having no bands reads as 0 dB, unlike a band that has no knots, which reads as NaN.
    EXPECT_EQ(pfr.levelDb(1.0f, 500), 0.0f);
    auto rows = std::vector<PatternRow> {{0, -2}, {90, -6}};
    pfr.addBand(rows, 1000);
    EXPECT_EQ(pfr.levelDb(0.0f, 20), -2.0f);
    EXPECT_EQ(pfr.levelDb(0.0f, 40000), -2.0f);
    // 45 degrees lies halfway between the knots, so the level is halfway between -2 and -6.
    EXPECT_NEAR(pfr.levelDb(static_cast<float>(kPi / 4), 5), -4.0f, 1e-5);
    EXPECT_EQ(pfr.levelDb(3.0f, 5), -6.0f) << "held flat after the last knot, no wrap";
}

TEST(PfrLevel, InterpolatesLinearlyInFrequencyAndHoldsBeyondTheEndBands)
{
    Pfr pfr;
    for (float f : {100.0f, 200.0f, 400.0f}) {
        // The levels at 0 degrees are -1, -2 and -4, and at 180 degrees -10, -20 and -40. Each
        // band differs at both ends, so reading the wrong band or angle changes the result.
        auto rows = std::vector<PatternRow> {{0, -f / 100}, {180, -f / 10}};
        pfr.addBand(rows, f);
    }
    EXPECT_EQ(pfr.levelDb(0, 20), -1.0f);
    EXPECT_EQ(pfr.levelDb(0, 100), -1.0f);
    EXPECT_NEAR(pfr.levelDb(0, 150), -1.5f, 1e-6);
    EXPECT_EQ(pfr.levelDb(0, 200), -2.0f);
    // 300 Hz is the midpoint of 200 and 400 in hertz, giving -3. Interpolating over the logarithm
    // of frequency would give about -3.17 and fail.
    EXPECT_NEAR(pfr.levelDb(0, 300), -3.0f, 1e-6);
    EXPECT_EQ(pfr.levelDb(0, 1e5f), -4.0f);
    EXPECT_NEAR(pfr.levelDb(static_cast<float>(kPi / 2), 200), -11.0f, 1e-5);
}

TEST(PfrLevel, ABandWithoutKnotsIsNotANumber)
{
    Pfr pfr;
    std::vector<PatternRow> none;
    pfr.addBand(none, 100);
    EXPECT_TRUE(std::isnan(pfr.levelDb(0, 100)));
}

TEST(PfrBake, BuildsTheAngleByBinTableFromTheLevels)
{
    Pfr pfr;
    auto low = std::vector<PatternRow> {{0, -1}, {90, -10}, {355, -3}};
    auto high = std::vector<PatternRow> {{0, -2}, {90, -20}, {355, -6}};
    pfr.addBand(low, 1000);
    pfr.addBand(high, 4000);
    pfr.bake(128, 100, 48000);
    EXPECT_EQ(pfr.dirty, 0);
    EXPECT_EQ(pfr.bakedBins, 128);
    EXPECT_EQ(pfr.bakedAngles, 100);
    EXPECT_EQ(pfr.bakedRate, 48000.0f);
    // One hundred rows span a full turn with both ends included, so the scale is 99 / (2 pi) rows
    // per radian.
    EXPECT_FLOAT_EQ(pfr.angleScale, 15.756339f);
    ASSERT_EQ(pfr.gains.size(), 100u);
    ASSERT_EQ(pfr.gains[0].size(), 128u);
    // Bin 0 (0 Hz) and bin 5 (937.5 Hz) take the lowest band; row 0 its first knot,
    // row 99 (2 pi) its last.
    EXPECT_FLOAT_EQ(pfr.gains[0][0], std::pow(10.0f, -1.0f / 20));
    // The last knot is at 355 degrees, and its level is held up to 2 pi instead of blending back
    // towards the first knot.
    EXPECT_FLOAT_EQ(pfr.gains[99][5], std::pow(10.0f, -3.0f / 20));
    // Bin 16 is 3000 Hz: two thirds of the way to the higher band.
    EXPECT_NEAR(pfr.gains[0][16], std::pow(10.0, (-1.0 - 2.0 / 3.0) / 20), 1e-6);
    // Every entry is 10^(level/20) at the row's angle and the bin's frequency.
    for (int a : {7, 25, 74, 98}) {
        // The comparison below is exact, so the mix of float and double steps matters: computing
        // the angle another way could change its last bit and with it the gain.
        const float theta = static_cast<float>(static_cast<double>(a / 99.0f) * 2 * kPi);
        for (int b : {1, 40, 127})
            EXPECT_EQ(pfr.gains[a][b], std::pow(10.0f, pfr.levelDb(theta, 187.5f * b) / 20));
    }
    // The reader's row for 270 degrees is the one baked just below it.
    EXPECT_EQ(static_cast<int>(static_cast<float>(1.5 * kPi) * pfr.angleScale), 74);
}

TEST(PfrBake, DegenerateCountsDoNotCrash)
{
    Pfr pfr = makeOmniPfr();
    // A single angle leaves no step between rows, yet the one row must still hold usable gains.
    pfr.bake(4, 1, 48000);
    ASSERT_EQ(pfr.gains.size(), 1u);
    EXPECT_EQ(pfr.gains[0][2], 1.0f);
    // Negative counts must give an empty table and must not reach a container as a huge unsigned
    // size.
    pfr.bake(-3, -2, 48000);
    EXPECT_TRUE(pfr.gains.empty());
}

struct TypeCase {
    float type;
    int expected;  // pattern type chosen, starting from Omni
};

// GoogleTest prints a parameter through this operator, so a failing case shows its type value and
// not raw bytes.
std::ostream& operator<<(std::ostream& os, const TypeCase& c)
{
    return os << c.type;
}

class MicTypeRounding : public ::testing::TestWithParam<TypeCase> { };

TEST_P(MicTypeRounding, PicksTheNearestTypeOrKeepsTheCurrentPattern)
{
    // Starting from Omni makes an expected type of 0 mean that the current pattern was kept, as
    // for 7, -1, NaN and 1e20. The pattern must be baked in those cases too.
    MicModel mic;
    mic.pattern = omniPattern();
    mic.type = GetParam().type;
    mic.selectPattern(16, 10, 48000);
    ASSERT_NE(mic.pattern, nullptr);
    EXPECT_EQ(mic.pattern->type, GetParam().expected);
    EXPECT_EQ(mic.pattern->bakedBins, 16);
    EXPECT_EQ(mic.patternDirty, 0);
}

// 2.5 must give 3, which rules out rounding halves to even. 1e20 does not fit an int, so the range
// has to be settled without relying on that conversion.
INSTANTIATE_TEST_SUITE_P(Cases, MicTypeRounding,
                         ::testing::Values(TypeCase {2.5f, 3}, TypeCase {2.49f, 2}, TypeCase {0.4f, 0}, TypeCase {5, 5},
                                           TypeCase {7, 0}, TypeCase {-1, 0}, TypeCase {NAN, 0}, TypeCase {1e20f, 0}));

TEST(SelectPattern, SourcesTakeSourcePatternsAndMicsMicPatterns)
{
    SourceModel source;
    source.pattern = omniPattern();
    source.type = 5;  // a microphone type only
    source.selectPattern(8, 10, 48000);
    EXPECT_EQ(source.pattern, omniPattern());
    source.type = 1;
    source.selectPattern(8, 10, 48000);
    EXPECT_EQ(source.pattern, sourcePattern(1));
    EXPECT_NE(sourcePattern(1), micPattern(1));
}

TEST(SelectPattern, NormalisesTheOrientation)
{
    SourceModel source;
    source.pattern = omniPattern();
    // The vector has length 5, so the unit vector is (0.6, 0.8).
    source.orientation = Pos(3, 4);
    source.selectPattern(8, 10, 48000);
    EXPECT_FLOAT_EQ(source.orientation.x, 0.6f);
    EXPECT_FLOAT_EQ(source.orientation.y, 0.8f);
    source.orientation = Pos(0, 0);
    source.selectPattern(8, 10, 48000);
    EXPECT_EQ(source.orientation.x, 0.0f) << "a zero orientation stays finite";
}

TEST(SelectPattern, SwitchingTypeAwayAndBackRebakesTheSharedInstance)
{
    MicModel mic;
    mic.pattern = omniPattern();
    mic.type = 1;
    mic.selectPattern(32, 20, 48000);
    Pfr* sm57 = mic.pattern;
    // A gain of 123 would need a level of about +42 dB, so it serves as a marker that only a new
    // bake removes.
    sm57->gains[0][0] = 123;  // would survive if the switch back did not rebake
    mic.type = 2;
    mic.selectPattern(32, 20, 48000);
    mic.type = 1;
    mic.selectPattern(32, 20, 48000);
    EXPECT_EQ(mic.pattern, sm57);
    EXPECT_NE(sm57->gains[0][0], 123.0f);

    sm57->gains[0][0] = 123;
    mic.selectPattern(32, 20, 48000);  // same type and key: kept
    EXPECT_EQ(sm57->gains[0][0], 123.0f);
    // Only the rate differs from the previous call, which is enough to force a bake. That bake
    // also clears the marker from the shared table.
    mic.selectPattern(32, 20, 44100);  // new key: rebaked
    EXPECT_NE(sm57->gains[0][0], 123.0f);
    EXPECT_EQ(sm57->bakedRate, 44100.0f);
}

TEST(SelectPattern, ANanRateNeverMatchesTheKey)
{
    Pfr pfr = makeOmniPfr();
    MicModel mic;
    // The mic points at a local pattern of the type it asks for, so selection has to keep this
    // pointer for the check on pfr to mean anything.
    mic.pattern = &pfr;
    mic.type = 0;
    mic.selectPattern(8, 4, NAN);
    pfr.gains[0][0] = 5;
    // NaN compares unequal even to itself, so the second call bakes again although its arguments
    // are the same. The check only rules out the 5, whatever gain a NaN rate produces.
    mic.selectPattern(8, 4, NAN);
    EXPECT_NE(pfr.gains[0][0], 5.0f);
}

}  // namespace

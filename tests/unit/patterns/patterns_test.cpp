// The nine built-in source and microphone patterns against their reference values: band and
// knot layout, levels on the axes and at the extremes, ranges, neighbour steps, lookups.
#include "patterns/builtin_patterns.h"
#include "patterns/pfr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Kept in double so that angles are converted at full precision and narrowed to float only once.
constexpr double kPi = 3.14159265358979323846;
constexpr float kLookupTolerance = 1e-5f;  // levelDb's last fused step may differ by an ulp

// Degrees (any sign) to radians in [0, 2 pi).
float radians(double degrees)
{
    // fmod keeps the sign of its input, hence the correction below: -179.19 becomes 180.81
    // degrees, about 3.1557 rad. An input of 360 folds to 0, so the full turn itself cannot be
    // expressed through this function.
    double d = std::fmod(degrees, 360.0);
    if (d < 0)
        d += 360.0;
    return static_cast<float>(d * kPi / 180.0);
}

// A reference level and every angle (degrees) that holds it; no angles: a bound only.
struct Extreme {
    float level;
    // Angles may be written negative, as in -144; they are folded by radians() before being
    // compared with a knot. Every knot that ties for the level must be listed, or the extremes
    // test fails.
    std::vector<double> at;
};

// The expected values of one band. The records are filled by position, so reordering the fields
// here means reordering the tables in patterns().
struct BandFacts {
    float hz;
    // Entry i belongs to axisDegrees[i], so both lists need the same length and order; the tests
    // index them together without a size check.
    std::vector<float> axes;  // levels at PatternFacts::axisDegrees, in order
    Extreme lowest;
    // Microphones give each band's own maximum with its angles. Sources repeat one limit for all
    // eight bands and leave the angles empty, since a single band need not reach it.
    Extreme highest;  // sources: the pattern's highest level, held by some band
};

// Used where a level matters but lies neither on an axis nor at an extreme. The frequency must be
// that of a band and the angle that of a knot.
struct Level {
    float hz;
    double degrees;
    float level;
};

// One record describes one pattern and drives both the per-pattern tests and, flattened by
// referenceLevels(), the per-level tests. It too is filled by position.
struct PatternFacts {
    std::string label;
    // Each test calls the builder itself, so a test that bakes its pattern cannot affect another.
    Pfr (*make)();
    int32_t type;
    std::string name;
    size_t knots;
    // Knot i lies at firstKnotDegrees + i * knotStepDegrees. With 0.81 and 18 the twentieth knot
    // is at 0.81 + 19 * 18 = 342.81 degrees.
    double firstKnotDegrees;
    double knotStepDegrees;
    // Largest level difference between neighbouring knots: consecutive knots and, as they
    // are one step apart in angle as well, the last knot and the first.
    float stepLimit;
    // Selects the stricter range check: a source must stay below 0 dB at every knot, while a
    // microphone may reach it.
    bool source;
    std::vector<double> axisDegrees;
    std::vector<BandFacts> bands;
    std::vector<Level> more;  // further reference levels at knots
};

// GoogleTest finds this overload through the argument's namespace and prints the label in failure
// messages instead of the raw bytes of the record.
void PrintTo(const PatternFacts& f, std::ostream* os)
{
    *os << f.label;
}

// Takes a list because several knots can share an extreme, such as 0 and 5 degrees for Sm58 at
// 16000 Hz.
Extreme at(float level, std::initializer_list<double> degrees)
{
    return {level, degrees};
}
// A level with no angles still limits the range of the knots, but the extremes test skips it and
// referenceLevels() makes no cases from it.
Extreme bound(float level)
{
    return {level, {}};
}

// The table is built on the first call and then shared, so it does not depend on the order in
// which globals are initialised.
const std::vector<PatternFacts>& patterns()
{
    static const std::vector<PatternFacts> all = [] {
        std::vector<PatternFacts> p;
        // These are knots 0, 10 and the two between them on an 18-degree grid that starts at 0.81:
        // 0.81 + 5 * 18 = 90.81, 180.81 is written as -179.19, and 270.81 as -89.19.
        const double eighteen[] = {0.81, 90.81, -179.19, -89.19};
        const std::vector<double> eighteenAxes(std::begin(eighteen), std::end(eighteen));
        const std::vector<double> micAxes = {0, 90, 180, 270};

        // 75 steps of 4.8 degrees make a full turn, but 90 and 180 fall between knots. The axes
        // therefore use the nearest ones: 19 * 4.8 = 91.2 and 37 * 4.8 = 177.6, with their mirror
        // angles 268.8 and 182.4 written as negatives.
        p.push_back({"Voice",
                     makeVoicePfr,
                     1,
                     "Pfr",
                     75,
                     0.0,
                     4.8,
                     2.04f,
                     true,
                     {0, 91.2, 177.6, -177.6, -91.2},
                     {{187.5f, {-0.80f, -0.72f, -0.62f, -0.66f, -0.43f}, at(-1.57f, {-144}), bound(-0.07f)},
                      {375, {-0.79f, -1.20f, -2.78f, -2.87f, -2.38f}, at(-3.41f, {-148.8}), bound(-0.07f)},
                      {750, {-0.48f, -3.37f, -6.14f, -6.18f, -3.97f}, at(-6.69f, {-148.8}), bound(-0.07f)},
                      {1500, {-0.08f, -3.77f, -8.09f, -8.15f, -4.70f}, at(-8.36f, {-158.4}), bound(-0.07f)},
                      {3000, {-0.09f, -6.42f, -12.29f, -12.28f, -5.80f}, at(-12.29f, {177.6}), bound(-0.07f)},
                      {6000, {-0.20f, -8.47f, -15.54f, -15.56f, -7.78f}, at(-15.56f, {-177.6}), bound(-0.07f)},
                      {12000, {-0.23f, -8.92f, -17.38f, -17.45f, -8.60f}, at(-17.45f, {-177.6}), bound(-0.07f)},
                      {24000, {-0.35f, -11.20f, -17.89f, -18.04f, -11.84f}, at(-18.06f, {-172.8}), bound(-0.07f)}},
                     {}});

        // The shared limit of -0.45 is the level of the 0.81-degree knot at 187.5 Hz. The extra
        // level is the last knot, 342.81 degrees written as -17.19; the lookups past that knot
        // expect the same -0.54.
        p.push_back({"Brass",
                     makeBrassPfr,
                     2,
                     "Pfr",
                     20,
                     0.81,
                     18.0,
                     2.04f,
                     true,
                     eighteenAxes,
                     {{187.5f, {-0.45f, -1.91f, -3.18f, -1.50f}, at(-3.18f, {-179.19}), bound(-0.45f)},
                      {375, {-0.90f, -2.98f, -4.08f, -2.46f}, at(-4.08f, {-179.19}), bound(-0.45f)},
                      {750, {-1.14f, -3.66f, -4.58f, -3.10f}, at(-4.58f, {-179.19}), bound(-0.45f)},
                      {1500, {-1.91f, -5.85f, -7.37f, -5.80f}, at(-7.39f, {-161.19}), bound(-0.45f)},
                      {3000, {-2.34f, -8.52f, -9.05f, -7.21f}, at(-9.51f, {126.81}), bound(-0.45f)},
                      {6000, {-2.81f, -10.25f, -10.11f, -8.15f}, at(-11.12f, {126.81}), bound(-0.45f)},
                      {12000, {-3.10f, -10.19f, -6.42f, -6.89f}, at(-10.19f, {90.81}), bound(-0.45f)},
                      {24000, {-3.15f, -10.51f, -6.14f, -6.68f}, at(-10.51f, {90.81}), bound(-0.45f)}},
                     {{187.5f, -17.19, -0.54f}}});

        // The extra levels pin the two knots beside the back, the only ones where 750 Hz departs
        // from the bands below it: -3.48 against -3.47 and -3.41 against -3.40.
        p.push_back({"Winds",
                     makeWindsPfr,
                     3,
                     "Pfr",
                     12,
                     0.0,
                     30.0,
                     2.04f,
                     true,
                     {0, 90, 180, -90},
                     {{187.5f, {-0.97f, -2.21f, -3.67f, -2.04f}, at(-3.67f, {180}), bound(-0.97f)},
                      {375, {-0.97f, -2.21f, -3.67f, -2.04f}, at(-3.67f, {180}), bound(-0.97f)},
                      {750, {-0.97f, -2.21f, -3.67f, -2.04f}, at(-3.67f, {180}), bound(-0.97f)},
                      {1500, {-1.27f, -3.02f, -5.04f, -2.86f}, at(-5.04f, {180}), bound(-0.97f)},
                      {3000, {-1.74f, -3.79f, -6.41f, -4.16f}, at(-6.41f, {180}), bound(-0.97f)},
                      {6000, {-2.31f, -5.46f, -8.87f, -5.45f}, at(-8.87f, {180}), bound(-0.97f)},
                      {12000, {-1.84f, -3.97f, -6.87f, -4.22f}, at(-6.87f, {180}), bound(-0.97f)},
                      {24000, {-1.99f, -4.16f, -6.98f, -4.29f}, at(-6.98f, {180}), bound(-0.97f)}},
                     {{187.5f, 150, -3.47f},
                      {187.5f, -150, -3.40f},
                      {375, 150, -3.47f},
                      {375, -150, -3.40f},
                      {750, 150, -3.48f},
                      {750, -150, -3.41f}}});

        // Here the limit of -0.41 is reached in the 375 Hz band, not in the lowest one, which is
        // why the limit is checked over the whole pattern.
        p.push_back({"Strings",
                     makeStringsPfr,
                     4,
                     "Pfr",
                     20,
                     0.81,
                     18.0,
                     2.04f,
                     true,
                     eighteenAxes,
                     {{187.5f, {-1.51f, -5.30f, -6.35f, -5.00f}, at(-6.37f, {-161.19}), bound(-0.41f)},
                      {375, {-0.41f, -1.04f, -3.27f, -2.38f}, at(-3.54f, {-143.19}), bound(-0.41f)},
                      {750, {-0.78f, -3.47f, -5.33f, -3.04f}, at(-5.33f, {-179.19}), bound(-0.41f)},
                      {1500, {-0.79f, -4.42f, -6.17f, -3.25f}, at(-6.43f, {162.81}), bound(-0.41f)},
                      {3000, {-0.75f, -3.63f, -7.34f, -3.77f}, at(-7.34f, {-179.19}), bound(-0.41f)},
                      {6000, {-1.61f, -6.28f, -9.38f, -6.73f}, at(-9.38f, {-179.19}), bound(-0.41f)},
                      {12000, {-2.06f, -7.48f, -11.92f, -7.02f}, at(-11.96f, {162.81}), bound(-0.41f)},
                      {24000, {-2.13f, -7.46f, -12.56f, -6.97f}, at(-12.62f, {162.81}), bound(-0.41f)}},
                     {}});

        // Up to 1000 Hz the maximum sits at 0 degrees. From 2000 Hz up it moves to the 355-degree
        // knot, and the level at 0 drops slightly, to -0.15 at 16000 Hz.
        p.push_back({"Sm57",
                     makeSm57Pfr,
                     1,
                     "SM-57",
                     72,
                     0.0,
                     5.0,
                     2.57f,
                     false,
                     micAxes,
                     {{125, {0.00f, -4.84f, -17.65f, -6.03f}, at(-17.99f, {190}), at(0.00f, {0})},
                      {250, {0.00f, -6.12f, -23.63f, -6.63f}, at(-25.61f, {200}), at(0.00f, {0})},
                      {500, {0.00f, -6.47f, -26.29f, -6.36f}, at(-26.76f, {170}), at(0.00f, {0})},
                      {1000, {0.00f, -5.92f, -18.74f, -5.72f}, at(-18.74f, {180}), at(0.00f, {0})},
                      {2000, {-0.01f, -6.67f, -16.63f, -6.42f}, at(-16.64f, {185}), at(0.00f, {355})},
                      {4000, {-0.01f, -9.01f, -14.33f, -8.35f}, at(-15.75f, {205}), at(0.00f, {355})},
                      {8000, {-0.04f, -17.71f, -14.78f, -17.06f}, at(-21.60f, {245}), at(0.00f, {355})},
                      {16000, {-0.15f, -15.68f, -10.98f, -15.92f}, at(-17.63f, {255}), at(0.00f, {355})}},
                     {}});

        // Two knots hold 0.00 at 16000 Hz, so both angles are listed; naming only 0 would make the
        // knot at 5 degrees count as a stray maximum.
        p.push_back({"Sm58",
                     makeSm58Pfr,
                     2,
                     "SM-58",
                     72,
                     0.0,
                     5.0,
                     5.06f,
                     false,
                     micAxes,
                     {{125, {0.00f, -7.17f, -15.10f, -6.69f}, at(-15.72f, {205}), at(0.00f, {0})},
                      {250, {0.00f, -8.68f, -15.29f, -7.84f}, at(-21.32f, {225}), at(0.00f, {0})},
                      {500, {0.00f, -8.61f, -17.94f, -7.94f}, at(-31.02f, {220}), at(0.00f, {0})},
                      {1000, {0.00f, -7.92f, -27.19f, -7.41f}, at(-31.17f, {200}), at(0.00f, {0})},
                      {2000, {0.00f, -8.70f, -18.77f, -8.18f}, at(-20.74f, {145}), at(0.00f, {0})},
                      {4000, {0.00f, -10.79f, -14.49f, -10.42f}, at(-19.62f, {130}), at(0.00f, {0})},
                      {8000, {0.00f, -10.87f, -9.98f, -11.98f}, at(-14.97f, {230}), at(0.00f, {0})},
                      {16000, {0.00f, -17.74f, -8.24f, -19.87f}, at(-25.53f, {255}), at(0.00f, {0, 5})}},
                     {}});

        // The maxima lie off the four axes, at 75, 85 or 265 degrees. The step limit comes from
        // the 125 Hz band, where the level falls from -1.34 at 85 degrees to -10.17 at 90, a
        // difference of 8.83.
        p.push_back({"Nt2a",
                     makeNt2aPfr,
                     3,
                     "NT2A",
                     72,
                     0.0,
                     5.0,
                     8.83f,
                     false,
                     micAxes,
                     {{125, {-5.91f, -10.17f, -6.66f, -4.50f}, at(-10.17f, {90}), at(0.00f, {75})},
                      {250, {-5.77f, -9.09f, -6.46f, -4.73f}, at(-9.09f, {90}), at(0.00f, {75})},
                      {500, {-5.86f, -9.95f, -6.59f, -4.25f}, at(-9.95f, {90}), at(0.00f, {75})},
                      {1000, {-5.70f, -8.65f, -6.37f, -4.08f}, at(-9.79f, {265}), at(0.00f, {75})},
                      {2000, {-5.53f, -8.53f, -6.12f, -4.34f}, at(-8.53f, {90}), at(0.00f, {75})},
                      {4000, {-5.17f, -7.78f, -5.51f, -5.21f}, at(-7.78f, {90}), at(0.00f, {75})},
                      {8000, {-6.01f, -0.83f, -6.81f, -3.55f}, at(-6.84f, {175}), at(0.00f, {85})},
                      {16000, {-3.35f, -7.02f, -3.82f, -7.57f}, at(-8.11f, {275}), at(0.00f, {265})}},
                     {{125, 80, -0.38f},
                      {125, 85, -1.34f},
                      {125, 95, -3.77f},
                      {125, 100, -2.54f},
                      {125, 260, -1.94f},
                      {125, 265, -7.78f}}});

        // None of the bands reaches 0.00 here, so each highest level is a value of its own. At 500
        // Hz the knots at 90 and 100 degrees share it, though the one at 95 does not.
        p.push_back({"EarLeft",
                     makeEarLeftPfr,
                     4,
                     "Ear (L)",
                     72,
                     0.0,
                     5.0,
                     4.64f,
                     false,
                     micAxes,
                     {{125, {-4.41f, -4.27f, -4.20f, -3.67f}, at(-5.03f, {245}), at(-3.67f, {270})},
                      {250, {-4.66f, -4.22f, -4.52f, -3.90f}, at(-4.87f, {85}), at(-3.90f, {270})},
                      {500, {-5.33f, -4.21f, -5.41f, -4.90f}, at(-6.66f, {220}), at(-4.21f, {90, 100})},
                      {1000, {-6.35f, -3.97f, -5.47f, -6.31f}, at(-10.75f, {240}), at(-3.97f, {90})},
                      {2000, {-4.88f, -4.52f, -4.58f, -9.70f}, at(-17.04f, {255}), at(-2.49f, {40})},
                      {4000, {-3.70f, -4.92f, -9.01f, -18.50f}, at(-18.96f, {290}), at(-0.33f, {40})},
                      {8000, {-11.32f, -3.93f, -18.63f, -22.87f}, at(-27.13f, {265}), at(-3.31f, {70})},
                      {16000, {-14.17f, -1.26f, -15.03f, -24.63f}, at(-27.40f, {310}), at(-1.26f, {90})}},
                     {}});

        // The values are not the left ear's mirrored: at 4000 Hz this pattern has -14.95 at 90
        // degrees, where the left one has -18.50 at 270.
        p.push_back({"EarRight",
                     makeEarRightPfr,
                     5,
                     "Ear (R)",
                     72,
                     0.0,
                     5.0,
                     4.54f,
                     false,
                     micAxes,
                     {{125, {-4.10f, -4.95f, -3.94f, -4.50f}, at(-5.99f, {115}), at(-3.34f, {110})},
                      {250, {-4.49f, -4.32f, -4.40f, -4.42f}, at(-4.83f, {235}), at(-3.93f, {110})},
                      {500, {-5.06f, -4.80f, -5.53f, -4.43f}, at(-6.29f, {145}), at(-4.40f, {285, 290})},
                      {1000, {-6.21f, -5.30f, -5.33f, -4.53f}, at(-11.40f, {135}), at(-4.29f, {260})},
                      {2000, {-3.62f, -5.84f, -4.07f, -5.94f}, at(-16.63f, {115}), at(-2.18f, {335})},
                      {4000, {-2.45f, -14.95f, -7.32f, -4.13f}, at(-17.56f, {80}), at(0.00f, {330})},
                      {8000, {-9.83f, -21.10f, -15.72f, -3.33f}, at(-23.72f, {75}), at(-3.07f, {280})},
                      {16000, {-8.62f, -19.90f, -16.36f, -1.96f}, at(-24.85f, {60}), at(-1.41f, {265})}},
                     {}});
        return p;
    }();
    return all;
}

// Compares frequencies exactly, so it finds bands only and gives null for anything between them.
// The result points into the pattern, which must outlive it.
const PfrBand* bandAt(const Pfr& pfr, float hz)
{
    for (const PfrBand& band : pfr.bands)
        if (band.frequency == hz)
            return &band;
    return nullptr;
}

// The knot at `degrees`, or null when no knot lies there.
const Pos* knotAt(const PfrBand& band, double degrees)
{
    const float x = radians(degrees);
    // The tolerance of 1e-5 rad is about 0.0006 degrees, far below the smallest knot step of 4.8
    // degrees, so at most one knot can match.
    for (const Pos& k : band.curve.points)
        if (std::fabs(k.x - x) < 1e-5f)
            return &k;
    return nullptr;
}

// Takes x in radians while the listed angles are in degrees. An empty list holds nothing, so the
// caller skips bounds before asking.
bool holds(const Extreme& e, float x)
{
    for (double d : e.at)
        if (std::fabs(radians(d) - x) < 1e-5f)
            return true;
    return false;
}

// GoogleTest accepts only letters, digits and underscores in parameter names. Minus and point get
// letters of their own so that angles stay distinct: "Voice_187.5Hz_-144deg" becomes
// "Voice_187p5Hz_m144deg".
std::string testName(const std::string& s)
{
    std::string out;
    // The cast matters because isalnum is undefined for negative values, which a plain char can
    // hold.
    for (char c : s)
        out += (std::isalnum(static_cast<unsigned char>(c)) ? c : (c == '-' ? 'm' : (c == '.' ? 'p' : '_')));
    return out;
}

std::string number(double v)
{
    char text[32];
    // %g drops trailing zeros and keeps six significant digits, enough for the table's angles and
    // frequencies: 24000 gives "24000" and -179.19 stays as it is.
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// ---------------------------------------------------------------------------------------
// Per pattern.

class BuiltinPattern : public ::testing::TestWithParam<PatternFacts> { };

TEST_P(BuiltinPattern, HasItsTypeNameAndEightOctaveBands)
{
    const PatternFacts& f = GetParam();
    const Pfr pfr = f.make();
    EXPECT_EQ(pfr.type, f.type);
    EXPECT_EQ(pfr.name, f.name);
    // A pattern fresh from its builder is marked dirty and has a baked bin count of -1, as bake
    // has not been called on it.
    EXPECT_EQ(pfr.dirty, 1);
    EXPECT_EQ(pfr.bakedBins, -1);
    // Both sizes are asserted, not just expected, because the loop indexes eight entries in each
    // list.
    ASSERT_EQ(pfr.bands.size(), 8u);
    ASSERT_EQ(f.bands.size(), 8u);
    for (size_t b = 0; b < 8; ++b) {
        EXPECT_EQ(pfr.bands[b].frequency, f.bands[b].hz);
        // Each band doubles the one before: 187.5 * 128 = 24000 for the sources and 125 * 128 =
        // 16000 for the microphones. Multiplying by a power of two is exact in float, so equality
        // is enough.
        EXPECT_EQ(pfr.bands[b].frequency, f.bands[0].hz * static_cast<float>(1u << b));
    }
}

TEST_P(BuiltinPattern, KnotsSitOnTheAngleGrid)
{
    const PatternFacts& f = GetParam();
    const Pfr pfr = f.make();
    for (const PfrBand& band : pfr.bands) {
        const auto& k = band.curve.points;
        ASSERT_EQ(k.size(), f.knots) << band.frequency << " Hz";
        EXPECT_EQ(band.curve.resolution, f.knots);
        for (size_t i = 0; i < k.size(); ++i) {
            // The angle is computed from the index instead of by adding steps, so rounding does
            // not build up. The last knots, such as 74 * 4.8 = 355.2 degrees, stay below a full
            // turn and are not folded.
            EXPECT_NEAR(k[i].x, radians(f.firstKnotDegrees + f.knotStepDegrees * static_cast<double>(i)), 1e-5)
                << band.frequency << " Hz, knot " << i;
            EXPECT_EQ(k[i].isSet, 1);
        }
    }
}

TEST_P(BuiltinPattern, LevelsAreGivenInHundredthsOfADecibel)
{
    const Pfr pfr = GetParam().make();
    // A level such as -12.29 has no exact float form, so the scaled value is compared with its
    // nearest whole number within 0.001, which is 0.00001 dB.
    for (const PfrBand& band : pfr.bands)
        for (const Pos& k : band.curve.points)
            EXPECT_NEAR(k.y * 100.0f, std::round(k.y * 100.0f), 1e-3f) << band.frequency << " Hz, " << k.x;
}

TEST_P(BuiltinPattern, EveryKnotLiesWithinItsBandsRange)
{
    const PatternFacts& f = GetParam();
    const Pfr pfr = f.make();
    for (const BandFacts& bf : f.bands) {
        const PfrBand* band = bandAt(pfr, bf.hz);
        ASSERT_NE(band, nullptr) << bf.hz;
        // This checks the limits only from one side: a limit set too wide would still pass. The
        // next two tests require that the limits are reached.
        for (const Pos& k : band->curve.points) {
            EXPECT_GE(k.y, bf.lowest.level) << bf.hz << " Hz, " << k.x;
            EXPECT_LE(k.y, bf.highest.level) << bf.hz << " Hz, " << k.x;
            EXPECT_LE(k.y, 0.0f);
            if (f.source) {
                EXPECT_LT(k.y, 0.0f) << "sources emit below Omni everywhere";
            }
        }
    }
}

// Works in both directions: each listed angle must hold the extreme exactly, and no other knot may
// hold it.
TEST_P(BuiltinPattern, ExtremesAreHeldAtTheirAnglesAndNowhereElse)
{
    const PatternFacts& f = GetParam();
    const Pfr pfr = f.make();
    for (const BandFacts& bf : f.bands) {
        const PfrBand* band = bandAt(pfr, bf.hz);
        ASSERT_NE(band, nullptr);
        for (const Extreme* e : {&bf.lowest, &bf.highest}) {
            // A bound names no angle, and its level may turn up in no knot of this band, so there
            // is nothing to find.
            if (e->at.empty())
                continue;
            for (double d : e->at) {
                const Pos* k = knotAt(*band, d);
                // An angle that misses the grid stops the test here, before the null pointer is
                // read.
                ASSERT_NE(k, nullptr) << bf.hz << " Hz, " << d << " deg";
                EXPECT_EQ(k->y, e->level) << bf.hz << " Hz, " << d << " deg";
            }
            // A tie the table does not list fails here, even though its level is within range.
            for (const Pos& k : band->curve.points)
                if (!holds(*e, k.x)) {
                    EXPECT_NE(k.y, e->level) << bf.hz << " Hz: extreme also at " << k.x * 180 / kPi << " deg";
                }
        }
    }
}

// Covers what the extremes test skips for sources: their limit must be the level of some knot in
// some band. Voice gives -0.07 for every band, and one of them has to reach it.
TEST_P(BuiltinPattern, ItsHighestLevelIsReachedByTheLoudestKnot)
{
    const PatternFacts& f = GetParam();
    const Pfr pfr = f.make();
    // The start value lies far below every level, so the first knot replaces it.
    float loudest = -1e9f;
    for (const PfrBand& band : pfr.bands)
        for (const Pos& k : band.curve.points)
            loudest = std::max(loudest, k.y);
    float reference = -1e9f;
    for (const BandFacts& bf : f.bands)
        reference = std::max(reference, bf.highest.level);
    EXPECT_EQ(loudest, reference);
}

TEST_P(BuiltinPattern, NeighbouringKnotsDifferByAtMostTheLimit)
{
    const PatternFacts& f = GetParam();
    const Pfr pfr = f.make();
    for (const PfrBand& band : pfr.bands) {
        const auto& k = band.curve.points;
        for (size_t i = 0; i < k.size(); ++i) {
            // With 72 knots, i = 71 gives (71 + 1) % 72 = 0, which brings the step across the full
            // turn under the same limit.
            const size_t j = (i + 1) % k.size();  // the last knot's neighbour is the first
            // The slack absorbs float rounding, since some limits equal a real step exactly, such
            // as 10.17 - 1.34 = 8.83.
            EXPECT_LE(std::fabs(k[j].y - k[i].y), f.stepLimit + 1e-4f)
                << band.frequency << " Hz, knots " << i << " and " << j;
        }
    }
}

TEST_P(BuiltinPattern, LevelsAreHeldFlatFromTheLastKnotToTheFullTurn)
{
    const PatternFacts& f = GetParam();
    const Pfr pfr = f.make();
    for (const PfrBand& band : pfr.bands) {
        const Pos& first = band.curve.points.front();
        const Pos& last = band.curve.points.back();
        // For Brass the gap runs from 342.81 to 360 degrees, 17.19 degrees wide, so t = 0.25
        // samples near 347.1. The level must not blend towards the first knot anywhere in it.
        const float gap = static_cast<float>(2 * kPi) - last.x;
        const float hz = band.frequency;
        for (float t : {0.25f, 0.6f, 0.999f})
            EXPECT_NEAR(pfr.levelDb(last.x + t * gap, hz), last.y, kLookupTolerance) << hz;
        // The full turn is passed directly, because radians(360) would fold it to 0. The two ends
        // are told apart: 2 pi gives the last knot's level and 0 gives the first's.
        EXPECT_NEAR(pfr.levelDb(static_cast<float>(2 * kPi), hz), last.y, kLookupTolerance) << hz;
        EXPECT_NEAR(pfr.levelDb(0.0f, hz), first.y, kLookupTolerance) << hz;
        // Holds for Brass and Strings, whose first knot is at 0.81 degrees; the sample at 0.405
        // lies before it. Patterns with a knot at 0 have nothing to sample there.
        if (first.x > 0) {
            EXPECT_NEAR(pfr.levelDb(0.5f * first.x, hz), first.y, kLookupTolerance) << hz;
        }
    }
}

TEST_P(BuiltinPattern, EndBandsHoldBelowAndAboveTheirFrequencies)
{
    const PatternFacts& f = GetParam();
    const Pfr pfr = f.make();
    const PfrBand& low = pfr.bands.front();
    const PfrBand& high = pfr.bands.back();
    // 144 steps of 2.5 degrees cover the turn, at knots as well as between them, so the hold is
    // checked on interpolated angles too.
    for (int step = 0; step < 144; ++step) {
        const float a = radians(2.5 * step);
        const float lowLevel = pfr.levelDb(a, low.frequency);
        const float highLevel = pfr.levelDb(a, high.frequency);
        // Includes 0 Hz, and half the lowest band is 93.75 or 62.5 Hz. The levels must match the
        // lowest band exactly, while above the highest band a rounding tolerance applies.
        for (float hz : {0.0f, 20.0f, 60.0f, 0.5f * low.frequency})
            EXPECT_EQ(pfr.levelDb(a, hz), lowLevel) << hz << " Hz at " << 2.5 * step << " deg";
        for (float hz : {20000.0f, 30000.0f, 40000.0f}) {
            // 20000 Hz is above the microphones' last band at 16000 but below the sources' at
            // 24000, where levels are still interpolated.
            if (hz <= high.frequency)
                continue;
            EXPECT_NEAR(pfr.levelDb(a, hz), highLevel, kLookupTolerance) << hz << " Hz at " << 2.5 * step;
        }
    }
}

TEST_P(BuiltinPattern, InterpolatesLinearlyInFrequencyBetweenBands)
{
    const PatternFacts& f = GetParam();
    const Pfr pfr = f.make();
    // The loop stops one band early because each pass needs the band above as well.
    for (size_t b = 0; b + 1 < f.bands.size(); ++b) {
        const BandFacts& lo = f.bands[b];
        const BandFacts& hi = f.bands[b + 1];
        for (size_t i = 0; i < f.axisDegrees.size(); ++i) {
            const float a = radians(f.axisDegrees[i]);
            // A point a quarter of the way up in hertz takes a quarter of the upper level. Sm57 at
            // 180 degrees and 312.5 Hz expects 0.75 * -23.63 + 0.25 * -26.29 = -24.295.
            const float quarter = lo.hz + 0.25f * (hi.hz - lo.hz);
            // This is the middle in hertz, not in octaves: between 250 and 500 Hz it is 375, not
            // about 354. Interpolating over the logarithm of the frequency would fail here.
            const float middle = 0.5f * (lo.hz + hi.hz);
            EXPECT_NEAR(pfr.levelDb(a, middle), 0.5f * (lo.axes[i] + hi.axes[i]), 1e-4f)
                << middle << " Hz at " << f.axisDegrees[i] << " deg";
            EXPECT_NEAR(pfr.levelDb(a, quarter), 0.75f * lo.axes[i] + 0.25f * hi.axes[i], 1e-4f)
                << quarter << " Hz at " << f.axisDegrees[i] << " deg";
        }
    }
}

TEST_P(BuiltinPattern, BakedBinZeroHoldsTheLowestBandsEndKnots)
{
    // Not const, because bake fills the gains inside the pattern.
    Pfr pfr = GetParam().make();
    pfr.bake(128, 100, 48000);
    ASSERT_EQ(pfr.gains.size(), 100u);
    const auto& knots = pfr.bands.front().curve.points;
    // Gains are amplitude factors, 10^(dB / 20), indexed by angle row and then by bin. Voice
    // starts at -0.80 dB, so its first gain is about 0.912. Bin 0 takes the lowest band's level,
    // and rows 0 and 99 give the first and last knots.
    EXPECT_FLOAT_EQ(pfr.gains[0][0], std::pow(10.0f, knots.front().y / 20.0f));
    EXPECT_FLOAT_EQ(pfr.gains[99][0], std::pow(10.0f, knots.back().y / 20.0f));
    for (const auto& row : pfr.gains) {
        ASSERT_EQ(row.size(), 128u);
        // Levels are finite and never above 0 dB, so each gain must be above 0 and at most 1.
        for (float g : row) {
            EXPECT_GT(g, 0.0f);
            EXPECT_LE(g, 1.0f);
        }
    }
}

// The label becomes the test's suffix without passing through testName, so it must consist of
// letters, digits or underscores already.
INSTANTIATE_TEST_SUITE_P(Builtin, BuiltinPattern, ::testing::ValuesIn(patterns()),
                         [](const ::testing::TestParamInfo<PatternFacts>& info) { return info.param.label; });

// ---------------------------------------------------------------------------------------
// Every reference level, as the knot at its angle and through levelDb.

struct ReferenceLevel {
    // Serves as the GoogleTest parameter name, so it has to be unique within the suite as well as
    // made of permitted characters.
    std::string name;
    Pfr (*make)();
    float hz;
    double degrees;
    float level;
};

// Flattens the tables into one case per level: axes first, then extremes, then the further levels
// of each pattern. A new entry in patterns() therefore gets its own tests without a change here.
std::vector<ReferenceLevel> referenceLevels()
{
    std::vector<ReferenceLevel> out;
    std::map<std::string, int> seen;
    auto add = [&](const PatternFacts& f, float hz, double degrees, float level) {
        std::string name = testName(f.label + "_" + number(hz) + "Hz_" + number(degrees) + "deg");
        // An axis can also be an extreme. Sm57 at 1000 Hz holds its lowest level at 180 degrees,
        // so "Sm57_1000Hz_180deg" comes up twice; the counter then reads 2 and the second case
        // gets the suffix "_2".
        if (seen[name]++ > 0)
            name += "_" + std::to_string(seen[name]);
        out.push_back({name, f.make, hz, degrees, level});
    };
    for (const PatternFacts& f : patterns()) {
        for (const BandFacts& bf : f.bands) {
            for (size_t i = 0; i < f.axisDegrees.size(); ++i)
                add(f, bf.hz, f.axisDegrees[i], bf.axes[i]);
            // Bounds have an empty angle list and so add no case.
            for (const Extreme* e : {&bf.lowest, &bf.highest})
                for (double d : e->at)
                    add(f, bf.hz, d, e->level);
        }
        for (const Level& l : f.more)
            add(f, l.hz, l.degrees, l.level);
    }
    return out;
}

// Lets a failure show the case name, from which the pattern, frequency and angle can be read.
void PrintTo(const ReferenceLevel& r, std::ostream* os)
{
    *os << r.name;
}

class BuiltinLevel : public ::testing::TestWithParam<ReferenceLevel> { };

TEST_P(BuiltinLevel, IsTheKnotAtItsAngle)
{
    const ReferenceLevel& r = GetParam();
    const Pfr pfr = r.make();
    const PfrBand* band = bandAt(pfr, r.hz);
    ASSERT_NE(band, nullptr);
    const Pos* k = knotAt(*band, r.degrees);
    ASSERT_NE(k, nullptr) << "no knot at " << r.degrees << " deg";
    // The stored knot must equal the reference exactly. Only the lookup on the next line gets a
    // tolerance, as it passes through the interpolation.
    EXPECT_EQ(k->y, r.level);
    EXPECT_NEAR(pfr.levelDb(radians(r.degrees), r.hz), r.level, kLookupTolerance);
}

INSTANTIATE_TEST_SUITE_P(Builtin, BuiltinLevel, ::testing::ValuesIn(referenceLevels()),
                         [](const ::testing::TestParamInfo<ReferenceLevel>& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------
// Lookups away from the knots and between bands.

struct Lookup {
    // Unlike a ReferenceLevel, this needs neither a knot at its angle nor a band at its frequency,
    // so it is checked through levelDb alone.
    std::string name;
    Pfr (*make)();
    float hz;
    double degrees;
    float level;
};

void PrintTo(const Lookup& l, std::ostream* os)
{
    *os << l.name;
}

class BuiltinLookup : public ::testing::TestWithParam<Lookup> { };

TEST_P(BuiltinLookup, GivesTheExpectedLevel)
{
    const Lookup& l = GetParam();
    // The pattern is a temporary that lives until the end of the statement, long enough for the
    // lookup.
    EXPECT_NEAR(l.make().levelDb(radians(l.degrees), l.hz), l.level, kLookupTolerance);
}

// Points are chosen where a wrong rule gives a different number. Sm57 at 16000 Hz has 0.00 at 355
// degrees but -0.15 at 0, so wrapping just before the full turn would show. The angle 360 - 1e-4
// stays below 360 so that radians() does not fold it to 0.
INSTANTIATE_TEST_SUITE_P(Builtin, BuiltinLookup,
                         ::testing::Values(
                             // The 0-degree knot keeps the first row's level, not the second 0-degree row's -0.83.
                             Lookup {"VoiceAtZeroKeepsTheFirstRow", makeVoicePfr, 187.5f, 0, -0.80f},
                             // Before the first knot at 0.81 degrees and after the last at 342.81: held flat.
                             Lookup {"BrassBeforeItsFirstKnot", makeBrassPfr, 187.5f, 0, -0.45f},
                             Lookup {"BrassAfterItsLastKnot", makeBrassPfr, 187.5f, 350, -0.54f},
                             Lookup {"BrassBelowItsLowestBand", makeBrassPfr, 20, 350, -0.54f},
                             Lookup {"WindsAboveItsHighestBand", makeWindsPfr, 30000, 180, -6.98f},
                             Lookup {"VoiceBelowItsLowestBand", makeVoicePfr, 20, 91.2, -0.72f},
                             Lookup {"StringsAboveItsHighestBand", makeStringsPfr, 30000, 90.81, -7.46f},
                             Lookup {"Sm57RearAt125Hz", makeSm57Pfr, 125, 180, -17.65f},
                             Lookup {"Sm57RearAt500Hz", makeSm57Pfr, 500, 180, -26.29f},
                             Lookup {"Sm57RearAt16kHz", makeSm57Pfr, 16000, 180, -10.98f},
                             Lookup {"Sm57FrontAt1kHz", makeSm57Pfr, 1000, 0, 0.00f},
                             Lookup {"Sm57RearHalfwayFrom250To500Hz", makeSm57Pfr, 375, 180, -24.96f},
                             Lookup {"Sm57At357DegreesIsThe355Knot", makeSm57Pfr, 2000, 357, 0.00f},
                             Lookup {"Sm57AtTheFullTurnIsThe355Knot", makeSm57Pfr, 16000, 360 - 1e-4, 0.00f},
                             Lookup {"Sm57Below125Hz", makeSm57Pfr, 60, 180, -17.65f},
                             Lookup {"Sm57Above16kHz", makeSm57Pfr, 20000, 180, -10.98f},
                             Lookup {"EarLeftRightSideAt4kHz", makeEarLeftPfr, 4000, 270, -18.50f},
                             Lookup {"EarRightLeftSideAt4kHz", makeEarRightPfr, 4000, 90, -14.95f}),
                         [](const ::testing::TestParamInfo<Lookup>& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------
// Identities and regions across bands.

TEST(BuiltinVoice, ZeroDegreeKnotNeverCarriesTheSecondZeroDegreeRow)
{
    // The second of the three 0-degree rows has a level of its own in every band.
    const float second[8] = {-0.83f, -0.80f, -0.47f, -0.07f, -0.06f, -0.14f, -0.27f, -0.41f};
    // The same values as the 0-degree axis of the Voice table, one for each band from 187.5 Hz up.
    const float first[8] = {-0.80f, -0.79f, -0.48f, -0.08f, -0.09f, -0.20f, -0.23f, -0.35f};
    const Pfr pfr = makeVoicePfr();
    ASSERT_EQ(pfr.bands.size(), 8u);
    for (size_t b = 0; b < 8; ++b) {
        const Pos& k = pfr.bands[b].curve.points.front();
        EXPECT_EQ(k.x, 0.0f);
        EXPECT_EQ(k.y, first[b]) << pfr.bands[b].frequency;
        // The two rows are as close as 0.01 dB at 750 and 1500 Hz, so a test with a loose
        // tolerance could not tell them apart.
        EXPECT_NE(k.y, second[b]) << pfr.bands[b].frequency;
    }
}

TEST(BuiltinWinds, LowBandsShareTheirRowsAnd750HzDiffersOnlyBesideTheBack)
{
    const Pfr pfr = makeWindsPfr();
    const auto& a = pfr.bands[0].curve.points;  // 187.5 Hz
    const auto& b = pfr.bands[1].curve.points;  // 375 Hz
    const auto& c = pfr.bands[2].curve.points;  // 750 Hz
    // Equal sizes are asserted first because one index runs through all three curves.
    ASSERT_EQ(a.size(), b.size());
    ASSERT_EQ(a.size(), c.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].y, b[i].y) << i;
        // The knots at 150 and 210 degrees, either side of 180. The second is written as -150 and
        // folded by radians().
        const bool besideTheBack =
            std::fabs(a[i].x - radians(150)) < 1e-5f || std::fabs(a[i].x - radians(-150)) < 1e-5f;
        // The difference of two floats near -3.4 is not exactly -0.01, so this branch needs a
        // tolerance; the other knots must match exactly.
        if (besideTheBack)
            EXPECT_NEAR(c[i].y - a[i].y, -0.01f, 1e-5f) << i;
        else
            EXPECT_EQ(c[i].y, a[i].y) << i;
    }
    // Half-degree steps from 0 to 2 pi inclusive. The angle is computed directly, so step 720
    // reaches the full turn instead of folding back to 0.
    for (int step = 0; step <= 720; ++step) {
        const float angle = static_cast<float>(step * kPi / 360);
        const float level = pfr.levelDb(angle, 187.5f);
        EXPECT_EQ(pfr.levelDb(angle, 375), level) << step;
        // 281.25 Hz is midway between 187.5 and 375. Blending two equal levels must give that
        // level again, apart from rounding.
        EXPECT_NEAR(pfr.levelDb(angle, 281.25f), level, kLookupTolerance) << step;
    }
}

// The ranges are compared as plain numbers from 0 to 360, so none may cross 0 degrees.
struct EarRegions {
    std::string label;
    Pfr (*make)();
    double loudFrom, loudTo;  // degrees holding the band's highest level from 1000 Hz up
    double quietFrom, quietTo;  // and its lowest
};

void PrintTo(const EarRegions& e, std::ostream* os)
{
    *os << e.label;
}

class BuiltinEar : public ::testing::TestWithParam<EarRegions> { };

TEST_P(BuiltinEar, IsEvenUpTo500HzAndShadowedOnTheFarSideAbove)
{
    const EarRegions& e = GetParam();
    const Pfr pfr = e.make();
    for (const PfrBand& band : pfr.bands) {
        const auto& k = band.curve.points;
        // The bands at 125, 250 and 500 Hz need only stay between two limits shared by both ears:
        // -6.66 is the left ear's lowest level there, at 500 Hz, and -3.34 the right ear's
        // highest, at 125 Hz.
        if (band.frequency <= 500) {
            for (const Pos& p : k) {
                EXPECT_GE(p.y, -6.66f) << band.frequency;
                EXPECT_LE(p.y, -3.34f) << band.frequency;
            }
            continue;
        }
        // The comparison orders knots by level, so the first iterator is the quietest knot and the
        // second the loudest.
        const auto [quiet, loud] =
            std::minmax_element(k.begin(), k.end(), [](const Pos& a, const Pos& b) { return a.y < b.y; });
        const double loudDeg = loud->x * 180 / kPi;
        const double quietDeg = quiet->x * 180 / kPi;
        // Converting a float angle back to degrees can land just outside a limit that is itself a
        // knot, hence the 0.001-degree margin.
        EXPECT_GE(loudDeg, e.loudFrom - 1e-3) << band.frequency;
        EXPECT_LE(loudDeg, e.loudTo + 1e-3) << band.frequency;
        EXPECT_GE(quietDeg, e.quietFrom - 1e-3) << band.frequency;
        EXPECT_LE(quietDeg, e.quietTo + 1e-3) << band.frequency;
    }
}

// The limits are the outermost extremes of the tables. The left ear's maxima from 1000 Hz up lie
// at 90, 40, 40, 70 and 90 degrees, and its minima run from 240 to 310, so moving an outer one
// outwards fails the test.
INSTANTIATE_TEST_SUITE_P(Builtin, BuiltinEar,
                         ::testing::Values(EarRegions {"Left", makeEarLeftPfr, 40, 90, 240, 310},
                                           EarRegions {"Right", makeEarRightPfr, 260, 335, 60, 135}),
                         [](const ::testing::TestParamInfo<EarRegions>& info) { return info.param.label; });

}  // namespace

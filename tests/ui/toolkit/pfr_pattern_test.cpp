// Pattern outlines of the room view: the polygon sampled from "Omni" and the SM-57 cardioid,
// the hit test at the pointer's angle, the counts and rotations at the edges, and the draw
// calls through the recording NanoVG backend.
#include "toolkit/pfr_pattern.h"

#include "base/maths.h"
#include "patterns/pattern_library.h"
#include "patterns/pfr.h"

#include "recording_nanovg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iterator>
#include <string>

using testing_nanovg::Call;
using testing_nanovg::RecordingNanoVG;

namespace {

const float kPiF = static_cast<float>(kPi);

// The SM-57's levels at 1000 Hz: 0 dB in front, -18.74 dB behind, -5.72 dB at 270 degrees.
const Pfr* sm57()
{
    return micPattern(1);
}

// A pattern around the point (100, 50): a rect of no size there, as its users lay it out.
struct Placed {
    Elements::PfrPattern element {nullptr};
    Placed(const Pfr* pattern, float sizePixels, float rotation = 0.0f, float band = 1000.0f)
    {
        element.rect = Rect {100, 50, 0, 0};
        element.pattern = pattern;
        element.size = StyleValue(sizePixels);
        element.rotation = rotation;
        element.band = band;
    }
    // A point `distance` pixels from the centre along screen angle `angle` (counter-clockwise).
    bool hits(float angle, float distance) const
    {
        return element.containsPoint(Pos(100 + distance * std::cos(angle), 50 - distance * std::sin(angle)));
    }
};

}  // namespace

TEST(PfrPattern, StartsWithTheDefaultsAndItsName)
{
    Elements::PfrPattern p(nullptr);
    EXPECT_EQ(p.name, "PfrPattern");
    EXPECT_FLOAT_EQ(p.band, 1000);
    EXPECT_FLOAT_EQ(p.rotation, 0);
    EXPECT_FLOAT_EQ(p.pointCount, 100);
    EXPECT_FLOAT_EQ(p.strokeWidth.value, 1);
    EXPECT_TRUE(p.strokeWidth.isSet);
    EXPECT_FLOAT_EQ(p.size.value, 10);
    EXPECT_EQ(p.strokeColor.isSet, 1);
    EXPECT_FLOAT_EQ(p.strokeColor.a, 1);
    EXPECT_EQ(p.fillColor.isSet, 0);
    EXPECT_EQ(p.pattern, nullptr);
    EXPECT_TRUE(p.polygon.empty());
}

TEST(PfrPattern, OmniIsARegular100GonOfHalfTheSizeStartingAtAngleZero)
{
    Placed p(omniPattern(), 20);
    p.element.buildPolygon();
    ASSERT_EQ(p.element.polygon.size(), 100u);
    const float step = static_cast<float>(kTwoPi / 100.0);
    for (size_t i = 0; i < 100; ++i) {
        const auto& q = p.element.polygon[i];
        EXPECT_NEAR(std::hypot(q.x, q.y), 10.0f, 1e-4f) << i;
        const float a = static_cast<float>(i) * step;
        EXPECT_NEAR(q.x, 10.0f * std::cos(a), 1e-4f) << i;
        EXPECT_NEAR(q.y, -10.0f * std::sin(a), 1e-4f) << i;  // screen y points down
    }
    EXPECT_NEAR(p.element.polygon[25].y, -10.0f, 1e-4f);  // 90 degrees is up
    EXPECT_NEAR(std::atan2(-p.element.polygon[99].y, p.element.polygon[99].x), -3.6f * kPiF / 180.0f, 1e-4f);
}

TEST(PfrPattern, ACardioidsPointsLieAtItsLevelsAtTheirOwnAngles)
{
    Placed p(sm57(), 20);
    p.element.buildPolygon();
    ASSERT_EQ(p.element.polygon.size(), 100u);
    const float step = static_cast<float>(kTwoPi / 100.0);
    for (size_t i = 0; i < 100; ++i) {
        const float a = static_cast<float>(i) * step;
        const float expected = 10.0f * std::pow(10.0f, sm57()->levelDb(a, 1000.0f) / 20.0f);
        const auto& q = p.element.polygon[i];
        EXPECT_NEAR(std::hypot(q.x, q.y), expected, 1e-4f) << i;
    }
    EXPECT_NEAR(p.element.polygon[0].x, 10.0f, 1e-4f);  // 0 dB in front
    EXPECT_NEAR(-p.element.polygon[50].x, 10.0f * std::pow(10.0f, -18.74f / 20.0f), 0.01f);  // the rear
}

TEST(PfrPattern, ARotationTurnsThePointsButNotTheLevelsTheyShow)
{
    Placed p(sm57(), 20, kPiF / 2);
    p.element.buildPolygon();
    ASSERT_EQ(p.element.polygon.size(), 100u);
    // The front (pattern angle 0) points up, the rear down.
    EXPECT_NEAR(p.element.polygon[0].x, 0.0f, 1e-4f);
    EXPECT_NEAR(p.element.polygon[0].y, -10.0f, 1e-4f);
    EXPECT_GT(p.element.polygon[50].y, 1.0f);
    EXPECT_LT(p.element.polygon[50].y, 1.3f);
}

namespace {

struct HitCase {
    const char* name;
    bool cardioid;  // SM-57, else "Omni"
    float rotation;
    float screenAngle;  // direction of the point from the centre, counter-clockwise
    float distance;  // pixels from the centre
    bool hit;
};

// Size 20 throughout: 0 dB at 10 pixels. The SM-57 at 1000 Hz reaches 1.155 pixels behind and
// 5.17 pixels at its 270 degrees.
const HitCase hitCases[] = {
    {"OmniJustInsideToTheRight", false, 0, 0, 9.9f, true},
    {"OmniJustOutsideToTheRight", false, 0, 0, 10.1f, false},
    {"OmniJustInsideUpwards", false, 0, kPiF / 2, 9.9f, true},
    {"OmniJustOutsideUpwards", false, 0, kPiF / 2, 10.1f, false},
    {"OmniJustInsideDiagonally", false, 0, 2.5f, 9.9f, true},
    {"OmniJustOutsideDiagonally", false, 0, -2.5f, 10.1f, false},
    {"OmniAtTheCentre", false, 0, 0, 0, true},
    {"CardioidFrontInside", true, 0, 0, 9.9f, true},
    {"CardioidFrontOutside", true, 0, 0, 10.1f, false},
    {"CardioidRearInside", true, 0, kPiF, 1.0f, true},
    {"CardioidRearOutside", true, 0, kPiF, 1.4f, false},
    {"CardioidSideBelowInside", true, 0, -kPiF / 2, 5.0f, true},
    {"CardioidSideBelowOutside", true, 0, -kPiF / 2, 5.4f, false},
    // Turned a quarter up: the top is the front, the right is the pattern's 270 degrees.
    {"TurnedTopIsTheFront", true, kPiF / 2, kPiF / 2, 9.9f, true},
    {"TurnedTopOutside", true, kPiF / 2, kPiF / 2, 10.1f, false},
    {"TurnedRightInside", true, kPiF / 2, 0, 5.0f, true},
    {"TurnedRightOutside", true, kPiF / 2, 0, 5.4f, false},
    {"TurnedBottomIsTheRear", true, kPiF / 2, -kPiF / 2, 1.4f, false},
    // Whole turns more or less hit the same outline as the polygon shows.
    {"TurnedTwoMoreTurnsTopIsTheFront", true, kPiF / 2 + 4 * kPiF, kPiF / 2, 9.9f, true},
    {"TurnedTwoMoreTurnsRightOutside", true, kPiF / 2 + 4 * kPiF, 0, 5.4f, false},
    {"TurnedTwoTurnsBackRightInside", true, kPiF / 2 - 4 * kPiF, 0, 5.0f, true},
    {"TurnedTwoTurnsBackBottomIsTheRear", true, kPiF / 2 - 4 * kPiF, -kPiF / 2, 1.4f, false},
};

class PfrPatternHit : public testing::TestWithParam<HitCase> { };

}  // namespace

TEST_P(PfrPatternHit, AnswersFromTheLevelAtThePointsAngle)
{
    const HitCase& c = GetParam();
    Placed p(c.cardioid ? sm57() : omniPattern(), 20, c.rotation);
    EXPECT_EQ(p.hits(c.screenAngle, c.distance), c.hit);
}

INSTANTIATE_TEST_SUITE_P(Cases, PfrPatternHit, testing::ValuesIn(hitCases),
                         [](const testing::TestParamInfo<HitCase>& info) { return info.param.name; });

TEST(PfrPattern, TheHitTestTakesTheLevelAtTheExactAngleRatherThanFromThePolygon)
{
    // Four points make a square inside the circle; the hit test still answers for the circle.
    Placed p(omniPattern(), 20);
    p.element.pointCount = 4;
    p.element.buildPolygon();
    ASSERT_EQ(p.element.polygon.size(), 4u);
    EXPECT_TRUE(p.hits(kPiF / 4, 9.9f));
}

namespace {

struct CountCase {
    const char* name;
    float pointCount;
    size_t points;
};

const CountCase countCases[] = {
    {"Zero", 0.0f, 0},
    {"Negative", -3.0f, 0},
    {"NotANumber", NAN, 0},
    {"One", 1.0f, 1},
    {"AFractionRoundsUp", 2.5f, 3},
    {"Many", 360.0f, 360},
    {"BeyondTheCap", 1e9f, 4096},
    {"Infinite", INFINITY, 4096},
};

class PfrPatternCount : public testing::TestWithParam<CountCase> { };

}  // namespace

TEST_P(PfrPatternCount, GivesThatManyPointsOnceAroundTheCircle)
{
    const CountCase& c = GetParam();
    Placed p(omniPattern(), 20);
    p.element.pointCount = c.pointCount;
    p.element.buildPolygon();
    ASSERT_EQ(p.element.polygon.size(), c.points);
    if (c.points > 1) {
        // The last point lies one step short of a full turn.
        const auto& last = p.element.polygon.back();
        const float step = static_cast<float>(kTwoPi / std::fmin(c.pointCount, 4096.0f));
        const float a = std::atan2(-last.y, last.x);
        const float expected = std::remainder(static_cast<float>(c.points - 1) * step, static_cast<float>(kTwoPi));
        EXPECT_NEAR(a, expected, 1e-3f);
    }
    // Hit tests answer from the pattern whatever the polygon.
    EXPECT_TRUE(p.hits(1.0f, 9.9f));
    EXPECT_FALSE(p.hits(1.0f, 10.1f));
}

INSTANTIATE_TEST_SUITE_P(Cases, PfrPatternCount, testing::ValuesIn(countCases),
                         [](const testing::TestParamInfo<CountCase>& info) { return info.param.name; });

TEST(PfrPattern, WithoutAPatternKeepsItsLastPolygonButHitsNothing)
{
    Placed p(omniPattern(), 20);
    Dynamic::Event event;
    p.element.beforeDraw(event);
    ASSERT_EQ(p.element.polygon.size(), 100u);
    p.element.pattern = nullptr;
    p.element.pointCount = 7;
    p.element.beforeDraw(event);
    EXPECT_EQ(p.element.polygon.size(), 100u);
    EXPECT_FALSE(p.hits(0, 0));
    EXPECT_FALSE(p.hits(0, 5));

    Elements::PfrPattern fresh(nullptr);
    fresh.beforeDraw(event);
    EXPECT_TRUE(fresh.polygon.empty());
    EXPECT_FALSE(fresh.containsPoint(Pos(0, 0)));
}

TEST(PfrPattern, DrawsTheFilledFanThenTheClosedOutlineThenTheBackground)
{
    RecordingNanoVG vg;
    Placed p(omniPattern(), 20);
    p.element.nanovg = vg.context();
    p.element.rect = Rect {95, 45, 10, 10};  // the same centre, with an area for the background
    p.element.fillColor = ColorRecord(0.2f, 0.4f, 0.6f, 0.5f);
    p.element.strokeColor = ColorRecord(1, 0, 0, 1);
    p.element.strokeWidth = StyleValue(2.0f);
    p.element.hasBackground = 1;
    p.element.background[1] = 1;
    p.element.background[3] = 1;
    Dynamic::Event event;
    p.element.beforeDraw(event);
    p.element.draw(event);

    ASSERT_EQ(vg.calls.size(), 3u);
    const Call& fan = vg.calls[0];
    ASSERT_EQ(fan.kind, Call::Kind::fill);
    EXPECT_FLOAT_EQ(fan.color().b, 0.6f);
    EXPECT_FLOAT_EQ(fan.color().a, 0.5f);
    ASSERT_EQ(fan.paths.size(), 1u);
    ASSERT_EQ(fan.paths[0].size(), 102u);  // the centre, the 100 points and the first again
    EXPECT_FLOAT_EQ(fan.paths[0][0].x, 100);
    EXPECT_FLOAT_EQ(fan.paths[0][0].y, 50);
    EXPECT_NEAR(fan.paths[0][1].x, 110, 1e-4);
    EXPECT_NEAR(fan.paths[0][101].x, 110, 1e-4);

    const Call& outline = vg.calls[1];
    ASSERT_EQ(outline.kind, Call::Kind::stroke);
    EXPECT_FLOAT_EQ(outline.color().r, 1);
    EXPECT_FLOAT_EQ(outline.strokeWidth, 2);
    const auto line = outline.centerLine();
    ASSERT_GE(line.size(), 100u);
    for (const auto& q : line)
        EXPECT_NEAR(std::hypot(q.x - 100, q.y - 50), 10, 0.05);

    EXPECT_EQ(vg.calls[2].kind, Call::Kind::fill);
    EXPECT_FLOAT_EQ(vg.calls[2].color().g, 1);
}

namespace {

struct DrawCase {
    const char* name;
    ColorRecord fill;
    ColorRecord stroke;
    float strokeWidth;
    float pointCount;
    bool context;
    int fills;
    int strokes;
};

const DrawCase drawCases[] = {
    {"TheDefaultsStrokeOnly", {0, 0, 0, 0, 0}, {1, 1, 1, 1}, 1, 100, true, 0, 1},
    {"ASetFillIsFilled", {1, 1, 1, 1}, {1, 1, 1, 1}, 1, 100, true, 1, 1},
    {"AnUnsetFillIsNot", {1, 1, 1, 1, 0}, {1, 1, 1, 1}, 1, 100, true, 0, 1},
    {"ATransparentFillIsNot", {1, 1, 1, 0}, {1, 1, 1, 1}, 1, 100, true, 0, 1},
    {"AnUnsetStrokeIsNot", {1, 1, 1, 1}, {1, 1, 1, 1, 0}, 1, 100, true, 1, 0},
    {"ATransparentStrokeIsNot", {1, 1, 1, 1}, {1, 1, 1, 0}, 1, 100, true, 1, 0},
    {"AZeroWidthStrokeIsNot", {1, 1, 1, 1}, {1, 1, 1, 1}, 0, 100, true, 1, 0},
    {"ANaNWidthStrokeIsNot", {1, 1, 1, 1}, {1, 1, 1, 1}, NAN, 100, true, 1, 0},
    {"AnEmptyPolygonDrawsNothing", {1, 1, 1, 1}, {1, 1, 1, 1}, 1, 0, true, 0, 0},
    {"NoContextDrawsNothing", {1, 1, 1, 1}, {1, 1, 1, 1}, 1, 100, false, 0, 0},
};

class PfrPatternDraw : public testing::TestWithParam<DrawCase> { };

}  // namespace

TEST_P(PfrPatternDraw, DrawsTheSetVisibleParts)
{
    const DrawCase& c = GetParam();
    RecordingNanoVG vg;
    Placed p(omniPattern(), 20);
    p.element.nanovg = c.context ? vg.context() : nullptr;
    p.element.rect = Rect {95, 45, 10, 10};
    p.element.fillColor = c.fill;
    p.element.strokeColor = c.stroke;
    p.element.strokeWidth = StyleValue(c.strokeWidth);
    p.element.pointCount = c.pointCount;
    p.element.hasBackground = 1;
    p.element.background[3] = 1;  // drawn after the outline, only when the outline is drawn
    Dynamic::Event event;
    p.element.beforeDraw(event);
    p.element.draw(event);
    int fills = 0, strokes = 0;
    for (const Call& call : vg.calls)
        (call.kind == Call::Kind::fill ? fills : strokes) += 1;
    const int background = c.context && c.pointCount > 0 ? 1 : 0;
    EXPECT_EQ(fills, c.fills + background);
    EXPECT_EQ(strokes, c.strokes);
}

INSTANTIATE_TEST_SUITE_P(Cases, PfrPatternDraw, testing::ValuesIn(drawCases),
                         [](const testing::TestParamInfo<DrawCase>& info) { return info.param.name; });

// The frame keeps the polygon while nothing it is built from changed, and builds it again after
// any one of the pattern, band, rotation, size or count changed.
TEST(PfrPattern, AFrameRebuildsThePolygonOnlyWhenWhatItShowsChanged)
{
    Placed p(sm57(), 20);
    Dynamic::Event event;
    p.element.beforeDraw(event);
    ASSERT_EQ(p.element.polygon.size(), 100u);
    const float front = p.element.polygon[0].x;
    p.element.polygon[0].x = -1.0f;  // a mark that only a rebuild removes
    p.element.beforeDraw(event);
    EXPECT_EQ(p.element.polygon[0].x, -1.0f) << "an unchanged frame rebuilt the polygon";

    const std::function<void(Elements::PfrPattern&)> changes[] = {
        [](Elements::PfrPattern& e) { e.pattern = omniPattern(); },
        [](Elements::PfrPattern& e) { e.band = 8000.0f; },
        [](Elements::PfrPattern& e) { e.rotation = 0.5f; },
        [](Elements::PfrPattern& e) { e.size = StyleValue(30.0f); },
        [](Elements::PfrPattern& e) { e.pointCount = 50.0f; },
    };
    for (size_t i = 0; i < std::size(changes); ++i) {
        SCOPED_TRACE("change " + std::to_string(i));
        Placed q(sm57(), 20);
        q.element.beforeDraw(event);
        q.element.polygon[0].x = -1.0f;
        changes[i](q.element);
        q.element.beforeDraw(event);
        EXPECT_NE(q.element.polygon[0].x, -1.0f);
    }
    EXPECT_NEAR(front, 10.0f, 1e-4f);
}

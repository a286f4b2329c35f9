// Polar plots: the radial scale and the positions of rings, spokes and labels, the outline of
// the curve, and the draw calls in their order through the recording NanoVG backend.
#include "toolkit/polar_plot.h"

#include "base/maths.h"
#include "toolkit/text.h"

#include "recording_nanovg.h"

#include <gtest/gtest.h>

#include <cmath>

using testing_nanovg::Call;
using testing_nanovg::RecordingNanoVG;

namespace {

// kPi narrowed to float once, so the case tables, the fixtures and the expected outline all start
// from the same rounded value.
const float kPiF = static_cast<float>(kPi);

// The pattern plot's settings: -20 .. 0 dB, linear.
void decibelRange(Elements::PolarPlot& plot)
{
    // A span of 20 dB puts a value v at plotRadius * (v + 20) / 20 pixels from the centre. With
    // the plot radius of 78 that the 200 x 160 box gives, -10 dB lands at 39.
    plot.radiusMin = -20;
    plot.radiusMax = 0;
    plot.exponent = 1;
}

}  // namespace

TEST(PolarPlot, StartsAsAFullWidthBoxWithAnInvisibleCentredLabelStyle)
{
    // A plot needs neither a parent nor a context to be constructed and inspected, which is how
    // the cases on scale, direction and labels below use it.
    Elements::PolarPlot plot(nullptr);
    EXPECT_EQ(plot.name, "PolarPlot");
    EXPECT_TRUE(plot.width.isSet);
    EXPECT_EQ(plot.width.unit, StyleUnit::fractionInsideMargins);
    EXPECT_FLOAT_EQ(plot.width.value, 1);
    EXPECT_FLOAT_EQ(plot.height.value, 100);
    EXPECT_EQ(plot.height.unit, StyleUnit::pixels);
    EXPECT_EQ(plot.uniformBorderColor, 1);
    EXPECT_FLOAT_EQ(plot.borderColor[3], 0.667f);
    // The count is asserted before children[0] is read. The label style is a child of the plot
    // although it stays invisible.
    ASSERT_EQ(plot.children.size(), 1u);
    EXPECT_EQ(plot.children[0], plot.labelStyle);
    EXPECT_EQ(plot.labelStyle->centered, 1);
    EXPECT_EQ(plot.labelStyle->visible, 0);
    EXPECT_EQ(plot.curve.resolution, 100u);
    // The curve starts with 100 points whereas the outline starts empty: the outline is derived
    // data that exists only after buildOutline() has sampled the curve.
    ASSERT_EQ(plot.curve.points.size(), 100u);
    EXPECT_FLOAT_EQ(plot.curve.points[99].x, 0);
    EXPECT_FLOAT_EQ(plot.curve.points[99].y, 0);
    EXPECT_EQ(plot.outline.resolution, 100u);
    EXPECT_TRUE(plot.outline.points.empty());
    EXPECT_FLOAT_EQ(plot.labelSize, 4);
    EXPECT_FLOAT_EQ(plot.gridColor.a, 0.05f);
}

namespace {

// One row of the scale table: the box and range go in, `plotRadius` is the radius the box allows,
// and `radius` is where `value` lands, both in pixels.
struct ScaleCase {
    const char* name;
    Rect box;
    float radiusMin, radiusMax, exponent;
    float value;
    float plotRadius;
    float radius;
};

const ScaleCase scaleCases[] = {
    {"A200By160PlotHasRadius78", {0, 0, 200, 160}, 0, 1, 1, 1, 78, 78},
    {"TheNarrowerSideCounts", {0, 0, 100, 300}, 0, 1, 1, 0.5f, 48, 24},
    {"DecibelsTheTopOfTheRange", {0, 0, 200, 160}, -20, 0, 1, 0, 78, 78},
    {"DecibelsHalfWay", {0, 0, 200, 160}, -20, 0, 1, -10, 78, 39},
    {"DecibelsTheBottomIsTheCentre", {0, 0, 200, 160}, -20, 0, 1, -20, 78, 0},
    {"DecibelsBelowTheRangeCollapse", {0, 0, 200, 160}, -20, 0, 1, -35, 78, 0},
    {"DecibelsBeyondTheRangeReachOut", {0, 0, 200, 160}, -20, 0, 1, 5, 78, 97.5f},
    {"ASquareLaw", {0, 0, 104, 104}, 0, 1, 2, 0.5f, 50, 12.5f},
    {"NotANumberIsTheCentre", {0, 0, 200, 160}, -20, 0, 1, NAN, 78, 0},
    {"ANegativeBaseUnderARootIsTheCentre", {0, 0, 200, 160}, 0, 1, 0.5f, -0.25f, 78, 0},
    {"AnEmptyRangeDrawsAtTheCentre", {0, 0, 200, 160}, 1, 1, 1, 2, 78, 0},
    {"ABoxTooSmallHasNoRadius", {0, 0, 3, 3}, 0, 1, 1, 1, -0.5f, 0},
};

class PolarPlotScale : public testing::TestWithParam<ScaleCase> { };

}  // namespace

TEST_P(PolarPlotScale, MapsAValueToItsRadius)
{
    const ScaleCase& c = GetParam();
    Elements::PolarPlot plot(nullptr);
    plot.rect = c.box;
    plot.radiusMin = c.radiusMin;
    plot.radiusMax = c.radiusMax;
    plot.exponent = c.exponent;
    // Box, range and exponent are set before scale() is called, because the radii it maps to
    // follow from them.
    const Elements::PolarScale s = plot.scale();
    EXPECT_FLOAT_EQ(s.plotRadius, c.plotRadius);
    // An absolute tolerance: several expected radii are 0, where the relative tolerance of
    // EXPECT_FLOAT_EQ leaves almost no room for rounding.
    EXPECT_NEAR(s.radiusOf(c.value), c.radius, 1e-4f);
}

// Each case is listed under its `name`, so GoogleTest needs the names to be unique and made of
// letters, digits and underscores only. The other tables follow the same rule.
INSTANTIATE_TEST_SUITE_P(Cases, PolarPlotScale, testing::ValuesIn(scaleCases),
                         [](const testing::TestParamInfo<ScaleCase>& info) { return info.param.name; });

namespace {

// `x` and `y` form a unit vector in screen coordinates, where y grows downwards, so "up" is (0,
// -1).
struct DirectionCase {
    const char* name;
    float rotation;
    float angle;
    float x, y;
};

// The expected direction is (cos, -sin) of rotation plus angle. In the last row -pi/2 + pi = pi/2,
// which points up like the plain quarter turn.
const DirectionCase directionCases[] = {
    {"ZeroPointsRight", 0, 0, 1, 0},          {"AQuarterPointsUp", 0, kPiF / 2, 0, -1},
    {"AHalfPointsLeft", 0, kPiF, -1, 0},      {"ThreeQuartersPointDown", 0, 3 * kPiF / 2, 0, 1},
    {"ARotationIsAdded", kPiF / 2, 0, 0, -1}, {"ANegativeRotation", -kPiF / 2, kPiF, 0, -1},
};

class PolarPlotDirection : public testing::TestWithParam<DirectionCase> { };

}  // namespace

TEST_P(PolarPlotDirection, TurnsCounterClockwiseOnScreen)
{
    const DirectionCase& c = GetParam();
    Elements::PolarPlot plot(nullptr);
    // No box is set here: a direction depends on the rotation and the angle alone.
    plot.rotation = c.rotation;
    const Pos d = plot.scale().direction(c.angle);
    // The cosine of a float pi/2 is a tiny number rather than 0, hence the absolute tolerance.
    EXPECT_NEAR(d.x, c.x, 1e-6f);
    EXPECT_NEAR(d.y, c.y, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(Cases, PolarPlotDirection, testing::ValuesIn(directionCases),
                         [](const testing::TestParamInfo<DirectionCase>& info) { return info.param.name; });

TEST(PolarPlot, TheGridsCentreLiesOnAPixelCentreNearestTheBoxsCentre)
{
    Elements::PolarPlot plot(nullptr);
    plot.rect = Rect {10.3f, 20.8f, 200, 160};  // centre (110.3, 100.8)
    const Elements::PolarScale s = plot.scale();
    // The scale keeps both centres. The curve and the labels are placed from the exact one, the
    // rings and spokes from the snapped one.
    EXPECT_FLOAT_EQ(s.centerX, 110.3f);
    // The expected values are the centre rounded to a whole pixel plus a half: 110.3 gives 110 and
    // then 110.5, 100.8 gives 101 and then 101.5. A one-pixel line centred on such a half covers
    // exactly one row or column of pixels.
    EXPECT_FLOAT_EQ(s.snappedCenterX(), 110.5f);
    EXPECT_FLOAT_EQ(s.snappedCenterY(), 101.5f);
}

namespace {

struct LabelCase {
    const char* name;
    bool ring;  // a ring label at `where` (a value), else an angle label at `where` (an angle)
    float where;
    float ringLabelAngle;
    // A value on the plot's scale, not pixels: -10 stands 39 pixels from the centre.
    float angleLabelRadius;
    // Half of it pulls a ring label towards the centre, at most up to the centre: 78 - 2 = 76,
    // while 0.39 - 2 stops at 0. For an angle label the half is added to y instead: 39 up with
    // size 6 gives -39 + 3 = -36.
    float labelSize;
    float x, y;  // from the centre
};

// A 200 x 160 plot of -20 .. 0 dB: 3.9 pixels per dB.
const LabelCase labelCases[] = {
    {"ARingLabelStandsHalfALabelInsideItsRing", true, 0, 0, 0, 4, 76, 0},
    {"ARingLabelAlongItsAngle", true, -10, kPiF / 2, 0, 4, 0, -37},
    {"ARingLabelAtTheCentreStaysThere", true, -20, 0, 0, 4, 0, 0},
    {"ARingLabelNeverCrossesTheCentre", true, -19.9f, 0, 0, 4, 0, 0},
    {"AnAngleLabelAtItsRadiusMovedDownHalfALabel", false, 0, 0, 0, 4, 78, 2},
    {"AnAngleLabelUpwards", false, kPiF / 2, 0, -10, 6, 0, -36},
    {"AnAngleLabelInsideTheRangeAtTheCentre", false, kPiF, 0, -30, 4, 0, 2},
};

class PolarPlotLabel : public testing::TestWithParam<LabelCase> { };

}  // namespace

TEST_P(PolarPlotLabel, IsCentredOnItsPoint)
{
    const LabelCase& c = GetParam();
    Elements::PolarPlot plot(nullptr);
    plot.rect = Rect {0, 0, 200, 160};
    decibelRange(plot);
    plot.ringLabelAngle = c.ringLabelAngle;
    plot.angleLabelRadius = c.angleLabelRadius;
    plot.labelSize = c.labelSize;
    const Elements::PolarScale s = plot.scale();
    const Pos at = c.ring ? plot.ringLabelPosition(s, c.where) : plot.angleLabelPosition(s, c.where);
    // (100, 80) is the exact centre of the box. Labels are not moved to the snapped centre (100.5,
    // 80.5) that the rings use.
    EXPECT_NEAR(at.x, 100 + c.x, 1e-3f);
    EXPECT_NEAR(at.y, 80 + c.y, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Cases, PolarPlotLabel, testing::ValuesIn(labelCases),
                         [](const testing::TestParamInfo<LabelCase>& info) { return info.param.name; });

TEST(PolarPlot, TheOutlineSamplesTheCurveAtEvenAnglesHeldFlatBeyondItsEnds)
{
    Elements::PolarPlot plot(nullptr);
    plot.rect = Rect {0, 0, 200, 160};
    decibelRange(plot);
    // -20 dB at 90 degrees rising to 0 dB at 270 degrees; flat before and after.
    plot.curve.points = {Pos(kPiF / 2, -20), Pos(3 * kPiF / 2, 0)};
    const Elements::PolarScale s = plot.scale();
    plot.buildOutline(s);
    ASSERT_EQ(plot.outline.points.size(), 100u);
    // The expected point is worked out independently of the plot. At i = 50 the angle is pi,
    // halfway up the slope, so v = -10, r = 39 and the point is (61, 80).
    for (size_t i = 0; i < 100; ++i) {
        const float a = static_cast<float>(kTwoPi * double(i) / 100.0);
        float v = -20.0f + 20.0f * (a - kPiF / 2) / kPiF;
        // This clamp is the flat part: the line through the two points would otherwise run on
        // below -20 before 90 degrees and above 0 after 270.
        v = std::fmin(std::fmax(v, -20.0f), 0.0f);
        const float r = 78.0f * (v + 20.0f) / 20.0f;
        EXPECT_NEAR(plot.outline.points[i].x, 100 + r * std::cos(a), 2e-3f) << i;
        EXPECT_NEAR(plot.outline.points[i].y, 80 - r * std::sin(a), 2e-3f) << i;
    }
    EXPECT_NEAR(plot.outline.points[0].x, 100 + 0, 1e-4f);  // -20 dB: the centre
    EXPECT_NEAR(plot.outline.points[75].y, 80 + 78, 1e-3f);  // 0 dB straight down

    // The resolution is read at every build, and a rebuild replaces the earlier points instead of
    // adding to them.
    plot.outline.resolution = 8;
    plot.buildOutline(s);
    EXPECT_EQ(plot.outline.points.size(), 8u);
    // Without the cap this would ask for about a trillion points. The one is widened before the
    // shift because an int cannot be shifted by 40.
    plot.outline.resolution = uint64_t(1) << 40;  // far beyond a screen's worth
    plot.buildOutline(s);
    EXPECT_EQ(plot.outline.points.size(), Elements::PolarPlot::kMaxOutlinePoints);
}

namespace {

// A 200 x 160 plot at (0, 0) of a constant -10 dB, with two rings, two spokes and a label of
// each kind, in colours that tell the calls apart.
struct DrawnPlot : testing::Test {
    // Declared before the plot and so destroyed after it: the plot holds this recorder's context
    // for its whole life.
    RecordingNanoVG vg;
    Elements::PolarPlot plot {nullptr};
    Dynamic::Event event;

    DrawnPlot()
    {
        plot.rect = Rect {0, 0, 200, 160};
        // The plot has no root window here, so the context is handed over directly.
        plot.nanovg = vg.context();
        decibelRange(plot);
        // Only the values change. With every point at -10 the curve is a circle of radius 39
        // whatever angles the points have.
        for (Pos& p : plot.curve.points)
            p.y = -10;
        plot.curveFillColor = ColorRecord(0, 1, 0, 0.5f);
        plot.curveColor = ColorRecord(1, 0, 0, 1);
        plot.gridColor = ColorRecord(0, 0, 1, 1);
        plot.labelColor = ColorRecord(1, 1, 0, 1);
        plot.ringLevels = {0, -10};
        plot.spokeAngles = {0, kPiF / 2};
        plot.spokeInner = -20;
        plot.spokeOuter = 0;
        plot.ringLabels = {{0, "0 dB"}};
        plot.angleLabels = {{kPiF, "180"}};
    }

    void draw()
    {
        // Both steps of a frame, in this order and with the same event. Tests change the plot's
        // fields before calling draw(), since this is where the calls are recorded.
        plot.beforeDraw(event);
        plot.draw(event);
    }
};

// Alpha is not compared. Exact equality works because the tests ask only for components of 0 and
// 1.
bool isColor(const Call& c, float r, float g, float b)
{
    return c.color().r == r && c.color().g == g && c.color().b == b;
}

}  // namespace

// The checks rely on fixed positions in the recording: 0 to 3 the border, 4 the area, 5 the curve,
// 6 and 7 the rings, 8 the spokes, 9 and 10 the labels. A new or reordered draw call shifts them,
// so the total is asserted first.
TEST_F(DrawnPlot, DrawsTheBoxThenTheCurveThenRingsSpokesAndLabelsClippedToItsRect)
{
    draw();
    // Four border edges, fill and outline, two rings, one stroke of both spokes, then glyphs.
    ASSERT_EQ(vg.calls.size(), 4u + 2u + 2u + 1u + 2u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(vg.calls[i].kind, Call::Kind::stroke);
        EXPECT_FLOAT_EQ(vg.calls[i].color().a, 0.667f);
    }
    const Call& area = vg.calls[4];
    EXPECT_EQ(area.kind, Call::Kind::fill);
    EXPECT_TRUE(isColor(area, 0, 1, 0));
    EXPECT_NEAR(area.paths[0][0].x, 100, 1e-4);  // the fan starts at the centre
    EXPECT_NEAR(area.paths[0][0].y, 80, 1e-4);
    float clip[4];
    // `clip` has no values until scissorRect() fills it, so a failure must end the test here. It
    // holds x, y, width and height.
    ASSERT_TRUE(area.scissorRect(clip));
    EXPECT_FLOAT_EQ(clip[0], 0);
    EXPECT_FLOAT_EQ(clip[1], 0);
    EXPECT_FLOAT_EQ(clip[2], 200);
    EXPECT_FLOAT_EQ(clip[3], 160);

    const Call& curve = vg.calls[5];
    EXPECT_EQ(curve.kind, Call::Kind::stroke);
    EXPECT_TRUE(isColor(curve, 1, 0, 0));
    EXPECT_FLOAT_EQ(curve.strokeWidth, 1);
    // Half of the plot radius 78, measured from the exact centre (100, 80).
    for (const auto& q : curve.centerLine())
        EXPECT_NEAR(std::hypot(q.x - 100, q.y - 80), 39, 0.05);

    // Rings around the snapped centre (100.5, 80.5), half a pixel inside their radius.
    const float ringRadius[] = {77.5f, 38.5f};
    for (size_t i = 0; i < 2; ++i) {
        const Call& ring = vg.calls[6 + i];
        EXPECT_EQ(ring.kind, Call::Kind::stroke);
        EXPECT_TRUE(isColor(ring, 0, 0, 1));
        for (const auto& q : ring.centerLine())
            EXPECT_NEAR(std::hypot(q.x - 100.5, q.y - 80.5), ringRadius[i], 0.05) << i;
        ASSERT_TRUE(ring.scissorRect(clip));
    }

    const Call& spokes = vg.calls[8];
    EXPECT_EQ(spokes.kind, Call::Kind::stroke);
    EXPECT_TRUE(isColor(spokes, 0, 0, 1));
    ASSERT_EQ(spokes.paths.size(), 2u);
    // A temporary call that holds a single path, so that bounds() measures this spoke alone and
    // not both together.
    const testing_nanovg::Bounds right = Call {Call::Kind::stroke, {}, {}, 1, {spokes.paths[0]}}.bounds();
    EXPECT_NEAR(right.minX, 100.5, 0.01);  // from the centre (spokeInner -20) ...
    EXPECT_NEAR(right.maxX, 178.5, 0.01);  // ... to the plot radius (spokeOuter 0)
    // One pixel wide around y = 80.5, the spoke fills row 80 and no part of its neighbours.
    EXPECT_NEAR(right.minY, 80, 0.01);
    EXPECT_NEAR(right.maxY, 81, 0.01);
    const testing_nanovg::Bounds up = Call {Call::Kind::stroke, {}, {}, 1, {spokes.paths[1]}}.bounds();
    EXPECT_NEAR(up.minY, 80.5 - 78, 0.01);
    EXPECT_NEAR(up.maxY, 80.5, 0.01);

    // Glyphs in the label colour, each label centred on its point: the ring label at
    // (100 + 76, 80), the angle label at 0 dB to the left, moved down: (100 - 78, 80 + 2).
    const Call& ringLabel = vg.calls[9];
    const Call& angleLabel = vg.calls[10];
    for (const Call* c : {&ringLabel, &angleLabel}) {
        EXPECT_EQ(c->kind, Call::Kind::triangles);
        EXPECT_TRUE(isColor(*c, 1, 1, 0));
    }
    const auto rb = ringLabel.bounds();
    // The tolerances allow for the shapes of the characters, whose bounds are not exactly
    // symmetric about the label's point.
    EXPECT_NEAR((rb.minX + rb.maxX) / 2, 176, 1.5);
    EXPECT_NEAR((rb.minY + rb.maxY) / 2, 80, 2.5);
    EXPECT_LT(rb.height(), 12);  // labelSize 4: an 8-pixel font
    const auto ab = angleLabel.bounds();
    EXPECT_NEAR((ab.minX + ab.maxX) / 2, 22, 1.5);
    EXPECT_NEAR((ab.minY + ab.maxY) / 2, 82, 2.5);
    EXPECT_FLOAT_EQ(plot.labelStyle->size, 4);
}

TEST_F(DrawnPlot, ACurveWithoutPointsDrawsOnlyTheBoxTheGridAndTheLabels)
{
    plot.curve.points.clear();
    draw();
    // Neither the area nor its outline is drawn, so the first ring moves up to index 4, right
    // after the border.
    ASSERT_EQ(vg.calls.size(), 4u + 2u + 1u + 2u);
    EXPECT_TRUE(isColor(vg.calls[4], 0, 0, 1));
    EXPECT_TRUE(plot.outline.points.empty());
}

TEST_F(DrawnPlot, AnEmptyOutlineDrawsNoCurve)
{
    // The curve keeps its points here; it is the sampling that yields none. The result must match
    // that of a curve without points.
    plot.outline.resolution = 0;
    draw();
    ASSERT_EQ(vg.calls.size(), 4u + 2u + 1u + 2u);
    EXPECT_TRUE(isColor(vg.calls[4], 0, 0, 1));
}

TEST_F(DrawnPlot, TransparentPartsAreLeftOut)
{
    plot.curveFillColor.a = 0;
    plot.gridColor.a = 0;
    plot.labelColor.a = 0;
    draw();
    // Only the curve's own line is left after the border. Its colour still has alpha 1, and each
    // part is judged by its own colour.
    ASSERT_EQ(vg.calls.size(), 4u + 1u);
    EXPECT_TRUE(isColor(vg.calls[4], 1, 0, 0));
}

TEST_F(DrawnPlot, EmptyRingsSpokesAndLabelsAreLeftOut)
{
    plot.ringLevels.clear();
    plot.spokeAngles.clear();
    plot.ringLabels.clear();
    plot.angleLabels.clear();
    draw();
    // The area and the curve remain. With no spokes there must not even be an empty stroke.
    ASSERT_EQ(vg.calls.size(), 4u + 2u);
}

TEST_F(DrawnPlot, ARingAtOrBelowTheBottomOfTheRangeHasNoRadiusAndIsLeftOut)
{
    plot.ringLevels = {-40, -20, -19.9f, -10};  // radii 0, 0, 0 (0.39 less half a pixel) and 38.5
    plot.spokeAngles.clear();
    plot.ringLabels.clear();
    plot.angleLabels.clear();
    draw();
    ASSERT_EQ(vg.calls.size(), 4u + 2u + 1u);
    // Index 6 follows the border, the area and the curve. It is the ring at -10: 39 less half a
    // pixel.
    for (const auto& q : vg.calls[6].centerLine())
        EXPECT_NEAR(std::hypot(q.x - 100.5, q.y - 80.5), 38.5, 0.05);
}

TEST_F(DrawnPlot, ColoursReachNanoVGWithinZeroToOne)
{
    // Two components above the range, one below and one inside it, which must pass unchanged.
    plot.curveColor = ColorRecord(2, -1, 0.5f, 3);
    draw();
    EXPECT_FLOAT_EQ(vg.calls[5].color().r, 1);
    EXPECT_FLOAT_EQ(vg.calls[5].color().g, 0);
    EXPECT_FLOAT_EQ(vg.calls[5].color().b, 0.5f);
    EXPECT_FLOAT_EQ(vg.calls[5].color().a, 1);
}

TEST_F(DrawnPlot, WithoutAContextNothingIsDrawn)
{
    plot.nanovg = nullptr;
    // Both beforeDraw() and draw() have to cope with the null context.
    draw();
    EXPECT_TRUE(vg.calls.empty());
}

TEST_F(DrawnPlot, TheClipMeetsAClipAlreadyInForce)
{
    // This clip spans x from 50 to 450 and y from 0 to 400. Its overlap with the plot's 200 x 160
    // box starts at x = 50 and is 150 wide and 160 high.
    nvgScissor(vg.context(), 50, 0, 400, 400);
    draw();
    float clip[4];
    ASSERT_TRUE(vg.calls[4].scissorRect(clip));
    EXPECT_FLOAT_EQ(clip[0], 50);
    EXPECT_FLOAT_EQ(clip[2], 150);
    EXPECT_FLOAT_EQ(clip[3], 160);
    // Restored afterwards.
    nvgBeginPath(vg.context());
    nvgRect(vg.context(), 0, 0, 10, 10);
    nvgFill(vg.context());
    // A fill made after the plot shows the clip the plot left behind: 400 wide as set above, not
    // the narrowed 150.
    ASSERT_TRUE(vg.calls.back().scissorRect(clip));
    EXPECT_FLOAT_EQ(clip[2], 400);
}

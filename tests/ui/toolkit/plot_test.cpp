// Elements::Plot: its defaults, the power-law axes and their inverse, tick and label positions,
// the Catmull-Rom points against a double-precision reference, and what a draw hands NanoVG
// through the recording backend (order, colours, scissor, the fill down to the bottom edge).
#include "toolkit/plot.h"

#include "toolkit/interface_window.h"

#include "frame.h"
#include "recording_nanovg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

using testing_nanovg::Call;
using testing_nanovg::RecordingNanoVG;

namespace {

// Keeps resolution equal to the number of points. A plot is given the curve's address, so tests
// store the result in a local that outlives the draw.
Curve curveOf(const std::vector<Pos>& points)
{
    Curve c;
    c.points = points;
    c.resolution = points.size();
    return c;
}

// A plot with a context and a rect, as a frame would leave it, without the layout passes.
struct PlotAt {
    // Declared before the plot, so it is destroyed after it and the context pointer in the plot
    // never outlives its owner.
    RecordingNanoVG vg;
    Elements::Plot plot {nullptr};
    Dynamic::Event event;

    // The default rect spans x 10 to 210 and y 20 to 120. With ranges 0..10, an x unit is 20
    // pixels and a y unit is 10, and the numbers expected in the drawing tests rest on that.
    explicit PlotAt(Rect r = Rect {10.0f, 20.0f, 200.0f, 100.0f})
    {
        plot.nanovg = vg.context();
        plot.rect = r;
        plot.setBorderColor(ColorRecord(0, 0, 0, 0));  // no border strokes unless a test wants them
    }
    // Keeps the order of a frame: beforeDraw passes the label size on to labelStyle, so it has to
    // run before the labels are drawn.
    void draw()
    {
        plot.beforeDraw(event);
        plot.draw(event);
    }
    // The pointers lead into vg.calls, so use them before the recording is cleared or another draw
    // adds to it.
    std::vector<const Call*> ofKind(Call::Kind kind) const
    {
        std::vector<const Call*> out;
        for (const Call& c : vg.calls)
            if (c.kind == kind)
                out.push_back(&c);
        return out;
    }
};

// Stops at the first NaN or infinite vertex. A recording without paths also gives true, so a
// caller should check separately that something was drawn.
bool allFinite(const RecordingNanoVG& vg)
{
    for (const Call& c : vg.calls)
        for (const auto& path : c.paths)
            for (const auto& p : path)
                if (!std::isfinite(p.x) || !std::isfinite(p.y))
                    return false;
    return true;
}

void expectColor(const NVGcolor& got, const ColorRecord& want)
{
    EXPECT_FLOAT_EQ(got.r, want.r);
    EXPECT_FLOAT_EQ(got.g, want.g);
    EXPECT_FLOAT_EQ(got.b, want.b);
    EXPECT_FLOAT_EQ(got.a, want.a);
}

}  // namespace

TEST(Plot, StartsWithItsDefaultsAndOneHiddenLeftAlignedLabelChild)
{
    Elements::Plot plot(nullptr);
    EXPECT_EQ(plot.name, "Plot");
    EXPECT_TRUE(plot.width.isSet);
    EXPECT_EQ(plot.width.unit, StyleUnit::fractionInsideMargins);
    EXPECT_FLOAT_EQ(plot.width.value, 1.0f);
    EXPECT_TRUE(plot.height.isSet);
    EXPECT_EQ(plot.height.unit, StyleUnit::pixels);
    EXPECT_FLOAT_EQ(plot.height.value, 100.0f);
    EXPECT_TRUE(plot.uniformBorderColor);
    EXPECT_FLOAT_EQ(plot.borderColor[3], 0.667f);
    // Fatal, because the next line indexes the first child.
    ASSERT_EQ(plot.children.size(), 1u);
    EXPECT_EQ(plot.children[0], plot.labelStyle);
    // Hidden from the tree walk: the plot uses this child for the look of its labels and places
    // their text itself.
    EXPECT_EQ(plot.labelStyle->visible, 0);
    EXPECT_EQ(plot.labelStyle->centered, 0);
    // Its own curve starts as 100 points at the origin that already count as set, so a test can
    // overwrite them by index without resizing.
    EXPECT_EQ(plot.curve.resolution, 100u);
    ASSERT_EQ(plot.curve.points.size(), 100u);
    for (const Pos& p : plot.curve.points) {
        EXPECT_EQ(p.x, 0.0f);
        EXPECT_EQ(p.y, 0.0f);
        EXPECT_EQ(p.isSet, 1);
    }
    // With no source curve and useOwnCurve at 0, a new plot shows no curve until one of the two is
    // set.
    EXPECT_EQ(plot.sourceCurve, nullptr);
    EXPECT_EQ(plot.useOwnCurve, 0);
    EXPECT_EQ(plot.xMin, 0.0f);
    EXPECT_EQ(plot.xMax, 10.0f);
    EXPECT_EQ(plot.yMin, 0.0f);
    EXPECT_EQ(plot.yMax, 10.0f);
    EXPECT_EQ(plot.xExponent, 1.0f);
    EXPECT_EQ(plot.yExponent, 1.0f);
    EXPECT_EQ(plot.labelSize, 4.0f);
    EXPECT_FLOAT_EQ(plot.curveFillColor.a, 0.1f);
    EXPECT_FLOAT_EQ(plot.gridColor.a, 0.05f);
    EXPECT_TRUE(plot.curveColor.isSet && plot.curveFillColor.isSet && plot.gridColor.isSet && plot.labelColor.isSet);
}

// --- Axis maths -------------------------------------------------------------------------------

namespace {

// The expected fraction is (value^e - min^e) / (max^e - min^e). For 4 in 1..9 under 0.5 that is (2
// - 1) / (3 - 1) = 0.5.
struct AxisCase {
    float min, max, exponent, value;
    float fraction;  // NaN: no power of the value exists
};

// One case a line.
// clang-format off
const AxisCase kAxisCases[] = {
    {0, 10, 1, 5, 0.5f},
    {0, 10, 1, 20, 2.0f},  // not clamped: beyond the top or right edge
    {0, 10, 1, -5, -0.5f},
    {0, 100, 0.5f, 25, 0.5f},  // power law: the low values spread
    {0, 24000, 0.5f, 6000, 0.5f},
    {0, 24000, 0.5f, 0, 0.0f},
    {0, 1, 2, 0.5f, 0.25f},
    {0, 1, 0.5f, 0.25f, 0.5f},
    {-100, 0, 1, -20, 0.8f},
    {-100, 0, 1, -150, -0.5f},
    {1, 9, 0.5f, 4, 0.5f},
    {5, 5, 1, 7, 0.0f},  // an empty range: every value at the start
    {2, -2, 2, 1, 0.0f},  // powered ends coincide
    {0, 10, 0, 3, 0.0f},  // exponent 0: every power is 1
    {0, 1, 0.5f, -0.25f, NAN},  // a negative value has no square root
};
// clang-format on

class PowerAxisTable : public testing::TestWithParam<AxisCase> { };

TEST_P(PowerAxisTable, PutsAValueAtItsPoweredFractionOfTheRange)
{
    const AxisCase& c = GetParam();
    const Elements::PowerAxis axis(c.min, c.max, c.exponent);
    // NaN compares unequal to everything, itself included, so EXPECT_NEAR could not pass for these
    // rows.
    if (std::isnan(c.fraction))
        EXPECT_TRUE(std::isnan(axis.fraction(c.value)));
    else
        EXPECT_NEAR(axis.fraction(c.value), c.fraction, 1e-6);
}

TEST_P(PowerAxisTable, TurnsTheFractionBackIntoTheValueWhereThePowerCanBeUndone)
{
    const AxisCase& c = GetParam();
    const Elements::PowerAxis axis(c.min, c.max, c.exponent);
    // Without a fraction there is nothing to turn back, so the row ends here.
    if (std::isnan(c.fraction))
        return;
    // True for three rows: 5..5, 2..-2 under 2 (4 - 4) and exponent 0 (1 - 1). Many values share
    // the fraction 0 there, so the original cannot be recovered.
    if (axis.span == 0.0f) {
        EXPECT_EQ(axis.value(c.fraction), c.min);  // nothing to undo: the start's value
        return;
    }
    const float back = axis.value(c.fraction);
    // Under an even power the non-negative root comes back.
    const float want = std::fmod(c.exponent, 2.0f) == 0.0f ? std::fabs(c.value) : c.value;
    // The tolerance grows with the value: 0.6 for 6000, but never below 1e-4, so that a wanted 0
    // still has some room.
    EXPECT_NEAR(back, want, 1e-4f * std::fmax(1.0f, std::fabs(want)));
}

INSTANTIATE_TEST_SUITE_P(Plot, PowerAxisTable, testing::ValuesIn(kAxisCases),
                         [](const testing::TestParamInfo<AxisCase>& info) {
                             // Names a case by its row in the table, counted from 0. GoogleTest
                             // takes only letters, digits and underscores here, which rules out
                             // names built from the fractional or negative numbers.
                             return "case" + std::to_string(info.index);
                         });

// The position is px = 10 + 200 * x fraction and py = 120 - 100 * y fraction, since canvas y grows
// downwards. For -20 in -100..0 the fraction is 0.8, which gives py = 120 - 80 = 40.
struct MapCase {
    const char* what;
    float xMin, xMax, xExponent, yMin, yMax, yExponent;
    float vx, vy;
    float px, py;  // in the rect (10, 20, 200, 100)
};

// The last row shows that neither direction clamps: 15 has the fraction 1.5 and lands at 310, -5
// has -0.5 and lands at 170, and both come back unchanged.
const MapCase kMapCases[] = {
    {"the ranges' ends on the edges", 0, 10, 1, 0, 10, 1, 0, 0, 10, 120},
    {"the top right corner", 0, 10, 1, 0, 10, 1, 10, 10, 210, 20},
    {"linear middle", 0, 10, 1, 0, 10, 1, 5, 5, 110, 70},
    {"25 of 0..100 under 0.5 at half the width", 0, 100, 0.5f, 0, 10, 1, 25, 0, 110, 120},
    {"0.5 of 0..1 under 2 a quarter up", 0, 10, 1, 0, 1, 2, 0, 0.5f, 10, 95},
    {"-20 dB of -100..0 at 80 % of the height", 0, 10, 1, -100, 0, 1, 0, -20, 10, 40},
    {"outside the ranges: outside the box", 0, 10, 1, 0, 10, 1, 15, -5, 310, 170},
};

class PlotMapping : public testing::TestWithParam<MapCase> { };

TEST_P(PlotMapping, MapsValuesToTheRectAndBack)
{
    const MapCase& c = GetParam();
    Elements::Plot plot(nullptr);
    // Set directly, as no layout runs here; the mapping needs nothing but the rect, the ranges and
    // the exponents.
    plot.rect = Rect {10, 20, 200, 100};
    plot.xMin = c.xMin;
    plot.xMax = c.xMax;
    plot.xExponent = c.xExponent;
    plot.yMin = c.yMin;
    plot.yMax = c.yMax;
    plot.yExponent = c.yExponent;
    EXPECT_NEAR(plot.mapX(c.vx), c.px, 1e-4);
    EXPECT_NEAR(plot.mapY(c.vy), c.py, 1e-4);
    // Takes the expected pixel rather than mapX's result, so an error in one direction cannot
    // cancel out an error in the other.
    EXPECT_NEAR(plot.valueAtX(c.px), c.vx, 1e-4);
    EXPECT_NEAR(plot.valueAtY(c.py), c.vy, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Plot, PlotMapping, testing::ValuesIn(kMapCases),
                         [](const testing::TestParamInfo<MapCase>& info) {
                             return "case" + std::to_string(info.index);
                         });

// With 10 pixels per x unit and 5 per y unit, a value lies at x = 10.3 + 10v and y = 70.2 - 5v. A
// line is that position rounded, plus 0.5; a label is the unrounded position moved by 2, to the
// right for x and up for y.
struct TickCase {
    float value;
    float xLine, yLine;  // rect (10.3, 20.2, 100, 50), ranges 0..10 linear
    float xLabelX, yLabelY;
};

const TickCase kTickCases[] = {
    {0, 10.5f, 70.5f, 12.3f, 68.2f},    {2.5f, 35.5f, 58.5f, 37.3f, 55.7f},  // 35.3 rounds to 35, 57.7 to 58
    {5, 60.5f, 45.5f, 62.3f, 43.2f},  // 45.2 rounds down
    {10, 110.5f, 20.5f, 112.3f, 18.2f}, {0.2f, 12.5f, 69.5f, 14.3f, 67.2f},  // 12.3 to 12; 69.2 to 69
};

class PlotTicks : public testing::TestWithParam<TickCase> { };

// A one-pixel stroke centred on a half coordinate fills a single pixel column or row; on a whole
// coordinate it would spread over two at half strength.
TEST_P(PlotTicks, PutsGridLinesOnPixelCentresAndLabelsBesideTheExactValue)
{
    const TickCase& c = GetParam();
    Elements::Plot plot(nullptr);
    // The fractional origin makes the rounding visible; with whole numbers these lines and labels
    // could not tell rounded from exact.
    plot.rect = Rect {10.3f, 20.2f, 100, 50};
    EXPECT_NEAR(plot.xTickPosition(c.value), c.xLine, 1e-4);
    EXPECT_NEAR(plot.yTickPosition(c.value), c.yLine, 1e-4);
    const Pos bottom = plot.xLabelPosition(c.value);
    EXPECT_NEAR(bottom.x, c.xLabelX, 1e-4);
    // The same for all bottom labels, whatever their value: 66.2 with the default label size of 4.
    EXPECT_NEAR(bottom.y, 20.2f + 50 - 4, 1e-4);  // one label size above the bottom edge
    const Pos left = plot.yLabelPosition(c.value);
    // Also independent of the value: 4 in from the left edge at 10.3.
    EXPECT_NEAR(left.x, 14.3f, 1e-4);
    EXPECT_NEAR(left.y, c.yLabelY, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Plot, PlotTicks, testing::ValuesIn(kTickCases),
                         [](const testing::TestParamInfo<TickCase>& info) {
                             return "case" + std::to_string(info.index);
                         });

}  // namespace

TEST(Plot, LabelPositionsFollowTheLabelSize)
{
    Elements::Plot plot(nullptr);
    plot.rect = Rect {0, 0, 100, 50};
    plot.labelSize = 6;
    // The bottom edge at 50 less the label size of 6. The table above uses the default size
    // throughout, so this is what ties the offset to labelSize.
    EXPECT_FLOAT_EQ(plot.xLabelPosition(5).y, 44.0f);
}

// --- Mapped points ----------------------------------------------------------------------------

namespace {

// Catmull-Rom in double precision with the first point standing in for the one before it.
Pos referenceSpline(const std::vector<Pos>& p, size_t i, double t)
{
    const Pos& p0 = p[i == 0 ? 0 : i - 1];
    // The four weights add up to 1 for any t. At t = 0 only w1 is left, so a segment starts
    // exactly on p[i]; at t = 1 only w2 is left, so it ends on p[i + 1].
    const double w0 = -0.5 * t * t * t + t * t - 0.5 * t;
    const double w1 = 1.5 * t * t * t - 2.5 * t * t + 1.0;
    const double w2 = -1.5 * t * t * t + 2.0 * t * t + 0.5 * t;
    const double w3 = 0.5 * t * t * t - 0.5 * t * t;
    // Rounds to float once, after the sum, so the reference carries less rounding error than the
    // float result it is compared with.
    return Pos(float(w0 * p0.x + w1 * p[i].x + w2 * p[i + 1].x + w3 * p[i + 2].x),
               float(w0 * p0.y + w1 * p[i].y + w2 * p[i + 1].y + w3 * p[i + 2].y));
}

struct SplineCase {
    size_t points;
    int steps;
};

class PlotSpline : public testing::TestWithParam<SplineCase> { };

TEST_P(PlotSpline, MapsTheFirstPointThenStepsPerSegmentButTheLastThenTheLastPoint)
{
    const SplineCase& c = GetParam();
    std::vector<Pos> pts;
    // Spreads x evenly over 0..10 and keeps y between 1 and 9, inside the default ranges. The
    // divisor needs at least two points; the cases have four or more.
    for (size_t k = 0; k < c.points; ++k)
        pts.push_back(Pos(float(k) * 10.0f / float(c.points - 1), 5.0f + 4.0f * std::sin(float(k) * 0.7f)));
    const Curve source = curveOf(pts);
    Elements::Plot plot(nullptr);
    plot.rect = Rect {0, 0, 100, 100};  // one value unit is ten pixels
    plot.sourceCurve = &source;
    plot.mapPoints(c.steps);

    // Four points at 50 steps give 2 * 50 + 2 = 102, five at 7 give 23. Fatal, because the loops
    // below index up to this size.
    ASSERT_EQ(plot.mappedPoints.size(), (c.points - 2) * size_t(c.steps) + 2);
    // Repeats the mapping by hand instead of calling mapX and mapY, so the check does not depend
    // on them: y 5 becomes 100 - 50 = 50.
    const auto canvas = [](Pos v) { return Pos(v.x * 10.0f, 100.0f - v.y * 10.0f); };
    EXPECT_NEAR(plot.mappedPoints.front().x, canvas(pts[0]).x, 1e-4);
    EXPECT_NEAR(plot.mappedPoints.front().y, canvas(pts[0]).y, 1e-4);
    // Index 0 holds the first point by itself, and step 0 of segment 0 repeats it at index 1.
    size_t k = 1;
    // Stops before the last segment, which has no point after its end to shape the spline; a
    // single straight step to the last point replaces it.
    for (size_t i = 0; i + 2 < c.points; ++i)
        for (int j = 0; j < c.steps; ++j, ++k) {
            const Pos want = canvas(referenceSpline(pts, i, double(j) / c.steps));
            ASSERT_NEAR(plot.mappedPoints[k].x, want.x, 1e-3) << "segment " << i << " step " << j;
            ASSERT_NEAR(plot.mappedPoints[k].y, want.y, 1e-3) << "segment " << i << " step " << j;
            EXPECT_EQ(plot.mappedPoints[k].isSet, 1);
        }
    EXPECT_NEAR(plot.mappedPoints.back().x, canvas(pts.back()).x, 1e-4);
    EXPECT_NEAR(plot.mappedPoints.back().y, canvas(pts.back()).y, 1e-4);
    // The spline passes through every point but the last two at the start of its segment.
    for (size_t i = 0; i + 2 < c.points; ++i)
        EXPECT_NEAR(plot.mappedPoints[1 + i * size_t(c.steps)].y, canvas(pts[i]).y, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Plot, PlotSpline,
                         testing::Values(SplineCase {4, 50}, SplineCase {5, 7}, SplineCase {17, 50},
                                         SplineCase {100, 50}, SplineCase {4, 1}),
                         [](const testing::TestParamInfo<SplineCase>& info) {
                             // Both numbers are needed, since two cases have four points and test
                             // names within a suite must differ.
                             return std::to_string(info.param.points) + "points" + std::to_string(info.param.steps) +
                                 "steps";
                         });

}  // namespace

TEST(Plot, FourPointsGive102PointsEndingInAStraightLineToTheLast)
{
    const Curve source = curveOf({Pos(0, 0), Pos(1, 1), Pos(2, 0), Pos(3, 1)});
    Elements::Plot plot(nullptr);
    plot.rect = Rect {0, 0, 30, 10};  // x 0..10 over 30 px, y 0..10 over 10 px
    plot.sourceCurve = &source;
    plot.mapPoints(50);
    ASSERT_EQ(plot.mappedPoints.size(), 102u);
    // The first point twice, (1, 1) at step 50, near (2, 0) at the end, then (3, 1).
    EXPECT_FLOAT_EQ(plot.mappedPoints[0].x, plot.mappedPoints[1].x);
    EXPECT_FLOAT_EQ(plot.mappedPoints[0].y, plot.mappedPoints[1].y);
    // Index 51 is step 0 of the second segment, so exactly the point (1, 1): x 1 * 3 = 3 and y 10
    // - 1 = 9.
    EXPECT_NEAR(plot.mappedPoints[51].x, 3.0f, 1e-4);
    EXPECT_NEAR(plot.mappedPoints[51].y, 9.0f, 1e-4);
    // Index 100 is step 49 of 50, t = 0.98, just short of (2, 0). That is why these two checks
    // allow more than the others.
    EXPECT_NEAR(plot.mappedPoints[100].x, 6.0f, 0.1f);
    EXPECT_NEAR(plot.mappedPoints[100].y, 10.0f, 0.05f);
    EXPECT_FLOAT_EQ(plot.mappedPoints[101].x, 9.0f);
    EXPECT_FLOAT_EQ(plot.mappedPoints[101].y, 9.0f);
}

TEST(Plot, AHundredPointCurveBecomes4902Points)
{
    PlotAt at;
    at.plot.useOwnCurve = 1;
    at.draw();
    // (100 - 2) * 50 + 2, which also pins the 50 steps per segment that a draw uses.
    EXPECT_EQ(at.plot.mappedPoints.size(), 4902u);
}

TEST(Plot, ShowsTheSourceCurveOverItsOwn)
{
    const Curve source = curveOf({Pos(0, 5), Pos(1, 5), Pos(2, 5), Pos(3, 5)});
    Elements::Plot plot(nullptr);
    plot.rect = Rect {0, 0, 100, 100};
    plot.useOwnCurve = 1;  // its own curve lies at 0
    plot.sourceCurve = &source;
    plot.mapPoints(50);
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(plot.mappedPoints.empty());
    // The source lies at y 5, the middle of the box. The plot's own curve at 0 would show up at
    // 100.
    for (const Pos& p : plot.mappedPoints)
        EXPECT_NEAR(p.y, 50.0f, 1e-4);
}

TEST(Plot, ThreePointsOrFewerMapNothing)
{
    for (size_t n : {0u, 1u, 2u, 3u}) {
        std::vector<Pos> pts;
        for (size_t k = 0; k < n; ++k)
            pts.push_back(Pos(float(k), 1));
        const Curve source = curveOf(pts);
        Elements::Plot plot(nullptr);
        // A leftover from an earlier mapping. It has to go, so mapPoints must clear the list even
        // when the curve is too short to map.
        plot.mappedPoints.push_back(Pos(1, 1));
        plot.sourceCurve = &source;
        plot.mapPoints(50);
        EXPECT_TRUE(plot.mappedPoints.empty()) << n;
    }
}

TEST(Plot, NeverWritesTheCurveItShows)
{
    // 12 and -3 lie outside the y range and the axes below are not linear, so clamping or raising
    // to a power in place would change these values.
    Curve source = curveOf({Pos(0, 1), Pos(1, 12), Pos(2, -3), Pos(3, 4), Pos(4, 4)});
    const std::vector<Pos> before = source.points;
    PlotAt at;
    at.plot.sourceCurve = &source;
    at.plot.xExponent = 0.5f;
    at.plot.yExponent = 2.0f;
    at.draw();
    ASSERT_EQ(source.points.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(source.points[i].x, before[i].x);
        EXPECT_EQ(source.points[i].y, before[i].y);
    }
    EXPECT_EQ(source.resolution, 5u);
}

// --- Drawing ----------------------------------------------------------------------------------

TEST(Plot, FillsTheAreaDownToTheBottomThenStrokesTheCurveThenTheGridThenTheLabels)
{
    PlotAt at;  // rect (10, 20, 200, 100), ranges 0..10
    // Four points, the fewest that get mapped, on a level line: y 5 lands at 70, and x 1 and 9
    // land at 30 and 190.
    const Curve source = curveOf({Pos(1, 5), Pos(4, 5), Pos(6, 5), Pos(9, 5)});
    at.plot.sourceCurve = &source;
    at.plot.curveColor = ColorRecord(0, 1, 0, 1);
    at.plot.curveFillColor = ColorRecord(0, 1, 0, 0.1f);
    at.plot.gridColor = ColorRecord(1, 0, 0, 0.5f);
    at.plot.labelColor = ColorRecord(0, 0, 1, 1);
    at.plot.yTicks = {2.5f, 7.5f};
    at.plot.xTicks = {5};
    at.plot.xLabels = {{5, "5 Hz"}};
    at.plot.yLabels = {{2.5f, "2.5"}, {7.5f, "7.5"}};
    at.draw();

    const auto& calls = at.vg.calls;
    // One fill, one curve stroke and three grid lines, then one call for each of the three labels.
    // Fatal, because the calls are indexed by position from here on.
    ASSERT_GE(calls.size(), 5u + 3u);
    const Call& area = calls[0];
    ASSERT_EQ(area.kind, Call::Kind::fill);
    expectColor(area.color(), at.plot.curveFillColor);
    const auto box = area.bounds();
    EXPECT_NEAR(box.minX, 30.0f, 1e-3);  // x 1
    EXPECT_NEAR(box.maxX, 190.0f, 1e-3);  // x 9
    EXPECT_NEAR(box.minY, 70.0f, 1e-3);  // y 5
    EXPECT_NEAR(box.maxY, 120.0f, 1e-3);  // down to the bottom edge

    const Call& line = calls[1];
    ASSERT_EQ(line.kind, Call::Kind::stroke);
    expectColor(line.color(), at.plot.curveColor);
    EXPECT_FLOAT_EQ(line.strokeWidth, 1.0f);
    // NanoVG may turn a straight path's strip round, so only its extent is checked.
    const auto centre = line.centerLine();
    ASSERT_GE(centre.size(), 2u);
    EXPECT_NEAR(std::fmin(centre.front().x, centre.back().x), 30.0f, 1e-3);
    EXPECT_NEAR(std::fmax(centre.front().x, centre.back().x), 190.0f, 1e-3);
    for (const auto& p : centre)
        EXPECT_NEAR(p.y, 70.0f, 1e-3);

    // Grid: y ticks first (horizontal, across the width), then x ticks (vertical).
    const float wantGrid[3][4] = {{10, 95.5f, 210, 95.5f}, {10, 45.5f, 210, 45.5f}, {110.5f, 20, 110.5f, 120}};
    for (int g = 0; g < 3; ++g) {
        SCOPED_TRACE("grid line " + std::to_string(g));
        const Call& c = calls[size_t(2 + g)];
        ASSERT_EQ(c.kind, Call::Kind::stroke);
        expectColor(c.color(), at.plot.gridColor);
        EXPECT_FLOAT_EQ(c.strokeWidth, 1.0f);
        const auto l = c.centerLine();
        ASSERT_GE(l.size(), 2u);
        EXPECT_NEAR(l.front().x, wantGrid[g][0], 1e-3);
        EXPECT_NEAR(l.front().y, wantGrid[g][1], 1e-3);
        EXPECT_NEAR(l.back().x, wantGrid[g][2], 1e-3);
        EXPECT_NEAR(l.back().y, wantGrid[g][3], 1e-3);
    }

    // Labels: the bottom one, then the left ones, in the label colour near their anchors.
    std::vector<const Call*> glyphs;
    // Text reaches the backend as triangles, so anything else from here on would be a line or fill
    // drawn over the labels.
    for (size_t i = 5; i < calls.size(); ++i) {
        ASSERT_EQ(calls[i].kind, Call::Kind::triangles);
        glyphs.push_back(&calls[i]);
    }
    ASSERT_EQ(glyphs.size(), 3u);
    // In drawing order, the x label before the y labels, so that index g pairs a call with its
    // anchor.
    const Pos anchors[3] = {at.plot.xLabelPosition(5), at.plot.yLabelPosition(2.5f), at.plot.yLabelPosition(7.5f)};
    for (int g = 0; g < 3; ++g) {
        SCOPED_TRACE("label " + std::to_string(g));
        expectColor(glyphs[size_t(g)]->color(), at.plot.labelColor);
        const auto b = glyphs[size_t(g)]->bounds();
        EXPECT_NEAR(b.minX, anchors[g].x, 2.0f);  // left-aligned, give or take a glyph's bearing
        EXPECT_NEAR((b.minY + b.maxY) * 0.5f, anchors[g].y, 3.0f);  // centred on the anchor
        EXPECT_LE(b.height(), 2.0f * at.plot.labelSize + 1.0f);  // the font is twice the label size
    }
}

namespace {

// Projects p onto the line through a and b and clamps the foot to the segment. For a (0, 0), b
// (10, 0) and p (13, 4), t is 1.3, clamped to 1, and the distance is 5.
float distanceToSegment(Pos p, testing_nanovg::Point a, testing_nanovg::Point b)
{
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float l2 = dx * dx + dy * dy;
    // A segment of no length has no direction; t = 0 then measures to a and avoids dividing by
    // zero.
    float t = l2 > 0.0f ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / l2 : 0.0f;
    t = std::fmin(std::fmax(t, 0.0f), 1.0f);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

}  // namespace

TEST(Plot, HandsNanoVGFewerPointsThatStayWithinAQuarterPixelOfEveryMappedOne)
{
    PlotAt at;  // 200 px wide: 4902 points are about 25 per pixel column
    at.plot.useOwnCurve = 1;
    for (size_t i = 0; i < 100; ++i) {
        const float x = 10.0f * float(i) / 99.0f;
        // Dividing by 99 puts the last point exactly at x 10. The steep part climbs to 17, past
        // the top of the range at 10, so points outside the box are covered too.
        at.plot.curve.points[i] = Pos(x, i < 50 ? 2.0f : 2.0f + 0.3f * float(i - 49));  // flat, then steep
    }
    at.draw();
    const auto fills = at.ofKind(Call::Kind::fill);
    ASSERT_EQ(fills.size(), 1u);
    ASSERT_EQ(fills[0]->paths.size(), 1u);
    const auto& polygon = fills[0]->paths[0];
    // Under 1225 vertices for 4902 mapped points, so the thinning must be substantial and not just
    // drop duplicates.
    EXPECT_LT(polygon.size(), at.plot.mappedPoints.size() / 4);
    for (const Pos& p : at.plot.mappedPoints) {
        float nearest = INFINITY;
        // The modulo joins the last vertex to the first, because a fill closes its outline.
        for (size_t k = 0; k < polygon.size(); ++k)
            nearest = std::fmin(nearest, distanceToSegment(p, polygon[k], polygon[(k + 1) % polygon.size()]));
        // A quarter pixel plus a little room for rounding. Fatal, so a bad outline reports one
        // point and not thousands.
        ASSERT_LT(nearest, 0.3f) << p.x << ", " << p.y;
    }
    // The last point is always taken.
    bool hasLast = false;
    // Searches the whole polygon, since the bottom corners also belong to it and the order of its
    // vertices is not relied on.
    for (const auto& v : polygon)
        hasLast |= std::fabs(v.x - at.plot.mappedPoints.back().x) < 1e-4f &&
            std::fabs(v.y - at.plot.mappedPoints.back().y) < 1e-4f;
    EXPECT_TRUE(hasLast);
}

TEST(Plot, ScissorsEverythingItDrawsToItsRect)
{
    PlotAt at;
    at.plot.useOwnCurve = 1;
    at.plot.xTicks = {1, 2};
    at.plot.xLabels = {{1, "one"}};
    at.draw();
    // Guards the loop, which would pass on an empty recording.
    ASSERT_FALSE(at.vg.calls.empty());
    for (const Call& c : at.vg.calls) {
        float s[4];
        ASSERT_TRUE(c.scissorRect(s));
        EXPECT_NEAR(s[0], 10, 1e-3);
        EXPECT_NEAR(s[1], 20, 1e-3);
        EXPECT_NEAR(s[2], 200, 1e-3);
        EXPECT_NEAR(s[3], 100, 1e-3);
    }
    // The state is restored: a later draw is not clipped.
    at.vg.clearCalls();
    // Draws straight into the plot's context, so a scissor left behind by the plot would be
    // recorded with this fill.
    nvgBeginPath(at.vg.context());
    nvgRect(at.vg.context(), 0, 0, 5, 5);
    nvgFill(at.vg.context());
    float s[4];
    EXPECT_FALSE(at.vg.calls.back().scissorRect(s));
}

TEST(Plot, StaysInsideTheClipOfAClippingAncestor)
{
    PlotAt at;
    // Set before the plot draws, as a clipping ancestor would leave it. The overlap of 0..60 by
    // 0..50 with the plot's rect is x 10 to 60 and y 20 to 50, so the plot must narrow the scissor
    // and not replace it.
    nvgScissor(at.vg.context(), 0, 0, 60, 50);
    at.plot.useOwnCurve = 1;
    at.draw();
    ASSERT_FALSE(at.vg.calls.empty());
    float s[4];
    ASSERT_TRUE(at.vg.calls[0].scissorRect(s));
    EXPECT_NEAR(s[0], 10, 1e-3);
    EXPECT_NEAR(s[1], 20, 1e-3);
    EXPECT_NEAR(s[2], 50, 1e-3);
    EXPECT_NEAR(s[3], 30, 1e-3);
}

TEST(Plot, DrawsItsBoxFirst)
{
    PlotAt at;
    // Brings back the visible border that PlotAt switches off.
    at.plot.setBorderColor(ColorRecord(1, 1, 1, 0.667f));
    at.plot.useOwnCurve = 1;
    at.draw();
    // Four border strokes, the area and the curve's line.
    ASSERT_GE(at.vg.calls.size(), 6u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(at.vg.calls[size_t(i)].kind, Call::Kind::stroke);
        EXPECT_FLOAT_EQ(at.vg.calls[size_t(i)].color().a, 0.667f);
        float s[4];
        EXPECT_FALSE(at.vg.calls[size_t(i)].scissorRect(s));  // the borders are not cut
    }
    EXPECT_EQ(at.vg.calls[4].kind, Call::Kind::fill);  // the area
}

TEST(Plot, AShortCurveDrawsNeitherAreaNorCurveButTheGridAndLabels)
{
    PlotAt at;
    // One point short of a mappable curve, so there are no mapped points to fill or stroke.
    const Curve source = curveOf({Pos(0, 1), Pos(5, 5), Pos(10, 1)});
    at.plot.sourceCurve = &source;
    at.plot.yTicks = {5};
    at.plot.xTicks = {5};
    at.plot.xLabels = {{5, "5"}};
    at.plot.yLabels = {{5, "5"}};
    at.draw();
    ASSERT_EQ(at.ofKind(Call::Kind::fill).size(), 0u);
    // Exactly two, so a stroke for the curve would show up as a third.
    ASSERT_EQ(at.ofKind(Call::Kind::stroke).size(), 2u);  // the two grid lines
    EXPECT_EQ(at.ofKind(Call::Kind::triangles).size(), 2u);
}

TEST(Plot, WithoutACurveToShowKeepsTheLastPointsButDrawsNoCurve)
{
    PlotAt at;
    at.plot.useOwnCurve = 1;
    at.draw();
    ASSERT_EQ(at.plot.mappedPoints.size(), 4902u);
    at.plot.useOwnCurve = 0;
    at.vg.clearCalls();
    at.draw();
    // The points stay although nothing is shown. Whether a curve is drawn therefore depends on
    // having one to show, not on mappedPoints being filled.
    EXPECT_EQ(at.plot.mappedPoints.size(), 4902u);
    EXPECT_TRUE(at.vg.calls.empty());
}

TEST(Plot, LeavesOutWhatHasNoColourSet)
{
    PlotAt at;
    at.plot.useOwnCurve = 1;
    at.plot.xTicks = {5};
    at.plot.xLabels = {{5, "5"}};
    // Clears just the flags and leaves the colour values as they were, so it is isSet that decides
    // here and not a zero alpha.
    at.plot.curveColor.isSet = 0;
    at.plot.curveFillColor.isSet = 0;
    at.plot.gridColor.isSet = 0;
    at.plot.labelColor.isSet = 0;
    at.draw();
    EXPECT_TRUE(at.vg.calls.empty());
    EXPECT_EQ(at.plot.mappedPoints.size(), 4902u);  // still mapped
}

TEST(Plot, AnEmptyLabelDrawsNoGlyphs)
{
    PlotAt at;
    at.plot.xLabels = {{5, ""}};
    at.plot.yLabels = {{5, ""}};
    at.draw();
    EXPECT_TRUE(at.ofKind(Call::Kind::triangles).empty());
}

TEST(Plot, HandsTheLabelsItsLabelSizeBeforeDrawing)
{
    Elements::Plot plot(nullptr);
    plot.labelSize = 7;
    Dynamic::Event event;
    plot.beforeDraw(event);
    // The plot owns the setting and labelStyle receives a copy, so a new labelSize takes effect at
    // the next beforeDraw.
    EXPECT_EQ(plot.labelStyle->size, 7.0f);
}

TEST(Plot, ValuesWithoutAPowerAndEmptyRangesNeverReachNanoVGAsNaN)
{
    PlotAt at;
    // Negative values under a square-root axis, an empty y range.
    const Curve source = curveOf({Pos(-2, 1), Pos(-1, 2), Pos(1, 3), Pos(4, 4), Pos(9, 5)});
    at.plot.sourceCurve = &source;
    at.plot.xExponent = 0.5f;
    // Gives the y axis a span of 0, which must yield the fraction 0 and not a division by zero.
    at.plot.yMin = 3;
    at.plot.yMax = 3;
    at.plot.xTicks = {-4, 4};
    at.plot.yTicks = {1, 2};
    at.plot.xLabels = {{-4, "-4"}, {4, "4"}};
    at.draw();
    EXPECT_TRUE(allFinite(at.vg));
    for (const Pos& p : at.plot.mappedPoints) {
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
        EXPECT_FLOAT_EQ(p.y, 120.0f);  // an empty range maps onto the bottom edge
    }
    // All five points would give 3 * 50 + 2 = 152.
    EXPECT_LT(at.plot.mappedPoints.size(), 3u * 50u + 2u);  // the points left of 0 are left out
    // One vertical grid line and one bottom label: those at -4 have no place.
    size_t vertical = 0;
    // Strokes are sorted by direction because the curve and both y ticks lie flat along the bottom
    // edge; a plain count would mix them with the x ticks.
    for (const Call* c : at.ofKind(Call::Kind::stroke)) {
        const auto l = c->centerLine();
        // The size comes first, as front() and back() on an empty line would be undefined.
        if (l.size() >= 2 && std::fabs(l.front().x - l.back().x) < 1e-3)
            ++vertical;
    }
    EXPECT_EQ(vertical, 1u);
    EXPECT_EQ(at.ofKind(Call::Kind::triangles).size(), 1u);
}

TEST(Plot, TheLabelStyleIsNotDrawnByTheTreeWalk)
{
    RecordingNanoVG vg;
    Velmor::InterfaceWindow root {300, 200};
    auto* plot = new Elements::Plot(&root);
    testing_nanovg::placed(plot, 10, 10, 200, 100);
    plot->setBorderColor(ColorRecord(0, 0, 0, 0));
    // The plot has no labels of its own here, so any triangles recorded could come only from this
    // text.
    plot->labelStyle->text = "would show";
    testing_nanovg::drawFrame(root, vg.context());
    // Shows that layout reached the plot itself, which gives the zero width on the next line its
    // meaning.
    EXPECT_FLOAT_EQ(plot->rect.width, 200.0f);
    EXPECT_FLOAT_EQ(plot->labelStyle->rect.width, 0.0f);  // not laid out either
    for (const Call& c : vg.calls)
        EXPECT_NE(c.kind, Call::Kind::triangles);
}

// A draw keeps the mapped points while the curve's points, the rect and the axes are what they
// were built from, and maps again after any of them changed.
TEST(Plot, ADrawMapsTheCurveAgainOnlyWhenWhatItShowsChanged)
{
    // One change for each kind of input: a point of the curve, the rect, a range and an exponent.
    const std::function<void(Elements::Plot&)> changes[] = {
        [](Elements::Plot& p) { p.curve.points[10].y = 3.0f; },
        [](Elements::Plot& p) { p.rect.width = 150.0f; },
        [](Elements::Plot& p) { p.yMax = 20.0f; },
        [](Elements::Plot& p) { p.xExponent = 0.5f; },
    };
    // Runs one past the array on purpose: the extra round changes nothing and shows that the
    // mapping is then kept.
    for (size_t i = 0; i <= std::size(changes); ++i) {
        SCOPED_TRACE(i == std::size(changes) ? std::string("nothing changed") : "change " + std::to_string(i));
        PlotAt at;
        at.plot.useOwnCurve = 1;
        at.draw();
        ASSERT_EQ(at.plot.mappedPoints.size(), 4902u);
        at.plot.mappedPoints[0].x = -1.0f;  // a mark that only mapping again removes
        if (i < std::size(changes))
            changes[i](at.plot);
        at.draw();
        // The first point maps to x 10 in all these setups, so -1 can only be the mark, and it
        // must survive in the unchanged round alone.
        EXPECT_EQ(at.plot.mappedPoints[0].x == -1.0f, i == std::size(changes));
    }
}

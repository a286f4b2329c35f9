// The pattern plot: its fixed scale, rings, spokes and labels, the curve sampled from a pattern
// at the band, and what is drawn with and without a pattern.
#include "room/pattern_plot.h"

#include "base/maths.h"
#include "patterns/pattern_library.h"
#include "patterns/pfr.h"
#include "toolkit/polar_plot.h"
#include "toolkit/text.h"

#include "recording_nanovg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using testing_nanovg::Call;
using testing_nanovg::RecordingNanoVG;

// Passing nullptr for the constructor argument is enough here: no frame runs, so everything
// checked below is already fixed at construction. Later frames change the curve's levels and
// colours, while the rings, spokes and labels keep what is set up here.
TEST(PfrPlot, BuildsATitleAndAPolarPlotFromMinus20To0DbWithItsRingsSpokesAndLabels)
{
    Velmor::PfrPlot plot(nullptr);
    EXPECT_EQ(plot.name, "PfrPlot");
    ASSERT_EQ(plot.children.size(), 2u);
    EXPECT_EQ(plot.children[0], plot.titleText);
    EXPECT_EQ(plot.children[1], plot.polarPlot);
    EXPECT_EQ(plot.uniformBorderColor, 1);
    EXPECT_FLOAT_EQ(plot.borderColor[3], 0.667f);
    EXPECT_FLOAT_EQ(plot.titleText->size, 6.0f);
    EXPECT_FLOAT_EQ(plot.titleText->marginBottom.value, 12.0f);

    const Elements::PolarPlot& polar = *plot.polarPlot;
    EXPECT_FLOAT_EQ(polar.height.value, 160.0f);
    EXPECT_FLOAT_EQ(polar.borderColor[3], 0.0f);
    // A hundred points span the full turn with both ends included, so the step is a 99th of it.
    // Point 50 therefore lies at 50 * 6.2832 / 99 = 3.1733, just past half a turn.
    ASSERT_EQ(polar.curve.points.size(), 100u);
    EXPECT_FLOAT_EQ(polar.curve.points.front().x, 0.0f);
    EXPECT_FLOAT_EQ(polar.curve.points.back().x, static_cast<float>(kTwoPi)) << "the outline must close";
    EXPECT_NEAR(polar.curve.points[50].x, 50.0 * kTwoPi / 99.0, 1e-5);
    EXPECT_EQ(polar.ringLevels, (std::vector<float> {-15.0f, -10.0f, -5.0f, 0.0f}));
    // The spokes start at the innermost ring and not at the -20 dB centre, which keeps the middle
    // of the plot free of crossing lines.
    EXPECT_FLOAT_EQ(polar.spokeInner, -15.0f);
    EXPECT_FLOAT_EQ(polar.spokeOuter, 0.0f);
    EXPECT_FLOAT_EQ(polar.angleLabelRadius, -2.0f);

    // Entry k names the angle 30 * k degrees, signed past the half turn: k = 7 is 210 degrees and
    // reads "-150".
    const char* const angleNames[] = {"0",   "+30",  "+60",  "+90", "+120", "+150",
                                      "180", "-150", "-120", "-90", "-60",  "-30"};
    ASSERT_EQ(polar.spokeAngles.size(), 12u);
    ASSERT_EQ(polar.angleLabels.size(), 12u);
    for (size_t k = 0; k < 12; ++k) {
        EXPECT_NEAR(polar.spokeAngles[k], k * kPi / 6.0, 1e-6) << k;
        EXPECT_FLOAT_EQ(polar.angleLabels[k].first, polar.spokeAngles[k]) << k;
        EXPECT_EQ(polar.angleLabels[k].second, angleNames[k]);
    }
    // Four rings carry three labels, and the -15 dB label comes last while ringLevels begins with
    // -15. The two lists do not share an index.
    ASSERT_EQ(polar.ringLabels.size(), 3u);
    EXPECT_EQ(polar.ringLabels[2].second, "-15 dB");
    EXPECT_FLOAT_EQ(polar.ringLabels[2].first, -15.0f);
}

// A plot whose polar child is laid out at (0, 0), 200 x 200: centre (100, 100), radius 98.
struct DrawnPfrPlot : testing::Test {
    RecordingNanoVG vg;
    Velmor::PfrPlot plot {nullptr};
    Dynamic::Event event;

    DrawnPfrPlot()
    {
        // No layout runs in these tests, so the rectangle is set by hand. The expected radii
        // depend on it: half of 200, less 2 pixels, is 98.
        plot.polarPlot->rect = Rect {0.0f, 0.0f, 200.0f, 200.0f};
        event.nanovg = vg.context();
        plot.nanovg = vg.context();
    }

    // beforeDraw has to come first, because it hands the plot's fields to the polar child that
    // draw then reads. Clearing the calls beforehand makes the counts below hold for a single
    // frame.
    void frame()
    {
        vg.clearCalls();
        plot.beforeDraw(event);
        plot.polarPlot->draw(event);
    }

    // Strokes in the outline's colour, and fills (only the outline's area is filled).
    int outlineStrokes() const
    {
        // The outline is told from the grid by its default alpha of 0.667, so this count works
        // only while a test leaves curveColor at its default.
        int n = 0;
        for (const Call& c : vg.calls)
            n += c.kind == Call::Kind::stroke && std::fabs(c.color().a - 0.667f) < 1e-4f;
        return n;
    }
    int fills() const
    {
        int n = 0;
        for (const Call& c : vg.calls)
            n += c.kind == Call::Kind::fill;
        return n;
    }
    // Counts the strokes of the rings and spokes, recognised by their alpha of 0.05.
    int gridStrokes() const
    {
        int n = 0;
        for (const Call& c : vg.calls)
            n += c.kind == Call::Kind::stroke && std::fabs(c.color().a - 0.05f) < 1e-4f;
        return n;
    }
};

TEST_F(DrawnPfrPlot, SamplesThePatternAtTheBandAtEveryPoint)
{
    const Pfr* brass = sourcePattern(2);
    ASSERT_NE(brass, nullptr);
    // One plot goes through all the bands in turn, so levels left over from the band before would
    // fail the comparison.
    for (float band : {250.0f, 1000.0f, 2500.0f, 12000.0f}) {
        SCOPED_TRACE(band);
        plot.pattern = brass;
        plot.band = band;
        frame();
        for (const Pos& p : plot.polarPlot->curve.points)
            EXPECT_FLOAT_EQ(p.y, brass->levelDb(p.x, band)) << p.x;
    }
    // The points hold the 12 kHz samples by now. Points 0 and 50 face nearly opposite ways, so
    // equal levels would mean that the loop above had compared a constant.
    EXPECT_NE(plot.polarPlot->curve.points[50].y, plot.polarPlot->curve.points[0].y) << "a flat sample";
}

TEST_F(DrawnPfrPlot, AZeroDbPatternRunsAlongTheOuterRing)
{
    plot.pattern = omniPattern();
    frame();
    // The loop below skips whatever is not the outline; this count makes sure that it has one
    // stroke to examine.
    ASSERT_EQ(outlineStrokes(), 1);
    EXPECT_EQ(fills(), 1);
    for (const Call& c : vg.calls) {
        if (c.kind != Call::Kind::stroke || std::fabs(c.color().a - 0.667f) > 1e-4f)
            continue;
        for (const auto& q : c.centerLine())
            EXPECT_NEAR(std::hypot(q.x - 100.0f, q.y - 100.0f), 98.0f, 0.05f);
    }
}

TEST_F(DrawnPfrPlot, WithoutAPatternTheOutlineVanishesAndTheScaleStaysUntilOneReturns)
{
    plot.pattern = sourcePattern(1);
    frame();
    // Kept to show later that a frame without a pattern leaves the sampled levels alone and hides
    // the curve through its colours.
    const float level = plot.polarPlot->curve.points[30].y;
    plot.pattern = nullptr;
    frame();
    EXPECT_FLOAT_EQ(plot.polarPlot->curveColor.a, 0.0f);
    EXPECT_FLOAT_EQ(plot.polarPlot->curveFillColor.a, 0.0f);
    EXPECT_EQ(outlineStrokes(), 0);
    EXPECT_EQ(fills(), 0);
    EXPECT_EQ(gridStrokes(), 4 + 1) << "four rings and one stroke of the spokes";
    EXPECT_FLOAT_EQ(plot.polarPlot->curve.points[30].y, level) << "the last pattern's levels stay";

    plot.pattern = omniPattern();
    frame();
    // Both alphas come back from the plot's own colours, so hiding the curve may clear only the
    // child's copies.
    EXPECT_FLOAT_EQ(plot.polarPlot->curveColor.a, 0.667f);
    EXPECT_FLOAT_EQ(plot.polarPlot->curveFillColor.a, 0.1f);
    EXPECT_EQ(outlineStrokes(), 1);
}

TEST_F(DrawnPfrPlot, TakesTheTitleRangeRotationAndColoursAtEveryFrame)
{
    plot.title = "Emission Pattern (dB, deg)";
    plot.rotation = 0.5f;
    plot.curveColor = ColorRecord(0.0f, 1.0f, 1.0f, 1.0f);
    plot.curveFillColor = ColorRecord(0.0f, 1.0f, 1.0f, 0.1f);
    plot.pattern = omniPattern();
    frame();
    EXPECT_EQ(plot.titleText->text, "Emission Pattern (dB, deg)");
    // The test sets no range, so these limits are the plot's own.
    EXPECT_FLOAT_EQ(plot.polarPlot->radiusMin, -20.0f);
    EXPECT_FLOAT_EQ(plot.polarPlot->radiusMax, 0.0f);
    EXPECT_FLOAT_EQ(plot.polarPlot->rotation, 0.5f);
    EXPECT_FLOAT_EQ(plot.polarPlot->curveColor.g, 1.0f);
    EXPECT_FLOAT_EQ(plot.polarPlot->curveColor.r, 0.0f);
    EXPECT_FLOAT_EQ(plot.polarPlot->curveFillColor.a, 0.1f);
}

}  // namespace

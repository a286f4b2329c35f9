// Pixels of a plot through NanoVG's GL3 backend on an offscreen EGL canvas: the fill under the
// curve, the curve's line, a grid line, a label, and nothing outside the box. Skipped without an
// EGL device.
#include "toolkit/interface_window.h"
#include "toolkit/plot.h"

#include "egl_canvas.h"
#include "frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

using testing_nanovg::EglCanvas;
using testing_nanovg::placed;
using testing_nanovg::Rgba;

TEST(PlotPixels, FillsUnderTheCurveStrokesItAndDrawsGridAndLabelsInsideItsBoxOnly)
{
    std::string whyNot;
    std::unique_ptr<EglCanvas> canvas = EglCanvas::create(140, 100, whyNot);
    if (!canvas)
        GTEST_SKIP() << "no offscreen GL: " << whyNot;
    Velmor::InterfaceWindow root {140, 100};
    auto* plot = new Elements::Plot(&root);
    placed(plot, 20, 20, 100, 60);  // ranges 0..10: ten pixels per x unit, six per y unit
    plot->setBorderColor(ColorRecord(0, 0, 0, 0));
    Curve level;
    for (int k = 0; k < 8; ++k)
        level.points.push_back(Pos(-5.0f + float(k) * 20.0f / 7.0f, 5.0f));  // wider than the x range
    level.resolution = level.points.size();
    plot->sourceCurve = &level;
    plot->curveColor = ColorRecord(0, 1, 0, 1);
    plot->curveFillColor = ColorRecord(0, 1, 0, 0.25f);
    plot->gridColor = ColorRecord(1, 0, 0, 1);
    plot->xTicks = {3};  // x 50, the pixel column 50
    plot->labelColor = ColorRecord(1, 1, 1, 1);
    plot->yLabels = {{8, "88"}};  // centred at y 20 + 60 - 48 - 2 = 30, from x 24

    canvas->beginFrame();
    testing_nanovg::drawFrame(root, canvas->context());
    canvas->endFrame();

    // Below the curve (y 50): the fill, premultiplied green at a quarter.
    for (int y : {60, 70, 78}) {
        const Rgba p = canvas->at(90, y);
        EXPECT_NEAR(p.g, 64, 8) << y;
        EXPECT_EQ(p.r, 0) << y;
    }
    // Above it, away from the label: nothing.
    EXPECT_EQ(canvas->at(90, 30).a, 0);
    EXPECT_EQ(canvas->at(90, 40).a, 0);
    // The curve's line across the rows around y 50.
    int brightest = 0;
    for (int y = 47; y <= 52; ++y)
        brightest = std::max(brightest, int(canvas->at(90, y).g));
    EXPECT_GT(brightest, 150);
    // The grid line covers column 50 from top to bottom, over the fill; not its neighbours above.
    for (int y : {22, 35, 65, 78})
        EXPECT_GT(canvas->at(50, y).r, 240) << y;
    EXPECT_EQ(canvas->at(48, 35).a, 0);
    EXPECT_EQ(canvas->at(52, 35).a, 0);
    // The label's glyphs in white near its anchor.
    int white = 0;
    for (int y = 24; y <= 36; ++y)
        for (int x = 22; x <= 45; ++x) {
            const Rgba p = canvas->at(x, y);
            white += p.r > 100 && p.g > 100 && p.b > 100;
        }
    EXPECT_GT(white, 5);
    // Outside the box the curve wider than the range is cut.
    for (int x : {5, 15, 125, 135})
        for (int y : {10, 50, 70, 90})
            EXPECT_EQ(canvas->at(x, y).a, 0) << x << ", " << y;
    for (int x : {30, 90})
        EXPECT_EQ(canvas->at(x, 85).a, 0) << x;
}

// Pixels of a polar plot through NanoVG's GL3 backend on an offscreen EGL canvas: the curve's
// area in its colour inside the outline, clipped to the box, the ring and the border where
// they belong, and nothing around. Skipped without an EGL device.
#include "toolkit/interface_window.h"
#include "toolkit/polar_plot.h"

#include "base/maths.h"

#include "egl_canvas.h"
#include "frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

using testing_nanovg::EglCanvas;
using testing_nanovg::Rgba;

TEST(PolarPlotPixels, TheCurvesAreaTheRingAndTheBorderLandInTheirRegions)
{
    std::string whyNot;
    std::unique_ptr<EglCanvas> canvas = EglCanvas::create(120, 120, whyNot);
    if (!canvas)
        GTEST_SKIP() << "no offscreen GL: " << whyNot;

    Velmor::InterfaceWindow root(120, 120);
    auto* plot = new Elements::PolarPlot(&root);
    testing_nanovg::placed(plot, 10, 10, 100, 100);  // centre (60, 60), plot radius 48
    const float pi = static_cast<float>(kPi);
    // 0.5 (24 pixels) all round but for a lobe to the left that reaches far past the box.
    plot->curve.points = {Pos(0, 0.5f), Pos(pi * 0.75f, 0.5f), Pos(pi, 3), Pos(pi * 1.25f, 0.5f), Pos(2 * pi, 0.5f)};
    plot->curveFillColor = ColorRecord(0, 1, 0, 1);
    plot->curveColor = ColorRecord(0, 0, 0, 0);
    plot->gridColor = ColorRecord(0, 0, 1, 1);
    plot->ringLevels = {1};  // at the plot radius

    canvas->beginFrame();
    testing_nanovg::drawFrame(root, canvas->context());
    canvas->endFrame();

    auto green = [](Rgba p) { return p.g > 200 && p.r < 40 && p.b < 40; };
    auto empty = [](Rgba p) { return p.a < 10; };
    // Inside the outline: the centre, and along the right, up and down within 24 pixels.
    EXPECT_TRUE(green(canvas->at(60, 60)));
    EXPECT_TRUE(green(canvas->at(75, 60)));
    EXPECT_TRUE(green(canvas->at(60, 45)));
    EXPECT_TRUE(green(canvas->at(60, 75)));
    // Between the outline and the ring: nothing.
    EXPECT_TRUE(empty(canvas->at(95, 60)));
    EXPECT_TRUE(empty(canvas->at(60, 25)));
    EXPECT_TRUE(empty(canvas->at(85, 85)));
    // The lobe fills the left over the ring up to the box's edge and is cut there.
    EXPECT_TRUE(green(canvas->at(20, 60)));
    EXPECT_TRUE(green(canvas->at(15, 60)));
    EXPECT_TRUE(green(canvas->at(10, 60)));
    EXPECT_TRUE(empty(canvas->at(5, 60)));
    // The ring near the plot radius on the right, in the grid colour.
    int blue = 0;
    for (int x = 105; x <= 110; ++x)
        blue = std::max(blue, int(canvas->at(x, 60).b));
    EXPECT_GT(blue, 100);
    // The box's bottom edge at row 110, white at alpha 0.667 (premultiplied), above the ring.
    const Rgba edge = canvas->at(60, 110);
    EXPECT_NEAR(edge.r, 170, 12);
    EXPECT_NEAR(edge.g, 170, 12);
    // Outside the box: nothing.
    EXPECT_TRUE(empty(canvas->at(3, 3)));
    EXPECT_TRUE(empty(canvas->at(115, 115)));
    EXPECT_TRUE(empty(canvas->at(60, 116)));
}

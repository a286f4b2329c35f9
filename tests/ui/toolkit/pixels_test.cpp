// Pixels of drawn trees through NanoVG's GL3 backend on an offscreen EGL canvas: backgrounds,
// clipping, the debug outline, a circle, a grid and an SVG image. Skipped without an EGL device.
#include "toolkit/circle.h"
#include "toolkit/grid.h"
#include "toolkit/interface_window.h"
#include "toolkit/svg.h"

#include "egl_canvas.h"
#include "frame.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

using testing_nanovg::EglCanvas;
using testing_nanovg::placed;
using testing_nanovg::Rgba;
using testing_nanovg::withBackground;

namespace testing_nanovg {
// Found by argument-dependent lookup because it sits in Rgba's own namespace; near streams both
// colours through it.
std::ostream& operator<<(std::ostream& out, const Rgba& p)
{
    // The casts make the channels print as numbers; a uint8_t would go out as a character.
    return out << "(" << int(p.r) << ", " << int(p.g) << ", " << int(p.b) << ", " << int(p.a) << ")";
}
}  // namespace testing_nanovg

namespace {

// Read-back colours are premultiplied; antialiasing and filtering may move them a little.
testing::AssertionResult near(const Rgba& got, Rgba want, int tolerance = 3)
{
    // A difference equal to the tolerance still passes: 252 against 255 does with the default 3,
    // 251 does not.
    const auto off = [&](uint8_t a, uint8_t b) { return std::abs(int(a) - int(b)) > tolerance; };
    if (off(got.r, want.r) || off(got.g, want.g) || off(got.b, want.b) || off(got.a, want.a))
        return testing::AssertionFailure() << "got " << got << ", want " << want;
    return testing::AssertionSuccess();
}

const Rgba clear {0, 0, 0, 0};
const Rgba white {255, 255, 255, 255};

// A test hangs elements under root, calls draw() once and then reads pixels with at().
struct Pixels : testing::Test {
    std::unique_ptr<EglCanvas> canvas;
    // The same size as the canvas, so an element's coordinates are also the pixel coordinates that
    // at() takes.
    Velmor::InterfaceWindow root {100, 100};

    // A skip in SetUp also skips the test body, so draw() and at() can use canvas without a null
    // check.
    void SetUp() override
    {
        std::string whyNot;
        canvas = EglCanvas::create(100, 100, whyNot);
        if (!canvas)
            GTEST_SKIP() << "no offscreen GL: " << whyNot;
    }

    void draw()
    {
        canvas->beginFrame();
        testing_nanovg::drawFrame(root, canvas->context());
        canvas->endFrame();
    }
    Rgba at(int x, int y) const { return canvas->at(x, y); }
};

}  // namespace

TEST_F(Pixels, ABackgroundFillsItsRectAndNothingElse)
{
    withBackground(placed(new Element(&root), 10, 20, 30, 40), 1, 0, 0);
    draw();
    // The rect spans x 10 to 40 and y 20 to 60, so (10, 20) and (39, 59) are its first and last
    // pixels; 9, 40 and row 60 are one step outside.
    EXPECT_TRUE(near(at(10, 20), {255, 0, 0, 255}));
    EXPECT_TRUE(near(at(39, 59), {255, 0, 0, 255}));
    EXPECT_TRUE(near(at(9, 30), clear));
    EXPECT_TRUE(near(at(40, 30), clear));
    EXPECT_TRUE(near(at(20, 60), clear));
}

TEST_F(Pixels, AClippingParentCutsItsChildAtItsEdge)
{
    Element* clip = placed(new Element(&root), 10, 10, 20, 20);
    clip->overflow = Overflow::clip;
    withBackground(placed(new Element(clip), 0, 0, 80, 80), 0, 1, 0);
    draw();
    EXPECT_TRUE(near(at(29, 29), {0, 255, 0, 255}));
    // The child is 80 wide and high, so without the clip it would colour this pixel and (60, 60)
    // too.
    EXPECT_TRUE(near(at(30, 15), clear));
    EXPECT_TRUE(near(at(60, 60), clear));
}

TEST_F(Pixels, TheDebugOutlineIsAYellowDashedLine)
{
    Element* e = placed(new Element(&root), 10.5f, 10.5f, 40, 40);  // lines on pixel centres
    e->outlined = 1;
    draw();
    EXPECT_TRUE(near(at(12, 10), {255, 255, 0, 255}, 8)) << "in the first dash";
    EXPECT_TRUE(near(at(18, 10), clear, 8)) << "in the first gap";
    // The pixel's centre, 48.5, is 2 above the corner at 50.5, as far along its side as column 12
    // is along the top.
    EXPECT_TRUE(near(at(10, 48), {255, 255, 0, 255}, 8)) << "on the left side, drawn upwards";
    EXPECT_TRUE(near(at(30, 30), clear));
}

TEST_F(Pixels, ACircleIsADiscWithItsStrokeInsideTheEdge)
{
    auto* circle = new Elements::Circle(&root);
    circle->center = Pos(50, 50);
    circle->radius = 20;
    circle->fillColor = ColorRecord(1, 1, 1, 1);
    circle->strokeColor = ColorRecord(0, 0, 1, 1);
    circle->strokeWidth = StyleValue(4);
    draw();
    EXPECT_TRUE(near(at(50, 50), white));
    EXPECT_TRUE(near(at(50, 40), white));
    // Row 32 has its centre 17.5 above the circle's centre, inside the band; row 27 is 22.5 away.
    EXPECT_TRUE(near(at(50, 32), {0, 0, 255, 255}, 8)) << "the stroke covers 16 to 20 from the centre";
    EXPECT_TRUE(near(at(50, 27), clear, 8)) << "nothing beyond the radius";
    // The pixel's centre is 16.5 off on both axes, a distance of about 23.3, while the box reaches
    // 70.
    EXPECT_TRUE(near(at(66, 66), clear)) << "outside the disc, inside its box";
}

TEST_F(Pixels, GridLinesAreSharpOnePixelColumnsAndRows)
{
    auto* grid = new Elements::Grid(&root);
    placed(grid, 0, 0, 100, 100);
    grid->spacingVector = Pos(30, 30);
    // Lines fall at -25 + 30k: the first is off the box, the next are 5, 35, 65 and 95.
    grid->origin = Pos(-25, -25);
    draw();
    for (int p : {5, 35, 65, 95}) {
        EXPECT_TRUE(near(at(p, 20), white)) << "column " << p;
        EXPECT_TRUE(near(at(20, p), white)) << "row " << p;
    }
    EXPECT_TRUE(near(at(6, 20), clear));
    EXPECT_TRUE(near(at(4, 20), clear));
    EXPECT_TRUE(near(at(20, 20), clear));
}

TEST_F(Pixels, AnSvgImageIsStretchedOverItsBoxAtAlphaEightyFivePercent)
{
    const std::string halves = R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="4">)"
                               R"(<rect width="4" height="4" fill="#ff0000"/>)"
                               R"(<rect x="4" width="4" height="4" fill="#0000ff" fill-opacity="0.5"/></svg>)";
    // The 8 by 4 image grows four times, which puts the seam between its halves at x 16, well away
    // from the columns read below.
    placed(new Elements::Svg(&root, halves), 0, 0, 32, 16);
    draw();
    // 255 * 0.85 is about 217. The blue half has 0.5 on top of that, about 108, in the colour as
    // well as in alpha.
    EXPECT_TRUE(near(at(4, 8), {217, 0, 0, 217}));
    EXPECT_TRUE(near(at(27, 8), {0, 0, 108, 108}));
    EXPECT_TRUE(near(at(40, 8), clear));
    EXPECT_TRUE(near(at(4, 20), clear));
}

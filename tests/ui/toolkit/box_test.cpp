// Boxes through the recording NanoVG backend: the fill, each border edge with its colour, width
// and pixel snapping, uniform and per side, the background over them, and what is left out.
#include "toolkit/box.h"

#include "frame.h"
#include "recording_nanovg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using testing_nanovg::Call;
using testing_nanovg::RecordingNanoVG;

namespace {

// Checks how a box paints by drawing it directly into a recording context and reading back the
// calls. No layout runs, so each test sets the box's context and rect itself. The border rules are
// a table: a row styles a fresh box and lists the strokes it must give, and one parameterised test
// compares them in order. The separate tests cover the fill, the background and the conditions
// under which nothing is drawn.
struct Edge {
    float x1, y1, x2, y2;
    float width;
    ColorRecord color;
};

// One row of the border table. `style` runs after the rect is set, and the number of `edges` is
// also the exact number of calls expected, so an empty list means that nothing at all is drawn.
struct BoxCase {
    const char* name;
    Rect rect;
    std::function<void(Elements::Box&)> style;
    std::vector<Edge> edges;  // in drawing order
};

// The four colours differ, also in alpha, so a side drawn out of order or with its alpha lost
// fails the comparison.
const ColorRecord kRed {1, 0, 0, 1};
const ColorRecord kGreen {0, 1, 0, 0.5f};
const ColorRecord kBlue {0, 0, 1, 1};
const ColorRecord kGrey {0.5f, 0.5f, 0.5f, 0.75f};

// Sets colours only; the sides keep their default width of 1 pixel.
void sideColors(Elements::Box& b)
{
    b.borderLeft.color = kRed;
    b.borderRight.color = kGreen;
    b.borderTop.color = kBlue;
    b.borderBottom.color = kGrey;
}

const BoxCase kCases[] = {
    {"each side in its own colour, 1 pixel on pixel centres",
     Rect {10.3f, 20.0f, 30.0f, 40.0f},
     sideColors,
     {{10.5f, 20.5f, 10.5f, 60.5f, 1, kRed},
      {40.5f, 20.5f, 40.5f, 60.5f, 1, kGreen},
      {10.5f, 20.5f, 40.5f, 20.5f, 1, kBlue},
      {10.5f, 60.5f, 40.5f, 60.5f, 1, kGrey}}},
    {"a side 2 pixels wide at the exact coordinates",
     Rect {10.3f, 20.0f, 30.0f, 40.0f},
     [](Elements::Box& b) {
         // The other three sides get no colour, so a single stroke is expected. At 2 pixels the
         // edge stays at 10.3.
         b.borderLeft.color = kRed;
         b.borderLeft.width = StyleValue(2.0f);
     },
     {{10.3f, 20.0f, 10.3f, 60.0f, 2, kRed}}},
    {"the uniform colour on every side, over the sides' own",
     Rect {0.0f, 0.0f, 10.0f, 10.0f},
     [](Elements::Box& b) {
         // The sides get their own colours first, so that the uniform colour has something to
         // override.
         sideColors(b);
         b.setBorderColor(ColorRecord(1, 1, 1, 0.667f));
     },
     {{0.5f, 0.5f, 0.5f, 10.5f, 1, ColorRecord(1, 1, 1, 0.667f)},
      {10.5f, 0.5f, 10.5f, 10.5f, 1, ColorRecord(1, 1, 1, 0.667f)},
      {0.5f, 0.5f, 10.5f, 0.5f, 1, ColorRecord(1, 1, 1, 0.667f)},
      {0.5f, 10.5f, 10.5f, 10.5f, 1, ColorRecord(1, 1, 1, 0.667f)}}},
    {"borderWidth over every side's width",
     Rect {0.0f, 0.0f, 10.0f, 10.0f},
     [](Elements::Box& b) {
         b.setBorderColor(kRed);
         // This 5 must lose to the common 3, so the top edge is expected at 3 like the others.
         b.borderTop.width = StyleValue(5.0f);
         b.borderWidth = StyleValue(3.0f);
     },
     {{0, 0, 0, 10, 3, kRed}, {10, 0, 10, 10, 3, kRed}, {0, 0, 10, 0, 3, kRed}, {0, 10, 10, 10, 3, kRed}}},
    {"a relative width: of the box's width on the left and right, of its height on top and bottom",
     Rect {0.0f, 0.0f, 40.0f, 20.0f},
     [](Elements::Box& b) {
         b.setBorderColor(kRed);
         // 0.1 of the width 40 is 4 for left and right; 0.1 of the height 20 is 2 for top and
         // bottom.
         b.borderWidth = StyleValue(0.1f, StyleUnit::fraction);
     },
     {{0, 0, 0, 20, 4, kRed}, {40, 0, 40, 20, 4, kRed}, {0, 0, 40, 0, 2, kRed}, {0, 20, 40, 20, 2, kRed}}},
    {"sides without alpha or width are left out",
     Rect {0.0f, 0.0f, 10.0f, 10.0f},
     [](Elements::Box& b) {
         // Left fails by alpha, right by a zero width and top by a NaN width, which leaves only
         // the bottom.
         b.borderLeft.color = ColorRecord(1, 0, 0, 0);
         b.borderRight.color = kRed;
         b.borderRight.width = StyleValue(0.0f);
         b.borderTop.color = kBlue;
         b.borderTop.width = StyleValue(NAN);
         b.borderBottom.color = kBlue;
     },
     {{0.5f, 10.5f, 10.5f, 10.5f, 1, kBlue}}},
    {"a new box draws no border", Rect {0.0f, 0.0f, 10.0f, 10.0f}, [](Elements::Box&) {}, {}},
};

class BoxEdges : public testing::TestWithParam<BoxCase> { };

TEST_P(BoxEdges, StrokesEachSideInOrderWithItsColourAndWidth)
{
    const BoxCase& c = GetParam();
    RecordingNanoVG vg;
    // There is no parent or window here, so the context and rect that a frame would provide are
    // assigned by hand.
    Elements::Box box(nullptr);
    box.nanovg = vg.context();
    box.rect = c.rect;
    c.style(box);
    Dynamic::Event event;
    box.draw(event);

    // Must stop the test on a mismatch, as the loop indexes the calls by edge number.
    ASSERT_EQ(vg.calls.size(), c.edges.size());
    for (size_t i = 0; i < c.edges.size(); ++i) {
        SCOPED_TRACE("edge " + std::to_string(i));
        const Call& call = vg.calls[i];
        const Edge& e = c.edges[i];
        ASSERT_EQ(call.kind, Call::Kind::stroke);
        EXPECT_FLOAT_EQ(call.strokeWidth, e.width);
        EXPECT_FLOAT_EQ(call.color().r, e.color.r);
        EXPECT_FLOAT_EQ(call.color().g, e.color.g);
        EXPECT_FLOAT_EQ(call.color().b, e.color.b);
        EXPECT_FLOAT_EQ(call.color().a, e.color.a);
        // The recorded stroke is a strip on both sides of the line, so its midpoints are compared
        // with the expected ends.
        const auto line = call.centerLine();
        // Guards front() and back(), and makes sure that they are two different points.
        ASSERT_GE(line.size(), 2u);
        EXPECT_NEAR(line.front().x, e.x1, 1e-4);
        EXPECT_NEAR(line.front().y, e.y1, 1e-4);
        EXPECT_NEAR(line.back().x, e.x2, 1e-4);
        EXPECT_NEAR(line.back().y, e.y2, 1e-4);
    }
}

// Test names may hold only letters, digits and underscores, so the index is used instead of the
// row's sentence. Inserting a row renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Box, BoxEdges, testing::ValuesIn(kCases), [](const testing::TestParamInfo<BoxCase>& info) {
    return "case" + std::to_string(info.index);
});

}  // namespace

TEST(Box, IsNamedBoxAndStartsWithoutAFill)
{
    Elements::Box box(nullptr);
    EXPECT_EQ(box.name, "Box");
    EXPECT_FALSE(box.fillColor.isSet);
}

TEST(Box, DrawsItsFillFirstThenTheEdgesThenTheBackgroundOverThem)
{
    RecordingNanoVG vg;
    Elements::Box box(nullptr);
    box.nanovg = vg.context();
    box.rect = Rect {5, 6, 20, 10};
    box.fillColor = ColorRecord(0.2f, 0.3f, 0.4f, 1.0f);
    box.setBorderColor(kRed);
    testing_nanovg::withBackground(&box, 0, 1, 0, 0.5f);
    Dynamic::Event event;
    box.draw(event);

    // One fill, four edges and one background.
    ASSERT_EQ(vg.calls.size(), 6u);
    ASSERT_EQ(vg.calls[0].kind, Call::Kind::fill);
    EXPECT_FLOAT_EQ(vg.calls[0].color().b, 0.4f);
    const auto fill = vg.calls[0].bounds();
    EXPECT_FLOAT_EQ(fill.minX, 5);
    // The far corner of the fill is 5 + 20 = 25 and 6 + 10 = 16.
    EXPECT_FLOAT_EQ(fill.minY, 6);
    EXPECT_FLOAT_EQ(fill.maxX, 25);
    EXPECT_FLOAT_EQ(fill.maxY, 16);
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(vg.calls[size_t(i)].kind, Call::Kind::stroke);
    ASSERT_EQ(vg.calls[5].kind, Call::Kind::fill);
    // Full green at half alpha tells the background from the box's own fill, which is also a fill
    // call.
    EXPECT_FLOAT_EQ(vg.calls[5].color().g, 1.0f);
    EXPECT_FLOAT_EQ(vg.calls[5].color().a, 0.5f);
}

TEST(Box, LeavesOutAnUnsetOrTransparentFill)
{
    // The first colour is opaque but has its set flag at 0; the second is set but has no alpha.
    // Either one alone must stop the fill.
    for (const ColorRecord& fill : {ColorRecord(1, 0, 0, 1, 0), ColorRecord(1, 0, 0, 0)}) {
        RecordingNanoVG vg;
        Elements::Box box(nullptr);
        box.nanovg = vg.context();
        box.rect = Rect {0, 0, 10, 10};
        box.fillColor = fill;
        Dynamic::Event event;
        box.draw(event);
        EXPECT_TRUE(vg.calls.empty());
    }
}

TEST(Box, WithoutAreaOrContextDrawsNothingNotEvenItsBackground)
{
    // The NaN width needs its own row because a comparison such as width <= 0 is false for NaN and
    // would let it through.
    const Rect rects[] = {{0, 0, 0, 10}, {0, 0, 10, 0}, {0, 0, -5, 10}, {0, 0, NAN, 10}};
    for (const Rect& r : rects) {
        RecordingNanoVG vg;
        Elements::Box box(nullptr);
        box.nanovg = vg.context();
        box.rect = r;
        // Fill, border and background are all switched on, so an empty record shows that the whole
        // draw is skipped.
        box.fillColor = ColorRecord(1, 0, 0, 1);
        box.setBorderColor(kRed);
        testing_nanovg::withBackground(&box, 0, 1, 0);
        Dynamic::Event event;
        box.draw(event);
        EXPECT_TRUE(vg.calls.empty()) << r.width << " x " << r.height;
    }
    Elements::Box detached(nullptr);  // no context: nothing to draw into, and no crash
    detached.rect = Rect {0, 0, 10, 10};
    detached.fillColor = ColorRecord(1, 0, 0, 1);
    Dynamic::Event event;
    detached.draw(event);
}

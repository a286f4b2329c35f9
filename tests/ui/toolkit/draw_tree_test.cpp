// The draw walk through the recording NanoVG backend: parents before children, back to front,
// invisible elements skipped, the background fill, clipping by `overflow`, the debug outline,
// dashed lines and the dirty flags.
#include "toolkit/element.h"
#include "toolkit/interface_window.h"

#include "frame.h"
#include "recording_nanovg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using testing_nanovg::Call;
using testing_nanovg::drawFrame;
using testing_nanovg::placed;
using testing_nanovg::RecordingNanoVG;
using testing_nanovg::withBackground;

namespace {

// Each element gets a background whose red component is its number, so fills name their element.
Element* numbered(Element* parent, int number, float x, float y, float w, float h)
{
    // Dividing by 100 keeps the red component within 0 to 1 for numbers up to 100, so 6 is stored
    // as 0.06. Green and blue stay at zero and carry no meaning.
    return withBackground(placed(new Element(parent), x, y, w, h), number / 100.0f, 0.0f, 0.0f);
}

// Reverses the encoding of numbered() and keeps the recorded order, so the result shows which
// elements were filled and in what sequence. Strokes are left out.
std::vector<int> fillNumbers(const RecordingNanoVG& vg)
{
    std::vector<int> out;
    for (const Call& c : vg.calls)
        if (c.kind == Call::Kind::fill)
            out.push_back(int(std::lround(c.color().r * 100.0f)));
    return out;
}

// Gives the clip in force at a call as x, y, width, height. An empty vector means that no clip was
// set, which keeps that case distinct from a clip of zero size.
std::vector<float> scissorOf(const Call& c)
{
    float r[4];
    if (!c.scissorRect(r))
        return {};
    return {r[0], r[1], r[2], r[3]};
}

}  // namespace

TEST(DrawTree, ParentsDrawBeforeTheirChildrenBackToFrontAndInvisibleSubtreesAreSkipped)
{
    RecordingNanoVG vg;
    Velmor::InterfaceWindow root(200, 200);
    withBackground(&root, 1, 1, 1);  // the root has no context of its own: never drawn
    Element* a = numbered(&root, 1, 0, 0, 100, 100);
    Element* a1 = numbered(a, 2, 0, 0, 10, 10);
    Element* a2 = numbered(a, 3, 10, 0, 10, 10);
    numbered(a2, 4, 0, 0, 5, 5);
    // Only the parent is hidden. Element 4 keeps its own visible flag, so its absence from the
    // expected list shows that the walk skips the whole subtree.
    a2->visible = 0;
    numbered(a, 5, 20, 0, 10, 10);
    Element* b = numbered(&root, 6, 50, 50, 100, 100);

    drawFrame(root, vg.context());

    EXPECT_EQ(fillNumbers(vg), (std::vector<int> {1, 2, 5, 6}));
    // Elements start out dirty, so a zero here shows that the walk reached the element and cleared
    // its flag.
    EXPECT_EQ(a->dirty, 0);
    EXPECT_EQ(a1->dirty, 0);
    EXPECT_EQ(b->dirty, 0);
    EXPECT_EQ(a2->dirty, 1) << "an element that was not drawn stays dirty";
    EXPECT_EQ(root.dirty, 0);
}

TEST(DrawTree, TheBackgroundFillsTheRectInItsColourOnlyWhenSetAndNotTransparent)
{
    RecordingNanoVG vg;
    Velmor::InterfaceWindow root(200, 200);
    withBackground(placed(new Element(&root), 10, 20, 30, 40), 0.25f, 0.5f, 0.75f, 0.5f);
    withBackground(placed(new Element(&root), 0, 0, 10, 10), 1, 1, 1, 0.0f);  // transparent
    Element* unset = withBackground(placed(new Element(&root), 0, 0, 10, 10), 1, 1, 1);
    // The colour stays opaque white. Only the cleared flag can hold back this fill, unlike the
    // element above, which has the flag but an alpha of zero.
    unset->hasBackground = 0;

    drawFrame(root, vg.context());

    // A fatal check, since the lines below index the first call.
    ASSERT_EQ(vg.calls.size(), 1u);
    const Call& fill = vg.calls[0];
    EXPECT_EQ(fill.kind, Call::Kind::fill);
    EXPECT_FLOAT_EQ(fill.color().r, 0.25f);
    EXPECT_FLOAT_EQ(fill.color().g, 0.5f);
    EXPECT_FLOAT_EQ(fill.color().b, 0.75f);
    EXPECT_FLOAT_EQ(fill.color().a, 0.5f);
    const auto box = fill.bounds();
    // The box holds corners, not sizes: x runs from 10 to 10 + 30 = 40 and y from 20 to 20 + 40 =
    // 60.
    EXPECT_FLOAT_EQ(box.minX, 10);
    EXPECT_FLOAT_EQ(box.minY, 20);
    EXPECT_FLOAT_EQ(box.maxX, 40);
    EXPECT_FLOAT_EQ(box.maxY, 60);
}

TEST(DrawTree, WithoutAContextNothingIsDrawnAndTheWalkStillClearsTheDirtyFlags)
{
    Velmor::InterfaceWindow root(200, 200);
    Element* e = numbered(&root, 1, 0, 0, 10, 10);
    // Outline and clip are switched on along with the background, so that the null context is
    // tested against stroking and clipping as well as filling.
    e->outlined = 1;
    e->overflow = Overflow::clip;
    drawFrame(root, nullptr);  // would crash on any NanoVG call
    EXPECT_EQ(e->dirty, 0);
}

TEST(DrawTree, AClippingElementClipsItselfAndItsChildrenButNotWhatFollows)
{
    RecordingNanoVG vg;
    Velmor::InterfaceWindow root(200, 200);
    Element* clip = numbered(&root, 1, 10, 10, 50, 50);
    clip->overflow = Overflow::clip;
    numbered(clip, 2, 0, 0, 100, 100);  // reaches past the clip
    numbered(&root, 3, 0, 0, 100, 100);

    drawFrame(root, vg.context());

    ASSERT_EQ(fillNumbers(vg), (std::vector<int> {1, 2, 3}));
    // The element's own fill already carries the clip, so the clip has to be set before the
    // background is drawn, not just before the children.
    EXPECT_EQ(scissorOf(vg.calls[0]), (std::vector<float> {10, 10, 50, 50}));
    EXPECT_EQ(scissorOf(vg.calls[1]), (std::vector<float> {10, 10, 50, 50}));
    EXPECT_EQ(scissorOf(vg.calls[2]), std::vector<float> {}) << "the clip ends with the clipping element";
}

TEST(DrawTree, AClipInsideAClipKeepsToBoth)
{
    RecordingNanoVG vg;
    Velmor::InterfaceWindow root(200, 200);
    Element* outer = numbered(&root, 1, 0, 0, 50, 50);
    outer->overflow = Overflow::clip;
    Element* inner = numbered(outer, 2, 25, 25, 50, 50);
    inner->overflow = Overflow::clip;
    numbered(inner, 3, 0, 0, 100, 100);

    drawFrame(root, vg.context());

    ASSERT_EQ(fillNumbers(vg), (std::vector<int> {1, 2, 3}));
    // The outer clip spans 0 to 50 and the inner one 25 to 75 on both axes. They share 25 to 50,
    // which leaves a clip 25 wide and 25 high. Replacing the outer clip instead of intersecting it
    // would give 50 by 50.
    EXPECT_EQ(scissorOf(vg.calls[2]), (std::vector<float> {25, 25, 25, 25}));
}

TEST(DrawTree, AnOutlinedElementGetsAYellowDashedFrameBeforeItsOwnDrawing)
{
    RecordingNanoVG vg;
    Velmor::InterfaceWindow root(200, 200);
    Element* e = numbered(&root, 1, 10, 10, 20, 10);
    e->outlined = 1;

    drawFrame(root, vg.context());

    // Dashes of 5 with gaps of 5: two along each 20-pixel side, one along each 10-pixel side.
    ASSERT_EQ(vg.calls.size(), 7u);
    for (size_t i = 0; i < 6; ++i) {
        const Call& c = vg.calls[i];
        EXPECT_EQ(c.kind, Call::Kind::stroke);
        EXPECT_FLOAT_EQ(c.strokeWidth, 1.0f);
        EXPECT_EQ(c.color().r, 1.0f);
        EXPECT_EQ(c.color().g, 1.0f);
        EXPECT_EQ(c.color().b, 0.0f);
        EXPECT_EQ(c.color().a, 1.0f);
    }
    // The first dash starts at the top left corner and runs right along the top edge, from x = 10
    // to 10 + 5.
    const auto first = vg.calls[0].centerLine();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_FLOAT_EQ(first[0].x, 10);
    EXPECT_FLOAT_EQ(first[0].y, 10);
    EXPECT_FLOAT_EQ(first[1].x, 15);
    EXPECT_FLOAT_EQ(first[1].y, 10);
    EXPECT_EQ(vg.calls[6].kind, Call::Kind::fill);
}

namespace {

struct DashCase {
    const char* name;
    float x1, y1, x2, y2, dash, gap;
    // In drawing order. An empty list means that the call must draw nothing.
    std::vector<std::vector<float>> dashes;  // x1, y1, x2, y2 of each
};

class DashedLine : public testing::TestWithParam<DashCase> { };

// Dashes start every dash + gap units and the last is cut at the end of the line. With dash 5 and
// gap 2 the second starts at 7 and just fits up to 12; with the gap taken as 5 it starts at 10 and
// is cut to 2 units. The diagonal is 10 long, so its first dash ends halfway, at (3, 4), and the
// next would start on the end point.
const DashCase dashCases[] = {
    {"NoGapMeansAGapAsLongAsTheDash", 0, 0, 12, 0, 5, 0, {{0, 0, 5, 0}, {10, 0, 12, 0}}},
    {"AGapOfItsOwn", 0, 0, 12, 0, 5, 2, {{0, 0, 5, 0}, {7, 0, 12, 0}}},
    {"DownwardsAndBackwards", 10, 20, 10, 8, 5, 0, {{10, 20, 10, 15}, {10, 10, 10, 8}}},
    {"ADiagonal", 0, 0, 6, 8, 5, 5, {{0, 0, 3, 4}}},
    {"ZeroDashDrawsNothing", 0, 0, 12, 0, 0, 5, {}},
    {"NegativeDashDrawsNothing", 0, 0, 12, 0, -1, 5, {}},
    {"ZeroLengthDrawsNothing", 3, 3, 3, 3, 5, 5, {}},
};

}  // namespace

TEST_P(DashedLine, DrawsItsDashesFromTheStart)
{
    const DashCase& c = GetParam();
    RecordingNanoVG vg;
    Element e(nullptr);
    // No frame is drawn here, so the context that the walk would otherwise supply is set by hand.
    e.nanovg = vg.context();
    e.drawDashedLine(ColorRecord(0, 1, 0, 1), c.x1, c.y1, c.x2, c.y2, c.dash, c.gap);
    ASSERT_EQ(vg.calls.size(), c.dashes.size());
    for (size_t i = 0; i < c.dashes.size(); ++i) {
        const auto line = vg.calls[i].centerLine();
        ASSERT_EQ(line.size(), 2u) << "dash " << i;
        // A tolerance is used because the points on a slanted line come from scaled float steps.
        EXPECT_NEAR(line[0].x, c.dashes[i][0], 1e-4) << "dash " << i;
        EXPECT_NEAR(line[0].y, c.dashes[i][1], 1e-4) << "dash " << i;
        EXPECT_NEAR(line[1].x, c.dashes[i][2], 1e-4) << "dash " << i;
        EXPECT_NEAR(line[1].y, c.dashes[i][3], 1e-4) << "dash " << i;
        EXPECT_EQ(vg.calls[i].color().g, 1.0f);
    }
}

// The case name becomes part of the test name, so each must be unique and made of letters and
// digits only.
INSTANTIATE_TEST_SUITE_P(Cases, DashedLine, testing::ValuesIn(dashCases),
                         [](const testing::TestParamInfo<DashCase>& info) { return info.param.name; });

TEST(DashedLines, ATransparentColourOrNoContextDrawsNothing)
{
    RecordingNanoVG vg;
    Element e(nullptr);
    e.drawDashedLine(ColorRecord(1, 1, 1, 1), 0, 0, 10, 0, 2, 2);  // no context yet
    e.nanovg = vg.context();
    e.drawDashedLine(ColorRecord(1, 1, 1, 0), 0, 0, 10, 0, 2, 2);
    e.drawDashedRect(ColorRecord(1, 1, 1, 0), 0, 0, 10, 10, 1, 2, 2);
    // The colour is opaque here, so it is the dash length of zero that stops the drawing.
    e.drawDashedRect(ColorRecord(1, 1, 1, 1), 0, 0, 10, 10, 1, 0, 2);
    EXPECT_TRUE(vg.calls.empty());
}

TEST(DashedLines, AHugeLineOfTinyDashesEndsAfterABoundedNumberOfDashes)
{
    RecordingNanoVG vg;
    Element e(nullptr);
    e.nanovg = vg.context();
    e.drawDashedLine(ColorRecord(1, 1, 1, 1), 0, 0, 1e9f, 0, 0.5f, 0.5f);
    e.drawDashedLine(ColorRecord(1, 1, 1, 1), 0, 0, INFINITY, 0, 5, 5);
    // The total covers both calls. At one unit per dash and gap, the first line alone would need
    // about a billion dashes, and the infinite one has no end to reach.
    EXPECT_EQ(vg.calls.size(), 10000u);
}

// The curve editor under a bare root: its children, the drag that pulls the shown curve towards
// the pointer's height, the copy into the other targets, and a release or no target editing nothing.
#include "room/function_editor.h"

#include "base/curve.h"
#include "toolkit/interface_window.h"
#include "toolkit/plot.h"
#include "toolkit/text.h"

#include "frame.h"
#include "recording_nanovg.h"

#include <gtest/gtest.h>

#include <vector>

using testing_nanovg::drawFrame;
using testing_nanovg::RecordingNanoVG;

namespace {

// (1 / 1.01)^30: the share of the way a point 1 % of the width from the pointer moves.
constexpr float kOnePercentAway = 0.741922918f;

Curve flatCurve(std::vector<float> xs, float y)
{
    Curve c;
    c.resolution = xs.size();
    for (float x : xs)
        c.points.push_back(Pos(x, y));
    return c;
}

// An editor over x 0..1 and y 0..1, both linear unless a case says otherwise; `bound` is
// handed to it before every frame, as an owner would.
struct EditorFrame {
    EditorFrame()
    {
        root.changeInterval = 0;
        root.addEventListener(HandlerKey::onChange, [this](Dynamic::Event&) { ++notified; });
        editor = new Velmor::FunctionEditor(&root);
        Elements::Plot& p = *editor->plot;
        p.xMin = 0.0f;
        p.xMax = 1.0f;
        p.yMin = 0.0f;
        p.yMax = 1.0f;
    }
    void frame()
    {
        editor->targets.clear();
        for (Curve* c : bound)
            editor->addTarget(c);
        drawFrame(root, vg.context());
    }
    // The canvas pixel at fractions of the plot's rect.
    Pos at(float u, float v) const
    {
        const Rect& r = editor->plot->rect;
        return Pos(r.x + u * r.width, r.y + v * r.height);
    }
    // One drag event: a press in the middle of the plot, then the pointer to (u, v).
    void dragTo(float u, float v)
    {
        const Pos start = at(0.5f, 0.5f);
        root.motionInput(start.x, start.y);
        root.mouseInput(Dynamic::kMouseButtonLeft, true);
        const Pos to = at(u, v);
        root.motionInput(to.x, to.y);
    }

    RecordingNanoVG vg;
    Velmor::InterfaceWindow root {300, 400};
    Velmor::FunctionEditor* editor = nullptr;
    std::vector<Curve*> bound;
    int notified = 0;
};

}  // namespace

TEST(FunctionEditor, HoldsTheTitleThenThePlotInAColumn)
{
    Velmor::FunctionEditor editor(nullptr);
    EXPECT_EQ(editor.name, "FunctionEditor");
    EXPECT_EQ(editor.direction, Direction::column);
    EXPECT_FLOAT_EQ(editor.width.value, 1.0f);
    EXPECT_EQ(editor.width.unit, StyleUnit::fractionInsideMargins);
    EXPECT_EQ(editor.height.isSet, 0);
    EXPECT_FLOAT_EQ(editor.sharpness, 30.0f);
    EXPECT_EQ(editor.title, "Function");
    ASSERT_EQ(editor.children.size(), 2u);
    EXPECT_EQ(editor.children[0], editor.titleText);
    EXPECT_EQ(editor.children[1], editor.plot);
    for (const Element* e : editor.children) {
        EXPECT_FLOAT_EQ(e->marginLeft.value, 4.0f);
        EXPECT_FLOAT_EQ(e->marginRight.value, 4.0f);
        EXPECT_FLOAT_EQ(e->marginTop.value, 4.0f);
        EXPECT_FLOAT_EQ(e->marginBottom.value, 4.0f);
    }
    EXPECT_FLOAT_EQ(editor.titleText->size, 6.0f);
    EXPECT_FLOAT_EQ(editor.titleText->color.a, 0.667f);
    EXPECT_EQ(editor.plot->width.unit, StyleUnit::fractionInsideMargins);
    EXPECT_FLOAT_EQ(editor.plot->height.value, 100.0f);
    EXPECT_EQ(editor.plot->uniformBorderColor, 1);
    EXPECT_FLOAT_EQ(editor.plot->borderColor[3], 0.05f);
}

TEST(FunctionEditor, AFrameShowsTheTitleAndTheFirstTargetAfterSkippingNullAndRepeats)
{
    EditorFrame f;
    Curve a = flatCurve({0.0f, 1.0f}, 0.5f), b = a;
    f.editor->title = "Surface";
    f.editor->addTarget(nullptr);
    f.editor->addTarget(&a);
    f.editor->addTarget(&a);
    f.editor->addTarget(&b);
    ASSERT_EQ(f.editor->targets, (std::vector<Curve*> {&a, &b}));
    drawFrame(f.root, f.vg.context());
    EXPECT_EQ(f.editor->titleText->text, "Surface");
    EXPECT_EQ(f.editor->plot->sourceCurve, &a);
    f.bound.clear();
    f.frame();
    EXPECT_EQ(f.editor->plot->sourceCurve, nullptr);
}

// One drag event over a curve at y0, pointer at (u, v): the points' new heights.
struct DragCase {
    const char* what;
    float u, v;
    float xExponent, yExponent;
    float y0;
    std::vector<float> xs;
    std::vector<float> expected;
};

class FunctionEditorDrag : public testing::TestWithParam<DragCase> { };

TEST_P(FunctionEditorDrag, PullsEachPointTowardsThePointersHeightByItsWeight)
{
    const DragCase& c = GetParam();
    EditorFrame f;
    f.editor->plot->xExponent = c.xExponent;
    f.editor->plot->yExponent = c.yExponent;
    Curve curve = flatCurve(c.xs, c.y0);
    f.bound = {&curve};
    f.frame();
    f.dragTo(c.u, c.v);
    ASSERT_EQ(curve.points.size(), c.expected.size());
    for (size_t i = 0; i < c.expected.size(); ++i) {
        EXPECT_NEAR(curve.points[i].y, c.expected[i], 2e-5f) << c.what << ", point " << i;
        EXPECT_FLOAT_EQ(curve.points[i].x, c.xs[i]) << c.what << ", point " << i;
    }
    EXPECT_EQ(f.editor->changed, 1);
    EXPECT_EQ(f.notified, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FunctionEditorDrag,
    testing::Values(
        // yT = 0.75: under the pointer it jumps there, 1 % away 74 % of the way, 2 % away 55 %,
        // 10 % away 6 %, half the width away (1/1.5)^30 = 5e-6.
        DragCase {"a quarter down",
                  0.5f,
                  0.25f,
                  1.0f,
                  1.0f,
                  0.25f,
                  {0.0f, 0.4f, 0.48f, 0.49f, 0.5f, 0.51f},
                  {0.25f + 0.5f * 5.2151e-6f, 0.25f + 0.5f * 0.0573086f, 0.25f + 0.5f * 0.552071f,
                   0.25f + 0.5f * kOnePercentAway, 0.75f, 0.25f + 0.5f * kOnePercentAway}},
        DragCase {"the top edge", 0.5f, 0.0f, 1.0f, 1.0f, 0.2f, {0.49f, 0.5f}, {0.2f + 0.8f * kOnePercentAway, 1.0f}},
        DragCase {
            "the bottom edge", 0.5f, 1.0f, 1.0f, 1.0f, 0.6f, {0.5f, 0.51f}, {0.0f, 0.6f - 0.6f * kOnePercentAway}},
        DragCase {"above the rect", 0.5f, -0.4f, 1.0f, 1.0f, 0.2f, {0.5f}, {1.0f}},
        DragCase {"below the rect", 0.5f, 1.7f, 1.0f, 1.0f, 0.6f, {0.5f}, {0.0f}},
        DragCase {"right of the rect",
                  1.3f,
                  0.5f,
                  1.0f,
                  1.0f,
                  0.0f,
                  {0.5f, 0.99f, 1.0f},
                  {0.5f * 5.2151e-6f, 0.5f * kOnePercentAway, 0.5f}},
        DragCase {
            "left of the rect", -0.2f, 0.5f, 1.0f, 1.0f, 1.0f, {0.0f, 0.01f}, {0.5f, 1.0f - 0.5f * kOnePercentAway}},
        // Not the inverse of the squared y mapping (0.707): 1 - 0.5^2.
        DragCase {"y exponent 2", 0.5f, 0.5f, 1.0f, 2.0f, 0.0f, {0.5f}, {0.75f}},
        // x = 0.25 lies at 0.5^2 on a square-root axis, so under the pointer; x = 0.5 at 0.707.
        DragCase {"x exponent 0.5", 0.5f, 0.5f, 0.5f, 1.0f, 1.0f, {0.25f, 0.5f}, {0.5f, 1.0f - 0.5f * 0.00352882f}}));

TEST(FunctionEditor, ADragGivesEveryTargetTheFirstOnesEditedCurve)
{
    EditorFrame f;
    Curve first = flatCurve({0.0f, 0.25f, 0.5f, 0.75f, 1.0f}, 0.2f);
    Curve second = flatCurve({0.0f, 1.0f}, 0.9f);
    Curve third = flatCurve({0.0f, 0.3f, 0.6f}, 0.5f);
    third.resolution = 7;
    f.bound = {&first, &second, &third};
    f.frame();
    f.dragTo(0.5f, 0.0f);
    EXPECT_NEAR(first.points[2].y, 1.0f, 1e-6f);
    EXPECT_NEAR(first.points[0].y, 0.2f, 1e-4f);
    for (const Curve* other : {&second, &third}) {
        EXPECT_EQ(other->resolution, 5u);
        ASSERT_EQ(other->points.size(), first.points.size());
        for (size_t i = 0; i < first.points.size(); ++i) {
            EXPECT_EQ(other->points[i].x, first.points[i].x);
            EXPECT_EQ(other->points[i].y, first.points[i].y);
        }
    }
}

TEST(FunctionEditor, WithoutATargetADragChangesAndMarksNothing)
{
    EditorFrame f;
    Elements::Plot& plot = *f.editor->plot;
    plot.useOwnCurve = 1;
    plot.curve = flatCurve({0.0f, 0.5f, 1.0f}, 0.3f);
    f.frame();
    EXPECT_EQ(plot.sourceCurve, nullptr);
    f.dragTo(0.5f, 0.0f);
    for (const Pos& p : plot.curve.points)
        EXPECT_EQ(p.y, 0.3f);
    EXPECT_EQ(f.editor->changed, 0);
    EXPECT_EQ(f.notified, 0);
}

TEST(FunctionEditor, AReleaseSetsChangedButEditsAndNotifiesNothingUntilTheNextFrameClearsIt)
{
    EditorFrame f;
    Curve curve = flatCurve({0.0f, 0.5f, 1.0f}, 0.3f);
    f.bound = {&curve};
    f.frame();
    const Pos p = f.at(0.5f, 0.1f);
    f.root.motionInput(p.x, p.y);
    f.root.mouseInput(Dynamic::kMouseButtonLeft, true);
    f.root.mouseInput(Dynamic::kMouseButtonLeft, false);
    EXPECT_EQ(f.editor->changed, 1);
    EXPECT_EQ(f.notified, 0);
    for (const Pos& q : curve.points)
        EXPECT_EQ(q.y, 0.3f);
    f.frame();
    EXPECT_EQ(f.editor->changed, 0);
}

// Buttons: construction, the outline and label drawn through the recording NanoVG backend in
// the normal and lit looks, the switch between them by the pointer, and clicks that only reach
// the owner's listeners.
#include "toolkit/button.h"
#include "toolkit/interface_window.h"

#include "frame.h"
#include "recording_nanovg.h"

#include <gtest/gtest.h>

using testing_nanovg::Call;
using testing_nanovg::drawFrame;
using testing_nanovg::RecordingNanoVG;

// Checks a button's construction, size, two looks and reaction to the pointer. The first and last
// tests use a button without a window; the others put one in a window through a fixture that runs
// a whole frame and records its calls. Pointer input changes the button's state at once, but the
// recorded calls show it only after another draw.
TEST(Button, IsAnUnfilledOutlineWithAnEmptyLabelInARow)
{
    Elements::Button button(nullptr);
    EXPECT_EQ(button.name, "Button");
    EXPECT_FLOAT_EQ(button.borderColor[0], 1.0f);
    EXPECT_FLOAT_EQ(button.borderColor[3], 0.667f);
    EXPECT_EQ(button.uniformBorderColor, 1);
    EXPECT_FALSE(button.fillColor.isSet);
    EXPECT_EQ(button.direction, Direction::row);
    EXPECT_EQ(button.cursor, Dynamic::kCursorHand);
    ASSERT_EQ(button.children.size(), 1u);
    ASSERT_EQ(button.children[0], button.label);
    const Elements::Text& label = *button.label;
    EXPECT_EQ(label.text, "");
    EXPECT_FLOAT_EQ(label.size, 6.0f);
    EXPECT_FLOAT_EQ(label.color.a, 0.667f);
    EXPECT_EQ(label.color.isSet, 1);
    for (const StyleValue* m : {&label.marginLeft, &label.marginRight, &label.marginTop, &label.marginBottom}) {
        EXPECT_TRUE(m->isSet);
        EXPECT_FLOAT_EQ(m->value, 4.0f);
        EXPECT_EQ(m->unit, StyleUnit::pixels);
    }
}

namespace {

// A window with one button labelled "Reset". `root` is declared after `vg` and so is destroyed
// first, which keeps the context alive longer than the elements that point to it. The window owns
// the button; the pointer here only reaches it.
struct ButtonFrame {
    RecordingNanoVG vg;
    Velmor::InterfaceWindow root {400, 300};
    Elements::Button* button = nullptr;

    ButtonFrame()
    {
        button = new Elements::Button(&root);
        button->left = StyleValue(10.0f);
        button->top = StyleValue(20.0f);
        button->label->text = "Reset";
        // Lays the button out before a test sends input, since hit tests read the rect that layout
        // sets.
        draw();
    }
    void draw()
    {
        // Without this the calls would pile up, and a second frame would leave ten instead of
        // five.
        vg.clearCalls();
        drawFrame(root, vg.context());
    }
    // The four edges first, then the label's glyphs.
    void expectLook(float alpha)
    {
        // Four edges and one call for the label's glyphs. A failed assertion here leaves only this
        // helper, and the test itself goes on.
        ASSERT_EQ(vg.calls.size(), 5u);
        for (int i = 0; i < 4; ++i) {
            ASSERT_EQ(vg.calls[size_t(i)].kind, Call::Kind::stroke);
            EXPECT_FLOAT_EQ(vg.calls[size_t(i)].color().a, alpha);
            EXPECT_FLOAT_EQ(vg.calls[size_t(i)].strokeWidth, 1.0f);
        }
        ASSERT_EQ(vg.calls[4].kind, Call::Kind::triangles);
        EXPECT_FLOAT_EQ(vg.calls[4].color().r, 1.0f);
        EXPECT_FLOAT_EQ(vg.calls[4].color().a, alpha);
    }
};

}  // namespace

TEST(Button, IsSizedByItsLabelAndItsMargins)
{
    ButtonFrame f;
    const Rect& b = f.button->rect;
    const Rect& l = f.button->label->rect;
    EXPECT_FLOAT_EQ(b.x, 10.0f);
    EXPECT_FLOAT_EQ(b.y, 20.0f);
    EXPECT_NEAR(l.height, 12.0f, 0.1f);
    // The margins of 4 pixels on both sides add 8 to the label's size.
    EXPECT_FLOAT_EQ(b.width, l.width + 8.0f);
    EXPECT_FLOAT_EQ(b.height, l.height + 8.0f);
    // The label starts one margin inside the button: 10 + 4 = 14 across and 20 + 4 = 24 down.
    EXPECT_FLOAT_EQ(l.x, 14.0f);
    EXPECT_FLOAT_EQ(l.y, 24.0f);
}

TEST(Button, DrawsItsOutlineAndLabelAtTwoThirdsAlphaAndLitUnderThePointer)
{
    ButtonFrame f;
    f.expectLook(0.667f);

    // The button starts at (10, 20), so this point lies 5 pixels inside its corner.
    f.root.motionInput(15, 25);
    // The look has already switched here, before the next frame is drawn.
    EXPECT_FLOAT_EQ(f.button->borderColor[3], 1.0f);
    f.draw();
    f.expectLook(1.0f);

    f.root.motionInput(16, 26);  // moving within keeps it lit
    f.draw();
    f.expectLook(1.0f);

    f.root.motionInput(300, 250);
    f.draw();
    f.expectLook(0.667f);
}

TEST(Button, AnEmptyLabelKeepsALinesHeightAndDrawsNoGlyphs)
{
    ButtonFrame f;
    f.button->label->text = "";
    // The fixture has already drawn a frame with "Reset", so the new text needs another layout and
    // draw.
    f.draw();
    // A line of about 12 pixels plus 8 of margins.
    EXPECT_NEAR(f.button->rect.height, 20.0f, 0.1f);
    ASSERT_EQ(f.vg.calls.size(), 4u);
    for (const Call& c : f.vg.calls)
        EXPECT_EQ(c.kind, Call::Kind::stroke);
}

TEST(Button, AClickOnlyRunsTheOwnersListenersAndChangesNoLook)
{
    ButtonFrame f;
    int downs = 0, ups = 0;
    f.button->addEventListener(HandlerKey::onMouseDown, [&](Dynamic::Event&) { ++downs; });
    f.button->addEventListener(HandlerKey::onMouseUp, [&](Dynamic::Event&) { ++ups; });

    // A press carries no position of its own and goes to where the last motion left the pointer.
    f.root.motionInput(15, 25);
    f.root.mouseInput(1, true);
    f.root.mouseInput(1, false);
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(ups, 1);
    // Still lit because the pointer has not left, not because of the click.
    EXPECT_FLOAT_EQ(f.button->borderColor[3], 1.0f);
    EXPECT_FLOAT_EQ(f.button->label->color.a, 1.0f);
    EXPECT_EQ(f.button->label->text, "Reset");

    f.root.motionInput(300, 250);  // a click beside it reaches nothing
    f.root.mouseInput(1, true);
    f.root.mouseInput(1, false);
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(ups, 1);
}

TEST(Button, EnteringAndLeavingNotifyAChange)
{
    Elements::Button button(nullptr);
    Dynamic::Event event;
    // Elements start out dirty, so the flag is cleared before each handler to show that the
    // handler itself sets it.
    button.dirty = 0;
    button.onMouseEnter(event);
    EXPECT_EQ(button.dirty, 1);
    button.dirty = 0;
    button.onMouseLeave(event);
    EXPECT_EQ(button.dirty, 1);
    EXPECT_FLOAT_EQ(button.label->color.a, 0.667f);
}

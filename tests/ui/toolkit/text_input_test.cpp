// Elements::TextInput through the root window: its children and colours, the placeholder until
// it is pressed, focus by a press and its end by a press elsewhere, hover, and typing.
#include "toolkit/interface_window.h"
#include "toolkit/layout.h"
#include "toolkit/text_input.h"

#include "recording_nanovg.h"

#include <gtest/gtest.h>

using testing_nanovg::RecordingNanoVG;

namespace {

// An 800 by 600 window holding the input under test, at x 100 to 300 and y 100 to 130, and a plain
// element at 400 to 450 both ways that gives presses elsewhere something to land on. The fixture
// never deletes either of them; it only hands them the root as parent.
struct Fixture {
    Fixture()
    {
        input = new Elements::TextInput(&root);
        input->left = StyleValue(100.0f);
        input->top = StyleValue(100.0f);
        input->width = StyleValue(200.0f);
        input->height = StyleValue(30.0f);
        other = new Element(&root);
        other->left = StyleValue(400.0f);
        other->top = StyleValue(400.0f);
        other->width = StyleValue(50.0f);
        other->height = StyleValue(50.0f);
        root.changeInterval = 0;
        // The listener sits on the root, so it counts changes that travel up from descendants. It
        // captures this, so a Fixture must stay where it was built.
        root.addEventListener(HandlerKey::onChange, [this](Dynamic::Event&) { ++changes; });
        frame();
    }
    // Runs one frame up to the layout, without drawing. The context goes into the event before
    // beforeDraw receives it, and the layout comes last so that presses meet up-to-date boxes.
    void frame()
    {
        root.event.nanovg = vg.context();
        root.applyInitialSize();
        root.beforeDraw(root.event);
        layoutTree(root);
    }
    // Moves first, because the button call carries no position. No frame runs between press and
    // release, so whatever a test sees straight afterwards was done by the input handlers alone.
    void clickAt(float x, float y)
    {
        root.motionInput(x, y);
        root.mouseInput(Dynamic::kMouseButtonLeft, true);
        root.mouseInput(Dynamic::kMouseButtonLeft, false);
    }
    // Sends key down, character, key up. The casts keep a char with its high bit set from turning
    // into a negative code.
    void type(char c)
    {
        root.keyboardInput(static_cast<unsigned char>(c), true);
        root.characterInput(static_cast<unsigned char>(c));
        root.keyboardInput(static_cast<unsigned char>(c), false);
    }
    // The comparison is exact, so pass the same float literal that the input uses, such as 0.333f.
    bool borderAlphaIs(float a) const { return input->uniformBorderColor && input->borderColor[3] == a; }

    // Must stay above root: members are destroyed in reverse order, so the context outlives the
    // window that was given it.
    RecordingNanoVG vg;
    Velmor::InterfaceWindow root {800.0f, 600.0f};
    Elements::TextInput* input = nullptr;
    Element* other = nullptr;
    int changes = 0;
};

}  // namespace

TEST(TextInput, BuildsAnEditableTextAndThePlaceholder)
{
    // No parent, window or frame is involved, so all that follows has to come from the
    // constructor.
    Elements::TextInput in(nullptr);
    EXPECT_EQ(in.name, "TextInput");
    ASSERT_EQ(in.children.size(), 2u);
    EXPECT_EQ(in.children[0], in.text);
    EXPECT_EQ(in.children[1], in.placeholder);
    EXPECT_EQ(in.direction, Direction::row);
    EXPECT_EQ(in.state, 0u);
    EXPECT_TRUE(in.text->text.empty());
    EXPECT_EQ(in.text->editable, 1);
    EXPECT_FLOAT_EQ(in.text->size, 6.0f);
    EXPECT_EQ(in.text->width.unit, StyleUnit::fractionInsideMargins);
    EXPECT_FLOAT_EQ(in.text->marginLeft.value, 4.0f);
    EXPECT_EQ(in.placeholder->text, "Enter text");
    EXPECT_EQ(in.placeholder->editable, 0);
    EXPECT_FLOAT_EQ(in.placeholder->marginBottom.value, 4.0f);
    EXPECT_EQ(in.placeholder->height.unit, StyleUnit::fractionInsideMargins);
    EXPECT_FLOAT_EQ(in.placeholder->color.a, 0.667f);
    EXPECT_FLOAT_EQ(in.text->color.a, 0.333f);  // the normal text colour
    EXPECT_EQ(in.uniformBorderColor, 1);
    EXPECT_FLOAT_EQ(in.borderColor[3], 0.333f);  // the normal border
}

TEST(TextInput, ShowsThePlaceholderUntilPressedThenTheTextWithACaret)
{
    Fixture f;
    EXPECT_EQ(f.input->placeholder->visible, 1);
    EXPECT_EQ(f.input->text->visible, 0);
    EXPECT_EQ(f.input->placeholder->cursor, Dynamic::kCursorCaret);

    // 50 px in from the left edge and halfway down the box, well clear of the 4 px margin.
    f.clickAt(150.0f, 115.0f);
    EXPECT_EQ(f.input->state, 2u);
    EXPECT_TRUE(f.borderAlphaIs(0.999f));
    EXPECT_FLOAT_EQ(f.input->text->color.a, 0.999f);
    // State and colours change at the press itself, but the swap of placeholder and text is
    // checked only after a frame.
    f.frame();
    EXPECT_EQ(f.input->text->visible, 1);
    EXPECT_EQ(f.input->placeholder->visible, 0);
    EXPECT_EQ(f.input->text->showCaret, 1);
    EXPECT_EQ(f.input->state, 2u);  // the press went to it: still focused

    // The keys reach the text that was hidden at the press.
    for (char c : std::string("Src 1"))
        f.type(c);
    EXPECT_EQ(f.input->text->text, "Src 1");

    f.clickAt(420.0f, 420.0f);
    f.frame();  // the first frame after a press elsewhere ends the focus
    EXPECT_EQ(f.input->state, 0u);
    EXPECT_TRUE(f.borderAlphaIs(0.333f));
    // The frame before this one set the state back to 0; this one works out visibility and caret
    // from the ended focus.
    f.frame();
    EXPECT_EQ(f.input->text->visible, 1);  // a text is kept on show
    EXPECT_EQ(f.input->text->showCaret, 0);
    f.type('x');
    EXPECT_EQ(f.input->text->text, "Src 1");  // no longer focused: keys go elsewhere
}

TEST(TextInput, AnEmptyInputReturnsToThePlaceholderAfterAPressElsewhere)
{
    Fixture f;
    f.clickAt(150.0f, 115.0f);
    f.frame();
    EXPECT_EQ(f.input->text->visible, 1);
    f.clickAt(420.0f, 420.0f);
    // Two frames are needed: one to end the focus, and one to bring the placeholder back once the
    // state is 0.
    f.frame();
    f.frame();
    EXPECT_EQ(f.input->text->visible, 0);
    EXPECT_EQ(f.input->placeholder->visible, 1);
}

TEST(TextInput, HoverLightsItAndLeavingDimsItButNeverEndsTheFocus)
{
    Fixture f;
    // No frame follows, so state and colours must react to the motion itself. The alpha climbs
    // from 0.333 through 0.667 under the pointer to 0.999 when focused.
    f.root.motionInput(150.0f, 115.0f);
    EXPECT_EQ(f.input->state, 1u);
    EXPECT_TRUE(f.borderAlphaIs(0.667f));
    EXPECT_FLOAT_EQ(f.input->text->color.a, 0.667f);
    // A point outside both elements, so the input is left without another one being entered.
    f.root.motionInput(600.0f, 300.0f);
    EXPECT_EQ(f.input->state, 0u);
    EXPECT_TRUE(f.borderAlphaIs(0.333f));

    f.clickAt(150.0f, 115.0f);
    f.root.motionInput(600.0f, 300.0f);
    EXPECT_EQ(f.input->state, 2u);
}

TEST(TextInput, APressOnTheMarginFocusesButTheVisibleTextTakesNoKeys)
{
    Fixture f;
    // Set directly instead of typed, so that the next frame shows the text while the input has
    // never been focused.
    f.input->text->text = "abc";
    f.frame();
    ASSERT_EQ(f.input->text->visible, 1);
    // One pixel in from the left is less than the margin, so the press hits the input and not its
    // text child. The input becomes focused, yet the visible text does not get the keys.
    f.clickAt(101.0f, 101.0f);  // inside the box, on the 4 px margin
    EXPECT_EQ(f.input->state, 2u);
    f.type('x');
    EXPECT_EQ(f.input->text->text, "abc");
    f.clickAt(150.0f, 115.0f);  // on the text itself
    f.type('x');
    // Where the letter lands depends on the caret position the press chose, so only its presence
    // is checked.
    EXPECT_NE(f.input->text->text.find('x'), std::string::npos);
}

TEST(TextInput, EditsBubbleUpAsChanges)
{
    Fixture f;
    f.clickAt(150.0f, 115.0f);
    f.frame();  // shows the text that was hidden at the press
    // Taken after the press and the frame, so changes they may have caused don't count as the
    // edit's.
    const int before = f.changes;
    f.type('a');
    EXPECT_GT(f.changes, before);
    EXPECT_EQ(f.input->dirty, 1);
}

// Editing an editable Text through the root window's input: one table of key and character
// sequences with the text, caret and selection they leave; what every key does to propagation
// and change notices; and caret placement from the pointer with the built-in font's metrics.
#include "toolkit/interface_window.h"
#include "toolkit/text.h"

#include "recording_nanovg.h"

#include "nanovg.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

using testing_nanovg::RecordingNanoVG;

namespace {

constexpr uint32_t kShiftRight = 0xE016;  // untracked: no selection with it

// A root with one editable Text that the keys reach, as after a press on it.
struct Fixture {
    // Leaves the Text ready for keys with no pointer involved. The listener and the clock capture
    // `this`, so a fixture must not be copied or moved.
    Fixture()
    {
        text = new Elements::Text(&root);
        text->editable = 1;
        // Keys go to the Text whose pressId matches the root's current press count. Setting it by
        // hand stands for a click.
        text->pressId = root.event.pressCounter;
        // Registered on the root, so it counts changes that the Text notifies upwards.
        root.addEventListener(HandlerKey::onChange, [this](Dynamic::Event&) { ++changes; });
        root.setClock([this] { return nowNs; });
        // With no interval, changes at the same clock reading are all reported. The clock stands
        // still while keys are played, and the tests count every notice.
        root.changeInterval = 0;
    }

    void key(uint32_t code)
    {
        root.keyboardInput(code, true);
        root.keyboardInput(code, false);
    }
    void withModifier(uint32_t modifier, uint32_t code)
    {
        // The modifier stays down around the whole press and release of the key, as it would on a
        // keyboard.
        root.keyboardInput(modifier, true);
        key(code);
        root.keyboardInput(modifier, false);
    }
    // A key as the framework sends it: the unshifted key's event, then the typed character.
    void type(char c, uint32_t unshiftedKey)
    {
        root.keyboardInput(unshiftedKey, true);
        // The character comes while the key is still down. Only this call inserts text; the key
        // events around it insert nothing by themselves.
        root.characterInput(static_cast<unsigned char>(c));
        root.keyboardInput(unshiftedKey, false);
    }
    // Control + V as X11 delivers it: the "v" key and the control character 0x16.
    void controlV()
    {
        root.keyboardInput(Dynamic::kKeyControl, true);
        root.keyboardInput('v', true);
        // Not a printable character, so after the paste it must leave nothing in the text.
        root.characterInput(0x16);
        root.keyboardInput('v', false);
        root.keyboardInput(Dynamic::kKeyControl, false);
    }
    // Super + V, after whose key event X11 also sends the plain "v".
    void superV()
    {
        root.keyboardInput(Dynamic::kKeySuper, true);
        root.keyboardInput('v', true);
        // This one is printable and would be typed like any other "v". The table expects it to be
        // swallowed while Super is held.
        root.characterInput('v');
        root.keyboardInput('v', false);
        root.keyboardInput(Dynamic::kKeySuper, false);
    }

    // Plays one token of a sequence; see the table below.
    void play(const std::string& token)
    {
        // "<" and ">" are the arrows, "S" adds the tracked Shift, "R" the untracked one, "^"
        // Control and "#" Super. "key:" sends a key without a character, "cp:" a character by its
        // hexadecimal code without a key, and "type:" both for each letter. An unknown token fails
        // the test instead of being skipped.
        if (token == "<")
            key(Dynamic::kKeyLeft);
        else if (token == ">")
            key(Dynamic::kKeyRight);
        else if (token == "S<")
            withModifier(Dynamic::kKeyShift, Dynamic::kKeyLeft);
        else if (token == "S>")
            withModifier(Dynamic::kKeyShift, Dynamic::kKeyRight);
        else if (token == "R<")
            withModifier(kShiftRight, Dynamic::kKeyLeft);
        else if (token == "home")
            key(Dynamic::kKeyHome);
        else if (token == "end")
            key(Dynamic::kKeyEnd);
        else if (token == "S-home")
            withModifier(Dynamic::kKeyShift, Dynamic::kKeyHome);
        else if (token == "S-end")
            withModifier(Dynamic::kKeyShift, Dynamic::kKeyEnd);
        else if (token == "del")
            key(Dynamic::kKeyDelete);
        else if (token == "bs")
            key(Dynamic::kKeyBackspace);
        else if (token == "enter")
            key(Dynamic::kKeyEnter);
        else if (token == "up")
            key(Dynamic::kKeyUp);
        else if (token == "down")
            key(Dynamic::kKeyDown);
        else if (token == "^v")
            controlV();
        else if (token == "#v")
            superV();
        else if (token == "^1") {
            // Control is held while an ordinary digit arrives, to show that Control alone does not
            // block typing.
            root.keyboardInput(Dynamic::kKeyControl, true);
            type('1', '1');
            root.keyboardInput(Dynamic::kKeyControl, false);
        } else if (token.rfind("key:", 0) == 0)
            key(static_cast<unsigned char>(token[4]));
        else if (token.rfind("cp:", 0) == 0)
            root.characterInput(static_cast<uint32_t>(std::stoul(token.substr(3), nullptr, 16)));
        else if (token.rfind("type:", 0) == 0)
            for (char c : token.substr(5))
                type(c, (c >= 'A' && c <= 'Z') ? uint32_t(c - 'A' + 'a') : uint32_t(static_cast<unsigned char>(c)));
        else
            ADD_FAILURE() << "unknown token " << token;
    }

    Velmor::InterfaceWindow root {800.0f, 600.0f};
    Elements::Text* text = nullptr;
    int changes = 0;
    // In nanoseconds, starting at one second. Tests move it forward by hand to decide which
    // presses are close in time.
    int64_t nowNs = 1'000'000'000;
};

struct Edit {
    const char* name;
    const char* before;
    // The anchor of the selection. `end` is the caret, so `start` may be the larger of the two
    // after selecting to the left.
    int32_t start;
    int32_t end;
    // 0 means no limit.
    int32_t maxLength;
    const char* clipboard;
    const char* keys;  // tokens separated by single spaces
    const char* after;
    int32_t afterStart;
    int32_t afterEnd;
};

// Makes GoogleTest print a failing case by its name instead of as raw bytes.
std::ostream& operator<<(std::ostream& os, const Edit& e)
{
    return os << e.name;
}

class TextEditing : public ::testing::TestWithParam<Edit> { };

// A plain arrow moves one step from the caret and takes the anchor along: from (3, 1) Left gives
// (0, 0). Indices out of range are clamped before the key acts: (10, -4) in "abc" becomes (3, 0),
// and Shift+Right then gives (3, 1). With a limit, new text is cut and old text is kept: "abc"
// with a limit of 5 has room for two of "XYZ". A replaced selection frees its room first, 5 - 2 +
// 1 = 4. A text already over the limit is shortened by the next key, even by Enter.
const Edit kEdits[] = {
    {"TypingShiftedCharactersAndPunctuation", "", 0, 0, 0, "", "type:Hi, cp:20 type:World!", "Hi, World!", 10, 10},
    {"TypingAtTheCaretInTheMiddle", "ac", 1, 1, 0, "", "type:b", "abc", 2, 2},
    {"LeftAtTheStartChangesNothing", "abc", 0, 0, 0, "", "<", "abc", 0, 0},
    {"RightAtTheEndChangesNothing", "abc", 3, 3, 0, "", ">", "abc", 3, 3},
    {"LeftMovesTheCaret", "abc", 3, 3, 0, "", "< <", "abc", 1, 1},
    {"RightMovesTheCaret", "abc", 0, 0, 0, "", ">", "abc", 1, 1},
    {"ShiftLeftExtendsFromTheAnchor", "abc", 3, 3, 0, "", "S< S<", "abc", 3, 1},
    {"ShiftRightExtendsFromTheAnchor", "abc", 0, 0, 0, "", "S> S>", "abc", 0, 2},
    {"LeftWithoutShiftCollapsesASelection", "abc", 3, 1, 0, "", "<", "abc", 0, 0},
    {"RightWithoutShiftCollapsesASelection", "abc", 0, 2, 0, "", ">", "abc", 3, 3},
    {"TheRightShiftKeyDoesNotSelect", "abc", 3, 3, 0, "", "R<", "abc", 2, 2},
    {"HomeGoesToTheStart", "abc", 2, 2, 0, "", "home", "abc", 0, 0},
    {"EndGoesToTheEnd", "abc", 1, 1, 0, "", "end", "abc", 3, 3},
    {"ShiftHomeSelectsToTheStart", "abc", 2, 2, 0, "", "S-home", "abc", 2, 0},
    {"ShiftEndSelectsToTheEnd", "abc", 1, 1, 0, "", "S-end", "abc", 1, 3},
    {"DeleteErasesTheCharacterAtTheCaret", "abc", 1, 1, 0, "", "del", "ac", 1, 1},
    {"DeleteAtTheEndErasesNothing", "abc", 3, 3, 0, "", "del", "abc", 3, 3},
    {"BackspaceErasesTheCharacterBefore", "abc", 2, 2, 0, "", "bs", "ac", 1, 1},
    {"BackspaceAtTheStartErasesNothing", "abc", 0, 0, 0, "", "bs", "abc", 0, 0},
    {"DeleteErasesExactlyTheSelection", "abcdef", 4, 1, 0, "", "del", "aef", 1, 1},
    {"BackspaceErasesExactlyTheSelection", "abcdef", 1, 4, 0, "", "bs", "aef", 1, 1},
    {"ATypedCharacterReplacesTheSelection", "abcdef", 4, 1, 0, "", "type:X", "aXef", 2, 2},
    {"EnterUpAndDownChangeNothing", "abc", 1, 2, 0, "", "enter up down", "abc", 1, 2},
    {"AKeyEventAloneTypesNothing", "abc", 3, 3, 0, "", "key:d", "abc", 3, 3},
    {"ControlCharactersAndNonAsciiAreNotTyped", "abc", 3, 3, 0, "", "cp:7f cp:0d cp:e9 cp:20ac", "abc", 3, 3},
    {"ControlVPastesAtTheCaret", "ab", 1, 1, 0, "XYZ", "^v", "aXYZb", 4, 4},
    {"SuperVPastesWithoutTypingTheV", "ab", 1, 1, 0, "XYZ", "#v", "aXYZb", 4, 4},
    {"PasteReplacesTheSelection", "abcd", 3, 1, 0, "XY", "^v", "aXYd", 3, 3},
    {"AnEmptyClipboardStillErasesTheSelection", "abcd", 1, 3, 0, "", "^v", "ad", 1, 1},
    {"PasteKeepsOnePrintableLine", "", 0, 0, 0, "A\nB\tC\xc3\xa9", "^v", "ABC", 3, 3},
    {"ControlWithAnotherKeyTypesIt", "ab", 2, 2, 0, "", "^1", "ab1", 3, 3},
    {"ASixthCharacterIsNotTypedWithALimitOfFive", "abcde", 5, 5, 5, "", "type:f", "abcde", 5, 5},
    {"AFullTextKeepsItsEndWhenTypedInto", "abcde", 0, 0, 5, "", "type:x", "abcde", 0, 0},
    {"TypingUpToTheLimit", "", 0, 0, 5, "", "type:abcdefg", "abcde", 5, 5},
    {"PasteIsCutToTheRoomLeft", "abc", 3, 3, 5, "XYZ", "^v", "abcXY", 5, 5},
    {"TypingOverASelectionWithinTheLimit", "abcde", 1, 3, 5, "", "type:X", "aXde", 2, 2},
    {"ATextSetLongerIsCutAtTheNextKey", "abcdef", 5, 5, 3, "", "enter", "abc", 3, 3},
    {"OutOfRangeIndicesAreClampedFirst", "abc", 10, -4, 0, "", "S>", "abc", 3, 1},
};

}  // namespace

TEST_P(TextEditing, LeavesTheExpectedTextCaretAndSelection)
{
    const Edit& e = GetParam();
    Fixture f;
    // The fields are written directly, so a row can start from states that typing cannot reach,
    // such as indices out of range or a text over its limit.
    f.text->text = e.before;
    f.text->selectionStart = e.start;
    f.text->selectionEnd = e.end;
    f.text->maxLength = e.maxLength;
    // Pasting reads the clipboard from the root's event.
    f.root.event.clipboard = e.clipboard;
    // Splitting at single spaces is why a typed space is written "cp:20". Two spaces in a row
    // would give an empty token and fail as unknown.
    std::istringstream tokens(e.keys);
    for (std::string token; std::getline(tokens, token, ' ');)
        f.play(token);
    EXPECT_EQ(f.text->text, e.after);
    EXPECT_EQ(f.text->selectionStart, e.afterStart);
    EXPECT_EQ(f.text->selectionEnd, e.afterEnd);
}

INSTANTIATE_TEST_SUITE_P(Sequences, TextEditing, ::testing::ValuesIn(kEdits),
                         [](const ::testing::TestParamInfo<Edit>& info) { return std::string(info.param.name); });

TEST(TextEditingKeys, EveryKeyStopsPropagationAndNotifiesAChangeEvenWhenNothingChanges)
{
    Fixture f;
    f.text->text = "abc";
    int reachedListener = 0;
    f.text->addEventListener(HandlerKey::onKeyDown, [&](Dynamic::Event&) { ++reachedListener; });
    const int before = f.changes;
    // Only the press is sent, so exactly one notice is expected.
    f.root.keyboardInput(Dynamic::kKeyLeft, true);  // at 0: nothing moves
    EXPECT_EQ(f.root.event.propagate, 0);
    EXPECT_EQ(f.changes, before + 1);
    EXPECT_EQ(reachedListener, 1);  // the default dispatch still runs the Text's listeners
    // A character counts as a change of its own, separate from its key.
    f.root.characterInput('x');
    EXPECT_EQ(f.root.event.propagate, 0);
    EXPECT_EQ(f.changes, before + 2);
    EXPECT_EQ(f.root.event.character, 0u);  // cleared once dispatched
}

TEST(TextEditingKeys, ATextThatIsNotEditableLetsKeysAndCharactersPass)
{
    Fixture f;
    // Only this flag changes. The Text still counts as pressed, so it is the flag and not a
    // missing focus that lets the input through.
    f.text->editable = 0;
    f.text->text = "abc";
    f.text->selectionStart = f.text->selectionEnd = 3;
    f.key(Dynamic::kKeyBackspace);
    EXPECT_EQ(f.root.event.propagate, 1);
    f.root.characterInput('x');
    EXPECT_EQ(f.root.event.propagate, 1);
    EXPECT_EQ(f.text->text, "abc");
    EXPECT_EQ(f.changes, 0);
}

TEST(TextEditingKeys, ACharacterDispatchCarriesNoKeyForOtherHandlers)
{
    Velmor::InterfaceWindow root(800.0f, 600.0f);
    // The starting values differ from what the first dispatch must deliver, so a listener that
    // never ran could not pass.
    uint8_t seenChar = 255;
    uint32_t seenKey = 1;
    uint32_t seenCharacter = 0;
    root.addEventListener(HandlerKey::onKeyDown, [&](Dynamic::Event& e) {
        seenChar = e.lastChar;
        seenKey = e.lastKey;
        seenCharacter = e.character;
    });
    root.keyboardInput('m', true);
    EXPECT_EQ(seenChar, 'm');
    EXPECT_EQ(seenKey, uint32_t('m'));
    // The capital arrives as the character only. The key that belongs to it was already reported
    // by the dispatch before.
    root.characterInput('M');
    EXPECT_EQ(seenChar, 0);  // a handler acting on "m" does not act twice
    EXPECT_EQ(seenKey, 0u);
    EXPECT_EQ(seenCharacter, uint32_t('M'));
}

// Caret placement with the built-in font through the recording backend.
namespace {

// The same Text with a font and a place on screen: its box spans x from 20 to 220 and y from 30 to
// 54, and all presses come at y = 40.
struct PointerFixture : Fixture {
    PointerFixture()
    {
        text->nanovg = vg.context();
        text->text = "Wall 12";
        // The font is twice this size, 12 pixels.
        text->size = 6.0f;
        text->rect = Rect {20.0f, 30.0f, 200.0f, 24.0f};
        text->pressId = UINT32_MAX;
    }
    void press(float x)
    {
        // The pointer is moved first because the button event carries no position.
        root.motionInput(x, 40.0f);
        root.mouseInput(Dynamic::kMouseButtonLeft, true);
    }
    void release() { root.mouseInput(Dynamic::kMouseButtonLeft, false); }

    RecordingNanoVG vg;
};

// The width NanoVG gives the first `n` characters in the Text's font, measured here alone.
float prefixWidth(NVGcontext* vg, const std::string& s, size_t n, float size)
{
    // The caret before the first character is at 0 by definition, with nothing to measure.
    if (n == 0)
        return 0.0f;
    // NanoVG measures with the state set on the context, so face, size and alignment are all set
    // here and nothing is taken over from an earlier call.
    nvgFontFace(vg, "__dpf_dejavusans_ttf__");
    nvgFontSize(vg, 2.0f * size);
    nvgTextLineHeight(vg, 2.0f);
    nvgTextAlign(vg, NVG_ALIGN_LEFT | NVG_ALIGN_MIDDLE);
    float b[4] = {};
    nvgTextBounds(vg, 0.0f, 0.0f, s.c_str(), s.c_str() + n, b);
    // The bounds are minimum x, minimum y, maximum x and maximum y, so this is the width.
    return b[2] - b[0];
}

}  // namespace

TEST(TextCaretFromPointer, CaretPositionsAreThePrefixWidthsOfTheFont)
{
    PointerFixture f;
    f.text->layoutText();
    const std::vector<float>& p = f.text->caretPositions;
    // One position before each character and one after the last: 8 for "Wall 12".
    ASSERT_EQ(p.size(), f.text->text.size() + 1);
    EXPECT_EQ(p[0], 0.0f);
    for (size_t i = 1; i < p.size(); ++i) {
        // Whole prefixes are compared, not sums of single characters, so kerning between
        // neighbours is counted.
        EXPECT_FLOAT_EQ(p[i], prefixWidth(f.vg.context(), f.text->text, i, f.text->size)) << i;
        EXPECT_GT(p[i], p[i - 1]) << i;  // no character of the label is without width
    }
    EXPECT_GT(p.back(), 30.0f);  // a real font at 12 px, not a stub
}

TEST(TextCaretFromPointer, APressPlacesTheCaretAtTheNearestPosition)
{
    PointerFixture f;
    f.text->layoutText();
    // A copy, so the expected midpoints stay as they are even if a press lays out the text again.
    const std::vector<float> p = f.text->caretPositions;
    const float x0 = f.text->rect.x;
    for (size_t i = 0; i + 1 < p.size(); ++i) {
        // The border between two caret positions is the middle of the character between them. A
        // quarter of a pixel to either side must give the neighbouring indices i and i + 1.
        const float mid = x0 + 0.5f * (p[i] + p[i + 1]);
        f.nowNs += 1'000'000'000;  // no double clicks
        f.press(mid - 0.25f);
        EXPECT_EQ(f.text->selectionStart, int32_t(i)) << i;
        // A single press collapses the selection, so anchor and caret are equal.
        EXPECT_EQ(f.text->selectionEnd, int32_t(i)) << i;
        f.release();
        f.nowNs += 1'000'000'000;
        f.press(mid + 0.25f);
        EXPECT_EQ(f.text->selectionEnd, int32_t(i + 1)) << i;
        EXPECT_EQ(f.root.event.propagate, 0);
        f.release();
    }
    f.nowNs += 1'000'000'000;
    // Still inside the box, which is 200 wide, but far beyond the end of the text.
    f.press(x0 + 199.0f);  // right of every midpoint
    EXPECT_EQ(f.text->selectionStart, int32_t(f.text->text.size()));
    f.release();
    f.nowNs += 1'000'000'000;
    f.press(x0);  // the left edge
    EXPECT_EQ(f.text->selectionStart, 0);
}

TEST(TextCaretFromPointer, ADoubleClickSelectsAllAndASlowOneDoesNot)
{
    PointerFixture f;
    f.press(60.0f);
    f.release();
    // 150 ms and 2 pixels later count as a double click. The two later presses each break one
    // condition: 400 ms at the same spot, then 100 ms at 18 pixels' distance.
    f.nowNs += 150'000'000;
    f.press(62.0f);
    // The anchor goes to the start and the caret to the end, so a following Shift+arrow would
    // change the right side.
    EXPECT_EQ(f.text->selectionStart, 0);
    EXPECT_EQ(f.text->selectionEnd, int32_t(f.text->text.size()));
    f.release();
    f.nowNs += 400'000'000;
    f.press(62.0f);
    // Equal ends mean that nothing is selected. The index itself does not matter here.
    EXPECT_EQ(f.text->selectionStart, f.text->selectionEnd);
    f.release();
    f.nowNs += 100'000'000;
    f.press(80.0f);  // quick but 18 px away
    EXPECT_EQ(f.text->selectionStart, f.text->selectionEnd);
}

TEST(TextCaretFromPointer, DraggingMovesTheCaretEndAndKeepsTheAnchor)
{
    PointerFixture f;
    f.text->layoutText();
    const std::vector<float> p = f.text->caretPositions;
    const float x0 = f.text->rect.x;
    f.press(x0 + p[1]);
    ASSERT_EQ(f.text->selectionStart, 1);
    // The button is still down, so this motion drags: the caret follows and the anchor stays where
    // the press put it.
    f.root.motionInput(x0 + p[5], 41.0f);
    EXPECT_EQ(f.text->selectionStart, 1);
    EXPECT_EQ(f.text->selectionEnd, 5);
    f.root.motionInput(x0 - 30.0f, 41.0f);  // dragged out to the left: the start
    EXPECT_EQ(f.text->selectionEnd, 0);
    f.release();
    // Keys now reach the pressed Text: the selection is replaced.
    f.root.motionInput(x0 + p[5], 41.0f);
    // Enough time for the new press to count as a single click, which places the anchor instead of
    // selecting everything.
    f.nowNs += 1'000'000'000;
    f.press(x0 + p[5]);
    // The anchor is at 5 and the caret at 2, so the selection is "ll ", made from right to left.
    f.root.motionInput(x0 + p[2], 41.0f);
    f.release();
    // "Wa" and "12" remain around the typed character, and the caret stands behind it at 3. The
    // press alone made the Text receive keys, as pressId was not set by hand in this fixture.
    f.type('-', '-');
    EXPECT_EQ(f.text->text, "Wa-12");
    EXPECT_EQ(f.text->selectionStart, 3);
}

TEST(TextCaretFromPointer, WithoutAContextThePointerGivesIndexZero)
{
    Elements::Text t(nullptr);
    t.text = "abc";
    // With no font to measure there are no widths to compare, so even a point far to the right
    // gives the start.
    EXPECT_EQ(t.nearestCaret(500.0f), 0);
}

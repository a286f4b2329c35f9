// Texts through the recording NanoVG backend: the built-in font's registration, measuring
// (font size, alignment, an empty text as "."), drawing (colour, alignment, caret and
// selection), the formatted setter, and that an empty string never reaches NanoVG's text calls.
#include "toolkit/font.h"
#include "toolkit/text.h"

#include "recording_nanovg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

using testing_nanovg::Call;
using testing_nanovg::RecordingNanoVG;

namespace {

// Each comparison adds 1 or 0 to the count.
int countKind(const RecordingNanoVG& vg, Call::Kind kind)
{
    int n = 0;
    for (const Call& c : vg.calls)
        n += c.kind == kind;
    return n;
}

// Returns null when no such call was recorded, so check before use. The pointer leads into
// vg.calls and is dead once the calls are cleared or more drawing makes the vector grow.
const Call* firstOf(const RecordingNanoVG& vg, Call::Kind kind)
{
    for (const Call& c : vg.calls)
        if (c.kind == kind)
            return &c;
    return nullptr;
}

}  // namespace

// A negative id means the font is unknown. The first ensureFont registers it, the second must
// return the same id instead of adding a copy, and a null context gives -1.
TEST(Font, IsRegisteredOnceUnderDpfsNameAndNotWithoutAContext)
{
    RecordingNanoVG vg;
    EXPECT_LT(nvgFindFont(vg.context(), "__dpf_dejavusans_ttf__"), 0);
    const int id = Elements::ensureFont(vg.context());
    ASSERT_GE(id, 0);
    EXPECT_EQ(nvgFindFont(vg.context(), "__dpf_dejavusans_ttf__"), id);
    EXPECT_EQ(Elements::ensureFont(vg.context()), id);
    EXPECT_EQ(Elements::ensureFont(nullptr), -1);
}

// No context is set, so the caret table is still empty although the default text isn't: it is
// filled by a layout, not by the constructor.
TEST(Text, StartsWithItsDefaults)
{
    Elements::Text t(nullptr);
    EXPECT_EQ(t.name, "Text");
    EXPECT_EQ(t.text, "Hello\nworld!");
    EXPECT_FLOAT_EQ(t.size, 10);
    EXPECT_FLOAT_EQ(t.lineHeight, 2);
    EXPECT_FLOAT_EQ(t.color.a, 1);
    EXPECT_EQ(t.color.isSet, 1);
    EXPECT_EQ(t.centered, 0);
    EXPECT_EQ(t.editable, 0);
    EXPECT_EQ(t.maxLength, 0);
    EXPECT_TRUE(t.caretPositions.empty());
}

namespace {

struct MeasureCase {
    const char* text;
    float size;
    uint8_t centered;
};

// GoogleTest finds this by argument type and uses it to name the case in failure messages, instead
// of dumping the struct's bytes.
void PrintTo(const MeasureCase& c, std::ostream* os)
{
    *os << '"' << c.text << "\" size " << c.size << (c.centered ? " centred" : " left");
}

class TextMeasure : public testing::TestWithParam<MeasureCase> { };

// A line of DejaVu Sans is as high as its font size (ascender minus descender, no line gap).
TEST_P(TextMeasure, IsALineOfTwiceTheSizeHighOnTheMiddleAndAlignedAsAsked)
{
    const MeasureCase& c = GetParam();
    RecordingNanoVG vg;
    Elements::Text t(nullptr);
    t.nanovg = vg.context();
    t.text = c.text;
    t.size = c.size;
    t.centered = c.centered;
    // The returned x and y are offsets from the anchor point, not window positions. For size 6 the
    // line runs from y -6 to 6; centred text starts half its width to the left, other text at 0.
    // The measured width and height are also stored in the text's own rect.
    const Rect m = t.measureContent();

    EXPECT_NEAR(m.height, 2.0f * c.size, 0.1f);
    EXPECT_NEAR(m.y, -c.size, 0.1f);  // vertically middle about the origin
    EXPECT_GT(m.width, 0.0f);
    if (c.centered)  // fontstash places the centred line on whole pixels
        EXPECT_NEAR(m.x, -m.width * 0.5f, 0.51f);
    else
        EXPECT_FLOAT_EQ(m.x, 0.0f);
    EXPECT_FLOAT_EQ(t.rect.width, m.width);
    EXPECT_FLOAT_EQ(t.rect.height, m.height);
    EXPECT_TRUE(vg.calls.empty());  // measuring draws nothing
}

// The two empty strings must pass the same checks, including a width above zero.
INSTANTIATE_TEST_SUITE_P(Text, TextMeasure,
                         testing::Values(MeasureCase {"Hello", 10, 0}, MeasureCase {"Hello", 6, 0},
                                         MeasureCase {"Hello", 3.5f, 1}, MeasureCase {"1.25 kHz", 6, 1},
                                         MeasureCase {"", 10, 0}, MeasureCase {"", 6, 1}));

}  // namespace

TEST(Text, WidthGrowsWithTheFontSizeAndTheText)
{
    RecordingNanoVG vg;
    Elements::Text t(nullptr);
    t.nanovg = vg.context();
    // Changes the shared text on each call but returns a plain number, so two calls can stand in
    // one expression in either order.
    auto widthOf = [&](const char* s, float size) {
        t.text = s;
        t.size = size;
        return t.measureContent().width;
    };
    // The 1 px tolerance leaves room for glyph advances that don't scale exactly with the size.
    EXPECT_NEAR(widthOf("Hello", 10), 2.0f * widthOf("Hello", 5), 1.0f);
    EXPECT_GT(widthOf("Hello", 6), widthOf("Hell", 6));
}

TEST(Text, AnEmptyTextMeasuresAsADot)
{
    RecordingNanoVG vg;
    Elements::Text t(nullptr);
    t.nanovg = vg.context();
    t.text = ".";
    // The reference is measured with the same size and alignment, so the two results can be
    // compared exactly.
    const Rect dot = t.measureContent();
    t.text = "";
    const Rect empty = t.measureContent();
    EXPECT_FLOAT_EQ(empty.width, dot.width);
    EXPECT_FLOAT_EQ(empty.height, dot.height);
    EXPECT_GT(empty.height, 0.0f);
}

TEST(Text, APixelWidthOrHeightReplacesTheMeasureButARelativeOneDoesNot)
{
    RecordingNanoVG vg;
    Elements::Text t(nullptr);
    t.nanovg = vg.context();
    t.text = "Hello";
    const Rect natural = t.measureContent();
    // A StyleValue without a unit is in pixels, so 50 replaces the measured width. The height of
    // 0.5 is a fraction, which measuring does not apply, so the natural height stays.
    t.width = StyleValue(50.0f);
    t.height = StyleValue(0.5f, StyleUnit::fraction);
    const Rect m = t.measureContent();
    EXPECT_FLOAT_EQ(m.width, 50.0f);
    EXPECT_FLOAT_EQ(m.height, natural.height);
    t.width = StyleValue(-3.0f);  // a negative pixel size is no size
    EXPECT_FLOAT_EQ(t.measureContent().width, 0.0f);
}

TEST(Text, WithoutAContextMeasuresZeroAndLeavesItsRect)
{
    Elements::Text t(nullptr);
    // Four different values, so that an overwritten or swapped field would show up.
    t.rect = Rect {1, 2, 3, 4};
    const Rect m = t.measureContent();
    EXPECT_FLOAT_EQ(m.width, 0.0f);
    EXPECT_FLOAT_EQ(m.height, 0.0f);
    EXPECT_FLOAT_EQ(t.rect.width, 3.0f);
    EXPECT_FLOAT_EQ(t.rect.height, 4.0f);
    Dynamic::Event event;
    t.draw(event);  // and draws nothing, without a crash
}

TEST(Text, DrawsItsGlyphsInItsColourFromTheLeftOfItsRectOnItsMiddleThenTheBackground)
{
    RecordingNanoVG vg;
    Elements::Text t(nullptr);
    t.nanovg = vg.context();
    t.text = "Hello";
    t.color = ColorRecord(0.25f, 0.5f, 0.75f, 0.667f);
    // Measure before setting the rect, because measuring writes the rect's width and height and
    // would undo the values below.
    const float w = t.measureContent().width;
    t.rect = Rect {100, 40, w, 30};
    t.background[3] = 1.0f;
    t.hasBackground = 1;
    // The event is given no context here; the text draws with its own nanovg pointer.
    Dynamic::Event event;
    t.draw(event);

    ASSERT_EQ(vg.calls.size(), 2u);
    const Call& glyphs = vg.calls[0];
    ASSERT_EQ(glyphs.kind, Call::Kind::triangles);
    // Five glyphs of six vertices each make 30.
    EXPECT_EQ(glyphs.paths[0].size(), 5u * 6u);  // two triangles per glyph
    EXPECT_FLOAT_EQ(glyphs.color().r, 0.25f);
    EXPECT_FLOAT_EQ(glyphs.color().g, 0.5f);
    EXPECT_FLOAT_EQ(glyphs.color().b, 0.75f);
    EXPECT_FLOAT_EQ(glyphs.color().a, 0.667f);
    const auto b = glyphs.bounds();
    EXPECT_NEAR(b.minX, 100.0f, 2.0f);
    EXPECT_NEAR(b.maxX, 100.0f + w, 2.0f);
    EXPECT_LT(b.minY, 55.0f);  // the glyphs straddle the middle, y 40 + 30 / 2
    EXPECT_GT(b.maxY, 55.0f);
    // Size 10 means 20 px, so the expected height is 14.6, give or take 3 for the padding around
    // glyph quads.
    EXPECT_NEAR(b.height(), 0.73f * 20.0f, 3.0f);  // DejaVu's cap height at 20 px, padding aside
    EXPECT_EQ(vg.calls[1].kind, Call::Kind::fill);  // the background over the text
}

TEST(Text, CentredTextIsCentredOnTheGivenPoint)
{
    RecordingNanoVG vg;
    Elements::Text style(nullptr);
    style.nanovg = vg.context();
    style.centered = 1;
    style.size = 6;
    // The element only lends its style here: its rect is never set, and string and position come
    // from the arguments.
    Elements::drawText(style, "Centre", 200.0f, 50.0f);
    const Call* glyphs = firstOf(vg, Call::Kind::triangles);
    ASSERT_NE(glyphs, nullptr);
    const auto b = glyphs->bounds();
    EXPECT_NEAR((b.minX + b.maxX) * 0.5f, 200.0f, 1.5f);
    EXPECT_NEAR(b.height(), 0.73f * 12.0f, 3.0f);
}

TEST(Text, AnEmptyOrNullStringNeverReachesNanoVGsTextCalls)
{
    RecordingNanoVG vg;
    // NanoVG itself hands even an empty string to the backend as a triangles call; the Text
    // must keep such strings away from it.
    Elements::ensureFont(vg.context());
    nvgFontFace(vg.context(), Elements::kFontFace);
    const char* empty = "";
    nvgText(vg.context(), 0, 0, empty, empty);
    // Shows that the recorder does notice an empty string, without which the final check for no
    // calls would prove nothing.
    ASSERT_EQ(countKind(vg, Call::Kind::triangles), 1);
    vg.clearCalls();

    Elements::Text t(nullptr);
    t.nanovg = vg.context();
    t.text = "";
    t.rect = Rect {10, 10, 20, 20};
    Dynamic::Event event;
    t.draw(event);
    Elements::drawText(t, nullptr, 0, 0);
    Elements::drawText(t, "", 0, 0);
    EXPECT_TRUE(vg.calls.empty());
}

TEST(Text, SetTextFormatsAndKeepsAtMost511Bytes)
{
    Elements::Text t(nullptr);
    t.setText("%d Hz at %.1f dB", 1000, -3.25);
    // -3.25 is exact in binary and lies halfway between two results, so it rounds to the even
    // digit, -3.2 and not -3.3.
    EXPECT_EQ(t.text, "1000 Hz at -3.2 dB");
    // The temporary string lives until the end of the full expression, so its pointer stays valid
    // throughout the call.
    t.setText("%s", std::string(600, 'x').c_str());
    EXPECT_EQ(t.text, std::string(511, 'x'));
    t.setText("%s", "");
    EXPECT_EQ(t.text, "");
}

TEST(Text, AsksForTheIBeamOnlyWhenEditable)
{
    Elements::Text t(nullptr);
    Dynamic::Event event;
    // Starts from a different cursor, so the test shows that beforeDraw overwrites it even when
    // the text isn't editable.
    t.cursor = Dynamic::kCursorHand;
    t.beforeDraw(event);
    EXPECT_EQ(t.cursor, Dynamic::kCursorNone);
    t.editable = 1;
    t.beforeDraw(event);
    EXPECT_EQ(t.cursor, Dynamic::kCursorCaret);
}

TEST(Text, CaretPositionsAreThePrefixWidthsMeasuredOncePerChange)
{
    RecordingNanoVG vg;
    Elements::Text t(nullptr);
    t.nanovg = vg.context();
    t.text = "abc";
    t.size = 6;
    t.layoutText();
    // One more entry than characters: entry i is the width of the first i of them, so entry 0 is 0
    // and the last is the whole text.
    ASSERT_EQ(t.caretPositions.size(), 4u);
    EXPECT_FLOAT_EQ(t.caretPositions[0], 0.0f);
    for (size_t i = 1; i < 4; ++i)
        EXPECT_GT(t.caretPositions[i], t.caretPositions[i - 1]);
    // Text, size and line height are remembered with the table; layoutText measures again when the
    // text no longer matches.
    EXPECT_EQ(t.layoutKeyText, "abc");
    EXPECT_FLOAT_EQ(t.layoutKeySize, 6);
    EXPECT_FLOAT_EQ(t.layoutKeyLineHeight, 2);

    t.caretPositions[1] = -1.0f;  // a stale table stays while the key matches
    t.layoutText();
    EXPECT_FLOAT_EQ(t.caretPositions[1], -1.0f);
    // A changed text breaks the match, so the planted -1 goes. An empty text still has one caret
    // position, at 0.
    t.text = "";
    t.layoutText();
    ASSERT_EQ(t.caretPositions.size(), 1u);
    EXPECT_FLOAT_EQ(t.caretPositions[0], 0.0f);

    Elements::Text detached(nullptr);
    detached.layoutText();
    EXPECT_TRUE(detached.caretPositions.empty());
}

TEST(Text, AnEditableTextShowingItsCaretDrawsTheCaretOrTheSelection)
{
    RecordingNanoVG vg;
    Elements::Text t(nullptr);
    t.nanovg = vg.context();
    t.text = "abcd";
    t.size = 6;
    t.editable = 1;
    t.showCaret = 1;
    t.rect = Rect {10, 0, 100, 20};
    // Equal ends mean a caret rather than a selection.
    t.selectionStart = t.selectionEnd = 2;
    Dynamic::Event event;
    t.draw(event);
    const Call* caret = firstOf(vg, Call::Kind::stroke);
    ASSERT_NE(caret, nullptr);
    // layoutText isn't called in this test, so the table read here was filled by the draw.
    const float p2 = t.caretPositions[2];
    const auto line = caret->centerLine();
    ASSERT_GE(line.size(), 2u);
    // The caret stands at the rect's left edge plus the width of "ab". The rect's middle is y 10
    // and the size 6, so it runs from 4 to 16.
    EXPECT_NEAR(line.front().x, 10 + p2, 1e-3);
    EXPECT_NEAR(line.front().y, 10 - 6, 1e-3);
    EXPECT_NEAR(line.back().y, 10 + 6, 1e-3);
    EXPECT_FLOAT_EQ(caret->strokeWidth, 1.0f);
    EXPECT_FLOAT_EQ(caret->color().a, 1.0f);

    // The caret pointer is no longer valid from here on.
    vg.clearCalls();
    t.selectionStart = 3;
    // Limited to entry 4, the end of "abcd", so the band covers just the "d". An unchecked 99
    // would read beyond the five entries.
    t.selectionEnd = 99;  // past the end: the last position
    t.draw(event);
    ASSERT_EQ(vg.calls.size(), 2u);
    EXPECT_EQ(vg.calls[0].kind, Call::Kind::triangles);  // the band lies over the text
    const Call& band = vg.calls[1];
    ASSERT_EQ(band.kind, Call::Kind::fill);
    EXPECT_FLOAT_EQ(band.color().b, 0.9f);
    EXPECT_FLOAT_EQ(band.color().a, 0.5f);
    const auto b = band.bounds();
    EXPECT_NEAR(b.minX, 10 + t.caretPositions[3], 1e-3);
    EXPECT_NEAR(b.maxX, 10 + t.caretPositions[4], 1e-3);
    EXPECT_NEAR(b.height(), 12.0f, 1e-3);

    vg.clearCalls();
    t.text = "";  // an empty field still shows its caret, without a text call
    t.selectionStart = t.selectionEnd = 0;
    t.draw(event);
    ASSERT_EQ(vg.calls.size(), 1u);
    EXPECT_EQ(vg.calls[0].kind, Call::Kind::stroke);

    vg.clearCalls();
    t.text = "abcd";
    // The selection is still empty at 0, which drew a caret just above, so the flag alone must
    // suppress it.
    t.showCaret = 0;
    t.draw(event);
    EXPECT_EQ(countKind(vg, Call::Kind::stroke), 0);
}

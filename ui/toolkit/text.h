// Elements::Text: a one-line label in the built-in font, measured and drawn with NanoVG, and
// Elements::drawText, which draws any string in a Text's style (the plots' labels use it).
#pragma once

#include "toolkit/element.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Elements {

// The font is 2 * `size` pixels; the text sits left-aligned (or centred) on the vertical middle
// of its rect. Layout measures it by its bounds, or by those of "." while the text is empty so
// that an empty label keeps the height of a line. An empty string never reaches NanoVG's text
// calls. Everything runs on [main], drawing and measuring in the frame with the scene held
// shared.
class Text : public Element {
public:
    explicit Text(Element* parent);

    // printf-style; the result is cut to 511 bytes. Sets no flag and notifies nothing.
    void setText(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Refreshes `caretPositions` when the text, `size` or `lineHeight` changed since the last
    // measurement; nothing without a context.
    void layoutText();

    // The caret index nearest to a pointer x in canvas pixels: the first i whose midpoint to
    // i + 1 lies right of it, else the end; 0 without a context. Measures when needed.
    int32_t nearestCaret(float pointerX);

    // Editing, only while `editable` [main, scene held exclusive]: a press places the caret (a
    // double click selects all), a drag moves the caret end of the selection, keys edit. The
    // arrows, Home, End, Delete, Backspace and Control or Super + V (the event's clipboard) come
    // as key events; printable characters only as character input, so that a key is never
    // typed twice and Shift's characters arrive shifted. Each stops propagation and notifies.
    void onMouseDown(Dynamic::Event& event) override;
    void onDrag(Dynamic::Event& event) override;
    void onKeyDown(Dynamic::Event& event) override;

    Rect measureContent() override;
    void beforeDraw(Dynamic::Event& event) override;
    void draw(Dynamic::Event& event) override;

    ColorRecord color {1.0f, 1.0f, 1.0f, 1.0f};  // the fill of the glyphs; the flag is not read
    std::string text = "Hello\nworld!";
    float size = 10.0f;  // half the font size in pixels; half the caret's height
    float lineHeight = 2.0f;  // line height factor when caret positions are measured
    uint8_t centered = 0;  // centred on x instead of starting there
    uint8_t showCaret = 0;  // with `editable`: the caret or the selection is drawn
    uint8_t editable = 0;  // asks for the I-beam cursor
    int32_t maxLength = 0;  // positive: the most characters an edit leaves; inserts stop there
    int32_t selectionStart = 0;  // the anchor, a byte index
    int32_t selectionEnd = 0;  // the caret, a byte index; equal to the anchor: no selection
    std::string layoutKeyText;  // text, size and line height `caretPositions` were measured for
    float layoutKeySize = 0.0f;
    float layoutKeyLineHeight = 0.0f;
    std::vector<float> caretPositions;  // n + 1 offsets from the text's origin, pixels

private:
    // The bounds the last layout measured and what for: a frame that changes neither the text,
    // its size, its alignment nor the context (the usual frame) measures nothing.
    struct MeasuredFor {
        const NVGcontext* context = nullptr;
        std::string text;
        float size = 0.0f;
        uint8_t centered = 0;
        float bounds[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    };
    MeasuredFor measured;
};

// Draws `string` at (x, y) in the style of `style` (font size, colour, alignment) in its
// context, then, when `style` is editable and shows its caret, the caret or the selection band
// in `style`'s caret positions. A null or empty string draws no glyphs. [main, scene held shared]
void drawText(Text& style, const char* string, float x, float y);

}  // namespace Elements

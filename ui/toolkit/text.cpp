// Elements::Text: the font set-up, measuring, the caret positions and drawing of a label, and
// the editing of an editable one by pointer, keys and typed characters.
#include "toolkit/text.h"

#include "toolkit/font.h"

#include "nanovg.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace Elements {

namespace {

constexpr size_t kFormatBufferBytes = 512;
constexpr int kAlignLeftMiddle = NVG_ALIGN_LEFT | NVG_ALIGN_MIDDLE;  // 17
constexpr int kAlignCenterMiddle = NVG_ALIGN_CENTER | NVG_ALIGN_MIDDLE;  // 18

const NVGcolor kCaretColor = nvgRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
constexpr float kCaretWidth = 1.0f;
const NVGcolor kSelectionColor = nvgRGBAf(0.3f, 0.5f, 0.9f, 0.5f);

// The font, its size and a line height factor, as every measurement and draw of a Text starts.
void applyTextStyle(NVGcontext* vg, const Text& style, float lineHeightFactor)
{
    ensureFont(vg);
    nvgFontFace(vg, kFontFace);
    nvgFontSize(vg, 2.0f * style.size);
    nvgTextLineHeight(vg, lineHeightFactor);
}

int alignmentOf(const Text& style)
{
    return style.centered ? kAlignCenterMiddle : kAlignLeftMiddle;
}

// The caret position of an index, clamped into the table: p[0] below it, the last entry past it.
float caretOffset(const std::vector<float>& positions, int32_t index)
{
    if (positions.empty())
        return 0.0f;
    if (index <= 0)
        return positions.front();
    if (size_t(index) >= positions.size())
        return positions.back();
    return positions[size_t(index)];
}

bool isPrintable(uint32_t c)
{
    return c >= 32 && c <= 126;
}

// Pasted text keeps to what typing can give: one line of printable ASCII, so that every byte is
// one caret step.
std::string printableOnly(const std::string& s)
{
    std::string kept;
    for (char c : s)
        if (isPrintable(static_cast<unsigned char>(c)))
            kept.push_back(c);
    return kept;
}

// Erases the selection, if any; both ends then sit at its lower end. Indices are in range.
void eraseSelection(Text& t)
{
    const int32_t lower = std::min(t.selectionStart, t.selectionEnd);
    const int32_t upper = std::max(t.selectionStart, t.selectionEnd);
    if (upper > lower)
        t.text.erase(size_t(lower), size_t(upper - lower));
    t.selectionStart = t.selectionEnd = lower;
}

// Inserts at the caret as much of `s` as the length limit leaves room for, and moves the caret
// past it: a full text takes nothing rather than losing its end.
void insertAtCaret(Text& t, std::string s)
{
    if (t.maxLength > 0) {
        const size_t limit = size_t(t.maxLength);
        const size_t room = t.text.size() < limit ? limit - t.text.size() : 0;
        if (s.size() > room)
            s.resize(room);
    }
    t.text.insert(size_t(t.selectionStart), s);
    t.selectionStart += int32_t(s.size());
    t.selectionEnd = t.selectionStart;
}

int32_t clampIndex(int32_t index, int32_t n)
{
    return std::min(std::max(index, 0), n);
}

}  // namespace

Text::Text(Element* parent) : Element(parent)
{
    name = "Text";
}

void Text::setText(const char* format, ...)
{
    if (format == nullptr)
        return;
    char buffer[kFormatBufferBytes];
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // An encoding error leaves the buffer undefined; the text is then left as it was.
    if (written >= 0)
        text = buffer;
}

void Text::layoutText()
{
    NVGcontext* vg = nanovg;
    if (vg == nullptr)
        return;
    if (text == layoutKeyText && size == layoutKeySize && lineHeight == layoutKeyLineHeight)
        return;
    applyTextStyle(vg, *this, lineHeight);
    nvgTextAlign(vg, kAlignLeftMiddle);
    const float x = rect.x;
    const float y = rect.y + rect.height * 0.5f;
    const char* s = text.c_str();
    caretPositions.assign(text.size() + 1, 0.0f);
    // Entry 0 is the empty prefix, whose width is 0: NanoVG is never handed an empty string.
    for (size_t i = 1; i <= text.size(); ++i) {
        float bounds[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        nvgTextBounds(vg, x, y, s, s + i, bounds);
        caretPositions[i] = bounds[2] - bounds[0];
    }
    layoutKeyText = text;
    layoutKeySize = size;
    layoutKeyLineHeight = lineHeight;
}

int32_t Text::nearestCaret(float pointerX)
{
    if (nanovg == nullptr)
        return 0;
    layoutText();
    const std::vector<float>& p = caretPositions;
    if (p.empty())
        return 0;
    const float px = pointerX - rect.x;
    const size_t n = p.size() - 1;
    for (size_t i = 0; i < n; ++i)
        if (px < 0.5f * (p[i] + p[i + 1]))
            return int32_t(i);
    return int32_t(n);
}

void Text::onMouseDown(Dynamic::Event& event)
{
    if (!editable) {
        Element::onMouseDown(event);
        return;
    }
    selectionStart = selectionEnd = nearestCaret(event.pointer.x);
    if (Dynamic::isDoubleClick(event.leftButton)) {
        selectionStart = 0;
        selectionEnd = int32_t(text.size());
    }
    event.propagate = 0;
    onChange(event);
    Element::onMouseDown(event);
}

void Text::onDrag(Dynamic::Event& event)
{
    if (editable) {
        selectionEnd = nearestCaret(event.pointer.x);
        event.propagate = 0;
        onChange(event);
    }
    Element::onDrag(event);
}

void Text::onKeyDown(Dynamic::Event& event)
{
    if (!editable) {
        Element::onKeyDown(event);
        return;
    }
    const int32_t n = int32_t(text.size());
    selectionStart = clampIndex(selectionStart, n);
    selectionEnd = clampIndex(selectionEnd, n);
    const bool shift = event.shiftKey.held();
    const bool command = event.controlKey.held() || event.superKey.held();
    const bool selection = selectionStart != selectionEnd;

    if (event.character != 0) {
        // Super + V also arrives as a typed "v" after its key event pasted.
        const uint32_t c = event.character;
        const bool pasteKey = command && (c == 'v' || c == 'V');
        if (isPrintable(c) && !pasteKey) {
            eraseSelection(*this);
            insertAtCaret(*this, std::string(1, char(c)));
        }
    } else if (event.leftKey.held()) {
        selectionEnd = std::max(selectionEnd - 1, 0);
        if (!shift)
            selectionStart = selectionEnd;
    } else if (event.rightKey.held()) {
        selectionEnd = std::min(selectionEnd + 1, n);
        if (!shift)
            selectionStart = selectionEnd;
    } else if (event.lastKey == Dynamic::kKeyHome || event.lastKey == Dynamic::kKeyEnd) {
        selectionEnd = event.lastKey == Dynamic::kKeyHome ? 0 : n;
        if (!shift)
            selectionStart = selectionEnd;
    } else if (event.deleteKey.held()) {
        if (selection)
            eraseSelection(*this);
        else if (selectionStart < n)
            text.erase(size_t(selectionStart), 1);
    } else if (event.backspaceKey.held()) {
        if (selection) {
            eraseSelection(*this);
        } else if (selectionStart >= 1) {
            text.erase(size_t(selectionStart - 1), 1);
            selectionStart = selectionEnd = selectionStart - 1;
        }
    } else if (command && event.lastChar == 'v') {
        eraseSelection(*this);
        insertAtCaret(*this, printableOnly(event.clipboard));
    }
    // Printable keys without Control or Super type nothing here: their characters follow as
    // character input. Enter, Up and Down change nothing.

    // A text set longer than the limit from outside is cut at the next key.
    if (maxLength > 0 && text.size() > size_t(maxLength)) {
        text.resize(size_t(maxLength));
        selectionStart = selectionEnd = std::min(selectionStart, maxLength);
    }
    event.propagate = 0;
    onChange(event);
    Element::onKeyDown(event);
}

Rect Text::measureContent()
{
    NVGcontext* vg = nanovg;
    if (vg == nullptr)
        return Rect {};
    float* bounds = measured.bounds;
    if (measured.context != vg || measured.text != text || measured.size != size || measured.centered != centered) {
        applyTextStyle(vg, *this, size);
        nvgTextAlign(vg, alignmentOf(*this));
        const char* s = text.empty() ? "." : text.c_str();
        std::fill(bounds, bounds + 4, 0.0f);
        nvgTextBounds(vg, 0.0f, 0.0f, s, s + std::strlen(s), bounds);
        measured.context = vg;
        measured.text = text;
        measured.size = size;
        measured.centered = centered;
    }
    float w = bounds[2] - bounds[0];
    float h = bounds[3] - bounds[1];
    if (width.isSet && !width.isRelative())
        w = std::max(width.value, 0.0f);
    if (height.isSet && !height.isRelative())
        h = std::max(height.value, 0.0f);
    rect.width = w;
    rect.height = h;
    return Rect {bounds[0], bounds[1], w, h};
}

void Text::beforeDraw(Dynamic::Event&)
{
    cursor = editable ? Dynamic::kCursorCaret : Dynamic::kCursorNone;
}

void Text::draw(Dynamic::Event& event)
{
    if (nanovg == nullptr)
        return;
    drawText(*this, text.c_str(), rect.x, rect.y + rect.height * 0.5f);
    Element::draw(event);
}

void drawText(Text& style, const char* string, float x, float y)
{
    NVGcontext* vg = style.nanovg;
    if (vg == nullptr)
        return;
    applyTextStyle(vg, style, style.size);
    nvgFillColor(vg, nvgRGBAf(style.color.r, style.color.g, style.color.b, style.color.a));
    nvgTextAlign(vg, alignmentOf(style));
    // DPF's wrapper asserts on an empty string; the C API would only waste a draw call.
    if (string != nullptr && string[0] != '\0')
        nvgText(vg, x, y, string, string + std::strlen(string));

    if (!style.editable || !style.showCaret)
        return;
    style.layoutText();
    const std::vector<float>& p = style.caretPositions;
    const float half = style.size;
    if (style.selectionStart == style.selectionEnd) {
        const float cx = x + caretOffset(p, style.selectionStart);
        nvgBeginPath(vg);
        nvgMoveTo(vg, cx, y - half);
        nvgLineTo(vg, cx, y + half);
        nvgStrokeColor(vg, kCaretColor);
        nvgStrokeWidth(vg, kCaretWidth);
        nvgStroke(vg);
    } else {
        const int32_t lower = std::min(style.selectionStart, style.selectionEnd);
        const int32_t upper = std::max(style.selectionStart, style.selectionEnd);
        const float x1 = x + caretOffset(p, lower);
        const float x2 = x + caretOffset(p, upper);
        nvgBeginPath(vg);
        nvgRect(vg, x1, y - half, x2 - x1, 2.0f * half);
        nvgFillColor(vg, kSelectionColor);
        nvgFill(vg);
    }
}

}  // namespace Elements

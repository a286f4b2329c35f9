// Elements::TextInput: its two children, the state machine of normal, hover and focused, and
// which child shows.
#include "toolkit/text_input.h"

#include <algorithm>

namespace Elements {

namespace {

constexpr float kMarginPx = 4.0f;
constexpr float kTextSize = 6.0f;
// Lasting only for the placeholder: the constructor ends by giving the text child normalTextColor,
// and enter() recolours that child alone.
const ColorRecord kChildColor {1.0f, 1.0f, 1.0f, 0.667f};

// The placeholder takes the text child's place: the same box styles, borders, background,
// alignment, direction and cursor.
void copyBoxFields(const Element& from, Element& to)
{
    // Glyph size, glyph colour, string and editable flag are not copied, so the constructor sets
    // what the placeholder needs of them itself.
    to.left = from.left;
    to.right = from.right;
    to.top = from.top;
    to.bottom = from.bottom;
    to.width = from.width;
    to.height = from.height;
    to.minWidth = from.minWidth;
    to.minHeight = from.minHeight;
    to.maxWidth = from.maxWidth;
    to.maxHeight = from.maxHeight;
    to.marginLeft = from.marginLeft;
    to.marginRight = from.marginRight;
    to.marginTop = from.marginTop;
    to.marginBottom = from.marginBottom;
    std::copy(std::begin(from.borderColor), std::end(from.borderColor), std::begin(to.borderColor));
    to.uniformBorderColor = from.uniformBorderColor;
    to.borderWidth = from.borderWidth;
    to.borderLeft = from.borderLeft;
    to.borderRight = from.borderRight;
    to.borderTop = from.borderTop;
    to.borderBottom = from.borderBottom;
    std::copy(std::begin(from.background), std::end(from.background), std::begin(to.background));
    to.hasBackground = from.hasBackground;
    to.overflow = from.overflow;
    to.alignX = from.alignX;
    to.alignY = from.alignY;
    to.direction = from.direction;
    to.cursor = from.cursor;
}

}  // namespace

TextInput::TextInput(Element* parent) : Box(parent)
{
    name = "TextInput";
    setBorderColor(ColorRecord {1.0f, 1.0f, 1.0f, 0.667f});
    direction = Direction::row;

    text = new Text(this);
    text->width = StyleValue(1.0f, StyleUnit::fractionInsideMargins);
    text->height = StyleValue(1.0f, StyleUnit::fractionInsideMargins);
    text->marginLeft = StyleValue(kMarginPx);
    text->marginRight = StyleValue(kMarginPx);
    text->marginTop = StyleValue(kMarginPx);
    text->marginBottom = StyleValue(kMarginPx);
    text->size = kTextSize;
    text->color = kChildColor;
    // A new Text holds a sample string; left in place, it would count as content in beforeDraw and
    // keep the placeholder hidden.
    text->text.clear();
    text->editable = 1;

    placeholder = new Text(this);
    // A single copy, not a link: it has to follow the size and margin settings above, and later
    // changes to the text's box do not reach the placeholder.
    copyBoxFields(*text, *placeholder);
    placeholder->size = kTextSize;
    placeholder->color = kChildColor;
    placeholder->text = "Enter text";

    // Same look as enter(kNormal), matching the initial state; this border replaces the one set at
    // the top.
    setBorderColor(normalBorder);
    text->color = normalTextColor;
}

// Notifies nobody: the mouse handlers call onChange themselves afterwards, so the owner sees the
// new state.
void TextInput::enter(uint32_t newState)
{
    state = newState;
    const ColorRecord& border =
        newState == kFocused ? focusedBorder : (newState == kHover ? hoverBorder : normalBorder);
    const ColorRecord& color =
        newState == kFocused ? focusedTextColor : (newState == kHover ? hoverTextColor : normalTextColor);
    setBorderColor(border);
    text->color = color;
}

void TextInput::onMouseDown(Dynamic::Event& event)
{
    if (state != kFocused)
        enter(kFocused);
    // While empty and unfocused the text is hidden and the press cannot reach it; the keys
    // that follow are sent down the press chain, so the text joins it here.
    if (!text->visible)
        text->pressId = pressId;
    onChange(event);
    Box::onMouseDown(event);
}

void TextInput::onMouseEnter(Dynamic::Event& event)
{
    // A focused input keeps its focused look when the pointer crosses it.
    if (state == kNormal)
        enter(kHover);
    onChange(event);
    Box::onMouseEnter(event);
}

void TextInput::onMouseLeave(Dynamic::Event& event)
{
    // Leaving does not end focus; that happens in beforeDraw.
    if (state == kHover)
        enter(kNormal);
    onChange(event);
    Box::onMouseLeave(event);
}

void TextInput::beforeDraw(Dynamic::Event& event)
{
    // Taken before the focus check below, so the frame that ends focus still shows the text and
    // caret; an empty input gets its placeholder back one frame later.
    const bool shown = state == kFocused || !text->text.empty();
    text->visible = shown ? 1 : 0;
    placeholder->visible = shown ? 0 : 1;
    text->showCaret = state == kFocused ? 1 : 0;
    // With pressId 7, focus holds while the counter is 7 and ends at 8. The state becomes normal
    // even under the pointer, and hover needs a new mouse enter.
    if (state == kFocused && event.pressCounter != pressId)
        enter(kNormal);
    Box::beforeDraw(event);
    // Text::beforeDraw gives a non-editable Text kCursorNone, so the caret cursor is set again
    // each frame.
    placeholder->cursor = Dynamic::kCursorCaret;
}

}  // namespace Elements

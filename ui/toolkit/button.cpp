// Elements::Button: its construction and the lit and normal looks switched by the pointer.
#include "toolkit/button.h"

namespace Elements {

namespace {

constexpr float kLabelMargin = 4.0f;  // pixels on each side of the label
constexpr float kLabelSize = 6.0f;  // a 12-pixel font

}  // namespace

Button::Button(Element* parent) : Box(parent)
{
    name = "Button";
    setBorderColor(ColorRecord(1.0f, 1.0f, 1.0f, kNormalAlpha));
    direction = Direction::row;
    cursor = Dynamic::kCursorHand;
    label = new Text(this);
    label->marginLeft = StyleValue(kLabelMargin);
    label->marginRight = StyleValue(kLabelMargin);
    label->marginTop = StyleValue(kLabelMargin);
    label->marginBottom = StyleValue(kLabelMargin);
    label->size = kLabelSize;
    label->color = ColorRecord(1.0f, 1.0f, 1.0f, kNormalAlpha);
    label->text.clear();
}

void Button::onMouseEnter(Dynamic::Event& event)
{
    borderColor[3] = kLitAlpha;
    label->color.a = kLitAlpha;
    onChange(event);
    Element::onMouseEnter(event);
}

void Button::onMouseLeave(Dynamic::Event& event)
{
    borderColor[3] = kNormalAlpha;
    label->color.a = kNormalAlpha;
    onChange(event);
    Element::onMouseLeave(event);
}

}  // namespace Elements

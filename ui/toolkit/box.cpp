// Elements::Box: the fill, the four border edges with their pixel snapping, and the background.
#include "toolkit/box.h"

#include "nanovg.h"

#include <cmath>

namespace Elements {

namespace {

// Lines at most this wide fall on pixel centres, so a 1-pixel edge covers one pixel column.
constexpr float kSnapWidth = 1.01f;

float snapped(float v)
{
    return std::round(v) + 0.5f;  // halves away from zero
}

// One edge from (x1, y1) to (x2, y2); `across` is the box's extent a relative width refers to.
void strokeEdge(NVGcontext* vg, const Element& box, const Border& side, float across, float x1, float y1, float x2,
                float y2)
{
    const StyleValue& style = box.borderWidth.isSet ? box.borderWidth : side.width;
    const float lineWidth = style.pixelsOf(across);
    float r, g, b, a;
    if (box.uniformBorderColor) {
        r = box.borderColor[0];
        g = box.borderColor[1];
        b = box.borderColor[2];
        a = box.borderColor[3];
    } else {
        r = side.color.r;
        g = side.color.g;
        b = side.color.b;
        a = side.color.a;
    }
    // Negated tests, so that a NaN width or alpha draws nothing too.
    if (!(lineWidth > 0.0f) || !(a > 0.0f))
        return;
    if (lineWidth <= kSnapWidth) {
        x1 = snapped(x1);
        y1 = snapped(y1);
        x2 = snapped(x2);
        y2 = snapped(y2);
    }
    nvgBeginPath(vg);
    nvgMoveTo(vg, x1, y1);
    nvgLineTo(vg, x2, y2);
    nvgStrokeColor(vg, nvgRGBAf(r, g, b, a));
    nvgStrokeWidth(vg, lineWidth);
    nvgStroke(vg);
}

}  // namespace

Box::Box(Element* parent) : Element(parent)
{
    name = "Box";
}

void Box::draw(Dynamic::Event& event)
{
    NVGcontext* vg = nanovg;
    const float x = rect.x, y = rect.y, w = rect.width, h = rect.height;
    if (vg == nullptr || !(w > 0.0f) || !(h > 0.0f))
        return;
    if (fillColor.isSet && fillColor.a > 0.0f) {
        nvgBeginPath(vg);
        nvgRect(vg, x, y, w, h);
        nvgFillColor(vg, nvgRGBAf(fillColor.r, fillColor.g, fillColor.b, fillColor.a));
        nvgFill(vg);
    }
    strokeEdge(vg, *this, borderLeft, w, x, y, x, y + h);
    strokeEdge(vg, *this, borderRight, w, x + w, y, x + w, y + h);
    strokeEdge(vg, *this, borderTop, h, x, y, x + w, y);
    strokeEdge(vg, *this, borderBottom, h, x, y + h, x + w, y + h);
    Element::draw(event);
}

}  // namespace Elements

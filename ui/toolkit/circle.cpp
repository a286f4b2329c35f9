// Elements::Circle: its per-frame size and placement, and the disc with its inner stroke.
#include "toolkit/circle.h"

#include "nanovg.h"

#include <algorithm>
#include <cmath>

namespace Elements {

Circle::Circle(Element* parent) : Element(parent)
{
    name = "Circle";
}

void Circle::beforeDraw(Dynamic::Event& event)
{
    width = StyleValue(2.0f * radius);
    height = StyleValue(2.0f * radius);
    if ((!std::isnan(center.x) && !std::isnan(center.y)) || center.isSet) {
        left = StyleValue(center.x - radius);
        top = StyleValue(center.y - radius);
    }
    Element::beforeDraw(event);
}

void Circle::draw(Dynamic::Event& event)
{
    NVGcontext* vg = nanovg;
    const float r = std::min(rect.width, rect.height) * 0.5f;
    const float cx = rect.x + rect.width * 0.5f;
    const float cy = rect.y + rect.height * 0.5f;
    float sw = 0.0f;
    if (strokeWidth.isSet)
        sw = strokeWidth.isRelative() ? r * strokeWidth.value : strokeWidth.value;

    // No GL line smoothing around these calls: NanoVG renders the paths at the end of the frame
    // with its own antialiasing, so GL state toggled here would never reach them.
    // A box without area (or a negative radius) has no disc to draw.
    if (vg != nullptr && r > 0.0f) {
        if (fillColor.isSet && fillColor.a != 0.0f) {
            nvgBeginPath(vg);
            nvgCircle(vg, cx, cy, r);
            nvgFillColor(vg, nvgRGBAf(fillColor.r, fillColor.g, fillColor.b, fillColor.a));
            nvgFill(vg);
        }
        // The stroke lies inside the disc: its centre line runs half its width within the edge.
        if (strokeColor.isSet && strokeColor.a != 0.0f) {
            nvgBeginPath(vg);
            nvgCircle(vg, cx, cy, std::max(r - sw * 0.5f, 0.0f));
            nvgStrokeColor(vg, nvgRGBAf(strokeColor.r, strokeColor.g, strokeColor.b, strokeColor.a));
            nvgStrokeWidth(vg, sw);
            nvgStroke(vg);
        }
    }
    Element::draw(event);
}

}  // namespace Elements

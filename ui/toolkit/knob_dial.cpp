// Elements::KnobDial: its cursor on press and release, the turn by a drag, the per-frame state
// and the disc, ring and pointer it draws.
#include "toolkit/knob_dial.h"

#include "nanovg.h"

#include <algorithm>
#include <cmath>

namespace Elements {

namespace {

// A group's entry for `state` when its flag is set, else the idle one.
template <typename T>
const T& forState(const T (&group)[3], uint32_t state)
{
    if (state < 3 && group[state].isSet)
        return group[state];
    return group[0];
}

NVGcolor nvgColorOf(const ColorRecord& c)
{
    return nvgRGBAf(c.r, c.g, c.b, c.a);
}

}  // namespace

KnobDial::KnobDial(Element* parent) : Element(parent)
{
    name = "KnobDial";
    cursor = Dynamic::kCursorHand;
    width = StyleValue(20.0f);
    height = StyleValue(20.0f);
}

void KnobDial::onMouseDown(Dynamic::Event& event)
{
    cursor = Dynamic::kCursorUpDown;
    event.cursor = Dynamic::kCursorUpDown;
    onChange(event);
    Element::onMouseDown(event);
}

void KnobDial::onMouseUp(Dynamic::Event& event)
{
    cursor = Dynamic::kCursorHand;
    onChange(event);
    Element::onMouseUp(event);
}

void KnobDial::onDrag(Dynamic::Event& event)
{
    if (event.leftButton.count > 0) {
        float step = sensitivity;
        if (event.shiftKey.held())
            step *= 0.5f;
        // A field below the knob's range can leave no number here; the turn then starts from 0.
        const float before = std::isnan(position) ? 0.0f : position;
        const float after = std::clamp(before + step * (event.moveDelta.x - event.moveDelta.y), 0.0f, 1.0f);
        position = after;
        if (after != before)
            turned = 1;
        onChange(event);
    }
    Element::onDrag(event);
}

void KnobDial::onMouseEnter(Dynamic::Event& event)
{
    onChange(event);
    Element::onMouseEnter(event);
}

void KnobDial::onMouseLeave(Dynamic::Event& event)
{
    onChange(event);
    Element::onMouseLeave(event);
}

void KnobDial::beforeDraw(Dynamic::Event& event)
{
    // Before its first layout the dial is a point at the origin, where the pointer starts too.
    const bool laidOut = rect.width > 0.0f && rect.height > 0.0f;
    state = laidOut && containsPoint(event.pointer) ? kHover : kIdle;
    const bool buttonHeld = event.leftButton.count > 0 || event.rightButton.count >= 1;
    if (buttonHeld && pressId == event.pressCounter) {
        state = kDragging;
        cursor = Dynamic::kCursorUpDown;
    } else {
        cursor = Dynamic::kCursorHand;
    }
    Element::beforeDraw(event);
}

KnobDial::Geometry KnobDial::geometry() const
{
    Geometry g;
    g.radius = std::min(rect.width, rect.height) * 0.5f;
    g.cx = rect.x + rect.width * 0.5f;
    g.cy = rect.y + rect.height * 0.5f;
    g.ringWidth = forState(ringWidths, state).pixelsOf(g.radius);
    g.pointerWidth = forState(pointerWidths, state).pixelsOf(g.radius);
    g.innerRadius = forState(pointerInnerRadii, state).pixelsOf(g.radius);
    g.outerRadius = forState(pointerOuterRadii, state).pixelsOf(g.radius) - g.ringWidth;
    if (g.pointerWidth == 0.0f)
        g.pointerWidth = 1.0f;
    if (g.outerRadius == 0.0f)
        g.outerRadius = 1.0f;
    g.angle = startAngle + position * (endAngle - startAngle);
    return g;
}

void KnobDial::draw(Dynamic::Event& event)
{
    NVGcontext* vg = nanovg;
    const Geometry g = geometry();
    // No GL line smoothing around these calls: NanoVG renders the paths at the end of the frame
    // with its own antialiasing, so GL state toggled here would never reach them. A dial
    // without area has nothing to draw.
    if (vg != nullptr && g.radius > 0.0f) {
        const ColorRecord& fill = forState(fillColors, state);
        if (fill.isSet && fill.a != 0.0f) {
            nvgBeginPath(vg);
            nvgCircle(vg, g.cx, g.cy, g.radius);
            nvgFillColor(vg, nvgColorOf(fill));
            nvgFill(vg);
        }
        // The ring's outer edge touches the radius.
        const ColorRecord& ring = forState(ringColors, state);
        if (ring.isSet && ring.a != 0.0f) {
            nvgBeginPath(vg);
            nvgCircle(vg, g.cx, g.cy, std::max(g.radius - g.ringWidth * 0.5f, 0.0f));
            nvgStrokeColor(vg, nvgColorOf(ring));
            nvgStrokeWidth(vg, g.ringWidth);
            nvgStroke(vg);
        }
        // A position that is not a number (a field below the range) has no pointer to show.
        const ColorRecord& pointer = forState(pointerColors, state);
        if (pointer.isSet && pointer.a != 0.0f && std::isfinite(g.angle)) {
            const float c = std::cos(g.angle);
            const float s = std::sin(g.angle);
            nvgBeginPath(vg);
            nvgMoveTo(vg, g.cx + g.innerRadius * c, g.cy + g.innerRadius * s);
            nvgLineTo(vg, g.cx + g.outerRadius * c, g.cy + g.outerRadius * s);
            nvgStrokeColor(vg, nvgColorOf(pointer));
            nvgStrokeWidth(vg, g.pointerWidth);
            nvgStroke(vg);
        }
    }
    Element::draw(event);
}

}  // namespace Elements

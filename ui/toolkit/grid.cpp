// Elements::Grid: the lattice lines that cross the box, snapped to pixel centres when thin,
// then the element's background over them.
#include "toolkit/grid.h"

#include "nanovg.h"

#include <algorithm>
#include <cmath>

namespace {

// An axis that would need more lines than this is left empty: denser lines than pixels show
// nothing a grid could mean, and an unbounded count would stall the frame.
constexpr double kMaxLinesPerAxis = 4096.0;
// Lines up to this width are moved onto pixel centres so that they stay sharp.
constexpr float kSnapWidth = 1.01f;

float clamp01(float v)
{
    return std::min(std::max(v, 0.0f), 1.0f);
}

// The nearest integer (halves away from zero) plus a half: a pixel centre.
float snapped(float v)
{
    return std::round(v) + 0.5f;
}

// Calls `line(position)` for every lattice position origin + k * spacing that lies within
// [start, start + extent], in increasing order.
template <typename Line>
void forEachGridLine(float start, float extent, float origin, float spacing, bool snap, Line line)
{
    if (!(spacing > 0.0f))
        return;
    const double count = std::trunc(double(extent) / spacing);  // lines beyond the first
    if (!(count >= -1.0) || count > kMaxLinesPerAxis)
        return;
    // The lattice is in canvas coordinates: measured from the box's edge, so that the lines
    // pass through `origin` wherever the box lies.
    const float offset = std::fmod(origin - start, spacing);
    const int last = int(count) + 1;
    for (int k = 0; k <= last; ++k) {
        float v = start + offset + float(k) * spacing;
        if (!(start <= v && v <= start + extent))
            continue;
        if (snap)
            v = snapped(v);
        line(v);
    }
}

}  // namespace

namespace Elements {

Grid::Grid(Element* parent) : Element(parent)
{
    name = "Grid";
}

void Grid::draw(Dynamic::Event& event)
{
    NVGcontext* vg = nanovg;
    if (vg == nullptr)
        return;
    const float x = rect.x, y = rect.y, w = rect.width, h = rect.height;
    const float lw = lineWidth.isRelative() ? w * lineWidth.value : lineWidth.value;
    if (!(lineColor.a > 0.0f) || !(lw > 0.0f))
        return;

    float sx, sy;
    if ((!std::isnan(spacingVector.x) && !std::isnan(spacingVector.y)) || spacingVector.isSet) {
        sx = std::fabs(spacingVector.x);
        sy = std::fabs(spacingVector.y);
    } else if (spacing.isRelative()) {
        sx = w * spacing.value;
        sy = h * spacing.value;
    } else {
        sx = spacing.value;
        sy = spacing.value;
    }

    nvgStrokeColor(vg,
                   nvgRGBAf(clamp01(lineColor.r), clamp01(lineColor.g), clamp01(lineColor.b), clamp01(lineColor.a)));
    nvgStrokeWidth(vg, lw);
    const bool snap = lw <= kSnapWidth;
    forEachGridLine(y, h, origin.y, sy, snap, [&](float v) {
        nvgBeginPath(vg);
        nvgMoveTo(vg, x, v);
        nvgLineTo(vg, x + w, v);
        nvgStroke(vg);
    });
    forEachGridLine(x, w, origin.x, sx, snap, [&](float u) {
        nvgBeginPath(vg);
        nvgMoveTo(vg, u, y);
        nvgLineTo(vg, u, y + h);
        nvgStroke(vg);
    });
    Element::draw(event);
}

}  // namespace Elements

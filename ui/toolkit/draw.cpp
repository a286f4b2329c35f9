// Drawing of Element: the tree walk with its clipping and debug outline, the background fill
// and the dashed outlines, all through the element's NanoVG context.
#include "toolkit/element.h"

#include "nanovg.h"

#include <algorithm>
#include <cmath>

namespace {

// The outline that marks an element in debug mode: yellow, 1 pixel, dashes of 5 with equal gaps.
const ColorRecord kOutlineColor {1.0f, 1.0f, 0.0f, 1.0f};
constexpr float kOutlineWidth = 1.0f;
constexpr float kOutlineDash = 5.0f;

// A dashed line is cut short after this many dashes, so that a huge length or a tiny dash can
// not stall the frame; far more than a line across any screen needs.
constexpr long kMaxDashesPerLine = 10000;

}  // namespace

void Element::drawTree(Element& element, Dynamic::Event& event)
{
    if (element.outlined) {
        const Rect& r = element.rect;
        element.drawDashedRect(kOutlineColor, r.x, r.y, r.width, r.height, kOutlineWidth, kOutlineDash, 0.0f);
    }
    // Intersecting with the clip already in force keeps a clipping element inside a clipping
    // ancestor; with no clip in force it is the element's rect alone.
    NVGcontext* vg = element.nanovg;
    const bool clips = element.overflow == Overflow::clip && vg != nullptr;
    if (clips) {
        nvgSave(vg);
        nvgIntersectScissor(vg, element.rect.x, element.rect.y, element.rect.width, element.rect.height);
    }
    element.draw(event);
    // By index: a child's draw must not change the list, but a stale iterator would be worse.
    for (size_t i = 0; i < element.children.size(); ++i) {
        Element* child = element.children[i];
        if (child->visible)
            drawTree(*child, event);
    }
    if (clips)
        nvgRestore(vg);
    element.dirty = 0;
}

void Element::draw(Dynamic::Event&)
{
    if (!hasBackground || background[3] == 0.0f || nanovg == nullptr)
        return;
    nvgBeginPath(nanovg);
    nvgRect(nanovg, rect.x, rect.y, rect.width, rect.height);
    nvgFillColor(nanovg, nvgRGBAf(background[0], background[1], background[2], background[3]));
    nvgFill(nanovg);
}

void Element::drawDashedRect(const ColorRecord& color, float x, float y, float w, float h, float lineWidth, float dash,
                             float gap)
{
    if (color.a == 0.0f || nanovg == nullptr || !(dash > 0.0f))
        return;
    if (!(gap > 0.0f))
        gap = dash;
    nvgStrokeWidth(nanovg, lineWidth);
    drawDashedLine(color, x, y, x + w, y, dash, gap);
    drawDashedLine(color, x + w, y, x + w, y + h, dash, gap);
    drawDashedLine(color, x + w, y + h, x, y + h, dash, gap);
    drawDashedLine(color, x, y + h, x, y, dash, gap);
}

void Element::drawDashedLine(const ColorRecord& color, float x1, float y1, float x2, float y2, float dash, float gap)
{
    if (color.a == 0.0f || !(dash > 0.0f) || nanovg == nullptr)
        return;
    if (!(gap > 0.0f))
        gap = dash;
    const double dx = double(x2) - x1;
    const double dy = double(y2) - y1;
    const double length = std::sqrt(dx * dx + dy * dy);
    if (!(length > 0.0) || !std::isfinite(length))
        return;
    const double ux = dx / length;
    const double uy = dy / length;
    // Each dash from its own index rather than an accumulated position, which a long line in
    // f32 would stop advancing.
    const double period = double(dash) + gap;
    for (long k = 0; k < kMaxDashesPerLine; ++k) {
        const double t = k * period;
        if (!(t < length))
            break;
        const double e = std::min(t + dash, length);
        nvgBeginPath(nanovg);
        nvgMoveTo(nanovg, float(x1 + ux * t), float(y1 + uy * t));
        nvgLineTo(nanovg, float(x1 + ux * e), float(y1 + uy * e));
        nvgStrokeColor(nanovg, nvgRGBAf(color.r, color.g, color.b, color.a));
        nvgStroke(nanovg);
    }
}

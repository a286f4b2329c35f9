// Elements::PolarPlot: the radial scale, the outline of the curve, the rings and spokes of the
// grid and the labels, drawn over the plot's box and clipped to it.
#include "toolkit/polar_plot.h"

#include "base/maths.h"
#include "toolkit/text.h"

#include "nanovg.h"

#include <algorithm>
#include <cmath>

namespace Elements {

namespace {

// Rings and spokes are hairlines.
constexpr float kGridLineWidth = 1.0f;
constexpr float kCurveLineWidth = 1.0f;

float clamp01(float v)
{
    return std::min(std::max(v, 0.0f), 1.0f);
}

// The plot's colours reach NanoVG as the framework's colour type would hand them on: each
// component held within 0..1.
NVGcolor colorOf(const ColorRecord& c)
{
    return nvgRGBAf(clamp01(c.r), clamp01(c.g), clamp01(c.b), clamp01(c.a));
}

// A negated test, so that a NaN radius is 0 too.
float atLeastZero(float v)
{
    return v > 0.0f ? v : 0.0f;
}

}  // namespace

float PolarScale::radiusOf(float value) const
{
    const float r = pixelsPerUnit * (std::pow(value, exponent) - poweredMin);
    // An infinite radius (an empty range, a zero value under a negative exponent) has no
    // place on the canvas either.
    if (!std::isfinite(r))
        return 0.0f;
    return atLeastZero(r);
}

Pos PolarScale::direction(float angle) const
{
    const float t = angle + rotation;
    return Pos(std::cos(t), -std::sin(t));
}

float PolarScale::snappedCenterX() const
{
    return std::round(centerX) + 0.5f;
}

float PolarScale::snappedCenterY() const
{
    return std::round(centerY) + 0.5f;
}

PolarPlot::PolarPlot(Element* parent) : Box(parent)
{
    curve.resolution = 100;
    curve.points.assign(100, Pos(0.0f, 0.0f));
    outline.resolution = 100;
    name = "PolarPlot";
    width = StyleValue(1.0f, StyleUnit::fractionInsideMargins);
    height = StyleValue(100.0f);
    setBorderColor(ColorRecord(1.0f, 1.0f, 1.0f, 0.667f));
    labelStyle = new Text(this);
    labelStyle->centered = 1;
    labelStyle->visible = 0;
}

PolarScale PolarPlot::scale() const
{
    PolarScale s;
    s.centerX = rect.x + rect.width * 0.5f;
    s.centerY = rect.y + rect.height * 0.5f;
    s.plotRadius = (std::min(rect.width, rect.height) - 4.0f) * 0.5f;
    s.exponent = exponent;
    s.poweredMin = std::pow(radiusMin, exponent);
    s.pixelsPerUnit = s.plotRadius / (std::pow(radiusMax, exponent) - s.poweredMin);
    s.rotation = rotation;
    return s;
}

void PolarPlot::buildOutline(const PolarScale& s)
{
    const uint64_t n = std::min<uint64_t>(outline.resolution, kMaxOutlinePoints);
    outline.points.resize(n);
    for (uint64_t i = 0; i < n; ++i) {
        const float a = static_cast<float>(kTwoPi * static_cast<double>(i) / static_cast<double>(n));
        const float r = s.radiusOf(curve.valueAt(a));
        const Pos d = s.direction(a);
        outline.points[i] = Pos(s.centerX + r * d.x, s.centerY + r * d.y);
    }
}

Pos PolarPlot::ringLabelPosition(const PolarScale& s, float value) const
{
    // Half a label inside its ring, so that the text stands within the circle it names.
    const float r = atLeastZero(s.radiusOf(value) - labelSize * 0.5f);
    const Pos d = s.direction(ringLabelAngle);
    return Pos(s.centerX + r * d.x, s.centerY + r * d.y);
}

Pos PolarPlot::angleLabelPosition(const PolarScale& s, float angle) const
{
    const float r = s.radiusOf(angleLabelRadius);
    const Pos d = s.direction(angle);
    return Pos(s.centerX + r * d.x, s.centerY + r * d.y + labelSize * 0.5f);
}

void PolarPlot::beforeDraw(Dynamic::Event& event)
{
    labelStyle->size = labelSize;
    Element::beforeDraw(event);
}

void PolarPlot::draw(Dynamic::Event& event)
{
    NVGcontext* vg = nanovg;
    if (vg == nullptr)
        return;
    // Invisible, the label style gets no context from the frame's hand-down.
    labelStyle->nanovg = vg;
    Box::draw(event);
    nvgSave(vg);
    // Intersected, so that a plot inside a clipping panel stays within the panel too.
    nvgIntersectScissor(vg, rect.x, rect.y, rect.width, rect.height);
    const PolarScale s = scale();

    if (!curve.points.empty()) {
        buildOutline(s);
        const std::vector<Pos>& p = outline.points;
        if (!p.empty() && curveFillColor.a > 0.0f) {
            nvgBeginPath(vg);
            nvgMoveTo(vg, s.centerX, s.centerY);
            for (const Pos& q : p)
                nvgLineTo(vg, q.x, q.y);
            nvgLineTo(vg, p.front().x, p.front().y);
            nvgFillColor(vg, colorOf(curveFillColor));
            nvgFill(vg);
        }
        if (!p.empty() && curveColor.a > 0.0f) {
            nvgBeginPath(vg);
            nvgMoveTo(vg, p.front().x, p.front().y);
            for (size_t i = 1; i < p.size(); ++i)
                nvgLineTo(vg, p[i].x, p[i].y);
            nvgClosePath(vg);
            nvgStrokeColor(vg, colorOf(curveColor));
            nvgStrokeWidth(vg, kCurveLineWidth);
            nvgStroke(vg);
        }
    }

    const float gx = s.snappedCenterX();
    const float gy = s.snappedCenterY();
    if (!ringLevels.empty() && gridColor.a > 0.0f) {
        nvgStrokeColor(vg, colorOf(gridColor));
        nvgStrokeWidth(vg, kGridLineWidth);
        for (float v : ringLevels) {
            const float r = atLeastZero(s.radiusOf(v) - 0.5f);
            // A ring of no radius shows nothing, and NanoVG would build its one-point path's
            // stroke from stale vertices.
            if (!(r > 0.0f))
                continue;
            nvgBeginPath(vg);
            nvgCircle(vg, gx, gy, r);
            nvgStroke(vg);
        }
    }
    if (!spokeAngles.empty() && gridColor.a > 0.0f) {
        const float inner = s.radiusOf(spokeInner);
        const float outer = s.radiusOf(spokeOuter);
        // All spokes in one path: one stroke for the lot.
        nvgBeginPath(vg);
        for (float t : spokeAngles) {
            const Pos d = s.direction(t);
            nvgMoveTo(vg, gx + inner * d.x, gy + inner * d.y);
            nvgLineTo(vg, gx + outer * d.x, gy + outer * d.y);
        }
        nvgStrokeColor(vg, colorOf(gridColor));
        nvgStrokeWidth(vg, kGridLineWidth);
        nvgStroke(vg);
    }

    if (labelColor.a > 0.0f) {
        labelStyle->color = labelColor;
        for (const auto& [value, text] : ringLabels) {
            const Pos at = ringLabelPosition(s, value);
            drawText(*labelStyle, text.c_str(), at.x, at.y);
        }
        for (const auto& [angle, text] : angleLabels) {
            const Pos at = angleLabelPosition(s, angle);
            drawText(*labelStyle, text.c_str(), at.x, at.y);
        }
    }
    nvgRestore(vg);
}

}  // namespace Elements

// Elements::Plot: the power-law axes, the Catmull-Rom spline through the curve shown, and the
// drawing of area, curve, grid lines and labels.
#include "toolkit/plot.h"

#include "nanovg.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace Elements {

namespace {

constexpr int kSplineSteps = 50;
constexpr float kCurveWidth = 1.0f;
constexpr float kGridWidth = 1.0f;  // the width the drawing state holds after the curve anyway
constexpr float kXLabelOffset = 2.0f;  // right of the value's grid line
constexpr float kYLabelInset = 4.0f;  // right of the left edge
constexpr float kYLabelLift = 2.0f;  // above the value's grid line
// A mapped point this close to the last one handed to NanoVG on both axes is not handed on: a
// 100-point curve maps to 4902 points, dozens per pixel column, and NanoVG's path work for
// them would take most of a frame; the drawn line moves by at most this much.
constexpr float kPathTolerance = 0.25f;

// v^e as powf gives it, with the exponents the editor's plots use worked out without powf:
// a 100-point curve costs thousands of powers per frame.
float power(float v, float e)
{
    if (e == 1.0f)
        return v;
    if (e == 2.0f)
        return v * v;
    if (e == 0.5f && v >= 0.0f)
        return std::sqrt(v);
    return std::pow(v, e);
}

bool finite(const Pos& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// lineTo for every point after the first of `points` that moves more than kPathTolerance from
// the last one handed on, and always for the last.
void lineThrough(NVGcontext* vg, const std::vector<Pos>& points)
{
    const size_t n = points.size();
    Pos last = points.front();
    for (size_t i = 1; i < n; ++i) {
        const Pos& q = points[i];
        if (i + 1 < n && std::fabs(q.x - last.x) < kPathTolerance && std::fabs(q.y - last.y) < kPathTolerance)
            continue;
        nvgLineTo(vg, q.x, q.y);
        last = q;
    }
}

NVGcolor toNvg(const ColorRecord& c)
{
    return nvgRGBAf(c.r, c.g, c.b, c.a);
}

// Both axes of one draw, with the powered ends worked out once for the thousands of points.
struct Mapping {
    PowerAxis x, y;
    Rect rect;

    Pos operator()(float vx, float vy) const
    {
        // As X(v) = x + (v^e - min^e) * w / span: multiplied before the division, so a value
        // that lies on a pixel boundary stays on it.
        const float px =
            x.span != 0.0f ? rect.x + (power(vx, x.exponent) - x.minPowered) * rect.width / x.span : rect.x;
        const float py = y.span != 0.0f
            ? rect.y + rect.height - (power(vy, y.exponent) - y.minPowered) * rect.height / y.span
            : rect.y + rect.height;
        return Pos(px, py);
    }
};

}  // namespace

PowerAxis::PowerAxis(float min_, float max_, float exponent_) : min(min_), exponent(exponent_)
{
    minPowered = power(min_, exponent_);
    span = power(max_, exponent_) - minPowered;
    // Without a usable span every value maps to the start rather than to infinities.
    if (!std::isfinite(span))
        span = 0.0f;
}

float PowerAxis::fraction(float value) const
{
    if (span == 0.0f)
        return 0.0f;
    return (power(value, exponent) - minPowered) / span;
}

float PowerAxis::value(float fraction) const
{
    if (span == 0.0f)
        return min;
    const float powered = minPowered + fraction * span;
    if (exponent == 1.0f)
        return powered;
    return std::pow(powered, 1.0f / exponent);
}

Plot::Plot(Element* parent) : Box(parent)
{
    // 100 points (0, 0), set: what resampling two zero points means, without its 0 / 0.
    curve.resolution = 100;
    curve.points.assign(100, Pos(0.0f, 0.0f));
    name = "Plot";
    width = StyleValue(1.0f, StyleUnit::fractionInsideMargins);
    height = StyleValue(100.0f);
    setBorderColor(ColorRecord(1.0f, 1.0f, 1.0f, 0.667f));
    labelStyle = new Text(this);
    labelStyle->visible = 0;
}

float Plot::mapX(float v) const
{
    return Mapping {xAxis(), yAxis(), rect}(v, yMin).x;
}

float Plot::mapY(float v) const
{
    return Mapping {xAxis(), yAxis(), rect}(xMin, v).y;
}

float Plot::valueAtX(float px) const
{
    if (rect.width == 0.0f)
        return xAxis().value(0.0f);
    return xAxis().value((px - rect.x) / rect.width);
}

float Plot::valueAtY(float py) const
{
    if (rect.height == 0.0f)
        return yAxis().value(0.0f);
    return yAxis().value((rect.y + rect.height - py) / rect.height);
}

float Plot::xTickPosition(float v) const
{
    return std::round(mapX(v)) + 0.5f;  // halves away from zero
}

float Plot::yTickPosition(float v) const
{
    return std::round(mapY(v)) + 0.5f;
}

Pos Plot::xLabelPosition(float v) const
{
    return Pos(mapX(v) + kXLabelOffset, rect.y + rect.height - labelSize);
}

Pos Plot::yLabelPosition(float v) const
{
    return Pos(rect.x + kYLabelInset, mapY(v) - kYLabelLift);
}

void Plot::mapPoints(int steps)
{
    mappedPoints.clear();
    const Curve* source = sourceCurve != nullptr ? sourceCurve : (useOwnCurve ? &curve : nullptr);
    if (source == nullptr || source->points.size() < 4)
        return;
    const std::vector<Pos>& p = source->points;
    const size_t n = p.size();
    const Mapping map {xAxis(), yAxis(), rect};
    mappedPoints.reserve((n - 2) * size_t(steps > 0 ? steps : 0) + 2);
    // Points with no canvas position (values without a power) would poison NanoVG's paths.
    const auto append = [&](float vx, float vy) {
        const Pos q = map(vx, vy);
        if (finite(q))
            mappedPoints.push_back(q);
    };

    append(p[0].x, p[0].y);
    for (size_t i = 0; i + 2 < n; ++i) {
        const Pos& p0 = p[i == 0 ? 0 : i - 1];
        const Pos& p1 = p[i];
        const Pos& p2 = p[i + 1];
        const Pos& p3 = p[i + 2];
        for (int j = 0; j < steps; ++j) {
            const float t = float(j) / float(steps);
            const float t2 = t * t;
            const float t3 = t2 * t;
            const float w0 = -0.5f * t3 + t2 - 0.5f * t;
            const float w1 = 1.5f * t3 - 2.5f * t2 + 1.0f;
            const float w2 = -1.5f * t3 + 2.0f * t2 + 0.5f * t;
            const float w3 = 0.5f * t3 - 0.5f * t2;
            append(w0 * p0.x + w1 * p1.x + w2 * p2.x + w3 * p3.x, w0 * p0.y + w1 * p1.y + w2 * p2.y + w3 * p3.y);
        }
    }
    append(p[n - 1].x, p[n - 1].y);
}

bool Plot::mappedFromUnchanged(const Curve& shown) const
{
    if (!mappedFrom.valid || mappedFrom.rect.x != rect.x || mappedFrom.rect.y != rect.y ||
        mappedFrom.rect.width != rect.width || mappedFrom.rect.height != rect.height)
        return false;
    const float axes[6] = {xMin, xMax, yMin, yMax, xExponent, yExponent};
    if (!std::equal(std::begin(axes), std::end(axes), std::begin(mappedFrom.axes)))
        return false;
    const std::vector<Pos>& a = shown.points;
    const std::vector<Pos>& b = mappedFrom.points;
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const Pos& p, const Pos& q) {
               return p.x == q.x && p.y == q.y && p.isSet == q.isSet;
           });
}

void Plot::beforeDraw(Dynamic::Event& event)
{
    labelStyle->size = labelSize;
    Element::beforeDraw(event);
}

void Plot::draw(Dynamic::Event& event)
{
    NVGcontext* vg = nanovg;
    if (vg == nullptr)
        return;
    labelStyle->nanovg = vg;
    const float x = rect.x, y = rect.y, w = rect.width, h = rect.height;

    Box::draw(event);
    nvgSave(vg);
    // Intersected, so that a plot inside a clipping panel stays inside that panel's clip too.
    nvgIntersectScissor(vg, x, y, w, h);

    if (sourceCurve != nullptr || useOwnCurve) {
        const Curve& shown = sourceCurve != nullptr ? *sourceCurve : curve;
        if (!mappedFromUnchanged(shown)) {
            mapPoints(kSplineSteps);
            mappedFrom.points = shown.points;
            mappedFrom.rect = rect;
            const float axes[6] = {xMin, xMax, yMin, yMax, xExponent, yExponent};
            std::copy(std::begin(axes), std::end(axes), std::begin(mappedFrom.axes));
            mappedFrom.valid = true;
        }
        if (!mappedPoints.empty()) {
            if (curveFillColor.isSet) {
                nvgBeginPath(vg);
                nvgMoveTo(vg, mappedPoints.front().x, y + h);
                nvgLineTo(vg, mappedPoints.front().x, mappedPoints.front().y);
                lineThrough(vg, mappedPoints);
                nvgLineTo(vg, mappedPoints.back().x, y + h);
                nvgClosePath(vg);
                nvgFillColor(vg, toNvg(curveFillColor));
                nvgFill(vg);
            }
            if (curveColor.isSet) {
                nvgBeginPath(vg);
                nvgMoveTo(vg, mappedPoints.front().x, mappedPoints.front().y);
                lineThrough(vg, mappedPoints);
                nvgStrokeColor(vg, toNvg(curveColor));
                nvgStrokeWidth(vg, kCurveWidth);
                nvgStroke(vg);
            }
        }
    }

    if (gridColor.isSet) {
        nvgStrokeColor(vg, nvgRGBAf(gridColor.r, gridColor.g, gridColor.b, gridColor.a));
        nvgStrokeWidth(vg, kGridWidth);
        for (float v : yTicks) {
            const float ty = yTickPosition(v);
            if (!std::isfinite(ty))
                continue;
            nvgBeginPath(vg);
            nvgMoveTo(vg, x, ty);
            nvgLineTo(vg, x + w, ty);
            nvgStroke(vg);
        }
        for (float v : xTicks) {
            const float tx = xTickPosition(v);
            if (!std::isfinite(tx))
                continue;
            nvgBeginPath(vg);
            nvgMoveTo(vg, tx, y);
            nvgLineTo(vg, tx, y + h);
            nvgStroke(vg);
        }
    }

    if (labelColor.isSet) {
        for (const auto& [v, text] : xLabels) {
            const Pos at = xLabelPosition(v);
            if (!finite(at))
                continue;
            labelStyle->color = labelColor;
            drawText(*labelStyle, text.c_str(), at.x, at.y);
        }
        for (const auto& [v, text] : yLabels) {
            const Pos at = yLabelPosition(v);
            if (!finite(at))
                continue;
            labelStyle->color = labelColor;
            drawText(*labelStyle, text.c_str(), at.x, at.y);
        }
    }

    nvgRestore(vg);
}

}  // namespace Elements

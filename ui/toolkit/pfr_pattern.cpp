// Elements::PfrPattern: sampling the pattern into its polygon, the hit test at the pointer's
// angle, and the filled and stroked outline.
#include "toolkit/pfr_pattern.h"

#include "base/maths.h"
#include "patterns/pfr.h"

#include "nanovg.h"

#include <cmath>

namespace Elements {

namespace {

const float kTwoPiF = static_cast<float>(kTwoPi);

}  // namespace

PfrPattern::PfrPattern(Element* parent) : Element(parent)
{
    name = "PfrPattern";
}

float PfrPattern::radiusAt(float angle) const
{
    if (pattern == nullptr)
        return 0.0f;
    const float gain = std::pow(10.0f, pattern->levelDb(angle, band) / 20.0f);
    return size.value * 0.5f * gain;
}

void PfrPattern::buildPolygon()
{
    if (pattern == nullptr)
        return;
    polygon.clear();
    if (!(pointCount > 0.0f))
        return;  // also a NaN count
    // A capped count still goes once around the circle.
    const float count = pointCount < kMaxPoints ? pointCount : kMaxPoints;
    const float step = static_cast<float>(kTwoPi / static_cast<double>(count));
    for (int i = 0; static_cast<float>(i) < count; ++i) {
        const float a = static_cast<float>(i) * step;
        const float r = radiusAt(a);
        const float screenAngle = a + rotation;
        polygon.push_back(Point {r * std::cos(screenAngle), -r * std::sin(screenAngle)});
    }
}

bool PfrPattern::containsPoint(const Pos& p) const
{
    if (pattern == nullptr)
        return false;
    const float cx = rect.x + rect.width * 0.5f;
    const float cy = rect.y + rect.height * 0.5f;
    const float dx = p.x - cx;
    const float dy = p.y - cy;
    const float dist = std::sqrt(dx * dx + dy * dy);
    // Wrapped whole into [0, 2 pi): a rotation of several turns must hit what the polygon shows,
    // and the pattern's bands hold flat beyond their last knot rather than wrapping.
    float a = std::fmod(std::atan2(-dy, dx) - rotation, kTwoPiF);
    if (a < 0.0f)
        a += kTwoPiF;
    return dist <= radiusAt(a);
}

void PfrPattern::beforeDraw(Dynamic::Event& event)
{
    const BuiltFrom now {pattern, band, rotation, size.value, pointCount};
    if (pattern != nullptr && !(now == builtFrom && !polygon.empty())) {
        buildPolygon();
        builtFrom = now;
    }
    Element::beforeDraw(event);
}

void PfrPattern::draw(Dynamic::Event& event)
{
    NVGcontext* vg = nanovg;
    if (vg == nullptr || polygon.empty())
        return;
    const float cx = rect.x + rect.width * 0.5f;
    const float cy = rect.y + rect.height * 0.5f;

    if (fillColor.isSet && fillColor.a > 0.0f) {
        // A fan from the centre, so that a pattern whose outline passes behind the centre
        // still covers the area between them.
        nvgBeginPath(vg);
        nvgMoveTo(vg, cx, cy);
        for (const Point& q : polygon)
            nvgLineTo(vg, cx + q.x, cy + q.y);
        nvgLineTo(vg, cx + polygon.front().x, cy + polygon.front().y);
        nvgFillColor(vg, nvgRGBAf(fillColor.r, fillColor.g, fillColor.b, fillColor.a));
        nvgFill(vg);
    }
    const float lineWidth = strokeWidth.value;
    if (strokeColor.isSet && lineWidth > 0.0f && strokeColor.a > 0.0f) {
        nvgBeginPath(vg);
        nvgMoveTo(vg, cx + polygon.front().x, cy + polygon.front().y);
        for (size_t i = 1; i < polygon.size(); ++i)
            nvgLineTo(vg, cx + polygon[i].x, cy + polygon[i].y);
        nvgClosePath(vg);
        nvgStrokeColor(vg, nvgRGBAf(strokeColor.r, strokeColor.g, strokeColor.b, strokeColor.a));
        nvgStrokeWidth(vg, lineWidth);
        nvgStroke(vg);
    }
    Element::draw(event);
}

}  // namespace Elements

// Elements::PolarPlot: a polar diagram in a box: a curve of values over the full circle drawn as
// an outline around the centre on a radial scale, with rings, spokes and their labels.
#pragma once

#include "base/curve.h"
#include "base/pos.h"
#include "toolkit/box.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Elements {

class Text;

// The radial mapping of a plot in its rect: a value v lies at
// max(k * (v^e - radiusMin^e), 0) pixels from the centre, where the plot radius R is
// (min(width, height) - 4) / 2 and k = R / (radiusMax^e - radiusMin^e); an angle t points
// along (cos(t + rotation), -sin(t + rotation)), counter-clockwise on screen.
struct PolarScale {
    float centerX = 0.0f;  // pixels
    float centerY = 0.0f;
    float plotRadius = 0.0f;  // R, pixels
    float pixelsPerUnit = 0.0f;  // k
    float exponent = 1.0f;
    float poweredMin = 0.0f;  // radiusMin^e
    float rotation = 0.0f;  // radians

    // Pixels from the centre; 0 for a value below the minimum and for one whose radius is not
    // a finite number (a NaN value, an empty range).
    float radiusOf(float value) const;
    // The unit vector of angle `angle` on screen.
    Pos direction(float angle) const;
    // The centre moved onto a pixel centre (the nearest integer plus a half), where the thin
    // rings and spokes are drawn so that they stay sharp.
    float snappedCenterX() const;
    float snappedCenterY() const;
};

// The owner sets the box styles, the rotation and radial range, the rings, spokes and labels,
// the colours, and fills `curve` (x an angle in radians from 0 to 2 pi, y a value) before each
// frame. It draws its box, then, clipped to its rect, the curve's filled area and outline, the
// rings, the spokes, the ring labels and the angle labels, in this order; every label in the
// style of `labelStyle`, its only child, which is never drawn itself. Everything runs on [main]
// in the frame, with the scene held shared.
class PolarPlot : public Box {
public:
    explicit PolarPlot(Element* parent);

    // The radial mapping of the current rect and settings.
    PolarScale scale() const;
    // Fills `outline` with its `resolution` screen points (at most kMaxOutlinePoints), point i
    // at angle 2 pi i / N and the radius of the curve's value there.
    void buildOutline(const PolarScale& s);
    // Where a ring label or an angle label is centred.
    Pos ringLabelPosition(const PolarScale& s, float value) const;
    Pos angleLabelPosition(const PolarScale& s, float angle) const;

    // Gives the label style its size; the invisible label child has no frame work of its own.
    void beforeDraw(Dynamic::Event& event) override;
    void draw(Dynamic::Event& event) override;

    float rotation = 0.0f;  // radians added to every angle
    float radiusMin = 0.0f;  // the value drawn at the centre
    float radiusMax = 1.0f;  // the value drawn at the plot radius
    float exponent = 1.0f;  // applied to values before the radial mapping
    Curve curve;  // the plotted function; 100 points (0, 0) until the owner fills it
    Curve outline;  // scratch: the outline's screen points, `resolution` of them
    Text* labelStyle = nullptr;  // the only child: centred and invisible
    float spokeInner = 0.0f;  // values between which each spoke is drawn
    float spokeOuter = 1.0f;
    std::vector<float> ringLevels;  // a ring at each value
    std::vector<float> spokeAngles;  // a spoke at each angle, radians
    float angleLabelRadius = 0.0f;  // the value at which angle labels stand
    float ringLabelAngle = 0.0f;  // radians; the direction along which ring labels stand
    float labelSize = 4.0f;  // text size of the labels; the font is twice that in pixels
    ColorRecord labelColor {1.0f, 1.0f, 1.0f, 0.667f};
    std::vector<std::pair<float, std::string>> ringLabels;  // (value, text)
    std::vector<std::pair<float, std::string>> angleLabels;  // (angle in radians, text)
    ColorRecord curveColor {1.0f, 1.0f, 1.0f, 0.667f};  // the outline's stroke
    ColorRecord curveFillColor {1.0f, 1.0f, 1.0f, 0.1f};  // the area inside the outline
    ColorRecord gridColor {1.0f, 1.0f, 1.0f, 0.05f};  // rings and spokes

    // A larger outline resolution is built with this many points, so that a stray value can
    // neither stall the frame nor exhaust memory.
    static constexpr uint64_t kMaxOutlinePoints = 65536;
};

}  // namespace Elements

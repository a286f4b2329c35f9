// Elements::Plot: a box that draws one function of x as a smooth filled curve over power-law
// axes, with grid lines and text labels at chosen values; the curve editors draw through it.
#pragma once

#include "base/curve.h"
#include "base/pos.h"
#include "toolkit/box.h"
#include "toolkit/text.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Elements {

// One axis: a value v lies at the fraction (v^exponent - min^exponent) / (max^exponent -
// min^exponent) of the way from the axis's start to its end, unclamped. Exponents other than 1
// make a power-law scale (0.5 spreads the low values). A range whose powered ends coincide (or
// are not numbers) puts every value at the start, and a value with no power (a negative one
// under a fractional exponent) gets a NaN fraction, which the plot leaves undrawn.
struct PowerAxis {
    PowerAxis(float min, float max, float exponent);

    float fraction(float value) const;
    // The value at a fraction: the mirror of `fraction` where the power can be undone (the
    // non-negative root under an even power); NaN otherwise, and `min` on a degenerate range.
    float value(float fraction) const;

    float min;
    float exponent;
    float minPowered;  // min^exponent
    float span;  // max^exponent - min^exponent; 0 on a degenerate range
};

// Draws, in its rect: the Box (fill, borders, background); then, scissored to the rect, the
// curve shown (`sourceCurve`, else `curve` when `useOwnCurve` is set) as a Catmull-Rom spline
// filled down to the bottom edge and stroked; the grid lines over it; the bottom and the left
// labels. Curves of fewer than 4 points draw neither area nor curve. The paths leave out mapped
// points within a quarter pixel of the last one they took (never the last), so that the dozens
// of points per pixel column cost NanoVG nothing. Each colour is drawn only when its flag is
// set. The plot never writes the curve it shows. [main, scene held shared]
class Plot : public Box {
public:
    explicit Plot(Element* parent);

    void beforeDraw(Dynamic::Event& event) override;
    void draw(Dynamic::Event& event) override;

    // Rebuilds `mappedPoints` from the curve shown: its first point, `steps` spline points on
    // each segment but the last, then its last point; empty for fewer than 4 points or no curve.
    // Points whose canvas position is not a number are left out.
    void mapPoints(int steps);

    // Canvas position of a value on each axis, in the current rect; the one mapping that the
    // curve, the grid and the labels use.
    float mapX(float v) const;
    float mapY(float v) const;
    // The values at a canvas position: the mirrors of mapX and mapY (see PowerAxis::value).
    float valueAtX(float px) const;
    float valueAtY(float py) const;
    // The pixel-centre position of a tick's grid line: the nearest integer plus a half.
    float xTickPosition(float v) const;
    float yTickPosition(float v) const;
    // Where a label is drawn: bottom labels start 2 px right of their value's grid line, centred
    // one label size above the bottom edge; left labels start 4 px right of the left edge,
    // centred 2 px above their value's grid line.
    Pos xLabelPosition(float v) const;
    Pos yLabelPosition(float v) const;

    PowerAxis xAxis() const { return PowerAxis(xMin, xMax, xExponent); }
    PowerAxis yAxis() const { return PowerAxis(yMin, yMax, yExponent); }

    float xMin = 0.0f;  // the x value at the left edge
    float xMax = 10.0f;  // ... at the right edge
    float yMin = 0.0f;  // the y value at the bottom edge
    float yMax = 10.0f;  // ... at the top edge
    float xExponent = 1.0f;
    float yExponent = 1.0f;
    Curve curve;  // the plot's own curve: resolution 100, 100 points (0, 0)
    const Curve* sourceCurve = nullptr;  // owned elsewhere; drawn instead of `curve` when set
    Text* labelStyle = nullptr;  // the only child, never drawn: the labels' style
    std::vector<Pos> mappedPoints;  // canvas points of the drawn spline, rebuilt when they change
    std::vector<float> yTicks;  // a horizontal grid line at each y value
    std::vector<float> xTicks;  // a vertical grid line at each x value
    float labelSize = 4.0f;  // text size of the labels (the font is twice that, pixels)
    ColorRecord labelColor {1.0f, 1.0f, 1.0f, 0.667f};
    std::vector<std::pair<float, std::string>> yLabels;  // (y value, text) at the left edge
    std::vector<std::pair<float, std::string>> xLabels;  // (x value, text) at the bottom edge
    ColorRecord curveColor {1.0f, 1.0f, 1.0f, 0.667f};  // the curve's stroke
    ColorRecord curveFillColor {1.0f, 1.0f, 1.0f, 0.1f};  // the area under the curve
    ColorRecord gridColor {1.0f, 1.0f, 1.0f, 0.05f};
    uint8_t useOwnCurve = 0;  // with no `sourceCurve`: `curve` is drawn

private:
    // What `mappedPoints` was last built from by a draw: a frame that changes none of the
    // curve's points, the rect and the axes (the usual frame) keeps them.
    struct MappedFrom {
        std::vector<Pos> points;
        Rect rect;
        float axes[6] = {0, 0, 0, 0, 0, 0};
        bool valid = false;
    };
    bool mappedFromUnchanged(const Curve& shown) const;
    MappedFrom mappedFrom;
};

}  // namespace Elements

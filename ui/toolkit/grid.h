// Elements::Grid: evenly spaced horizontal and vertical lines over the element's box, through a
// given origin; the room view's metre grid.
#pragma once

#include "base/pos.h"
#include "toolkit/element.h"

namespace Elements {

// Lines on the lattice `origin` + (i * sx, j * sy) that cross the box, each drawn once. The
// spacings come from `spacingVector` when both its coordinates are numbers or its flag is set
// (so the default (0, 0) draws nothing until the owner gives one), otherwise from `spacing`.
// An axis whose spacing is not above 0 gets no lines. [main, scene held shared]
class Grid : public Element {
public:
    explicit Grid(Element* parent);

    void draw(Dynamic::Event& event) override;

    ColorRecord lineColor {1.0f, 1.0f, 1.0f, 1.0f};  // clamped to 0..1 when drawn
    StyleValue lineWidth {1.0f};  // pixels; relative: a fraction of the width
    StyleValue spacing {10.0f};  // relative: fractions of the width and height
    Pos spacingVector;  // (sx, sy), their absolute values
    Pos origin {0.0f, 0.0f};  // canvas pixels
};

}  // namespace Elements

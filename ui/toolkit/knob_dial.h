// Elements::KnobDial: the round dial of a knob that the user drags, a ring with a pointer whose
// angle shows the dial's position; its looks change with hover and drag.
#pragma once

#include "toolkit/element.h"

#include <cstdint>

namespace Elements {

// Position 0..1 maps onto the pointer's angle from `startAngle` to `endAngle` (clockwise on the
// canvas, the bottom 60 degrees left free). A left-button drag turns it by `sensitivity` per
// pixel right or up (half with Shift), clamped to 0..1. Each per-state group holds the entries
// of the states idle, hover and dragging; an entry whose flag is clear falls back to idle's.
// Relative style values are fractions of the dial's radius. Everything runs on [main]: input
// inside the editor's exclusive hold of the scene, beforeDraw and draw in the frame.
class KnobDial : public Element {
public:
    static constexpr uint32_t kIdle = 0;
    static constexpr uint32_t kHover = 1;
    static constexpr uint32_t kDragging = 2;

    explicit KnobDial(Element* parent);

    void onMouseDown(Dynamic::Event& event) override;
    void onMouseUp(Dynamic::Event& event) override;
    void onDrag(Dynamic::Event& event) override;
    void onMouseEnter(Dynamic::Event& event) override;
    void onMouseLeave(Dynamic::Event& event) override;
    void beforeDraw(Dynamic::Event& event) override;
    void draw(Dynamic::Event& event) override;

    // What draw strokes for the current state and rect: the radius R, the centre, and the ring's
    // and the pointer's widths and radii in pixels.
    struct Geometry {
        float radius = 0.0f;
        float cx = 0.0f;
        float cy = 0.0f;
        float ringWidth = 0.0f;
        float pointerWidth = 0.0f;
        float innerRadius = 0.0f;
        float outerRadius = 0.0f;  // already short of the ring
        float angle = 0.0f;  // radians, canvas y down
    };
    Geometry geometry() const;

    ColorRecord ringColors[3] = {{1.0f, 1.0f, 1.0f, 0.3f}, {1.0f, 1.0f, 1.0f, 0.6f}, {1.0f, 1.0f, 1.0f, 1.0f}};
    ColorRecord fillColors[3] = {{0.0f, 0.0f, 0.0f, 0.0f, 0}, {0.0f, 0.0f, 0.0f, 0.0f, 0}, {0.0f, 0.0f, 0.0f, 0.0f, 0}};
    ColorRecord pointerColors[3] = {{1.0f, 1.0f, 1.0f, 0.3f}, {0.0f, 0.0f, 0.0f, 0.0f, 0}, {0.0f, 0.0f, 0.0f, 0.0f, 0}};
    StyleValue ringWidths[3] = {StyleValue(0.2f, StyleUnit::fractionInsideMargins), {}, {}};
    StyleValue pointerWidths[3] = {StyleValue(0.1f, StyleUnit::fractionInsideMargins), {}, {}};
    StyleValue pointerInnerRadii[3] = {StyleValue(0.25f, StyleUnit::fractionInsideMargins), {}, {}};
    StyleValue pointerOuterRadii[3] = {StyleValue(1.0f, StyleUnit::fractionInsideMargins), {}, {}};
    uint32_t state = kIdle;
    float sensitivity = 0.01f;  // dial travel per pixel of pointer movement
    float position = 0.5f;  // 0..1
    float startAngle = -4.18879f;  // radians at position 0 (-4 pi / 3)
    float endAngle = 1.0471976f;  // radians at position 1 (pi / 3)
    // Set by a drag that moved `position`; the knob takes it in its onChange and clears it, so
    // that hover, press and release never write a value the user did not turn.
    uint8_t turned = 0;
};

}  // namespace Elements

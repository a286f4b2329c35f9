// Elements::PfrPattern: the outline of a directivity pattern around a source or microphone in
// the room view, drawn as a polygon and hit-tested against the same pattern.
#pragma once

#include "toolkit/element.h"

#include <vector>

struct Pfr;

namespace Elements {

// The pattern's level at `band` is sampled around the circle in a frame's `beforeDraw` into
// `polygon` (again only when the pattern, band, rotation, size or count changed), a level L dB lying at size / 2 * 10^(L / 20) pixels from the centre of the rect;
// the pattern's angle a is drawn at a + `rotation`, counter-clockwise on screen. The owner sets
// the pattern, band, rotation, size and colours before the frame's `beforeDraw` reaches the
// element; the pattern belongs to the pattern registry and is only read. Without a pattern
// nothing is built or hit, and the last polygon stays. Everything runs on [main]: building and
// drawing in the frame with the scene held shared, hit tests in the input handling.
class PfrPattern : public Element {
public:
    // An offset in pixels from the centre of the rect, y down.
    struct Point {
        float x = 0.0f;
        float y = 0.0f;
    };

    explicit PfrPattern(Element* parent);

    // Rebuilds `polygon` from the pattern; keeps it as it is without a pattern.
    void buildPolygon();
    // Distance in pixels from the centre of the outline at the pattern's own angle `angle`
    // (radians); the polygon and the hit test both take their radius from here.
    float radiusAt(float angle) const;

    // True when `p` lies within the outline, the level taken at the point's exact angle.
    bool containsPoint(const Pos& p) const override;
    void beforeDraw(Dynamic::Event& event) override;
    // The filled area, the closed outline, then the element's background.
    void draw(Dynamic::Event& event) override;

    float band = 1000.0f;  // Hz
    float rotation = 0.0f;  // radians added to every pattern angle on screen
    float pointCount = 100.0f;  // polygon points; at most kMaxPoints are built
    StyleValue strokeWidth {1.0f};  // only the value is read, as pixels
    StyleValue size {10.0f};  // only the value is read: the diameter of 0 dB in pixels
    ColorRecord strokeColor {1.0f, 1.0f, 1.0f, 1.0f};
    ColorRecord fillColor {0.0f, 0.0f, 0.0f, 0.0f, 0};
    const Pfr* pattern = nullptr;  // not owned
    std::vector<Point> polygon;  // rebuilt in a frame that changed what it is built from

    // Counts above this (or infinite) are built with this many points around the whole circle,
    // so that a stray count can neither stall the frame nor exhaust memory.
    static constexpr float kMaxPoints = 4096.0f;

private:
    // What `polygon` was last built from by beforeDraw: a frame that changes none of it (the
    // usual frame) keeps the polygon. The built-in patterns never change their levels.
    struct BuiltFrom {
        const Pfr* pattern = nullptr;
        float band = 0.0f;
        float rotation = 0.0f;
        float size = 0.0f;
        float pointCount = 0.0f;
        bool operator==(const BuiltFrom& o) const
        {
            return pattern == o.pattern && band == o.band && rotation == o.rotation && size == o.size &&
                pointCount == o.pointCount;
        }
    };
    BuiltFrom builtFrom;
};

}  // namespace Elements

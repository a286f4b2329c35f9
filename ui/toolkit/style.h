// Box-style value types of the element toolkit: style values with their units, rectangles,
// colour records and border sides, as the layout passes and the drawing read them.
#pragma once

#include <cstdint>

// Units of a StyleValue. 1 to 3 are fractions of a reference length (the container for offsets
// and sizes, the element's own size for margins); 1 on a width or height also deducts the
// element's set margins. Any other unit counts as pixels.
namespace StyleUnit {
constexpr uint32_t pixels = 0;
constexpr uint32_t fractionInsideMargins = 1;
constexpr uint32_t fraction = 2;
constexpr uint32_t fractionAlike = 3;  // the same as `fraction`
}  // namespace StyleUnit

// One box style value; an unset one counts as 0 pixels. Building one from a value sets it.
struct StyleValue {
    float value = 0.0f;
    uint32_t unit = StyleUnit::pixels;
    uint8_t isSet = 0;

    StyleValue() = default;
    StyleValue(float value_, uint32_t unit_ = StyleUnit::pixels) : value(value_), unit(unit_), isSet(1) { }

    bool isRelative() const { return unit >= 1 && unit <= 3; }
    // Pixels against the reference length of this style (only read by relative units).
    float pixelsOf(float referenceLength) const { return isRelative() ? referenceLength * value : value; }
};

// Canvas pixels, origin top left, y down.
struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

// Colour components 0..1, handed to NanoVG as they are; an optional colour is drawn only when
// `isSet` is 1.
struct ColorRecord {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;
    uint8_t isSet = 0;

    ColorRecord() = default;
    ColorRecord(float r_, float g_, float b_, float a_, uint8_t isSet_ = 1) : r(r_), g(g_), b(b_), a(a_), isSet(isSet_)
    {
    }
};

// One side of an element's border; drawn by boxes, not read by the layout passes.
struct Border {
    ColorRecord color;
    StyleValue width {1.0f};
};

// Flow direction of an element's children; any other value leaves them where they are.
namespace Direction {
constexpr uint32_t row = 0;  // left to right
constexpr uint32_t column = 1;  // top to bottom
}  // namespace Direction

// Overflow modes; 2 behaves as `none`.
namespace Overflow {
constexpr uint32_t clip = 0;  // drawing clips the element and its children to its rect
constexpr uint32_t none = 1;
constexpr uint32_t wrap = 3;  // the flow starts a further line when the next child does not fit
}  // namespace Overflow

// Alignment of the children along each axis; other values leave the positions as they are.
namespace Align {
constexpr uint32_t start = 0;
constexpr uint32_t end = 1;
constexpr uint32_t center = 2;
}  // namespace Align

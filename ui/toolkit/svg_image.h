// SVG documents turned into pixels: parsed at 96 dpi in pixel units and rasterised at their
// own size into straight-alpha RGBA, for the editor's SVG element.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Elements {

// Rows top to bottom, 4 bytes a pixel (r, g, b, a), colours not premultiplied.
struct SvgImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4 bytes
};

// Sides above this many pixels are refused rather than allocated.
constexpr uint32_t kMaxSvgImageSide = 8192;

// The document's image at scale 1: its size in pixels truncated to whole pixels. Nothing for a
// text that does not parse, whose size is unknown or not finite, that comes out under 1 x 1
// pixel or above kMaxSvgImageSide on a side. Reads no files and no network. [main]
std::optional<SvgImage> rasterizeSvg(const std::string& svgText);

}  // namespace Elements

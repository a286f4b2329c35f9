// Elements::Svg: an SVG document drawn as an image stretched over the element's box; the room
// view's logo.
#pragma once

#include "toolkit/element.h"
#include "toolkit/nanovg_image.h"

#include <cstdint>
#include <string>

namespace Elements {

// The document is rasterised at its own size (scale 1, 96 dpi) into a NanoVG image on the first
// frame with a usable box and again when the box changes size, then drawn as one textured
// rectangle at alpha 0.85. A document that does not rasterise draws nothing but the background
// and is tried again only at a new size or with a new text. [main, scene held shared]
class Svg : public Element {
public:
    Svg(Element* parent, std::string svgText);

    void draw(Dynamic::Event& event) override;
    // Rasterises `svgText` into `image` in this element's context; `width` and `height` are the
    // box size the raster is made for (the raster itself has the document's size).
    void rasterize(float width, float height);
    // A new document; the next frame rasterises it.
    void setSvgText(std::string text);

    std::string svgText;
    NanoVGImage image;
    uint8_t rasterized = 0;  // a raster succeeded
    uint8_t rasterFailed = 0;  // the last attempt failed, at (rasterWidth, rasterHeight)
    uint32_t imageWidth = 0;  // pixels of the last raster: the document's own size
    uint32_t imageHeight = 0;
    float rasterWidth = 0.0f;  // box size at the last attempt
    float rasterHeight = 0.0f;
};

}  // namespace Elements

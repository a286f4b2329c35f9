// Elements::Svg: rasterisation on a change of size, and the image drawn over the box.
#include "toolkit/svg.h"

#include "toolkit/svg_image.h"

#include "nanovg.h"

#include <utility>

namespace {

constexpr float kImageAlpha = 0.85f;

}  // namespace

namespace Elements {

Svg::Svg(Element* parent, std::string text) : Element(parent), svgText(std::move(text))
{
    name = "Svg";
    width = StyleValue(100.0f);
    height = StyleValue(100.0f);
}

void Svg::setSvgText(std::string text)
{
    svgText = std::move(text);
    image.reset();
    rasterized = 0;
    rasterFailed = 0;
}

void Svg::draw(Dynamic::Event& event)
{
    NVGcontext* vg = nanovg;
    const float x = rect.x, y = rect.y, w = rect.width, h = rect.height;
    if (vg == nullptr || !(w > 0.0f) || !(h > 0.0f))
        return;
    const bool sizeChanged = w != rasterWidth || h != rasterHeight;
    // An image belongs to the context that made it; a new context needs a raster of its own.
    const bool otherContext = image.isValid() && image.context() != vg;
    if ((!rasterized && !rasterFailed) || sizeChanged || otherContext)
        rasterize(w, h);
    if (image.isValid() && image.context() == vg) {
        const NVGpaint paint = nvgImagePattern(vg, x, y, w, h, 0.0f, image.handle(), kImageAlpha);
        nvgBeginPath(vg);
        nvgRect(vg, x, y, w, h);
        nvgFillPaint(vg, paint);
        nvgFill(vg);
    }
    Element::draw(event);
}

void Svg::rasterize(float w, float h)
{
    NVGcontext* vg = nanovg;
    if (vg == nullptr || svgText.empty())
        return;
    rasterWidth = w;
    rasterHeight = h;
    std::optional<SvgImage> raster = rasterizeSvg(svgText);
    const int handle =
        raster ? nvgCreateImageRGBA(vg, int(raster->width), int(raster->height), 0, raster->rgba.data()) : 0;
    if (handle == 0) {
        // Kept from an earlier success at another size, if any: the same text gives the same image.
        rasterFailed = 1;
        return;
    }
    image = NanoVGImage(vg, handle);
    imageWidth = raster->width;
    imageHeight = raster->height;
    rasterized = 1;
    rasterFailed = 0;
}

}  // namespace Elements

// SVG rasterisation through librsvg into a cairo image surface, unpremultiplied into RGBA.
#include "toolkit/svg_image.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

struct HandleRelease {
    void operator()(RsvgHandle* handle) const { g_object_unref(handle); }
};
struct SurfaceRelease {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct CairoRelease {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
using Handle = std::unique_ptr<RsvgHandle, HandleRelease>;
using Surface = std::unique_ptr<cairo_surface_t, SurfaceRelease>;
using Cairo = std::unique_ptr<cairo_t, CairoRelease>;

constexpr double kDpi = 96.0;

// The document's size in pixels: its width and height attributes, or its view box when those
// are missing or relative (a document without either has no size of its own).
bool documentSize(RsvgHandle* handle, double& width, double& height)
{
    if (rsvg_handle_get_intrinsic_size_in_pixels(handle, &width, &height))
        return true;
    gboolean hasWidth = FALSE, hasHeight = FALSE, hasViewBox = FALSE;
    RsvgLength w, h;
    RsvgRectangle viewBox;
    rsvg_handle_get_intrinsic_dimensions(handle, &hasWidth, &w, &hasHeight, &h, &hasViewBox, &viewBox);
    if (!hasViewBox)
        return false;
    width = viewBox.width;
    height = viewBox.height;
    return true;
}

// Cairo's ARGB32 is premultiplied, one native-endian word a pixel with alpha in the top byte.
void unpremultiply(const uint8_t* surfaceData, int stride, uint32_t width, uint32_t height, uint8_t* rgba)
{
    for (uint32_t row = 0; row < height; ++row) {
        const uint8_t* src = surfaceData + size_t(row) * size_t(stride);
        uint8_t* dst = rgba + size_t(row) * width * 4;
        for (uint32_t col = 0; col < width; ++col) {
            uint32_t argb;
            std::memcpy(&argb, src + size_t(col) * 4, sizeof argb);
            const uint32_t a = argb >> 24;
            uint32_t r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
            if (a != 0 && a != 255) {
                r = (r * 255 + a / 2) / a;
                g = (g * 255 + a / 2) / a;
                b = (b * 255 + a / 2) / a;
            }
            dst[col * 4 + 0] = uint8_t(r > 255 ? 255 : r);
            dst[col * 4 + 1] = uint8_t(g > 255 ? 255 : g);
            dst[col * 4 + 2] = uint8_t(b > 255 ? 255 : b);
            dst[col * 4 + 3] = uint8_t(a);
        }
    }
}

}  // namespace

namespace Elements {

std::optional<SvgImage> rasterizeSvg(const std::string& svgText)
{
    if (svgText.empty())
        return std::nullopt;
    GError* error = nullptr;
    Handle handle(rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svgText.data()), svgText.size(), &error));
    if (error != nullptr)
        g_error_free(error);
    if (!handle)
        return std::nullopt;
    rsvg_handle_set_dpi(handle.get(), kDpi);

    double w = 0.0, h = 0.0;
    if (!documentSize(handle.get(), w, h) || !std::isfinite(w) || !std::isfinite(h))
        return std::nullopt;
    // Whole pixels, as the document's size truncated; refused before anything is allocated.
    if (!(w >= 1.0 && h >= 1.0 && w < kMaxSvgImageSide + 1.0 && h < kMaxSvgImageSide + 1.0))
        return std::nullopt;
    SvgImage image;
    image.width = uint32_t(w);
    image.height = uint32_t(h);

    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(image.width), int(image.height)));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return std::nullopt;
    Cairo cr(cairo_create(surface.get()));
    const RsvgRectangle viewport {0.0, 0.0, w, h};  // scale 1: the document at its own size
    const gboolean rendered = rsvg_handle_render_document(handle.get(), cr.get(), &viewport, &error);
    if (error != nullptr)
        g_error_free(error);
    if (!rendered || cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS)
        return std::nullopt;
    cairo_surface_flush(surface.get());

    image.rgba.resize(size_t(image.width) * size_t(image.height) * 4);
    unpremultiply(cairo_image_surface_get_data(surface.get()), cairo_image_surface_get_stride(surface.get()),
                  image.width, image.height, image.rgba.data());
    return image;
}

}  // namespace Elements

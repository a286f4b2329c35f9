// Writing and reading PNG files with libpng's simplified interface.
#include "png_file.h"

#include <png.h>

#include <stdexcept>

// Moves tightly packed 8-bit RGB images to and from PNG files, turning libpng failures into
// std::runtime_error with the path and libpng's message.
void writePng(const std::string& path, const RgbImage& image)
{
    // The buffer must hold exactly width x height x 3 bytes, 24 for a 4 x 2 image, because libpng
    // reads that many without knowing the vector's size.
    if (image.width <= 0 || image.height <= 0 ||
        image.rgb.size() != static_cast<size_t>(image.width) * image.height * 3)
        throw std::runtime_error("cannot write " + path + ": the image is empty or malformed");
    png_image png {};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGB;
    if (!png_image_write_to_file(&png, path.c_str(), 0, image.rgb.data(), 0, nullptr)) {
        const std::string reason = png.message;
        png_image_free(&png);
        throw std::runtime_error("cannot write " + path + ": " + reason);
    }
}

RgbImage readPng(const std::string& path)
{
    png_image png {};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        throw std::runtime_error("cannot read " + path + ": " + png.message);
    // Set after the header is read and before the size is computed: it selects the conversion, and
    // PNG_IMAGE_SIZE depends on it.
    png.format = PNG_FORMAT_RGB;
    RgbImage image;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.rgb.resize(PNG_IMAGE_SIZE(png));
    // The zero row stride means rows without padding, as RgbImage::pixel expects.
    if (!png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr)) {
        const std::string reason = png.message;
        png_image_free(&png);
        throw std::runtime_error("cannot read " + path + ": " + reason);
    }
    return image;
}

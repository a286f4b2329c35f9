// PNG files for the editor's screenshots: 8-bit RGB images written and read through libpng.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // rows top to bottom, three bytes a pixel

    const uint8_t* pixel(int x, int y) const { return rgb.data() + (static_cast<size_t>(y) * width + x) * 3; }
};

// Throws std::runtime_error when the file cannot be written.
void writePng(const std::string& path, const RgbImage& image);

// Any PNG, converted to 8-bit RGB (alpha dropped). Throws std::runtime_error.
RgbImage readPng(const std::string& path);

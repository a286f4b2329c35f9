// An offscreen GL 3.3 core canvas on EGL's surfaceless Mesa platform with NanoVG's GL3 backend,
// for tests that read back the pixels drawing produced. No window or display server needed.
#pragma once

#include "nanovg.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace testing_nanovg {

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 0;
};

// Width x height pixels with a stencil buffer (NanoVG fills through the stencil). Colours read
// back are premultiplied by alpha, as NanoVG blends them. One canvas at a time per thread.
class EglCanvas {
public:
    // Nothing when EGL, the surfaceless platform or a GL 3.3 core context is not available;
    // `whyNot` then says what was missing.
    static std::unique_ptr<EglCanvas> create(int width, int height, std::string& whyNot);
    ~EglCanvas();
    EglCanvas(const EglCanvas&) = delete;
    EglCanvas& operator=(const EglCanvas&) = delete;

    NVGcontext* context() const { return vg; }
    // Clears to transparent black and begins a NanoVG frame of the canvas's size.
    void beginFrame();
    // Ends the frame, renders it and reads the pixels back.
    void endFrame();
    // The pixel at (x, y), y down from the top row, as read by the last endFrame.
    Rgba at(int x, int y) const;
    int width() const { return width_; }
    int height() const { return height_; }

private:
    EglCanvas() = default;

    struct Egl;
    std::unique_ptr<Egl> egl;
    NVGcontext* vg = nullptr;
    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> pixels;  // bottom row first, as GL reads them
};

}  // namespace testing_nanovg

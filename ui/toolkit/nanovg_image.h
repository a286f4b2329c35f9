// A NanoVG image owned by its holder: the texture is released when the holder is reset, given
// a new image or destroyed.
#pragma once

struct NVGcontext;

namespace Elements {

// Holds one image handle of one context; the context must outlive the holder (the editor
// deletes its element tree before its canvas). Not copyable; moves hand the image over. [main]
class NanoVGImage {
public:
    NanoVGImage() = default;
    NanoVGImage(NVGcontext* context, int handle) : context_(context), handle_(handle) { }
    NanoVGImage(const NanoVGImage&) = delete;
    NanoVGImage& operator=(const NanoVGImage&) = delete;
    NanoVGImage(NanoVGImage&& other) noexcept;
    NanoVGImage& operator=(NanoVGImage&& other) noexcept;
    ~NanoVGImage() { reset(); }

    // Releases the texture (when there is one).
    void reset();
    bool isValid() const { return context_ != nullptr && handle_ != 0; }
    NVGcontext* context() const { return context_; }
    int handle() const { return handle_; }

private:
    NVGcontext* context_ = nullptr;
    int handle_ = 0;
};

}  // namespace Elements

// NanoVGImage: release and hand-over of an owned NanoVG image.
#include "toolkit/nanovg_image.h"

#include "nanovg.h"

#include <utility>

namespace Elements {

// Emptying `other` makes its destructor's reset() skip nvgDeleteImage, so the image has one owner.
NanoVGImage::NanoVGImage(NanoVGImage&& other) noexcept
    : context_(std::exchange(other.context_, nullptr)), handle_(std::exchange(other.handle_, 0))
{
}

NanoVGImage& NanoVGImage::operator=(NanoVGImage&& other) noexcept
{
    // On a self-move, reset() would delete the very image being kept.
    if (this != &other) {
        reset();
        context_ = std::exchange(other.context_, nullptr);
        handle_ = std::exchange(other.handle_, 0);
    }
    return *this;
}

void NanoVGImage::reset()
{
    if (isValid())
        nvgDeleteImage(context_, handle_);
    // Cleared so that a repeated reset(), or the destructor after one, deletes nothing twice.
    context_ = nullptr;
    handle_ = 0;
}

}  // namespace Elements

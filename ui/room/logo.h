// The built-in logo: an SVG document of the product's name with a small plan-view room mark,
// and where the room view shows it.
#pragma once

#include <string>

namespace Velmor {

// The document, in "px" units (128 x 24). Built when the module is loaded, read-only after; the
// room view hands a copy to the element that draws it. [any thread, read-only]
extern const std::string logoSvg;

// Where the room view draws the logo: canvas pixels from its top left corner, and the opacity
// it is drawn with.
constexpr float kLogoLeft = 10.0f;
constexpr float kLogoTop = 10.0f;
constexpr float kLogoWidth = 128.0f;
constexpr float kLogoHeight = 24.0f;
constexpr float kLogoAlpha = 0.85f;

}  // namespace Velmor

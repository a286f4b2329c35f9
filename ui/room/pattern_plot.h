// Velmor::PfrPlot: a directivity pattern as a polar diagram at one band frequency, from -20 dB
// at the centre to 0 dB at the edge, with its title, rings, spokes and their labels.
#pragma once

#include "toolkit/box.h"
#include "toolkit/style.h"

#include <string>

struct Pfr;
namespace Elements {
class PolarPlot;
class Text;
}  // namespace Elements

namespace Velmor {

// The owner sets `pattern` and `band` every frame before the plot's beforeDraw, which samples
// the pattern into the polar plot's 100-point curve; without a pattern the outline and its fill
// vanish while the scale stays. [main, scene held shared]
class PfrPlot : public Elements::Box {
public:
    explicit PfrPlot(Element* parent);

    void beforeDraw(Dynamic::Event& event) override;

    float band = 1000.0f;  // Hz
    float rotation = 0.0f;  // radians added to every angle when drawn
    float minDb = -20.0f;  // the level at the centre
    float maxDb = 0.0f;  // the level at the edge
    const Pfr* pattern = nullptr;  // shared, not owned
    ColorRecord curveColor {1.0f, 1.0f, 1.0f, 0.667f};
    ColorRecord curveFillColor {1.0f, 1.0f, 1.0f, 0.1f};
    Elements::Text* titleText = nullptr;
    std::string title = "Function";
    Elements::PolarPlot* polarPlot = nullptr;
};

}  // namespace Velmor

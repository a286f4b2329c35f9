// Velmor::FunctionEditor: a frequency curve in a plot, reshaped by dragging across it; several
// target curves are edited together, the first shown and each change copied into the others.
#pragma once

#include "toolkit/box.h"

#include <cstdint>
#include <string>
#include <vector>

struct Curve;
namespace Elements {
class Plot;
class Text;
}  // namespace Elements

namespace Velmor {

// The owner empties and refills `targets` every frame before the editor's beforeDraw. A drag
// pulls every point towards the pointer's height, weighted by (1 / (1 + d))^sharpness with d the
// horizontal distance in plot widths. Input [main, scene held exclusive], the frame [main, scene
// held shared].
class FunctionEditor : public Elements::Box {
public:
    explicit FunctionEditor(Element* parent);

    // Appends `target` unless it is null or listed already.
    void addTarget(Curve* target);

    void onMouseUp(Dynamic::Event& event) override;
    void onDrag(Dynamic::Event& event) override;
    void beforeDraw(Dynamic::Event& event) override;
    // Copies the shown curve into every other target, then marks and bubbles.
    void onChange(Dynamic::Event& event) override;

    float sharpness = 30.0f;
    uint8_t changed = 0;  // a drag or a release over it since the last frame
    std::vector<Curve*> targets;  // not owned
    Elements::Text* titleText = nullptr;
    std::string title = "Function";
    Elements::Plot* plot = nullptr;
};

}  // namespace Velmor

// Velmor::Mics and Velmor::Mic: the room view's microphones, each a red marker with its pattern
// outline turned to its orientation and the pattern's name beneath.
#pragma once

#include "toolkit/element.h"
#include "toolkit/style.h"

#include <cstdint>
#include <vector>

struct MicModel;
namespace Elements {
class Circle;
class PfrPattern;
class Text;
}  // namespace Elements

namespace Velmor {

// One Mic per microphone record, bound every frame. Presses go to the markers first, first
// microphone first, then to the patterns, so a marker inside another's pattern stays reachable.
// Input [main, scene held exclusive], the frame [main, scene held shared].
class Mics : public Element {
public:
    explicit Mics(Element* parent);

    void onMouseDown(Dynamic::Event& event) override;
    bool containsPoint(const Pos& p) const override;
    void beforeDraw(Dynamic::Event& event) override;

    uint8_t isVirtual = 0;
    std::vector<MicModel>* records = nullptr;
};

// A point at the microphone's position around which its children are centred: the pattern
// outline, the marker and the label. A press on the marker or the pattern selects the
// microphone; dragging the marker moves the selection, dragging the pattern aims every selected
// microphone at the pointer.
class Mic : public Element {
public:
    explicit Mic(Element* parent);

    bool containsPoint(const Pos& p) const override;
    void beforeDraw(Dynamic::Event& event) override;

    // Listener bodies.
    void onPatternEnter(Dynamic::Event& event);
    void onPatternLeave(Dynamic::Event& event);
    void onPatternDown(Dynamic::Event& event);
    void onPatternDrag(Dynamic::Event& event);
    void onMarkerEnter(Dynamic::Event& event);
    void onMarkerLeave(Dynamic::Event& event);
    void onMarkerDown(Dynamic::Event& event);
    void onMarkerDrag(Dynamic::Event& event);

    uint8_t isVirtual = 0;
    MicModel* record = nullptr;  // read outside the frame only through liveBinding
    uint32_t boundRevision = UINT32_MAX;  // the scene's revision when `record` was bound
    uint8_t colorsDirty = 1;
    ColorRecord baseColor {1.0f, 0.0f, 0.0f, 1.0f};
    ColorRecord outlineFactor {1.0f, 1.0f, 1.0f, 0.5f};
    ColorRecord fillFactor {1.0f, 1.0f, 1.0f, 0.05f};
    Elements::Circle* marker = nullptr;
    Elements::PfrPattern* patternElement = nullptr;
    Elements::Text* label = nullptr;
};

}  // namespace Velmor

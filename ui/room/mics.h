// Velmor::Mics and Velmor::Mic: the room view's microphones, each a red marker with its pattern
// outline turned to its orientation and the pattern's name beneath.
#pragma once

#include "room/record_marker.h"
#include "toolkit/element.h"

#include <cstdint>
#include <vector>

struct MicModel;
namespace Elements {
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

// A microphone: the marker and the pattern outline in red, and the pattern's name beneath.
// Dragging the pattern aims every selected microphone at the pointer.
class Mic : public RecordMarker<MicModel> {
public:
    explicit Mic(Element* parent);

    bool containsPoint(const Pos& p) const override;  // the marker or the pattern; the label has no area
    void beforeDraw(Dynamic::Event& event) override;
    void onPatternDrag(Dynamic::Event& event) override;

    Elements::Text* label = nullptr;
};

}  // namespace Velmor

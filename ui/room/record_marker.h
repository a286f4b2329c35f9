// Velmor::RecordMarker: what a microphone and a source of the room view share, a marker disc at
// the record's position with its pattern outline around it, and the gestures on the two.
#pragma once

#include "base/pos.h"
#include "toolkit/element.h"
#include "toolkit/style.h"

#include <cstdint>

namespace Elements {
class Circle;
class PfrPattern;
}  // namespace Elements

namespace Velmor {

// A point at the record's position around which its children are centred: the pattern outline
// (turned to the record's orientation, its 0 dB contour at half the view's scale), the marker,
// then what the kind adds beneath. A press on the marker or the pattern selects the record;
// dragging the marker moves the selection; dragging the pattern aims, which each kind marks as
// its edit. `Record` is MicModel or SourceModel.
// Input [main, scene held exclusive], the frame [main, scene held shared].
template <typename Record>
class RecordMarker : public Element {
public:
    // Builds the pattern element and the marker in `base`'s colour, with their listeners.
    RecordMarker(Element* parent, const char* kindName, ColorRecord base);

    // Listener bodies.
    void onPatternEnter(Dynamic::Event& event);
    void onPatternLeave(Dynamic::Event& event);
    void onPatternDown(Dynamic::Event& event);
    virtual void onPatternDrag(Dynamic::Event& event) = 0;
    void onMarkerEnter(Dynamic::Event& event);
    void onMarkerLeave(Dynamic::Event& event);
    void onMarkerDown(Dynamic::Event& event);
    void onMarkerDrag(Dynamic::Event& event);

    uint8_t isVirtual = 0;
    Record* record = nullptr;  // read outside the frame only through liveBinding
    uint32_t boundRevision = UINT32_MAX;  // the scene's revision when `record` was bound
    uint8_t colorsDirty = 1;
    ColorRecord baseColor;
    ColorRecord outlineFactor {1.0f, 1.0f, 1.0f, 0.5f};
    ColorRecord fillFactor {1.0f, 1.0f, 1.0f, 0.05f};
    Elements::Circle* marker = nullptr;
    Elements::PfrPattern* patternElement = nullptr;

protected:
    // The frame's work on the bound record before the children's: position, the pattern's
    // rotation, size, band and pattern, its colours once, and its fill by the selection
    // (`selected`). [main, scene held shared]
    void showRecord(bool selected);
    bool markerOrPatternContains(const Pos& p) const;
};

// The unit vector from `from` to `to` into `out`; false, leaving `out` alone, when they
// coincide, so an aim exactly on a record keeps its orientation finite.
bool directionTowards(Pos from, Pos to, Pos& out);

}  // namespace Velmor

// Velmor::Sources and Velmor::Source: the room view's sound sources, each a cyan marker with its
// pattern outline turned to its orientation and a text field with its name beneath.
#pragma once

#include "room/record_marker.h"
#include "toolkit/element.h"

#include <cstdint>
#include <vector>

struct SourceModel;
namespace Elements {
class TextInput;
}  // namespace Elements

namespace Velmor {

// One Source per source record, bound every frame; presses take the default order (the last
// source first; within one the name field, the marker, the pattern).
// Input [main, scene held exclusive], the frame [main, scene held shared].
class Sources : public Element {
public:
    explicit Sources(Element* parent);

    bool containsPoint(const Pos& p) const override;
    void beforeDraw(Dynamic::Event& event) override;

    uint8_t isVirtual = 0;
    std::vector<SourceModel>* records = nullptr;
};

// A source: the marker and the pattern outline in cyan, and a text field with its name beneath.
// Dragging the pattern aims every selected source at the pointer; typing in the field renames
// the source (a real change of the name is an edit the host saves).
class Source : public RecordMarker<SourceModel> {
public:
    explicit Source(Element* parent);

    bool containsPoint(const Pos& p) const override;  // the name field, the marker or the pattern
    void beforeDraw(Dynamic::Event& event) override;
    // Takes the name field's text into the record while the binding is live.
    void onChange(Dynamic::Event& event) override;
    void onPatternDrag(Dynamic::Event& event) override;

    // True while the name field has the keyboard: focused, and the last press went to it.
    bool nameFieldHasKeyboard(const Dynamic::Event& event) const;

    Elements::TextInput* nameField = nullptr;
};

}  // namespace Velmor

// Velmor::Sources and Velmor::Source: the room view's sound sources, each a cyan marker with its
// pattern outline turned to its orientation and a text field with its name beneath.
#pragma once

#include "toolkit/element.h"
#include "toolkit/style.h"

#include <cstdint>
#include <vector>

struct SourceModel;
namespace Elements {
class Circle;
class PfrPattern;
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

// The microphone element's twin: a press on the marker or the pattern selects the source,
// dragging the marker moves the selection, dragging the pattern aims every selected source at
// the pointer, typing in the name field renames the source (a real change of the name is an
// edit the host saves).
class Source : public Element {
public:
    explicit Source(Element* parent);

    bool containsPoint(const Pos& p) const override;
    void beforeDraw(Dynamic::Event& event) override;
    // Takes the name field's text into the record while the binding is live.
    void onChange(Dynamic::Event& event) override;

    // Listener bodies.
    void onPatternEnter(Dynamic::Event& event);
    void onPatternLeave(Dynamic::Event& event);
    void onPatternDown(Dynamic::Event& event);
    void onPatternDrag(Dynamic::Event& event);
    void onMarkerEnter(Dynamic::Event& event);
    void onMarkerLeave(Dynamic::Event& event);
    void onMarkerDown(Dynamic::Event& event);
    void onMarkerDrag(Dynamic::Event& event);

    // True while the name field has the keyboard: focused, and the last press went to it.
    bool nameFieldHasKeyboard(const Dynamic::Event& event) const;

    uint8_t isVirtual = 0;
    SourceModel* record = nullptr;  // read outside the frame only through liveBinding
    uint32_t boundRevision = UINT32_MAX;  // the scene's revision when `record` was bound
    uint8_t colorsDirty = 1;
    ColorRecord baseColor {0.0f, 1.0f, 1.0f, 1.0f};
    ColorRecord outlineFactor {1.0f, 1.0f, 1.0f, 0.5f};
    ColorRecord fillFactor {1.0f, 1.0f, 1.0f, 0.05f};
    Elements::Circle* marker = nullptr;
    Elements::PfrPattern* patternElement = nullptr;
    Elements::TextInput* nameField = nullptr;
};

}  // namespace Velmor

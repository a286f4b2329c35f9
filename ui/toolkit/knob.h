// Elements::Knob: the labelled rotary control of the editor's panels, a dial beside a label and
// a value text, that shows one float field of the selected records and edits all of them.
#pragma once

#include "toolkit/box.h"
#include "toolkit/element.h"
#include "toolkit/knob_dial.h"
#include "toolkit/text.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Elements {

// The owner rebuilds `targets` every frame before the knob's beforeDraw, which reloads the
// value and the dial from the first target, so the knob always shows the model. A target holds
// value x `factor`. The knob writes its targets only when its dial was turned by a drag, or
// reset by a double click, since the last frame: hover, press and release redraw the dial but
// leave the fields alone, so that the float round trip of the dial mapping never changes a
// value nobody turned. Everything runs on [main]: input (and so the writes) inside the
// editor's exclusive hold of the scene, beforeDraw under the frame's shared hold.
class Knob : public Element {
public:
    // Children: the dial (26 px), then a column box with the label and the value text.
    Knob(Element* parent, std::string label, std::string unit, float min, float max, float defaultValue, float shape,
         int decimals);

    // Appends `target` unless it is null or listed already. [main]
    void addTarget(float* target);

    // value = min + (max - min) * position^shape, and its inverse, which is not clamped: a field
    // outside the range gives a position outside 0..1 (or no number below `min` when `shape`
    // is not an integer).
    float valueAt(float position) const;
    float positionOf(float value) const;
    // The text the value text shows for `value`: the number, `unit`, a blank, then the name of
    // the nearest value label (nothing without labels).
    std::string valueTextOf(float value) const;
    // The double click's reset: the default value, the dial at its position and, when the knob
    // has targets, default x factor written exactly into each target that differs. [main]
    void resetToDefault(Dynamic::Event& event);

    void beforeDraw(Dynamic::Event& event) override;
    // Writes a turn of the dial or a reset into the targets, then marks and bubbles. [main]
    void onChange(Dynamic::Event& event) override;

    std::vector<std::pair<float, std::string>> valueLabels;  // names shown for values
    std::vector<float*> targets;  // rebuilt by the owner every frame
    float defaultValue = 50.0f;  // restored by a double click
    float value = 50.0f;  // in display units
    float min = 0.0f;  // at dial position 0
    float max = 100.0f;  // at dial position 1
    float lastValue = 50.0f;  // last loaded from or written to the targets
    uint8_t changed = 0;  // a turn or reset wrote the targets; cleared every frame
    std::string unit;  // after the number; carries its own leading blank
    float shape = 1.0f;  // exponent of the dial mapping
    float factor = 1.0f;  // a target holds value * factor
    int32_t decimals = 2;  // digit budget of the shown number
    Box* textBox = nullptr;  // the second child
    Text* labelText = nullptr;
    Text* valueText = nullptr;
    KnobDial* dial = nullptr;  // the first child

private:
    void writeTargets(float written);
    uint8_t resetPending = 0;
};

// The number of a knob's value text: fraction digits so that about `decimals` characters show
// (one more for a negative value), rounded halves away from zero; exactly 0 is "0." padded with
// "0" to `decimals` + 1 characters.
std::string formatKnobNumber(float value, int32_t decimals);

}  // namespace Elements

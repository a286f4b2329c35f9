// Elements::Button: a bordered box with a text label that lights up while the pointer is over
// it. A click does nothing by itself: owners register listeners keyed onMouseDown or onMouseUp.
#pragma once

#include "toolkit/box.h"
#include "toolkit/text.h"

namespace Elements {

// An outline (uniform border colour, no fill) around its label in a row. The border and the
// label are drawn at alpha 0.667, and at 1.0 from the pointer's entering until its leaving.
// The label starts empty; owners set the text they need. [main]
class Button : public Box {
public:
    explicit Button(Element* parent);

    void onMouseEnter(Dynamic::Event& event) override;
    void onMouseLeave(Dynamic::Event& event) override;

    static constexpr float kNormalAlpha = 0.667f;
    static constexpr float kLitAlpha = 1.0f;

    Text* label = nullptr;  // the first child, owned by the tree like any child
};

}  // namespace Elements

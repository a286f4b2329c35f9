// Elements::TextInput: a one-line text field, a Box holding an editable Text and the placeholder
// "Enter text", with a border and text colour for each of its normal, hover and focused states.
#pragma once

#include "toolkit/box.h"
#include "toolkit/text.h"

#include <cstdint>

namespace Elements {

// A press inside focuses it; the first frame after a press that went elsewhere ends the focus.
// While it is unfocused and empty the placeholder stands in for the text. The edited string is
// `text->text`; every edit and state change reaches the owner through `onChange`, which bubbles
// from the Text through the input. Input handlers are [main, scene held exclusive], the frame
// [main, scene held shared].
class TextInput : public Box {
public:
    static constexpr uint32_t kNormal = 0;
    static constexpr uint32_t kHover = 1;
    static constexpr uint32_t kFocused = 2;

    explicit TextInput(Element* parent);

    void onMouseDown(Dynamic::Event& event) override;
    void onMouseEnter(Dynamic::Event& event) override;
    void onMouseLeave(Dynamic::Event& event) override;
    void beforeDraw(Dynamic::Event& event) override;

    Text* placeholder = nullptr;  // the second child; owned through the tree
    Text* text = nullptr;  // the first child, the editable text; owned through the tree
    uint32_t state = kNormal;
    ColorRecord normalBorder {1.0f, 1.0f, 1.0f, 0.333f};
    ColorRecord hoverBorder {1.0f, 1.0f, 1.0f, 0.667f};
    ColorRecord focusedBorder {1.0f, 1.0f, 1.0f, 0.999f};
    ColorRecord normalTextColor {1.0f, 1.0f, 1.0f, 0.333f};
    ColorRecord hoverTextColor {1.0f, 1.0f, 1.0f, 0.667f};
    ColorRecord focusedTextColor {1.0f, 1.0f, 1.0f, 0.999f};

private:
    // Enters `newState` with its border and text colour.
    void enter(uint32_t newState);
};

}  // namespace Elements

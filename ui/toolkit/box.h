// Elements::Box: the rectangular container with its own fill and four border edges; the
// drawing most panels, tabs and plots of the editor use.
#pragma once

#include "toolkit/element.h"

namespace Elements {

// Draws, in its rect, the fill, the left, right, top and bottom edges, then the element's
// background over them. An edge takes the uniform border colour when `uniformBorderColor` is
// set, else its side's colour, and `borderWidth` when that is set, else its side's width;
// edges up to 1.01 pixels wide are snapped to pixel centres. A box without area draws
// nothing. [main, scene held shared]
class Box : public Element {
public:
    explicit Box(Element* parent);

    void draw(Dynamic::Event& event) override;

    ColorRecord fillColor {0.0f, 0.0f, 0.0f, 0.0f, 0};  // drawn only when set
};

}  // namespace Elements

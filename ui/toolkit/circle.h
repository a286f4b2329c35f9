// Elements::Circle: a filled disc with an optional stroke inside its edge, placed by its centre
// relative to the parent's box; also the base of the room view's wall ends.
#pragma once

#include "base/pos.h"
#include "toolkit/element.h"

namespace Elements {

// Every frame `beforeDraw` sizes the element to 2 * `radius` and, when `center` is given (both
// coordinates numbers, or its flag set), places it so that its centre lies at `center` from
// the parent's top-left corner; otherwise the flow places it. It draws the largest disc that
// fits its box. [main, scene held shared]
class Circle : public Element {
public:
    explicit Circle(Element* parent);

    void beforeDraw(Dynamic::Event& event) override;
    void draw(Dynamic::Event& event) override;

    ColorRecord fillColor {0.0f, 0.0f, 0.0f, 1.0f};
    ColorRecord strokeColor {0.0f, 0.0f, 0.0f, 0.0f, 0};
    StyleValue strokeWidth {1.0f};  // pixels; relative: a fraction of the drawn radius
    Pos center;  // from the parent's top-left corner, pixels
    float radius = 10.0f;  // pixels
};

}  // namespace Elements

// Elements::VerticalSpacer and Elements::HorizontalSpacer: empty elements that only take the
// space their owner gives them with sizes and margins.
#pragma once

#include "toolkit/element.h"

namespace Elements {

// A gap between stacked elements, for example 1.0 of the container wide, 0 pixels high with
// vertical margins, so the gap is as tall as the two margins.
class VerticalSpacer : public Element {
public:
    explicit VerticalSpacer(Element* parent) : Element(parent) { name = "VerticalSpacer"; }
};

// The same across a row.
class HorizontalSpacer : public Element {
public:
    explicit HorizontalSpacer(Element* parent) : Element(parent) { name = "HorizontalSpacer"; }
};

}  // namespace Elements

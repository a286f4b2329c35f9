// Drawing of Element: the tree walk, the background fill and the dashed outlines. Until the
// NanoVG drawing lands, the walk only visits and clears the dirty flags and nothing is drawn.
#include "toolkit/element.h"

void Element::drawTree(Element& element, Dynamic::Event& event)
{
    element.draw(event);
    for (Element* child : element.children) {
        if (child->visible)
            drawTree(*child, event);
    }
    element.dirty = 0;
}

void Element::draw(Dynamic::Event&) {}

void Element::drawDashedRect(const ColorRecord&, float, float, float, float, float, float, float) {}

void Element::drawDashedLine(const ColorRecord&, float, float, float, float, float, float) {}

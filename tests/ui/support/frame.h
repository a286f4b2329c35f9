// The editor's frame for tests: the context handed down, the layout passes and the draw walk
// over a tree, as the editor class runs them.
#pragma once

#include "toolkit/element.h"
#include "toolkit/interface_window.h"
#include "toolkit/layout.h"

struct NVGcontext;

namespace testing_nanovg {

inline void drawFrame(Velmor::InterfaceWindow& root, NVGcontext* vg)
{
    root.event.nanovg = vg;
    root.beforeDraw(root.event);
    layoutTree(root);
    Element::drawTree(root, root.event);
}

// An element placed at (x, y) in its parent with a pixel size.
inline Element* placed(Element* e, float x, float y, float w, float h)
{
    e->left = StyleValue(x);
    e->top = StyleValue(y);
    e->width = StyleValue(w);
    e->height = StyleValue(h);
    return e;
}

inline Element* withBackground(Element* e, float r, float g, float b, float a = 1.0f)
{
    e->background[0] = r;
    e->background[1] = g;
    e->background[2] = b;
    e->background[3] = a;
    e->hasBackground = 1;
    return e;
}

}  // namespace testing_nanovg

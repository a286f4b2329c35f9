// Velmor::Interface: the editor's main panel under the root window. It fills the window, paints
// the editor's background and drops input while the tree's record bindings may be stale.
#pragma once

#include "toolkit/element.h"

#include <cstdint>

namespace Velmor {

// Elements of the room view bind plain pointers to scene records in every frame's beforeDraw.
// Adding or removing records raises Controller::revision; from then until the next frame has
// bound again, every input event stops here (and asks for a repaint). The room view and the
// control panel become its children, in that order, so the panel lies on top and is hit first.
// [main; input under the editor's exclusive hold, beforeDraw under its shared hold]
class Interface : public Element {
public:
    explicit Interface(Element* parent);

    // The input gate, then each handler's default dispatch.
    void onMouseDown(Dynamic::Event& event) override;
    void onMouseUp(Dynamic::Event& event) override;
    void onMouseMove(Dynamic::Event& event) override;
    void onDrag(Dynamic::Event& event) override;
    void onScroll(Dynamic::Event& event) override;
    void onKeyDown(Dynamic::Event& event) override;
    void onKeyUp(Dynamic::Event& event) override;

    // Takes the scene's revision as the one the children bind to this frame, then hands down.
    void beforeDraw(Dynamic::Event& event) override;

    // Open while the last frame saw the scene's current revision. Closed without a model.
    bool acceptsInput() const;

    // Controller::revision at the start of the last frame; all bits set (no revision the
    // scene reaches) until the first frame, so input before it is dropped.
    uint32_t seenRevision = UINT32_MAX;

private:
    // True, with the event stopped and a repaint asked for, when the gate is closed.
    bool dropped(Dynamic::Event& event);
};

}  // namespace Velmor

// The default input dispatch of Element: each handler runs its listeners, then offers the event
// to the visible children from the last (front-most) to the first while `propagate` stays set.
#include "toolkit/element.h"

namespace {

// Visits the visible children front to back while the event propagates. By index, so that a
// handler that appends children or shortens the list does not invalidate the walk.
template <typename Visit>
void walkChildren(const std::vector<Element*>& children, Dynamic::Event& event, Visit visit)
{
    if (!event.propagate)
        return;
    for (size_t i = children.size(); i-- > 0;) {
        if (i >= children.size())
            continue;
        Element& child = *children[i];
        if (child.visible)
            visit(child);
        if (!event.propagate)
            return;
    }
}

bool tookLastPress(const Element& child, const Dynamic::Event& event)
{
    return child.pressId == event.pressCounter;
}

}  // namespace

void Element::onMouseDown(Dynamic::Event& event)
{
    runListeners(HandlerKey::onMouseDown, event);
    walkChildren(children, event, [&](Element& child) {
        if (!child.containsPoint(event.pointer))
            return;
        child.pressId = event.pressCounter;
        child.onMouseDown(event);
    });
}

void Element::onMouseUp(Dynamic::Event& event)
{
    runListeners(HandlerKey::onMouseUp, event);
    walkChildren(children, event, [&](Element& child) {
        if (child.containsPoint(event.pointer))
            child.onMouseUp(event);
    });
}

void Element::onScroll(Dynamic::Event& event)
{
    runListeners(HandlerKey::onScroll, event);
    walkChildren(children, event, [&](Element& child) {
        if (child.containsPoint(event.pointer))
            child.onScroll(event);
    });
}

void Element::onDrag(Dynamic::Event& event)
{
    if (cursor != Dynamic::kCursorNone)
        event.cursor = cursor;
    runListeners(HandlerKey::onDrag, event);
    walkChildren(children, event, [&](Element& child) {
        if (tookLastPress(child, event))
            child.onDrag(event);
    });
}

void Element::onKeyDown(Dynamic::Event& event)
{
    runListeners(HandlerKey::onKeyDown, event);
    walkChildren(children, event, [&](Element& child) {
        if (tookLastPress(child, event))
            child.onKeyDown(event);
    });
}

void Element::onKeyUp(Dynamic::Event& event)
{
    runListeners(HandlerKey::onKeyUp, event);
    walkChildren(children, event, [&](Element& child) {
        if (tookLastPress(child, event))
            child.onKeyUp(event);
    });
}

void Element::onMouseEnter(Dynamic::Event& event)
{
    if (debugOutline) {
        outlined = 1;
        onChange(event);
    }
    runListeners(HandlerKey::onMouseEnter, event);
    walkChildren(children, event, [&](Element& child) {
        if (!child.containsPoint(event.pointer) || child.hovered)
            return;
        child.hovered = 1;
        child.onMouseEnter(event);
    });
}

void Element::onMouseLeave(Dynamic::Event& event)
{
    if (debugOutline) {
        outlined = 0;
        onChange(event);
    }
    runListeners(HandlerKey::onMouseLeave, event);
    walkChildren(children, event, [&](Element& child) {
        if (child.containsPoint(event.pointer) || !child.hovered)
            return;
        child.hovered = 0;
        child.onMouseLeave(event);
    });
}

void Element::onMouseMove(Dynamic::Event& event)
{
    if (cursor != Dynamic::kCursorNone)
        event.cursor = cursor;
    runListeners(HandlerKey::onMouseMove, event);
    // Only the left and right buttons drag; a middle button alone leaves motion as motion.
    const bool dragging = event.leftButton.held() || event.rightButton.held();
    walkChildren(children, event, [&](Element& child) {
        const bool was = child.hovered != 0;
        const bool hit = child.containsPoint(event.pointer);
        if (dragging && tookLastPress(child, event)) {
            child.onDrag(event);
        } else if (hit && !was) {
            child.hovered = 1;
            child.onMouseEnter(event);
            child.onMouseMove(event);
        } else if (!hit && was) {
            child.hovered = 0;
            child.onMouseLeave(event);
        } else if (hit) {
            child.onMouseMove(event);
        }
    });
}

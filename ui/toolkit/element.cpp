// Element's tree bookkeeping: construction into the parent, destruction of the children and of
// an adopted view transform, listener registration, hit tests, the container rect, and the
// default per-frame hand-down and change bubbling.
#include "toolkit/element.h"

#include <utility>

Element::Element(Element* parent_)
{
    // A root keeps its null window and model until its owner sets them.
    if (parent_ == nullptr)
        return;
    // The parent now owns this element and will delete it, so an element with a parent must be
    // created with new.
    parent_->addChild(this);
    parent = parent_;
    window = parent_->window;
    model = parent_->model;
    debugOutline = parent_->debugOutline;
}

Element::~Element()
{
    // Children go first because their view may still point to the transform released next.
    destroyChildren();
    releaseOwnedView();
}

void Element::releaseOwnedView()
{
    if (ownedView == nullptr)
        return;
    // A view pointed at some other transform since the adoption is left alone.
    if (view == ownedView)
        view = nullptr;
    if (destroyOwnedView != nullptr)
        destroyOwnedView(ownedView);
    ownedView = nullptr;
    destroyOwnedView = nullptr;
}

void Element::destroyChildren()
{
    // A child's destructor does not touch this list, so the walk stays valid while deleting.
    for (Element* child : children)
        delete child;
    children.clear();
}

void Element::addChild(Element* child)
{
    children.push_back(child);
}

void Element::addEventListener(HandlerKey key, Listener callback)
{
    addListener(listeners, key, std::move(callback));
}

void Element::adoptView(ViewTransform* transform, void (*destroy)(ViewTransform*))
{
    // Adopting the same transform again must not destroy it; only the destroy function is
    // replaced.
    if (transform != ownedView)
        releaseOwnedView();
    ownedView = transform;
    destroyOwnedView = destroy;
    view = transform;
}

void Element::setBorderColor(const ColorRecord& color)
{
    borderColor[0] = color.r;
    borderColor[1] = color.g;
    borderColor[2] = color.b;
    borderColor[3] = color.a;
    uniformBorderColor = color.isSet;
}

void Element::setBackground(const ColorRecord& color)
{
    background[0] = color.r;
    background[1] = color.g;
    background[2] = color.b;
    background[3] = color.a;
    hasBackground = color.isSet;
}

bool Element::containsPoint(const Pos& p) const
{
    return rect.x <= p.x && p.x <= rect.x + rect.width && rect.y <= p.y && p.y <= rect.y + rect.height;
}

bool Element::intersectsRect(const Rect& r) const
{
    // Strict comparisons make touching rects intersect: one spanning x 10 to 30 meets one starting
    // at 30.
    const bool apart =
        rect.x + rect.width < r.x || r.x + r.width < rect.x || rect.y + rect.height < r.y || r.y + r.height < rect.y;
    return !apart;
}

Rect Element::containerRect() const
{
    return parent != nullptr ? parent->rect : Rect {};
}

void Element::beforeDraw(Dynamic::Event& event)
{
    // Walking by index lets a child's update append siblings, which are then updated in the same
    // frame.
    for (size_t i = 0; i < children.size(); ++i) {
        Element* child = children[i];
        if (!child->visible)
            continue;
        // Set before the call so that the child's own update can already use the context.
        child->nanovg = event.nanovg;
        child->beforeDraw(event);
    }
}

void Element::onChange(Dynamic::Event& event)
{
    dirty = 1;
    if (parent != nullptr)
        parent->onChange(event);
}

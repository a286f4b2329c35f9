// The room element: its three containers, the record vectors it hands them every frame, and the
// press that stops at whatever element of the room took it.
#include "room/room.h"

#include "room/mics.h"
#include "room/sources.h"
#include "room/walls.h"
#include "scene/scene.h"

namespace Velmor {

namespace {

// The containers' shared set-up: a point at the room's origin with the room's transform.
template <typename Container>
Container* makeContainer(Room& room, const char* name)
{
    auto* container = new Container(&room);
    container->name = name;
    container->view = room.view;
    container->left = StyleValue(0.0f);
    container->top = StyleValue(0.0f);
    container->width = StyleValue(0.0f);
    container->height = StyleValue(0.0f);
    return container;
}

}  // namespace

bool anyVisibleChildContains(const Element& element, const Pos& p)
{
    for (const Element* child : element.children) {
        if (child->visible && child->containsPoint(p))
            return true;
    }
    return false;
}

Room::Room(Element* parent_) : Element(parent_)
{
    name = "Room";
    view = parent_ != nullptr ? parent_->view : nullptr;
    left = StyleValue(0.0f);
    top = StyleValue(0.0f);
    width = StyleValue(0.0f);
    height = StyleValue(0.0f);
    mics = makeContainer<Mics>(*this, "Mics");
    sources = makeContainer<Sources>(*this, "Sources");
    walls = makeContainer<Walls>(*this, "Walls");
}

void Room::onMouseDown(Dynamic::Event& event)
{
    Element::onMouseDown(event);
    event.propagate = 0;
}

bool Room::containsPoint(const Pos& p) const
{
    return anyVisibleChildContains(*this, p);
}

void Room::beforeDraw(Dynamic::Event& event)
{
    if (record != nullptr) {
        walls->records = &record->walls;
        sources->records = &record->sources;
        mics->records = &record->mics;
        walls->isVirtual = isVirtual;
        sources->isVirtual = isVirtual;
        mics->isVirtual = isVirtual;
    }
    Element::beforeDraw(event);
}

}  // namespace Velmor

// The virtual rooms container: one room element per listed room record, each shown as virtual;
// it takes no input.
#include "room/virtual_rooms.h"

#include "room/record_binding.h"
#include "room/room.h"
#include "scene/scene.h"

namespace Velmor {

VirtualRooms::VirtualRooms(Element* parent_) : Element(parent_)
{
    name = "VirtualRooms";
    view = parent_ != nullptr ? parent_->view : nullptr;
    left = StyleValue(0.0f);
    top = StyleValue(0.0f);
    width = StyleValue(0.0f);
    height = StyleValue(0.0f);
}

bool VirtualRooms::containsPoint(const Pos&) const
{
    return false;
}

void VirtualRooms::beforeDraw(Dynamic::Event& event)
{
    syncChildren<Room, RoomModel, false>(*this, rooms, 1, event);
}

}  // namespace Velmor

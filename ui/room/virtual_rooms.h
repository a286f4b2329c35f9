// Velmor::VirtualRooms: a container of further rooms drawn as virtual; nothing provides a list of
// them, so the room view's container shows nothing and takes no input.
#pragma once

#include "toolkit/element.h"

#include <vector>

struct RoomModel;

namespace Velmor {

// One Room per entry of `rooms`, each with `isVirtual` set. [main, scene held shared]
class VirtualRooms : public Element {
public:
    explicit VirtualRooms(Element* parent);

    bool containsPoint(const Pos& p) const override;  // always false
    void beforeDraw(Dynamic::Event& event) override;

    std::vector<RoomModel>* rooms = nullptr;
};

}  // namespace Velmor

// Velmor::Room: the element of one room record, holding the containers of its microphones,
// sources and walls; a press taken by any of them goes no further.
#pragma once

#include "toolkit/element.h"

#include <cstdint>

struct RoomModel;

namespace Velmor {

class Mics;
class Sources;
class Walls;

// Has no area of its own: its hit test is the union of its children. Children in order: Mics,
// Sources, Walls (microphones drawn first, walls on top and offered presses first). The room
// view binds `record` every frame; the Room hands the record's vectors to the containers.
// Input [main, scene held exclusive], the frame [main, scene held shared].
class Room : public Element {
public:
    explicit Room(Element* parent);

    void onMouseDown(Dynamic::Event& event) override;
    bool containsPoint(const Pos& p) const override;
    void beforeDraw(Dynamic::Event& event) override;

    uint8_t isVirtual = 0;
    RoomModel* record = nullptr;
    uint32_t boundRevision = UINT32_MAX;  // the scene's revision when `record` was bound
    Walls* walls = nullptr;
    Sources* sources = nullptr;
    Mics* mics = nullptr;
};

// True when a visible child of `element` contains `p`: the hit test of the room view's
// containers, which have no area of their own.
bool anyVisibleChildContains(const Element& element, const Pos& p);

}  // namespace Velmor

// Velmor::World: the room view. The plan of the shared scene with its metre grid, the room and
// the logo; the floor's gestures (selection, rubber band, new walls, moves, pan, zoom, keys).
#pragma once

#include "base/pos.h"
#include "toolkit/element.h"
#include "toolkit/style.h"

#include <cstdint>
#include <vector>

struct RoomModel;
struct WallModel;
namespace Elements {
class Grid;
class Svg;
}  // namespace Elements

namespace Velmor {

class Room;
class VirtualRooms;

// The first child of the Interface, filling it. It owns the view transform every element of the
// room view reaches through `view`; the scene's View is the truth, copied into the transform at
// every frame and written back at every onChange. Children: grid, room, virtual rooms, logo.
// Input handlers run [main, scene held exclusive], the frame [main, scene held shared].
class World : public Element {
public:
    explicit World(Element* parent);

    void onMouseDown(Dynamic::Event& event) override;
    void onMouseUp(Dynamic::Event& event) override;
    void onDrag(Dynamic::Event& event) override;
    void onKeyDown(Dynamic::Event& event) override;
    void beforeDraw(Dynamic::Event& event) override;
    void draw(Dynamic::Event& event) override;
    void onChange(Dynamic::Event& event) override;

    // The grid's listeners: the right button drags the view; the wheel pans, with Control or
    // Super it zooms about the pointer.
    void onPanDrag(Dynamic::Event& event);
    void onWheel(Dynamic::Event& event);
    void zoomAt(Dynamic::Event& event);

    // The drag of the selection that the floor, the markers and the wall ends share: moves
    // everything selected by the event's movement in metres; when that marks the room, the
    // move edit (Controller dirty and modified) and, for the release's snap, a note that this
    // gesture moved something. `from` is any element of the room view. True when it moved.
    static bool dragSelection(Element& from, Dynamic::Event& event);

    // The scene edit operations of the gestures: plain functions of the room's records.
    // Clears every selection id that differs from `id` (all bits set clear everything).
    static void deselectOthers(RoomModel& room, uint32_t id);
    // The rubber band's selection of the records strictly inside the rectangle `a`..`b`, with
    // the press's `id`; records that leave it lose that id again, other ids stay.
    static void selectInRect(RoomModel& room, Pos a, Pos b, uint32_t id);
    static void selectWallsInRect(RoomModel& room, Pos a, Pos b, uint32_t id);
    // Moves everything selected by `d` metres with the records' flags; the connected ends of
    // unselected walls follow a selected wall. True when anything moved.
    static bool moveSelection(RoomModel& room, Pos d);
    static bool moveSelectedWalls(RoomModel& room, Pos d);
    // Snaps the moving wall ends (selected, or of a selected wall) onto the nearest resting end
    // within `threshold` metres: coincident moving ends, with the resting ends on them, go as
    // one group onto one target, never onto an end of a wall attached to the group, whatever
    // the records' order. A moved end marks its wall dirty. True when any end moved.
    static bool snapSelectedVertices(std::vector<WallModel>& walls, float threshold);
    // Removes walls shorter than `threshold` metres and both walls of every pair with the same
    // ends; when the wall count changed, marks the room and sets every source up again.
    static void removeShortWalls(RoomModel& room, float threshold);

    Elements::Grid* grid = nullptr;
    Room* room = nullptr;
    VirtualRooms* virtualRooms = nullptr;
    ColorRecord bandFill {1.0f, 1.0f, 1.0f, 0.1f};
    Pos bandStart;  // metres
    Pos bandEnd;  // metres
    uint8_t bandActive = 0;
    Elements::Svg* logo = nullptr;
    // A drag of this gesture moved the selection; the release snaps only then.
    uint8_t selectionMoved = 0;
};

}  // namespace Velmor

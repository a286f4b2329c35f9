// The room view: its children and transform, the floor's gestures (selection, rubber band, new
// walls, moves, the release's snap and clean-up, Delete and "m"), panning, zooming and the view.
#include "room/world.h"

#include "engine/controller.h"
#include "engine/edit_protocol.h"
#include "room/logo.h"
#include "room/room.h"
#include "room/sources.h"
#include "room/view_transform.h"
#include "room/virtual_rooms.h"
#include "toolkit/grid.h"
#include "toolkit/svg.h"

#include "nanovg.h"

#include <algorithm>
#include <cmath>

namespace Velmor {

namespace {

// Turns presses, drags, keys and wheel steps over the plan into edits of the scene's records. A
// press sets up the gesture, drags stretch the band or move the selection, and the release snaps,
// cleans up and marks the edit; bandActive and selectionMoved carry the state between them. A
// selected record holds a non-zero id, such as the number of the press that selected it.
// beforeDraw copies the scene's view into the transform and onChange copies it back, so a handler
// that changes the transform has to call onChange before the next frame or lose the change.
constexpr uint32_t kNoPressId = UINT32_MAX;  // no press carries it: clears every selection
constexpr float kSnapPixels = 5.0f;
constexpr float kShortWallMetres = 0.05f;
constexpr float kWheelPanPixels = 20.0f;
// y is negative because metres count upwards and pixels downwards.
const Pos kFallbackScale(10.0f, -10.0f);  // the default room's view

bool finiteNonZero(float v)
{
    return std::isfinite(v) && v != 0.0f;
}

float vectorLength(Pos v)
{
    return std::sqrt(v.x * v.x + v.y * v.y);
}

// True while a source's name field has the keyboard: the keys are the user's typing then.
bool textFieldHasKeyboard(const Room& room, const Dynamic::Event& event)
{
    if (room.sources == nullptr)
        return false;
    // The cast is unchecked: it relies on every child of room.sources being a Source.
    for (const Element* child : room.sources->children) {
        if (child->visible && static_cast<const Source*>(child)->nameFieldHasKeyboard(event))
            return true;
    }
    return false;
}

}  // namespace

World::World(Element* parent_) : Element(parent_)
{
    name = "World";
    width = StyleValue(1.0f, StyleUnit::fractionInsideMargins);
    height = StyleValue(1.0f, StyleUnit::fractionInsideMargins);

    ViewTransform* transform = makeOwnedViewTransform(*this);
    view = transform;

    grid = new Elements::Grid(this);
    grid->name = "Grid";
    grid->lineColor = ColorRecord(1.0f, 1.0f, 1.0f, 0.1f);
    grid->lineWidth = StyleValue(1.0f);
    grid->spacing = StyleValue(10.0f);
    grid->spacingVector = Pos();
    grid->origin = Pos(0.0f, 0.0f);
    grid->left = StyleValue(0.0f);
    grid->top = StyleValue(0.0f);
    grid->width = StyleValue(1.0f, StyleUnit::fractionInsideMargins);
    grid->height = StyleValue(1.0f, StyleUnit::fractionInsideMargins);
    grid->addEventListener(HandlerKey::onDrag, [this](Dynamic::Event& event) { onPanDrag(event); });
    grid->addEventListener(HandlerKey::onScroll, [this](Dynamic::Event& event) { onWheel(event); });

    room = new Room(this);

    virtualRooms = new VirtualRooms(this);
    virtualRooms->name = "VirtualRooms";
    virtualRooms->view = transform;
    virtualRooms->left = StyleValue(0.0f);
    virtualRooms->top = StyleValue(0.0f);
    virtualRooms->width = StyleValue(0.0f);
    virtualRooms->height = StyleValue(0.0f);

    logo = new Elements::Svg(this, logoSvg);
    logo->left = StyleValue(kLogoLeft);
    logo->top = StyleValue(kLogoTop);
    logo->width = StyleValue(kLogoWidth);
    logo->height = StyleValue(kLogoHeight);
}

bool World::dragSelection(Element& from, Dynamic::Event& event)
{
    if (from.model == nullptr || from.view == nullptr)
        return false;
    Controller& scene = *from.model;
    const bool moved = moveSelection(scene.room, from.view->metresOfMovement(event.moveDelta));
    if (scene.room.dirty) {
        scene.dirty = true;
        scene.modified = 1;
    }
    if (moved) {
        if (auto* world = dynamic_cast<World*>(from.view->owner))
            world->selectionMoved = 1;
    }
    return moved;
}

void World::onMouseDown(Dynamic::Event& event)
{
    // A band ends at any press that reaches the room view, also when its release went elsewhere.
    bandActive = 0;
    selectionMoved = 0;
    Element::onMouseDown(event);
    // The base call above comes first, so a press that was stopped there has cleared propagate,
    // and the floor then leaves the selection alone.
    if (!event.propagate || !event.leftButton.held() || model == nullptr)
        return;
    RoomModel& scene = model->room;
    if (!event.shiftKey.held())
        deselectOthers(scene, kNoPressId);
    const Pos pointer = view->toWorld(event.pointer);
    if (event.controlKey.held() || event.superKey.held()) {
        bandActive = 1;
        bandStart = pointer;
        bandEnd = pointer;
    }
    if (!Dynamic::isDoubleClick(event.leftButton)) {
        onChange(event);
        return;
    }
    // A new wall on the floor: its free end (id 1) follows the drag that goes on from here.
    deselectOthers(scene, event.pressCounter);
    // Both ends start at the pointer, so the wall has no length yet. If the button is released
    // without a drag, removeShortWalls takes it away again, as 0 is below 0.05 m.
    WallPoint start;
    start.pos = pointer;
    WallPoint end;
    end.pos = pointer;
    end.selected = 1;
    // Added after the deselection, which would otherwise clear the free end's id 1 unless it
    // happened to equal the press's number.
    scene.addWall(start, end);
    model->markEdit(SceneChange::wallAdded);
    event.propagate = 0;
    onChange(event);
}

void World::onMouseUp(Dynamic::Event& event)
{
    if (model != nullptr) {
        RoomModel& scene = model->room;
        if (bandActive) {
            bandEnd = view->toWorld(event.pointer);
            bandActive = 0;
            onChange(event);
        }
        // Only a drag that moved something snaps: a plain click must not pull an end over. A
        // snapped end is a moved end, heard and saved as one.
        if (selectionMoved && snapSelectedVertices(scene.walls, view->metresOfLength(kSnapPixels)))
            model->markEdit(SceneChange::wallEndsMoved);
        selectionMoved = 0;
        // Runs after the snap, because snapping can pull a wall's ends together or lay one wall
        // over another, and both cases are to go in the same release.
        removeShortWalls(scene, kShortWallMetres);
        model->markEdit(SceneChange::roomMouseUp);
        onChange(event);
    }
    Element::onMouseUp(event);
}

void World::onDrag(Dynamic::Event& event)
{
    if (!event.leftButton.held() || model == nullptr) {
        Element::onDrag(event);
        return;
    }
    if (bandActive) {
        bandEnd = view->toWorld(event.pointer);
        // Tested afresh from the band's start on each drag event. Selections kept with Shift carry
        // other ids, so a shrinking band does not take them away.
        selectInRect(model->room, bandStart, bandEnd, event.pressCounter);
        onChange(event);
    }
    // The base call comes first: if a child has moved the selection and stopped the event, moving
    // it here too would double the distance.
    Element::onDrag(event);
    if (event.propagate && !bandActive) {
        dragSelection(*this, event);
        onChange(event);
    }
}

void World::onKeyDown(Dynamic::Event& event)
{
    if (model != nullptr && !textFieldHasKeyboard(*room, event)) {
        RoomModel& scene = model->room;
        if (event.deleteKey.held()) {
            bool marked = false;
            for (WallModel& wall : scene.walls) {
                // One selected end is enough to delete a wall, so Delete on a selected corner
                // takes every wall with a selected end there. Plain assignment also clears marks
                // left from before.
                wall.deleteMark = wall.selected != 0 || wall.start.selected != 0 || wall.end.selected != 0;
                marked = marked || wall.deleteMark;
            }
            for (MicModel& mic : scene.mics) {
                mic.deleteMark = mic.selected != 0;
                marked = marked || mic.deleteMark;
            }
            for (SourceModel& source : scene.sources) {
                source.deleteMark = source.selected != 0;
                marked = marked || source.deleteMark;
            }
            if (marked)
                scene.dirty = 1;
            scene.removeMarked(model->simulations);
            model->markEdit(SceneChange::recordsDeleted);
            onChange(event);
        }
        if (event.lastChar == 'm') {
            scene.addMic(view->toWorld(event.pointer), 1, Pos(-4.371139e-8f, 1.0f), 1, 1, 0.0f);
            model->markEdit(SceneChange::micAdded);
            onChange(event);
        }
    }
    Element::onKeyDown(event);
}

void World::beforeDraw(Dynamic::Event& event)
{
    if (model != nullptr) {
        // A loaded view with a zero or non-finite scale would divide by zero in every
        // conversion; the transform shows such a scene at the default scale instead.
        const View& sceneView = model->view;
        const bool usable = finiteNonZero(sceneView.scale.x) && finiteNonZero(sceneView.scale.y) &&
            std::isfinite(sceneView.center.x) && std::isfinite(sceneView.center.y);
        // Only the transform gets the substitute; the scene's own view stays as loaded until the
        // next onChange writes the transform back.
        view->center = usable ? sceneView.center : Pos(0.0f, 0.0f);
        view->scale = usable ? sceneView.scale : kFallbackScale;
        room->record = &model->room;
        room->boundRevision = model->revision;
    }
    // One cell is one metre: a scale of 10 puts a line every 10 pixels.
    grid->spacingVector = view->scale;
    grid->origin = view->toPixel(Pos(0.0f, 0.0f));
    // The grid fades as the view zooms out: scale (10, -10) has length 14.14 and gives 0.028, and
    // from length 25 on the cap of 0.05 holds.
    const double alpha = static_cast<double>(vectorLength(view->scale)) * 0.05 / 25.0;
    grid->lineColor.a = std::min(static_cast<float>(alpha), 0.05f);
    Element::beforeDraw(event);
}

void World::draw(Dynamic::Event& event)
{
    Element::draw(event);
    if (!bandActive || bandFill.a == 0.0f || nanovg == nullptr)
        return;
    const Pos a = view->toPixel(bandStart);
    const Pos b = view->toPixel(bandEnd);
    nvgBeginPath(nanovg);
    // The corners may lie either way round: (50, 80) to (20, 100) becomes x 20, y 80, width 30,
    // height 20.
    nvgRect(nanovg, std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y));
    nvgFillColor(nanovg, nvgRGBAf(bandFill.r, bandFill.g, bandFill.b, bandFill.a));
    nvgFill(nanovg);
}

void World::onChange(Dynamic::Event& event)
{
    if (model != nullptr) {
        model->view.center = view->center;
        model->view.scale = view->scale;
        model->view.center.isSet = 1;
        model->view.scale.isSet = 1;
    }
    Element::onChange(event);
}

void World::onPanDrag(Dynamic::Event& event)
{
    if (!event.rightButton.held())
        return;
    // Divided by the scale to get metres: 20 pixels right and down at (10, -10) add 2 and -2 to
    // the centre, and the plan stays under the pointer.
    view->center.x += event.moveDelta.x / view->scale.x;
    view->center.y += event.moveDelta.y / view->scale.y;
    onChange(event);
}

void World::onWheel(Dynamic::Event& event)
{
    const Pos s = event.scrollDelta;
    if (event.controlKey.held() || event.superKey.held()) {
        zoomAt(event);
    } else if (event.shiftKey.held()) {
        // Shift swaps the axes, so a plain vertical wheel pans sideways.
        view->center.x += s.y / view->scale.x * kWheelPanPixels;
        view->center.y += s.x / view->scale.y * kWheelPanPixels;
    } else {
        view->center.x += s.x / view->scale.x * kWheelPanPixels;
        view->center.y += s.y / view->scale.y * kWheelPanPixels;
    }
    onChange(event);
}

void World::zoomAt(Dynamic::Event& event)
{
    const Pos s0 = view->scale;
    const Pos c0 = view->center;
    const Pos mid = view->mid();
    const Pos offset(event.pointer.x - mid.x, event.pointer.y - mid.y);
    // tanh keeps the factor between 0 and 2 however large the scroll: a step of 1 gives about 1.1,
    // and -1 about 0.9.
    const auto f = static_cast<float>(1.0 + std::tanh(0.1 * static_cast<double>(event.scrollDelta.y)));
    if (!std::isfinite(f))
        return;
    Pos k(s0.x * f, s0.y * f);
    // The limits compare lengths, so the negative y does not matter, and they replace both axes at
    // once. A factor that rounds to 0 ends at minScale, before the divisions below.
    if (vectorLength(k) > vectorLength(view->maxScale))
        k = view->maxScale;
    if (vectorLength(k) < vectorLength(view->minScale))
        k = view->minScale;
    view->scale = k;
    // Keeps the plan point under the pointer in place: 100 pixels from the middle, going from
    // scale 10 to 20, moves the centre by 5 - 10 = -5. It uses the limited scale, so once a limit
    // is reached nothing shifts.
    view->center = Pos(c0.x + offset.x / k.x - offset.x / s0.x, c0.y + offset.y / k.y - offset.y / s0.y);
}

}  // namespace Velmor

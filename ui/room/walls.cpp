// The walls of the room view: the container's binding, a wall's hit test, selection and stroke,
// and the wall ends' selection, drag, hover and the double click that starts a new wall.
#include "room/walls.h"

#include "engine/controller.h"
#include "room/record_binding.h"
#include "room/room.h"
#include "room/view_transform.h"
#include "room/world.h"
#include "scene/scene.h"
#include "scene/wall_model.h"

#include "nanovg.h"

#include <cmath>
#include <initializer_list>

namespace Velmor {

namespace {

constexpr float kVertexRadius = 6.0f;  // pixels
constexpr float kVertexHoverRadius = 10.0f;  // pixels
constexpr double kCornerDistance = 0.1;  // metres: ends this close are one corner

// Record ids are signed; the press counter is not. The bits are what matters.
int32_t selectionId(const Dynamic::Event& event)
{
    return static_cast<int32_t>(event.pressCounter);
}

bool bothEndsSelected(const WallModel& wall)
{
    return wall.start.selected != 0 && wall.end.selected != 0;
}

// A wall counts as selected once both of its ends are, and then stays so until a deselection.
void selectThroughEnds(WallModel& wall)
{
    if (wall.selected == 0 && bothEndsSelected(wall))
        wall.selected = 1;
}

bool visibleVertexContains(const Wall& wall, const Pos& p)
{
    for (const Vertex* vertex : {wall.startVertex, wall.endVertex}) {
        if (vertex->visible && vertex->containsPoint(p))
            return true;
    }
    return false;
}

}  // namespace

Walls::Walls(Element* parent_) : Element(parent_)
{
    name = "Walls";
    view = parent_ != nullptr ? parent_->view : nullptr;
    left = StyleValue(0.0f);
    top = StyleValue(0.0f);
    width = StyleValue(0.0f);
    height = StyleValue(0.0f);
}

void Walls::onMouseDown(Dynamic::Event& event)
{
    Element::onMouseDown(event);
    event.propagate = 0;
}

bool Walls::containsPoint(const Pos& p) const
{
    return anyVisibleChildContains(*this, p);
}

void Walls::beforeDraw(Dynamic::Event& event)
{
    syncChildren<Wall, WallModel>(*this, records, isVirtual, event);
}

Wall::Wall(Element* parent_) : Element(parent_)
{
    name = "Wall";
    view = parent_ != nullptr ? parent_->view : nullptr;
    cursor = Dynamic::kCursorHand;
    left = StyleValue(0.0f);
    top = StyleValue(0.0f);
    width = StyleValue(1.0f, StyleUnit::fractionInsideMargins);
    height = StyleValue(1.0f, StyleUnit::fractionInsideMargins);
    startVertex = new Vertex(this);
    endVertex = new Vertex(this);
}

void Wall::onMouseDown(Dynamic::Event& event)
{
    Element::onMouseDown(event);
    // The vertices have had the press; it may have added a wall, and then `record` is stale.
    if (visibleVertexContains(*this, event.pointer))
        return;
    WallModel* wall = liveBinding(record, boundRevision, model);
    if (wall == nullptr || wall->selected != 0)
        return;
    if (segmentDistance(event.pointer) >= hitWidth)
        return;
    if (!event.shiftKey.held())
        World::deselectOthers(model->room, event.pressCounter);
    wall->selected = selectionId(event);
    onChange(event);
}

void Wall::onMouseEnter(Dynamic::Event& event)
{
    onChange(event);
    Element::onMouseEnter(event);
}

void Wall::onMouseLeave(Dynamic::Event& event)
{
    onChange(event);
    Element::onMouseLeave(event);
}

bool Wall::containsPoint(const Pos& p) const
{
    return segmentDistance(p) < hitWidth || visibleVertexContains(*this, p);
}

void Wall::beforeDraw(Dynamic::Event& event)
{
    if (record != nullptr) {
        selectThroughEnds(*record);
        startVertex->point = &record->start;
        endVertex->point = &record->end;
    }
    for (Vertex* vertex : {startVertex, endVertex}) {
        vertex->boundRevision = boundRevision;
        vertex->isVirtual = isVirtual;
    }
    Element::beforeDraw(event);
}

void Wall::draw(Dynamic::Event& event)
{
    if (record != nullptr && view != nullptr) {
        if (record->selected != 0 || bothEndsSelected(*record)) {
            strokeColor = selectedColor;
            strokeWidth = 2.0f;
        } else if (segmentDistance(event.pointer) < hitWidth) {
            strokeColor = hoverColor;
            strokeWidth = 2.0f;
        } else {
            strokeColor = normalColor;
            strokeWidth = 1.0f;
        }
        // No GL line smoothing around the stroke: NanoVG renders the paths at the end of the
        // frame with its own antialiasing, so GL state toggled here would never reach them.
        if (strokeColor.a != 0.0f && nanovg != nullptr) {
            const Pos a = view->toPixel(record->start.pos);
            const Pos b = view->toPixel(record->end.pos);
            nvgBeginPath(nanovg);
            nvgMoveTo(nanovg, a.x, a.y);
            nvgLineTo(nanovg, b.x, b.y);
            nvgStrokeColor(nanovg, nvgRGBAf(strokeColor.r, strokeColor.g, strokeColor.b, strokeColor.a));
            nvgStrokeWidth(nanovg, strokeWidth);
            nvgStroke(nanovg);
        }
    }
    Element::draw(event);
}

void Wall::onChange(Dynamic::Event& event)
{
    if (WallModel* wall = liveBinding(record, boundRevision, model))
        selectThroughEnds(*wall);
    Element::onChange(event);
}

float Wall::segmentDistance(const Pos& p) const
{
    const Pos a = startVertex->center;
    const Pos b = endVertex->center;
    const Pos d = minus(b, a);
    const float lengthSquared = dot(d, d);
    if (lengthSquared == 0.0f)
        return length(minus(p, a));
    float t = dot(minus(p, a), d) / lengthSquared;
    t = std::fmin(t, 1.0f);
    t = std::fmax(t, 0.0f);
    return length(minus(p, Pos(a.x + t * d.x, a.y + t * d.y)));
}

Vertex::Vertex(Element* parent_) : Elements::Circle(parent_)
{
    name = "Circle";
    view = parent_ != nullptr ? parent_->view : nullptr;
    fillColor = ColorRecord(1.0f, 1.0f, 1.0f, 0.25f);
    strokeColor = ColorRecord(0.0f, 0.0f, 0.0f, 0.0f, 0);
    strokeWidth = StyleValue(1.0f);
    center = Pos();
    radius = kVertexRadius;
}

void Vertex::onMouseDown(Dynamic::Event& event)
{
    if (!event.leftButton.held())
        return;
    WallPoint* here = liveBinding(point, boundRevision, model);
    if (here == nullptr || view == nullptr)
        return;
    RoomModel& room = model->room;

    if (Dynamic::isDoubleClick(event.leftButton)) {
        World::deselectOthers(room, event.pressCounter);
        WallPoint start;
        start.pos = here->pos;  // copied before the append moves every wall record
        start.selected = 0;
        WallPoint end;
        end.pos = view->toWorld(event.pointer);
        end.selected = 1;  // the free end follows the drag
        room.addWall(start, end);  // `here` and `record` may point into freed memory from now on
        // The wall-added edit: the revision also closes the input gate until the next frame
        // has bound every wall again.
        model->dirty = true;
        model->revision += 1;
        model->modified = 1;
        event.propagate = 0;
        onChange(event);
        return;
    }

    if (here->selected != 0)
        return;  // stays selected with the rest of the selection
    if (!event.shiftKey.held())
        World::deselectOthers(room, event.pressCounter);
    const int32_t id = selectionId(event);
    here->selected = id;
    const double x = here->pos.x;
    const double y = here->pos.y;
    for (WallModel& wall : room.walls) {
        for (WallPoint* end : {&wall.start, &wall.end}) {
            const double dx = static_cast<double>(end->pos.x) - x;
            const double dy = static_cast<double>(end->pos.y) - y;
            if (std::sqrt(dx * dx + dy * dy) < kCornerDistance)
                end->selected = id;
        }
    }
    onChange(event);
}

void Vertex::onDrag(Dynamic::Event& event)
{
    World::dragSelection(*this, event);
    event.propagate = 0;
    onChange(event);
}

void Vertex::onMouseEnter(Dynamic::Event& event)
{
    radius = kVertexHoverRadius;
    onChange(event);
}

void Vertex::onMouseLeave(Dynamic::Event& event)
{
    radius = kVertexRadius;
    onChange(event);
}

void Vertex::beforeDraw(Dynamic::Event& event)
{
    if (point != nullptr && view != nullptr) {
        center = view->toPixel(point->pos);
        fillColor.a = point->selected != 0 ? 1.0f : 0.25f;
    }
    width = StyleValue(2.0f * radius);
    height = StyleValue(2.0f * radius);
    left = StyleValue(center.x - radius);
    top = StyleValue(center.y - radius);
    Element::beforeDraw(event);
}

void Vertex::draw(Dynamic::Event& event)
{
    if (isVirtual)
        return;
    Elements::Circle::draw(event);
}

}  // namespace Velmor

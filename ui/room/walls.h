// Velmor::Walls, Velmor::Wall and Velmor::Vertex: the room view's walls, each a line between two
// draggable ends; a press selects, a drag moves the selection, a double click on an end extends.
#pragma once

#include "toolkit/circle.h"
#include "toolkit/element.h"
#include "toolkit/style.h"

#include <cstdint>
#include <vector>

struct WallModel;
struct WallPoint;

namespace Velmor {

class Vertex;

// One Wall per wall record, bound every frame; a press that reached any wall or end goes no
// further. Input [main, scene held exclusive], the frame [main, scene held shared].
class Walls : public Element {
public:
    explicit Walls(Element* parent);

    void onMouseDown(Dynamic::Event& event) override;
    bool containsPoint(const Pos& p) const override;
    void beforeDraw(Dynamic::Event& event) override;

    uint8_t isVirtual = 0;
    std::vector<WallModel>* records = nullptr;
};

// A wall: hit within `hitWidth` pixels of its segment; selected when its own id is set or both
// ends are; white, opaque and wider while selected or hovered. Children: the start and end
// vertices.
class Wall : public Element {
public:
    explicit Wall(Element* parent);

    void onMouseDown(Dynamic::Event& event) override;
    void onMouseEnter(Dynamic::Event& event) override;
    void onMouseLeave(Dynamic::Event& event) override;
    bool containsPoint(const Pos& p) const override;
    void beforeDraw(Dynamic::Event& event) override;
    void draw(Dynamic::Event& event) override;
    // Selects the wall through its ends while the binding is live, then bubbles.
    void onChange(Dynamic::Event& event) override;

    // Pixels from `p` to the segment between the vertices' centres of the last frame.
    float segmentDistance(const Pos& p) const;

    uint8_t isVirtual = 0;
    float strokeWidth = 1.0f;  // pixels
    ColorRecord strokeColor {1.0f, 1.0f, 1.0f, 0.75f};
    ColorRecord normalColor {1.0f, 1.0f, 1.0f, 0.75f};
    ColorRecord hoverColor {1.0f, 1.0f, 1.0f, 1.0f};
    ColorRecord selectedColor {1.0f, 1.0f, 1.0f, 1.0f};
    float hitWidth = 10.0f;  // pixels
    WallModel* record = nullptr;  // read outside the frame only through liveBinding
    uint32_t boundRevision = UINT32_MAX;  // the scene's revision when `record` was bound
    Vertex* startVertex = nullptr;
    Vertex* endVertex = nullptr;
};

// A wall end: a disc at the end's position, brighter while selected, larger while hovered. A
// left press selects it with every end within 0.1 m; a double click starts a new wall from it;
// a drag with either button moves the selection.
class Vertex : public Elements::Circle {
public:
    explicit Vertex(Element* parent);

    void onMouseDown(Dynamic::Event& event) override;
    void onDrag(Dynamic::Event& event) override;
    void onMouseEnter(Dynamic::Event& event) override;
    void onMouseLeave(Dynamic::Event& event) override;
    void beforeDraw(Dynamic::Event& event) override;
    void draw(Dynamic::Event& event) override;

    uint8_t isVirtual = 0;  // not drawn when set
    WallPoint* point = nullptr;  // read outside the frame only through liveBinding
    uint32_t boundRevision = UINT32_MAX;  // the scene's revision when `point` was bound
};

}  // namespace Velmor

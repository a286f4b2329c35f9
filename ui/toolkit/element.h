// Element: the base of everything the editor shows. A node of the retained tree that owns its
// children, carries box styles, a background and listeners, and passes input down the tree.
#pragma once

#include "base/pos.h"
#include "toolkit/event.h"
#include "toolkit/listeners.h"
#include "toolkit/style.h"

#include <cstdint>
#include <string>
#include <vector>

struct NVGcontext;
struct ViewTransform;
class Controller;
namespace Velmor {
class InterfaceWindow;
}

// Everything here runs on the host's UI thread [main]: input handlers while the editor holds
// the scene exclusively, `beforeDraw`, the layout passes and drawing while it holds it shared.
//
// A handler's default is a dispatch: the listeners keyed by it first, then the children
// concerned from the last to the first, while the event's `propagate` stays set. Presses set
// the `pressId` of every element they reach, so drags and keys later travel down exactly that
// chain. `onChange` goes the other way: it marks the element dirty and bubbles to the root.
class Element {
public:
    // Appends the new element to `parent`'s children (when there is one) and copies its
    // window, model and debug flag. [main]
    explicit Element(Element* parent);
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;
    // Deletes the children first to last, then an adopted view transform. [main]
    virtual ~Element();

    // Input handlers [main]; the defaults are the dispatches described above.
    virtual void onMouseDown(Dynamic::Event& event);
    virtual void onMouseUp(Dynamic::Event& event);
    virtual void onMouseMove(Dynamic::Event& event);
    virtual void onDrag(Dynamic::Event& event);
    virtual void onScroll(Dynamic::Event& event);
    virtual void onKeyDown(Dynamic::Event& event);
    virtual void onKeyUp(Dynamic::Event& event);
    virtual void onMouseEnter(Dynamic::Event& event);
    virtual void onMouseLeave(Dynamic::Event& event);

    // Hit tests against `rect`, edges included.
    virtual bool containsPoint(const Pos& p) const;
    virtual bool intersectsRect(const Rect& r) const;
    // The rect relative widths and heights refer to: the parent's; zero without a parent.
    virtual Rect containerRect() const;

    // Layout passes (layout.cpp), run on the root every frame in this order; each recurses
    // into the children itself. [main, scene held shared]
    virtual Rect measureContent();
    virtual Rect resolveSize();
    virtual void positionChildren();
    virtual void alignLines();
    virtual void computeContentBounds();
    virtual void applyScroll(float offset);

    // Per-frame update before layout; the default hands the frame's context to each visible
    // child and runs its `beforeDraw`. [main, scene held shared]
    virtual void beforeDraw(Dynamic::Event& event);
    // Draws the element itself (the default fills the background). [main, scene held shared]
    virtual void draw(Dynamic::Event& event);
    // Marks the element dirty and passes the notification to the parent. [main]
    virtual void onChange(Dynamic::Event& event);

    // Draws `element`, then its visible children back to front. [main, scene held shared]
    static void drawTree(Element& element, Dynamic::Event& event);
    // Dashed outlines in this element's context; nothing without one. [main]
    void drawDashedRect(const ColorRecord& color, float x, float y, float width, float height, float lineWidth,
                        float dash, float gap);
    void drawDashedLine(const ColorRecord& color, float x1, float y1, float x2, float y2, float dash, float gap);

    // Copy a colour record into the uniform border colour or the background, its flag into
    // `uniformBorderColor` or `hasBackground`. [main]
    void setBorderColor(const ColorRecord& color);
    void setBackground(const ColorRecord& color);

    // Appends `callback` to the group keyed `key`; an empty callback is not registered. [main]
    void addEventListener(HandlerKey key, Listener callback);
    // Makes this element the owner of `transform` (and its `view`): it is destroyed with
    // `destroy` after the children, which may point to it too. A transform adopted before is
    // destroyed at once. [main]
    void adoptView(ViewTransform* transform, void (*destroy)(ViewTransform*));

    // Placement against the parent's edges, replacing the flow position when set.
    StyleValue left;
    StyleValue right;
    StyleValue top;
    StyleValue bottom;
    StyleValue width;
    StyleValue height;
    StyleValue minWidth;
    StyleValue minHeight;
    StyleValue maxWidth;
    StyleValue maxHeight;
    StyleValue marginLeft;
    StyleValue marginRight;
    StyleValue marginTop;
    StyleValue marginBottom;
    float borderColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // r, g, b, a of all four sides when uniform
    uint8_t uniformBorderColor = 0;
    StyleValue borderWidth;  // when set, the width of all four sides
    Border borderLeft;
    Border borderRight;
    Border borderTop;
    Border borderBottom;
    float background[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // r, g, b, a
    uint8_t hasBackground = 0;
    uint32_t overflow = Overflow::none;
    uint32_t alignY = Align::start;
    uint32_t alignX = Align::start;
    uint32_t direction = Direction::column;
    uint32_t cursor = Dynamic::kCursorNone;  // asked for while the pointer moves over or drags it
    std::string name = "Element";  // the class name, for debugging
    std::vector<ListenerGroup> listeners;
    Velmor::InterfaceWindow* window = nullptr;  // the root; the root points to itself
    Element* parent = nullptr;
    Controller* model = nullptr;  // the shared scene, copied from the parent
    ViewTransform* view = nullptr;  // the room view's transform, set by its elements, not copied
    Rect rect;  // laid out every frame; hit tests between frames use the last one
    Rect contentRect;  // bounds of the visible children with their margins
    uint8_t visible = 1;  // invisible children are skipped by layout, dispatch and drawing
    float scrollOffset = 0.0f;  // pixels added to the children's y
    int32_t line = 0;  // flow line the parent put this element in
    uint32_t pressId = UINT32_MAX;  // press counter of the last press that reached this element
    NVGcontext* nanovg = nullptr;  // handed down by the parent's beforeDraw
    uint8_t dirty = 1;  // set by onChange, cleared once drawn
    uint8_t debugOutline = 0;  // when set, entering turns `outlined` on and leaving off
    uint8_t outlined = 0;
    uint8_t hovered = 0;  // kept by the parent's move, enter and leave dispatch
    std::vector<Element*> children;  // owned; drawn first to last, hit last to first

protected:
    void runListeners(HandlerKey key, Dynamic::Event& event) { ::runListeners(listeners, key, event); }
    // Deletes every child, first to last, and empties the list.
    void destroyChildren();

private:
    void addChild(Element* child);
    void releaseOwnedView();

    ViewTransform* ownedView = nullptr;
    void (*destroyOwnedView)(ViewTransform*) = nullptr;
};

// Dispatch through the element tree with recording elements: listeners before children,
// children front to back, the stop by `propagate`, focus by press id for drags and keys,
// enter, leave and move, cursors, hit tests, the frame's context handed down, and the tree's
// construction and destruction.
#include "toolkit/element.h"
#include "toolkit/interface_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Dynamic::Event;
using Velmor::InterfaceWindow;

namespace {

using Log = std::vector<std::string>;

// Logs "name.handler" for every handler it receives, then runs the default dispatch. When
// `stopAt` names the handler it clears `propagate` first.
struct Recorder : Element {
    Log& log;
    std::string stopAt;

    Recorder(Element* parent, const char* name_, Rect r, Log& log_) : Element(parent), log(log_)
    {
        name = name_;
        rect = r;
        addEventListener(HandlerKey::onMouseDown, [this](Event&) { log.push_back(name + ".listener"); });
    }
    ~Recorder() override { log.push_back(name + ".deleted"); }

    void note(const char* handler, Event& e)
    {
        log.push_back(name + "." + handler);
        if (stopAt == handler)
            e.propagate = 0;
    }
    void onMouseDown(Event& e) override { note("down", e), Element::onMouseDown(e); }
    void onMouseUp(Event& e) override { note("up", e), Element::onMouseUp(e); }
    void onMouseMove(Event& e) override { note("move", e), Element::onMouseMove(e); }
    void onDrag(Event& e) override { note("drag", e), Element::onDrag(e); }
    void onScroll(Event& e) override { note("scroll", e), Element::onScroll(e); }
    void onKeyDown(Event& e) override { note("keydown", e), Element::onKeyDown(e); }
    void onKeyUp(Event& e) override { note("keyup", e), Element::onKeyUp(e); }
    void onMouseEnter(Event& e) override { note("enter", e), Element::onMouseEnter(e); }
    void onMouseLeave(Event& e) override { note("leave", e), Element::onMouseLeave(e); }
};

// root (0, 0, 800, 600)
//   back (0, 0, 100, 100)          first child: hit last
//     b1 (0, 0, 50, 50)
//     b2 (25, 25, 50, 50)          overlaps b1 and front
//   front (50, 50, 100, 100)       overlaps back
struct Tree : testing::Test {
    Log log;
    InterfaceWindow root {800, 600};
    Recorder* back = new Recorder(&root, "back", Rect {0, 0, 100, 100}, log);
    Recorder* b1 = new Recorder(back, "b1", Rect {0, 0, 50, 50}, log);
    Recorder* b2 = new Recorder(back, "b2", Rect {25, 25, 50, 50}, log);
    Recorder* front = new Recorder(&root, "front", Rect {50, 50, 100, 100}, log);

    Tree()
    {
        root.rect = Rect {0, 0, 800, 600};
        root.addEventListener(HandlerKey::onMouseDown, [this](Event&) { log.push_back("root.listener"); });
        root.addEventListener(HandlerKey::onKeyDown, [this](Event&) { log.push_back("root.keydown"); });
    }

    Log take()
    {
        Log out;
        out.swap(log);
        return out;
    }
    void press(float x, float y)
    {
        root.motionInput(x, y);
        log.clear();
        root.mouseInput(Dynamic::kMouseButtonLeft, true);
    }
};

}  // namespace

TEST_F(Tree, APressRunsListenersFirstThenTheChildrenUnderThePointerFrontToBack)
{
    press(60, 60);
    const Log expected = {"root.listener", "front.down", "front.listener", "back.down",
                          "back.listener", "b2.down",    "b2.listener"};
    EXPECT_EQ(take(), expected);
    // Every element the press reached took it; b1 lies outside, the root is never marked.
    EXPECT_EQ(front->pressId, 1u);
    EXPECT_EQ(back->pressId, 1u);
    EXPECT_EQ(b2->pressId, 1u);
    EXPECT_EQ(b1->pressId, UINT32_MAX);
    EXPECT_EQ(root.pressId, UINT32_MAX);
}

TEST_F(Tree, DragsAndKeysFollowTheElementsThatTookTheLastPressWhereverThePointerIs)
{
    press(60, 60);
    log.clear();
    root.motionInput(500, 500);  // left held: drags, no enter or leave
    const Log drags = {"front.drag", "back.drag", "b2.drag"};
    EXPECT_EQ(take(), drags);
    root.keyboardInput('a', true);
    root.keyboardInput('a', false);
    const Log keys = {"root.keydown", "front.keydown", "back.keydown", "b2.keydown",
                      "front.keyup",  "back.keyup",    "b2.keyup"};
    EXPECT_EQ(take(), keys);

    // A press that no child takes leaves the keys to the root's listeners.
    root.mouseInput(Dynamic::kMouseButtonLeft, false);
    press(700, 500);
    log.clear();
    root.keyboardInput(Dynamic::kKeyShift, true);
    EXPECT_EQ(take(), Log {"root.keydown"});
}

TEST_F(Tree, AStopEndsTheWalkButNotTheListenerGroup)
{
    front->stopAt = "down";
    press(60, 60);
    EXPECT_EQ(take(), (Log {"root.listener", "front.down", "front.listener"}));
    EXPECT_EQ(back->pressId, UINT32_MAX);

    // A listener that clears propagate: the rest of its group runs, no child gets the event.
    front->stopAt.clear();
    root.addEventListener(HandlerKey::onMouseDown, [this](Event& e) {
        log.push_back("root.stopper");
        e.propagate = 0;
    });
    root.addEventListener(HandlerKey::onMouseDown, [this](Event&) { log.push_back("root.after"); });
    press(60, 60);
    EXPECT_EQ(take(), (Log {"root.listener", "root.stopper", "root.after"}));
    ASSERT_EQ(root.listeners.size(), 2u);  // one group per handler, in order of first registration
    EXPECT_EQ(root.listeners[0].key, HandlerKey::onMouseDown);
    EXPECT_EQ(root.listeners[0].callbacks.size(), 3u);
}

TEST_F(Tree, ReleasesAndTheWheelGoToTheChildrenUnderThePointer)
{
    press(10, 10);
    log.clear();
    root.motionInput(30, 30);  // left held: drags reach back and b1
    root.mouseInput(Dynamic::kMouseButtonLeft, false);
    root.scrollInput(0, 1);
    // b2 did not take the press but lies under the pointer.
    const Log expected = {"back.drag", "b1.drag", "back.up", "b2.up", "b1.up", "back.scroll", "b2.scroll", "b1.scroll"};
    EXPECT_EQ(take(), expected);
}

TEST_F(Tree, MotionEntersMovesAndLeavesByHitAndHoverState)
{
    struct Step {
        float x, y;
        Log expected;
    };
    const Step steps[] = {
        {10, 10, {"back.enter", "b1.enter", "back.move", "b1.move"}},
        {12, 10, {"back.move", "b1.move"}},
        {60, 60, {"front.enter", "front.move", "back.move", "b2.enter", "b2.move", "b1.leave"}},
        {700, 500, {"front.leave", "back.leave", "b2.leave"}},
        {700, 501, {}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.x << "," << s.y);
        root.motionInput(s.x, s.y);
        EXPECT_EQ(take(), s.expected);
    }
    EXPECT_EQ(back->hovered + b1->hovered + b2->hovered + front->hovered, 0);
}

TEST_F(Tree, OnlyTheLeftAndRightButtonsTurnMotionIntoDrags)
{
    for (uint32_t button : {Dynamic::kMouseButtonMiddle, Dynamic::kMouseButtonRight}) {
        SCOPED_TRACE(button);
        root.motionInput(700, 500);
        root.motionInput(10, 10);
        root.mouseInput(button, true);
        log.clear();
        root.motionInput(12, 12);
        const Log expected =
            button == Dynamic::kMouseButtonMiddle ? Log {"back.move", "b1.move"} : Log {"back.drag", "b1.drag"};
        EXPECT_EQ(take(), expected);
        root.mouseInput(button, false);
    }
}

TEST_F(Tree, AnInvisibleChildIsSkippedAndKeepsItsHoverUntilItIsVisibleAgain)
{
    root.motionInput(60, 60);
    front->visible = 0;
    log.clear();
    root.motionInput(700, 500);
    EXPECT_EQ(take(), (Log {"back.leave", "b2.leave"}));
    EXPECT_EQ(front->hovered, 1);
    front->visible = 1;
    root.motionInput(701, 500);
    EXPECT_EQ(take(), (Log {"front.leave"}));
    // Nor does an invisible child take a press.
    b2->visible = 0;
    press(60, 60);
    EXPECT_EQ(take(), (Log {"root.listener", "front.down", "front.listener", "back.down", "back.listener"}));
}

TEST_F(Tree, TheCursorIsTheOneAskedForByTheDeepestElementTheMotionReaches)
{
    back->cursor = Dynamic::kCursorLeftRight;
    b1->cursor = Dynamic::kCursorCrosshair;
    front->cursor = Dynamic::kCursorHand;
    struct Step {
        float x, y;
        uint32_t cursor;
    };
    const Step steps[] = {{10, 10, Dynamic::kCursorCrosshair},
                          {40, 60, Dynamic::kCursorLeftRight},
                          {140, 140, Dynamic::kCursorHand},
                          {700, 500, Dynamic::kCursorArrow}};
    for (const Step& s : steps) {
        root.motionInput(s.x, s.y);
        EXPECT_EQ(root.event.cursor, s.cursor) << s.x << "," << s.y;
    }
    // While dragging, the dragged chain asks, wherever the pointer is.
    press(10, 10);
    root.motionInput(700, 500);
    EXPECT_EQ(root.event.cursor, Dynamic::kCursorCrosshair);
}

TEST(HitTests, EdgesAreInsideAndTouchingRectsIntersect)
{
    Element e(nullptr);
    e.rect = Rect {10, 20, 30, 40};
    struct PointCase {
        float x, y;
        bool inside;
    };
    const PointCase points[] = {{10, 20, true},      {40, 60, true},       {40.001f, 60, false}, {25, 19.999f, false},
                                {9.999f, 30, false}, {25, 60.001f, false}, {25, 40, true}};
    for (const PointCase& p : points)
        EXPECT_EQ(e.containsPoint(Pos(p.x, p.y)), p.inside) << p.x << "," << p.y;
    struct RectCase {
        Rect r;
        bool meets;
    };
    const RectCase rects[] = {{{40, 60, 5, 5}, true},  {{0, 0, 10, 20}, true},  {{41, 20, 5, 5}, false},
                              {{0, 0, 9, 100}, false}, {{15, 61, 1, 1}, false}, {{0, 0, 100, 100}, true}};
    for (const RectCase& c : rects)
        EXPECT_EQ(e.intersectsRect(c.r), c.meets) << c.r.x << "," << c.r.y;
    // Without a parent the container is the zero rect.
    const Rect c = e.containerRect();
    EXPECT_EQ(c.width + c.height + c.x + c.y, 0.0f);
}

TEST(ElementTree, ChildrenCopyWindowModelAndDebugFlagButNotTheView)
{
    InterfaceWindow root(800, 600);
    Controller* scene = reinterpret_cast<Controller*>(&root);  // only compared, never read
    ViewTransform* transform = reinterpret_cast<ViewTransform*>(&root);
    root.model = scene;
    root.debugOutline = 1;
    root.view = transform;
    Element* a = new Element(&root);
    Element* b = new Element(a);
    EXPECT_EQ(b->window, &root);
    EXPECT_EQ(b->model, scene);
    EXPECT_EQ(b->parent, a);
    EXPECT_EQ(b->debugOutline, 1);
    EXPECT_EQ(b->view, nullptr);
    EXPECT_EQ(root.children, std::vector<Element*> {a});
    EXPECT_EQ(b->name, "Element");
    EXPECT_EQ(b->direction, Direction::column);
    EXPECT_EQ(b->overflow, Overflow::none);
    EXPECT_EQ(b->dirty, 1);
    EXPECT_EQ(b->borderLeft.width.isSet, 1);
    EXPECT_FLOAT_EQ(b->borderLeft.width.value, 1);
    b->setBorderColor(ColorRecord(1, 1, 1, 0.667f));
    EXPECT_EQ(b->uniformBorderColor, 1);
    EXPECT_FLOAT_EQ(b->borderColor[3], 0.667f);
    b->setBackground(ColorRecord(0.1f, 0.2f, 0.3f, 1, 0));
    EXPECT_EQ(b->hasBackground, 0);
    EXPECT_FLOAT_EQ(b->background[2], 0.3f);
    root.view = nullptr;
}

TEST(ElementTree, EnteringAnElementInDebugModeOutlinesItAndAsksForARepaint)
{
    InterfaceWindow root(800, 600);
    int64_t now = 0;
    root.setClock([&] { return now; });
    root.rect = Rect {0, 0, 800, 600};
    root.debugOutline = 1;
    int repaints = 0;
    root.addEventListener(HandlerKey::onChange, [&](Event&) { ++repaints; });
    Element* a = new Element(&root);
    a->rect = Rect {0, 0, 10, 10};
    root.motionInput(5, 5);
    EXPECT_EQ(a->outlined, 1);
    EXPECT_EQ(repaints, 1);
    now = 5000000;  // past the throttle
    root.motionInput(50, 50);
    EXPECT_EQ(a->outlined, 0);
    EXPECT_EQ(repaints, 2);
}

TEST(ElementTree, AnEmptyListenerIsNotRegistered)
{
    InterfaceWindow root(800, 600);
    root.addEventListener(HandlerKey::onMouseUp, Listener {});
    EXPECT_TRUE(root.listeners.empty());
    EXPECT_NO_THROW(root.mouseInput(Dynamic::kMouseButtonLeft, false));
}

TEST(ElementTree, BeforeDrawHandsTheFrameContextToVisibleChildren)
{
    InterfaceWindow root(800, 600);
    Element* a = new Element(&root);
    Element* hidden = new Element(&root);
    Element* deep = new Element(a);
    hidden->visible = 0;
    NVGcontext* context = reinterpret_cast<NVGcontext*>(&root);  // only handed on, never used
    root.event.nanovg = context;
    root.beforeDraw(root.event);
    EXPECT_EQ(a->nanovg, context);
    EXPECT_EQ(deep->nanovg, context);
    EXPECT_EQ(hidden->nanovg, nullptr);
    EXPECT_EQ(root.nanovg, nullptr);  // the root's own context is never set
}

namespace {
Log* viewLog = nullptr;
void destroyView(ViewTransform*)
{
    viewLog->push_back("view.destroyed");
}
}  // namespace

TEST(ElementTree, DeletingAnElementDeletesItsChildrenFirstToLastThenItsAdoptedView)
{
    Log log;
    viewLog = &log;
    ViewTransform* transform = reinterpret_cast<ViewTransform*>(&log);  // destroyed by the hook only
    {
        InterfaceWindow root(800, 600);
        Recorder* owner = new Recorder(&root, "owner", Rect {}, log);
        owner->adoptView(transform, destroyView);
        EXPECT_EQ(owner->view, transform);
        Recorder* c1 = new Recorder(owner, "c1", Rect {}, log);
        new Recorder(owner, "c2", Rect {}, log);
        new Recorder(c1, "c1a", Rect {}, log);
        c1->view = owner->view;  // children share the transform but never own it
        new Recorder(&root, "later", Rect {}, log);
    }
    // Each Recorder logs in its own destructor, before the Element part deletes its children;
    // the adopted view goes after all of them.
    const Log expected = {"owner.deleted", "c1.deleted",     "c1a.deleted",
                          "c2.deleted",    "view.destroyed", "later.deleted"};
    EXPECT_EQ(log, expected);
    viewLog = nullptr;
}

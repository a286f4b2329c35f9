// The Interface: it fills the root window with the editor's background, and its input gate
// drops every event (asking for a repaint) until a frame has seen the scene's revision, while
// pointer enter and leave pass.
#include "room/interface.h"

#include "engine/controller.h"
#include "toolkit/interface_window.h"
#include "toolkit/layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Dynamic::Event;
using Velmor::Interface;
using Velmor::InterfaceWindow;

namespace {

struct Gate : testing::Test {
    Controller controller;
    InterfaceWindow root {800, 600};
    Interface* interface = nullptr;
    Element* child = nullptr;
    std::vector<std::string> log;
    int changes = 0;

    Gate()
    {
        root.model = &controller;
        root.addEventListener(HandlerKey::onChange, [this](Event&) { ++changes; });
        root.changeInterval = 0;  // every change reaches the listener
        interface = new Interface(&root);
        // A probe child in place of the room view, whose own handlers would ask for repaints.
        for (Element* roomView : interface->children)
            delete roomView;
        interface->children.clear();
        child = new Element(interface);
        child->left = StyleValue(0.0f);
        child->top = StyleValue(0.0f);
        child->width = StyleValue(100.0f);
        child->height = StyleValue(100.0f);
        for (HandlerKey key : {HandlerKey::onMouseDown, HandlerKey::onMouseUp, HandlerKey::onMouseMove,
                               HandlerKey::onDrag, HandlerKey::onScroll, HandlerKey::onKeyDown, HandlerKey::onKeyUp,
                               HandlerKey::onMouseEnter, HandlerKey::onMouseLeave})
            child->addEventListener(key, [this, key](Event&) { log.push_back(nameOf(key)); });
        root.applyInitialSize();
        layoutTree(root);
        changes = 0;
    }

    static std::string nameOf(HandlerKey key)
    {
        // In HandlerKey's order.
        static const char* const names[] = {"down",    "up",    "move",  "drag", "scroll",
                                            "keydown", "keyup", "enter", "leave"};
        return names[static_cast<int>(key)];
    }

    void frame() { root.beforeDraw(root.event); }
    // Every gated kind of input once, over the child: move, press, drag, scroll, key, release.
    void everyInput()
    {
        root.motionInput(50, 50);
        root.mouseInput(1, true);
        root.motionInput(60, 60);  // a drag: the child took the press
        root.scrollInput(0, 1);
        root.keyboardInput('k', true);
        root.keyboardInput('k', false);
        root.mouseInput(1, false);
    }
};

TEST_F(Gate, TheInterfaceFillsTheRootWithTheEditorsBackground)
{
    EXPECT_EQ(interface->name, "Interface");
    EXPECT_EQ(interface->rect.x, 0.0f);
    EXPECT_EQ(interface->rect.y, 0.0f);
    EXPECT_EQ(interface->rect.width, 800.0f);
    EXPECT_EQ(interface->rect.height, 600.0f);
    EXPECT_EQ(interface->width.unit, StyleUnit::fractionInsideMargins);
    EXPECT_EQ(interface->hasBackground, 1);
    EXPECT_EQ(interface->background[0], 0.1f);
    EXPECT_EQ(interface->background[1], 0.1f);
    EXPECT_EQ(interface->background[2], 0.1f);
    EXPECT_EQ(interface->background[3], 1.0f);
}

TEST_F(Gate, InputBeforeTheFirstFrameIsDroppedAndAsksForARepaintEachTime)
{
    EXPECT_EQ(interface->seenRevision, UINT32_MAX);
    everyInput();
    // The pointer's entry passes; nothing else reaches the child.
    EXPECT_EQ(log, std::vector<std::string> {"enter"});
    EXPECT_EQ(changes, 7);
}

TEST_F(Gate, AFrameOpensTheGate)
{
    frame();
    EXPECT_EQ(interface->seenRevision, controller.revision);
    EXPECT_TRUE(interface->acceptsInput());
    everyInput();
    EXPECT_EQ(log, (std::vector<std::string> {"enter", "move", "down", "drag", "scroll", "keydown", "keyup", "up"}));
    EXPECT_EQ(changes, 0);
}

TEST_F(Gate, AStructuralChangeClosesTheGateUntilTheNextFrame)
{
    frame();
    root.motionInput(50, 50);
    log.clear();
    ++controller.revision;  // a record added or removed
    root.mouseInput(1, true);
    root.mouseInput(1, false);
    root.keyboardInput(Dynamic::kKeyDelete, true);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(changes, 3);
    frame();
    root.keyboardInput(Dynamic::kKeyDelete, false);
    root.mouseInput(1, true);
    EXPECT_EQ(log, (std::vector<std::string> {"down"}));  // the key-up went to no element: no press took it
}

TEST_F(Gate, PointerEnterAndLeaveOfTheInterfacePassWhileTheGateIsClosed)
{
    root.motionInput(50, 50);  // into the window and the child
    root.motionInput(900, 700);  // out of the window: the Interface's leave reaches the child
    EXPECT_EQ(log, (std::vector<std::string> {"enter", "leave"}));
}

TEST(InterfaceWithoutScene, DropsEveryEvent)
{
    InterfaceWindow root {800, 600};
    auto* interface = new Interface(&root);
    root.beforeDraw(root.event);
    EXPECT_FALSE(interface->acceptsInput());
    EXPECT_EQ(interface->seenRevision, UINT32_MAX);
}

}  // namespace

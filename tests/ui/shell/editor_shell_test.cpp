// The editor shell without the framework: the cursor table, the holds around input and frames,
// host calls only once the scene is free, the first frame's size, resizes, the pointer's
// deltas, the edit announcement, the idle tick's pending change, state changes and exceptions.
#include "room/editor_shell.h"

#include "engine/controller.h"
#include "hold_probe.h"
#include "room/interface.h"
#include "toolkit/interface_window.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using Dynamic::Event;
using Velmor::EditorShell;

namespace {

// Records every call the shell makes of the framework, with the scene's hold at that moment.
struct RecordingHost : Velmor::ShellHost {
    HoldProbe* probe = nullptr;
    std::vector<std::string> calls;
    std::vector<std::string> callsUnderHold;

    void note(const std::string& call)
    {
        calls.push_back(call);
        if (probe != nullptr && probe->state() != HoldState::free)
            callsUnderHold.push_back(call);
    }
    // The calls that start with `prefix`, in order.
    std::vector<std::string> callsOf(const std::string& prefix) const
    {
        std::vector<std::string> found;
        for (const std::string& c : calls) {
            if (c.rfind(prefix, 0) == 0)
                found.push_back(c);
        }
        return found;
    }

    void setEditorSize(uint32_t w, uint32_t h) override
    {
        note("editor " + std::to_string(w) + "x" + std::to_string(h));
    }
    void setCanvasSize(uint32_t w, uint32_t h) override
    {
        note("canvas " + std::to_string(w) + "x" + std::to_string(h));
    }
    void setCursor(uint32_t c) override { note("cursor " + std::to_string(c)); }
    void repaint() override { note("repaint"); }
    void editParameter(uint32_t i, bool started) override
    {
        note("edit " + std::to_string(i) + (started ? " begin" : " end"));
    }
    void setParameterValue(uint32_t i, float v) override
    {
        note("edit " + std::to_string(i) + " value " + std::to_string(static_cast<int>(v)));
    }
    void reportError(const char* what) override { note(std::string("error ") + what); }
};

// An element of the test's own under the Interface, at a fixed pixel box, with hooks into the
// frame's passes.
struct Spy : Element {
    std::function<void()> atBeforeDraw;
    std::function<void()> atDraw;

    Spy(Element* parent_, float x, float y, float w, float h) : Element(parent_)
    {
        name = "Spy";
        left = StyleValue(x);
        top = StyleValue(y);
        width = StyleValue(w);
        height = StyleValue(h);
    }
    void beforeDraw(Event& e) override
    {
        if (atBeforeDraw)
            atBeforeDraw();
        Element::beforeDraw(e);
    }
    void draw(Event& e) override
    {
        if (atDraw)
            atDraw();
        Element::draw(e);
    }
};

const std::vector<std::string> kFirstAnnouncement = {"edit 0 begin", "edit 0 value -1", "edit 0 end"};
const std::vector<std::string> kSecondAnnouncement = {"edit 0 begin", "edit 0 value 1", "edit 0 end"};

struct Shell : testing::Test {
    Controller controller;
    RecordingHost host;
    HoldProbe probe {controller.room.queue};  // goes before the controller, after the shell
    EditorShell shell {&controller, host};
    Spy* spy = new Spy(&shell.mainInterface(), 0, 0, 100, 100);

    Shell() { host.probe = &probe; }
    // No framework call of any test ran while the scene was held.
    void TearDown() override { EXPECT_TRUE(host.callsUnderHold.empty()) << host.callsUnderHold.front(); }

    Event& event() { return shell.root().event; }
    // A frame opens the Interface's gate; the calls it caused are forgotten.
    void openGate()
    {
        // As a first audio block would: the default room's marks are taken up, so the room
        // view's releases find no edit of their own to announce.
        controller.update();
        shell.frame(nullptr);
        ASSERT_TRUE(shell.mainInterface().acceptsInput());
        host.calls.clear();
    }
    void click(uint32_t button = 1)
    {
        shell.mouse(button, true);
        shell.mouse(button, false);
    }
};

TEST(CursorTable, CodesTwoToNineGiveTheFrameworksCursorsOneToEightAndEverythingElseTheArrow)
{
    EXPECT_EQ(Velmor::frameworkCursor(0), 0u);
    EXPECT_EQ(Velmor::frameworkCursor(1), 0u);
    for (uint32_t code = 2; code <= 9; ++code)
        EXPECT_EQ(Velmor::frameworkCursor(code), code - 1) << code;
    EXPECT_EQ(Velmor::frameworkCursor(Dynamic::kCursorClosedHand), 0u);  // the framework has none
    EXPECT_EQ(Velmor::frameworkCursor(11), 0u);
    EXPECT_EQ(Velmor::frameworkCursor(UINT32_MAX), 0u);
    EXPECT_EQ(Velmor::frameworkCursor(Dynamic::kCursorAntiDiagonal), Velmor::kFrameworkCursorCount - 1);
}

TEST_F(Shell, BuildsTheRootAtItsInitialSizeWithTheSceneAsModelAndTheInterfaceAsItsOnlyChild)
{
    EXPECT_EQ(shell.root().initialSize.width, 800.0f);
    EXPECT_EQ(shell.root().initialSize.height, 600.0f);
    EXPECT_EQ(shell.root().model, &controller);
    ASSERT_EQ(shell.root().children.size(), 1u);
    EXPECT_EQ(shell.root().children[0], &shell.mainInterface());
    EXPECT_EQ(shell.mainInterface().model, &controller);
    EXPECT_EQ(shell.announcement().editToggle, 1);
}

TEST_F(Shell, FirstFrameSizesEditorAndCanvasTo800x600AlsoAfterAnEarlierResize)
{
    shell.resize(1000, 700);
    shell.frame(nullptr);
    EXPECT_EQ(host.callsOf("editor"), std::vector<std::string> {"editor 800x600"});
    EXPECT_EQ(host.callsOf("canvas"), (std::vector<std::string> {"canvas 1000x700", "canvas 800x600"}));
    EXPECT_EQ(shell.root().rect.width, 800.0f);
    EXPECT_EQ(shell.root().rect.height, 600.0f);
    EXPECT_EQ(shell.mainInterface().rect.width, 800.0f);
    EXPECT_EQ(shell.root().sizeApplied, 1);
}

TEST_F(Shell, AResizeAfterTheFirstFrameWinsAndSizesOnlyTheCanvas)
{
    openGate();
    shell.resize(1024, 768);
    shell.frame(nullptr);
    EXPECT_TRUE(host.callsOf("editor").empty());
    EXPECT_EQ(host.callsOf("canvas"), std::vector<std::string> {"canvas 1024x768"});
    EXPECT_EQ(shell.root().rect.width, 1024.0f);
    EXPECT_EQ(shell.mainInterface().rect.height, 768.0f);
}

TEST_F(Shell, InputRunsUnderTheExclusiveHoldAndFramesUnderTheSharedHold)
{
    std::vector<HoldState> seen;
    spy->addEventListener(HandlerKey::onMouseDown, [&](Event&) { seen.push_back(probe.state()); });
    spy->addEventListener(HandlerKey::onKeyDown, [&](Event&) { seen.push_back(probe.state()); });
    spy->atBeforeDraw = [&] { seen.push_back(probe.state()); };
    spy->atDraw = [&] { seen.push_back(probe.state()); };
    openGate();
    seen.clear();
    shell.motion(50, 50);
    shell.mouse(1, true);
    shell.keyboard('a', true);
    shell.frame(nullptr);
    EXPECT_EQ(
        seen,
        (std::vector<HoldState> {HoldState::exclusive, HoldState::exclusive, HoldState::shared, HoldState::shared}));
    EXPECT_EQ(probe.state(), HoldState::free);
}

TEST_F(Shell, MotionDragsOnlyWithTheLeftButtonHeld)
{
    shell.motion(10, 10);
    EXPECT_EQ(event().dragDelta.x, 0.0f);
    EXPECT_EQ(event().moveDelta.x, 10.0f);
    shell.mouse(1, true);
    shell.motion(30, 15);
    EXPECT_EQ(event().dragDelta.x, 20.0f);
    EXPECT_EQ(event().dragDelta.y, 5.0f);
    EXPECT_EQ(event().moveDelta.x, 20.0f);
    shell.mouse(1, false);
    shell.mouse(2, true);  // the right button alone
    shell.motion(40, 40);
    EXPECT_EQ(event().dragDelta.x, 0.0f);
    EXPECT_EQ(event().dragDelta.y, 0.0f);
    EXPECT_EQ(event().pointer.x, 40.0f);
}

TEST_F(Shell, AScrollSetsTheWheelDeltaAndLeavesThePointer)
{
    shell.motion(12, 34);
    shell.scroll(0.5f, -2.0f);
    EXPECT_EQ(event().scrollDelta.x, 0.5f);
    EXPECT_EQ(event().scrollDelta.y, -2.0f);
    EXPECT_EQ(event().pointer.x, 12.0f);
    EXPECT_EQ(event().pointer.y, 34.0f);
}

TEST_F(Shell, TheCursorFollowsTheElementUnderThePointerAfterMouseMotionScrollAndResize)
{
    spy->cursor = Dynamic::kCursorHand;
    openGate();
    shell.motion(50, 50);
    shell.scroll(0, 1);
    shell.mouse(1, true);
    shell.resize(800, 600);
    shell.motion(300, 300);  // a drag: the element that took the press keeps its cursor
    shell.mouse(1, false);
    shell.motion(310, 300);  // off the element: motion starts again from the arrow
    EXPECT_EQ(host.callsOf("cursor"),
              (std::vector<std::string> {"cursor 3", "cursor 3", "cursor 3", "cursor 3", "cursor 3", "cursor 3",
                                         "cursor 0"}));
}

TEST_F(Shell, ACursorAskedForDuringAKeyEventShowsOnlyAtTheNextMouseEvent)
{
    spy->addEventListener(HandlerKey::onKeyDown, [](Event& e) { e.cursor = Dynamic::kCursorCrosshair; });
    openGate();
    shell.motion(50, 50);
    shell.mouse(1, true);  // the spy takes the press, so the keys reach it
    host.calls.clear();
    shell.keyboard('x', true);
    EXPECT_TRUE(host.callsOf("cursor").empty());
    shell.mouse(1, false);
    EXPECT_EQ(host.callsOf("cursor"), std::vector<std::string> {"cursor 2"});
}

TEST_F(Shell, AReleaseWithoutASceneChangeSendsNothing)
{
    openGate();
    controller.modified = 0;
    click();
    shell.keyboard('a', true);
    shell.keyboard('a', false);
    EXPECT_TRUE(host.callsOf("edit ").empty());
}

TEST_F(Shell, EditsAreAnnouncedAsWholeGesturesAlternatingMinusOneAndOne)
{
    openGate();
    controller.modified = 1;
    const int64_t before = wallClockMillis();
    click();
    const int64_t after = wallClockMillis();
    EXPECT_EQ(host.callsOf("edit "), kFirstAnnouncement);
    EXPECT_EQ(controller.modified, 0);
    EXPECT_GE(controller.stateId.load(), before);
    EXPECT_LE(controller.stateId.load(), after);

    host.calls.clear();
    controller.modified = 1;
    shell.keyboard(Dynamic::kKeyDelete, true);
    shell.keyboard(Dynamic::kKeyDelete, false);
    EXPECT_EQ(host.callsOf("edit "), kSecondAnnouncement);
    EXPECT_EQ(shell.announcement().editToggle, 1);
}

TEST_F(Shell, AChangeMadeByAReleaseIsAnnouncedAtTheNextRelease)
{
    spy->addEventListener(HandlerKey::onMouseUp, [&](Event&) { controller.modified = 1; });
    openGate();
    shell.motion(50, 50);
    click();
    EXPECT_TRUE(host.callsOf("edit ").empty());
    EXPECT_EQ(controller.modified, 1);
    shell.motion(70, 70);  // far enough that the room view sees no double click
    click();
    EXPECT_EQ(host.callsOf("edit "), kFirstAnnouncement);
    EXPECT_EQ(controller.modified, 1);  // set again by the second release's own handler
}

TEST_F(Shell, ReleasesAreHeardAlsoWhileTheGateIsClosed)
{
    controller.modified = 1;
    click();  // before the first frame: the tree sees nothing, the root's listeners do
    EXPECT_FALSE(shell.mainInterface().acceptsInput());
    EXPECT_EQ(host.callsOf("edit "), kFirstAnnouncement);
}

TEST_F(Shell, ADroppedEventAsksForARepaintOnceTheHoldIsGone)
{
    shell.mouse(1, true);  // before the first frame
    EXPECT_EQ(host.callsOf("repaint"), std::vector<std::string> {"repaint"});
}

TEST_F(Shell, TheIdleTickPassesOnAChangeTheThrottleHeldBack)
{
    int64_t nowNs = 1000000000;
    shell.root().setClock([&] { return nowNs; });
    openGate();
    nowNs += 10000000;
    shell.resize(900, 600);  // passes
    nowNs += 2000000;
    shell.resize(910, 600);  // 2 ms later: held back
    EXPECT_EQ(host.callsOf("repaint").size(), 1u);
    nowNs += 1000000;
    shell.idle();  // 3 ms after the last one passed on: not yet
    EXPECT_EQ(host.callsOf("repaint").size(), 1u);
    nowNs += 3000000;
    shell.idle();
    EXPECT_EQ(host.callsOf("repaint").size(), 2u);
    nowNs += 10000000;
    shell.idle();  // nothing held back any more
    EXPECT_EQ(host.callsOf("repaint").size(), 2u);
}

TEST_F(Shell, OnlyANewControllerStateRepaints)
{
    shell.stateChanged("PluginState");
    shell.stateChanged("Something");
    EXPECT_TRUE(host.calls.empty());
    shell.stateChanged("ControllerState");
    EXPECT_EQ(host.calls, std::vector<std::string> {"repaint"});
}

TEST_F(Shell, AnExceptionInADispatchIsReportedAfterTheHoldEnds)
{
    spy->addEventListener(HandlerKey::onMouseDown, [](Event&) { throw std::runtime_error("press failed"); });
    openGate();
    shell.motion(50, 50);
    shell.mouse(1, true);
    EXPECT_EQ(host.callsOf("error"), std::vector<std::string> {"error press failed"});
    EXPECT_EQ(probe.state(), HoldState::free);
    shell.mouse(1, false);  // the editor goes on
    shell.frame(nullptr);
    EXPECT_EQ(host.callsOf("error").size(), 1u);
}

TEST_F(Shell, AnEditIsAnnouncedAlsoWhenTheReleaseThatClaimedItThrows)
{
    spy->addEventListener(HandlerKey::onMouseUp, [](Event&) { throw std::logic_error("release failed"); });
    openGate();
    shell.motion(50, 50);
    controller.modified = 1;
    click();
    EXPECT_EQ(host.callsOf("error"), std::vector<std::string> {"error release failed"});
    EXPECT_EQ(host.callsOf("edit "), kFirstAnnouncement);
}

TEST_F(Shell, AnExceptionInAFrameIsReportedAndTheSharedHoldEnds)
{
    int frames = 0;
    spy->atDraw = [&] {
        if (frames++ == 0)
            throw 42;  // not even a std::exception
    };
    shell.frame(nullptr);
    EXPECT_EQ(host.callsOf("error"), std::vector<std::string> {"error unknown exception"});
    EXPECT_EQ(probe.state(), HoldState::free);
    shell.frame(nullptr);
    EXPECT_EQ(host.callsOf("error").size(), 1u);
    EXPECT_EQ(frames, 2);
}

TEST(ShellWithoutScene, TakesNoInputAndAnnouncesNothing)
{
    RecordingHost host;
    EditorShell shell(nullptr, host);
    shell.frame(nullptr);
    EXPECT_FALSE(shell.mainInterface().acceptsInput());
    shell.motion(5, 5);
    shell.mouse(1, true);
    shell.mouse(1, false);
    shell.keyboard('m', true);
    shell.keyboard('m', false);
    shell.idle();
    EXPECT_TRUE(host.callsOf("edit ").empty());
    EXPECT_TRUE(host.callsOf("error").empty());
}

}  // namespace

// Input bookkeeping of the root window with a clock the tests set: press records (count,
// interval, movement, the double-click rule), the press counter, tracked keys and the
// characters of the others, pointer and wheel input, the first-frame size and the change
// throttle with its pending change.
#include "toolkit/element.h"
#include "toolkit/interface_window.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

using Dynamic::Event;
using Velmor::InterfaceWindow;

namespace {

constexpr int64_t ms = 1000000;  // nanoseconds

// A root with a clock the test moves, and a log of the handlers the root ran.
struct Root : InterfaceWindow {
    int64_t now = 0;
    std::vector<std::string> log;

    Root() : InterfaceWindow(800, 600)
    {
        setClock([this] { return now; });
        addEventListener(HandlerKey::onMouseDown, [this](Event&) { log.push_back("down"); });
        addEventListener(HandlerKey::onMouseUp, [this](Event&) { log.push_back("up"); });
        addEventListener(HandlerKey::onKeyDown,
                         [this](Event& e) { log.push_back("keydown " + std::to_string(e.lastChar)); });
        addEventListener(HandlerKey::onKeyUp,
                         [this](Event& e) { log.push_back("keyup " + std::to_string(e.lastChar)); });
        addEventListener(HandlerKey::onMouseMove, [this](Event&) { log.push_back("move"); });
        addEventListener(HandlerKey::onScroll, [this](Event&) { log.push_back("scroll"); });
    }
};

}  // namespace

TEST(PressRecords, LeftPressesRecordCountIntervalMovementAndTheDoubleClick)
{
    struct Step {
        int64_t timeMs;
        float x, y;
        int32_t count, intervalMs;
        float movedX, movedY;
        bool doubleClick;
    };
    const Step steps[] = {
        {1000, 5, 5, 2, 1000, 5, 5, false},       {1150, 5, 5, 3, 150, 0, 0, true},
        {1350, 5, 5, 4, 200, 0, 0, false},  // 200 ms: too slow
        {1499, 15, 5, 5, 149, 10, 0, false},  // 10 px away: too far
        {1599, 21, 13, 6, 100, 6, 8, false},  // exactly 10 px again
        {1699, 27.9f, 13, 7, 100, 6.9f, 0, true}, {1699, 27.9f, 13, 8, 0, 0, 0, true},
    };
    Root root;
    root.mouseInput(Dynamic::kMouseButtonLeft, false);  // a release never pressed: stays 0
    EXPECT_EQ(root.event.leftButton.count, 0);
    root.mouseInput(Dynamic::kMouseButtonLeft, true);  // at clock 0, pointer (0, 0)
    root.mouseInput(Dynamic::kMouseButtonLeft, false);
    EXPECT_EQ(root.event.leftButton.count, -1);
    // The first press has none before it: never a double click, also right after clock zero.
    EXPECT_EQ(root.event.leftButton.intervalMs, INT32_MAX);
    EXPECT_FALSE(Dynamic::isDoubleClick(root.event.leftButton));

    for (const Step& s : steps) {
        SCOPED_TRACE(s.timeMs);
        root.now = s.timeMs * ms;
        root.motionInput(s.x, s.y);
        root.mouseInput(Dynamic::kMouseButtonLeft, true);
        const Dynamic::PressRecord& r = root.event.leftButton;
        EXPECT_EQ(r.count, s.count);
        EXPECT_TRUE(r.held());
        EXPECT_EQ(r.intervalMs, s.intervalMs);
        EXPECT_EQ(r.lastTime, s.timeMs * ms);
        EXPECT_FLOAT_EQ(r.movement.x, s.movedX);
        EXPECT_FLOAT_EQ(r.movement.y, s.movedY);
        EXPECT_FLOAT_EQ(r.position.x, s.x);
        EXPECT_EQ(Dynamic::isDoubleClick(r), s.doubleClick);
        root.mouseInput(Dynamic::kMouseButtonLeft, false);
        EXPECT_EQ(r.count, -s.count);
    }
}

TEST(PressRecords, IntervalsTruncateAndSaturate)
{
    Dynamic::PressRecord r;
    r.press(0, Pos(0, 0));
    r.press(int64_t(199.9 * ms), Pos(0, 0));
    EXPECT_EQ(r.intervalMs, 199);
    r.press(r.lastTime + int64_t(3e9) * ms, Pos(0, 0));  // 35 days
    EXPECT_EQ(r.intervalMs, INT32_MAX);
    r.release();
    r.release();
    EXPECT_EQ(r.count, -3);
}

TEST(PressRecords, EveryButtonPressRaisesTheCounterAndOnlyButtonsOneToThreeHaveRecords)
{
    Root root;
    root.motionInput(10, 20);
    root.mouseInput(Dynamic::kMouseButtonMiddle, true);
    EXPECT_EQ(root.event.pressCounter, 1u);
    EXPECT_EQ(root.event.middleButton.count, 1);
    EXPECT_EQ(root.event.leftButton.count, 0);
    EXPECT_FLOAT_EQ(root.event.pressPos.x, 10);
    EXPECT_EQ(root.event.pressPos.isSet, 1);
    root.mouseInput(Dynamic::kMouseButtonRight, true);
    root.mouseInput(4, true);
    EXPECT_EQ(root.event.pressCounter, 3u);
    EXPECT_EQ(root.event.rightButton.count, 1);
    root.motionInput(30, 40);
    root.mouseInput(Dynamic::kMouseButtonRight, false);  // releases do not count
    EXPECT_EQ(root.event.pressCounter, 3u);
    EXPECT_FLOAT_EQ(root.event.releasePos.y, 40);
    EXPECT_FLOAT_EQ(root.event.pressPos.y, 20);  // a release leaves the press position
    // Only the middle button held: motion does not drag.
    EXPECT_FLOAT_EQ(root.event.dragDelta.x, 0);
    EXPECT_FLOAT_EQ(root.event.dragDelta.y, 0);
    const std::vector<std::string> expected = {"move", "down", "down", "down", "move", "up"};
    EXPECT_EQ(root.log, expected);
}

TEST(KeyInput, TrackedKeysUpdateTheirRecordsAndOtherKeysSetTheCharacter)
{
    struct Case {
        uint32_t key;
        Dynamic::PressRecord Event::*record;  // null: untracked
        uint8_t lastChar;
    };
    const Case cases[] = {
        {Dynamic::kKeySuper, &Event::superKey, 0},
        {Dynamic::kKeyControl, &Event::controlKey, 0},
        {Dynamic::kKeyShift, &Event::shiftKey, 0},
        {Dynamic::kKeyAlt, &Event::altKey, 0},
        {Dynamic::kKeyDelete, &Event::deleteKey, 0},
        {Dynamic::kKeyBackspace, &Event::backspaceKey, 0},
        {Dynamic::kKeyEnter, &Event::enterKey, 0},
        {Dynamic::kKeyUp, &Event::upKey, 0},
        {Dynamic::kKeyDown, &Event::downKey, 0},
        {Dynamic::kKeyLeft, &Event::leftKey, 0},
        {Dynamic::kKeyRight, &Event::rightKey, 0},
        {'m', nullptr, 'm'},
        {'V', nullptr, 'V'},
        {27, nullptr, 27},  // Escape: a character, though not a printable one
        {0xE9, nullptr, 0xE9},  // a Latin-1 letter
        {0x142, nullptr, 0},  // beyond one byte: no character, not its low byte 'B'
        {0xE016, nullptr, 0},  // right Shift: no record of its own, and no character
        {0xE012, nullptr, 0},  // Home
        {0xE020, nullptr, 0},  // Num Lock: not a blank
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Root root;
        root.event.lastChar = 'x';
        root.keyboardInput(c.key, true);
        EXPECT_EQ(root.event.lastChar, c.lastChar);
        root.keyboardInput(c.key, true);  // a repeat
        EXPECT_EQ(root.event.lastChar, c.lastChar);
        if (c.record != nullptr) {
            EXPECT_EQ((root.event.*c.record).count, 2);
            root.keyboardInput(c.key, false);
            EXPECT_EQ((root.event.*c.record).count, -2);
        } else {
            EXPECT_EQ(root.event.shiftKey.count, 0);
            root.keyboardInput(c.key, false);
        }
        const std::string ch = std::to_string(c.lastChar);
        const std::vector<std::string> expected = {"keydown " + ch, "keydown " + ch, "keyup " + ch};
        EXPECT_EQ(root.log, expected);
    }
}

TEST(KeyInput, RepeatsOfATrackedKeyRenewItsIntervalAndTime)
{
    Root root;
    root.now = 10 * ms;
    root.keyboardInput(Dynamic::kKeyShift, true);
    root.now = 45 * ms;
    root.keyboardInput(Dynamic::kKeyShift, true);
    EXPECT_EQ(root.event.shiftKey.count, 2);
    EXPECT_EQ(root.event.shiftKey.intervalMs, 35);
    EXPECT_EQ(root.event.shiftKey.lastTime, 45 * ms);
}

TEST(PointerInput, MotionGivesMoveAndDragDeltasAndResetsTheCursor)
{
    struct Step {
        const char* action;  // "move", "left", "right", "release left", "release right"
        float x, y;
        float moveX, moveY, dragX, dragY;
    };
    const Step steps[] = {
        {"move", 10, 10, 10, 10, 0, 0},  {"left", 0, 0, 0, 0, 0, 0},         {"move", 14, 7, 4, -3, 4, -3},
        {"move", 20, 20, 6, 13, 10, 10}, {"release left", 0, 0, 0, 0, 0, 0}, {"move", 21, 20, 1, 0, 0, 0},
        {"right", 0, 0, 0, 0, 0, 0},     {"move", 25, 20, 4, 0, 0, 0},  // the right button alone gives no drag delta
    };
    Root root;
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.action << " " << s.x << "," << s.y);
        const std::string a = s.action;
        if (a == "left" || a == "right")
            root.mouseInput(a == "left" ? Dynamic::kMouseButtonLeft : Dynamic::kMouseButtonRight, true);
        if (a == "release left")
            root.mouseInput(Dynamic::kMouseButtonLeft, false);
        if (a != "move")
            continue;
        root.event.cursor = 7;
        root.event.propagate = 0;
        root.motionInput(s.x, s.y);
        EXPECT_FLOAT_EQ(root.event.pointer.x, s.x);
        EXPECT_FLOAT_EQ(root.event.pointer.y, s.y);
        EXPECT_FLOAT_EQ(root.event.moveDelta.x, s.moveX);
        EXPECT_FLOAT_EQ(root.event.moveDelta.y, s.moveY);
        EXPECT_FLOAT_EQ(root.event.dragDelta.x, s.dragX);
        EXPECT_FLOAT_EQ(root.event.dragDelta.y, s.dragY);
        EXPECT_EQ(root.event.cursor, Dynamic::kCursorArrow);
        EXPECT_EQ(root.event.propagate, 1);
    }
}

TEST(PointerInput, TheWheelSetsItsDeltaAndLeavesThePointer)
{
    Root root;
    root.motionInput(3, 4);
    root.event.propagate = 0;
    root.scrollInput(-1.5f, 2);
    EXPECT_FLOAT_EQ(root.event.scrollDelta.x, -1.5f);
    EXPECT_FLOAT_EQ(root.event.scrollDelta.y, 2);
    EXPECT_FLOAT_EQ(root.event.pointer.x, 3);
    EXPECT_EQ(root.event.propagate, 1);
    EXPECT_EQ(root.log.back(), "scroll");
}

TEST(RootWindow, StartsWithTheDocumentedStateAndTakesItsSizeOnce)
{
    Root root;
    EXPECT_EQ(root.window, &root);
    EXPECT_EQ(root.parent, nullptr);
    EXPECT_EQ(root.name, "Hello World");
    EXPECT_EQ(root.event.propagate, 1);
    EXPECT_EQ(root.event.nanovg, nullptr);
    EXPECT_EQ(root.event.pressCounter, 0u);
    EXPECT_FLOAT_EQ(root.initialSize.width, 800);

    int changes = 0;
    root.addEventListener(HandlerKey::onChange, [&](Event&) { ++changes; });
    EXPECT_TRUE(root.applyInitialSize());
    EXPECT_FALSE(root.applyInitialSize());
    EXPECT_EQ(root.sizeApplied, 1);
    EXPECT_FLOAT_EQ(root.width.value, 800);
    EXPECT_EQ(root.width.isSet, 1);
    EXPECT_FLOAT_EQ(root.height.value, 600);
    EXPECT_EQ(changes, 1);

    root.now = 100 * ms;
    root.resizeInput(1024, 700);
    EXPECT_FLOAT_EQ(root.width.value, 1024);
    EXPECT_FLOAT_EQ(root.height.value, 700);
    EXPECT_EQ(root.width.unit, StyleUnit::pixels);
    EXPECT_EQ(changes, 2);
    // The root's relative sizes refer to itself, its children's to the root.
    root.rect = Rect {0, 0, 1024, 700};
    Rect c = root.containerRect();
    EXPECT_FLOAT_EQ(c.width, 1024);
}

TEST(ChangeThrottle, PassesOneChangePerFiveMillisecondsAndKeepsTheLastOneDropped)
{
    struct Step {
        bool tick;  // a passPendingChange call instead of a change
        double atMs;
        bool passed;  // the listeners ran
        bool pendingAfter;
    };
    const Step steps[] = {
        {false, 0, true, false},  // the first change passes, also at clock 0
        {false, 2, false, true},  // 2 ms after: dropped, kept
        {true, 4.999, false, true},
        {true, 5, true, false},  // the kept change goes out once 5 ms have passed
        {true, 20, false, false},  // nothing kept: nothing to pass
        {false, 7, false, true},  // 2 ms after the last one passed
        {false, 9.999, false, true},
        {false, 10, true, false},  // a change 5 ms after the last one passed clears what was kept
        {true, 30, false, false},
    };
    Root root;
    int passed = 0;
    Event* seen = nullptr;
    root.addEventListener(HandlerKey::onChange, [&](Event& e) {
        ++passed;
        seen = &e;
    });
    for (const Step& s : steps) {
        SCOPED_TRACE(s.atMs);
        const int before = passed;
        root.now = int64_t(s.atMs * ms);
        if (s.tick) {
            EXPECT_EQ(root.passPendingChange(), s.passed);
        } else {
            root.onChange(root.event);
        }
        EXPECT_EQ(passed - before, s.passed ? 1 : 0);
        EXPECT_EQ(root.changePending, s.pendingAfter ? 1 : 0);
        if (s.passed) {
            EXPECT_EQ(root.lastChange, root.now);
        }
    }
    EXPECT_EQ(seen, &root.event);
    EXPECT_EQ(root.dirty, 1);  // the root never marks itself; it starts dirty like any element
}

TEST(ChangeThrottle, AChangeFromDeepInTheTreeMarksItsAncestorsAndReachesTheRootOnce)
{
    Root root;
    int passed = 0;
    root.addEventListener(HandlerKey::onChange, [&](Event&) { ++passed; });
    Element* a = new Element(&root);
    Element* b = new Element(a);
    Element* c = new Element(b);
    Element* sibling = new Element(a);
    a->dirty = b->dirty = c->dirty = sibling->dirty = root.dirty = 0;
    c->onChange(root.event);
    EXPECT_EQ(c->dirty, 1);
    EXPECT_EQ(b->dirty, 1);
    EXPECT_EQ(a->dirty, 1);
    EXPECT_EQ(sibling->dirty, 0);
    EXPECT_EQ(root.dirty, 0);
    EXPECT_EQ(passed, 1);
}

// The root window: input recording and dispatch entry points, the first-frame size and the
// change throttle with its pending change.
#include "toolkit/interface_window.h"

#include <chrono>
#include <utility>

namespace Velmor {

namespace {

// The default clock. A steady clock never runs backwards, so the intervals taken from it are never
// negative.
int64_t steadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

InterfaceWindow::InterfaceWindow(float initialWidth, float initialHeight) : Element(nullptr), clock(steadyNanoseconds)
{
    window = this;
    name = "Hello World";
    // Only stored here; the root's width and height take it in applyInitialSize.
    initialSize = Size {initialWidth, initialHeight};
}

InterfaceWindow::~InterfaceWindow()
{
    // The tree goes while the event and the clock still exist, so that no child's destructor
    // meets a half-destroyed root.
    destroyChildren();
}

void InterfaceWindow::setClock(Clock newClock)
{
    // An empty function falls back to the steady clock, because calling an empty std::function
    // throws and the entry points call the clock unchecked.
    clock = newClock ? std::move(newClock) : Clock(steadyNanoseconds);
}

void InterfaceWindow::keyboardInput(uint32_t key, bool press)
{
    event.lastChar = 0;
    event.lastKey = key;
    event.character = 0;
    // Updated before the dispatch, so handlers already see the new held state. A release only
    // flips the sign: a count of 3 becomes -3, and the next press makes it 4.
    if (Dynamic::PressRecord* record = event.keyRecord(key)) {
        if (press)
            record->press(clock(), event.pointer);
        else
            record->release();
    } else {
        event.lastChar = Dynamic::keyCharacter(key);
    }
    event.propagate = 1;
    if (press)
        onKeyDown(event);
    else
        onKeyUp(event);
}

void InterfaceWindow::characterInput(uint32_t codepoint)
{
    event.lastChar = 0;
    event.lastKey = 0;
    event.character = codepoint;
    event.propagate = 1;
    onKeyDown(event);
    // Later key events of handlers that read `character` must not see it again.
    event.character = 0;
}

void InterfaceWindow::mouseInput(uint32_t button, bool press)
{
    Dynamic::PressRecord* record = event.buttonRecord(button);
    if (press) {
        // Raised for buttons without a record too, and before the dispatch, so handlers read this
        // press's own id.
        ++event.pressCounter;
        if (record != nullptr)
            record->press(clock(), event.pointer);
        event.pressPos = event.pointer;
        event.propagate = 1;
        onMouseDown(event);
    } else {
        if (record != nullptr)
            record->release();
        event.releasePos = event.pointer;
        event.propagate = 1;
        onMouseUp(event);
    }
}

void InterfaceWindow::motionInput(float x, float y)
{
    // Taken before the pointer is overwritten: from (10, 10) to (13, 14) it is (3, 4), and with
    // the left button held since (8, 10) the drag delta is (5, 4).
    event.moveDelta = Pos(x - event.pointer.x, y - event.pointer.y);
    event.pointer = Pos(x, y);
    event.dragDelta = event.leftButton.held() ? Pos(x - event.pressPos.x, y - event.pressPos.y) : Pos(0.0f, 0.0f);
    // Reset before the dispatch, so a cursor requested during an earlier motion does not linger.
    event.cursor = Dynamic::kCursorArrow;
    event.propagate = 1;
    onMouseMove(event);
}

void InterfaceWindow::scrollInput(float dx, float dy)
{
    event.scrollDelta = Pos(dx, dy);
    event.propagate = 1;
    onScroll(event);
}

void InterfaceWindow::resizeInput(float newWidth, float newHeight)
{
    width = StyleValue(newWidth);
    height = StyleValue(newHeight);
    onChange(event);
}

bool InterfaceWindow::applyInitialSize()
{
    if (sizeApplied)
        return false;
    sizeApplied = 1;
    width = StyleValue(initialSize.width);
    height = StyleValue(initialSize.height);
    onChange(event);
    return true;
}

Rect InterfaceWindow::containerRect() const
{
    return rect;
}

// With an interval of 5, a change 4,999,999 ns after the last counts as 4 ms and is held back; at
// 5,000,000 ns it passes.
bool InterfaceWindow::withinInterval(int64_t now) const
{
    // Whole milliseconds, truncated; the very first change always passes.
    return anyChangePassed && (now - lastChange) / 1000000 < changeInterval;
}

void InterfaceWindow::onChange(Dynamic::Event& changeEvent)
{
    const int64_t now = clock();
    if (withinInterval(now)) {
        // Only a flag is kept, so a burst of dropped changes becomes one later pass, made with the
        // root's own event.
        changePending = 1;
        return;
    }
    passChange(now, changeEvent);
}

bool InterfaceWindow::passPendingChange()
{
    if (!changePending)
        return false;
    const int64_t now = clock();
    if (withinInterval(now))
        return false;
    passChange(now, event);
    return true;
}

void InterfaceWindow::passChange(int64_t now, Dynamic::Event& changeEvent)
{
    // The state is settled before the listeners run: a change raised by a listener within the
    // interval is left pending instead of recursing, and its flag is not wiped afterwards.
    lastChange = now;
    anyChangePassed = true;
    changePending = 0;
    runListeners(HandlerKey::onChange, changeEvent);
}

}  // namespace Velmor

// Velmor::InterfaceWindow: the root of an editor's element tree. It owns the editor's one input
// event, records buttons and keys into it before dispatching them, and throttles the changes.
#pragma once

#include "toolkit/element.h"
#include "toolkit/event.h"

#include <cstdint>
#include <functional>

namespace Velmor {

// The editor class writes the framework's input into the root through the entry points
// below, each of which sets `propagate` before it dispatches. Change notifications from the
// whole tree end in `onChange`, which passes at most one per `changeInterval` milliseconds to
// the listeners keyed `onChange` (the editor's repaint request) and keeps the latest one it
// dropped for `passPendingChange`. Everything here is [main], inside the editor's exclusive
// hold of the scene except where said.
class InterfaceWindow : public Element {
public:
    // Steady-clock time in nanoseconds; replaceable so that tests control time.
    using Clock = std::function<int64_t()>;

    struct Size {
        float width = 640.0f;
        float height = 480.0f;
    };

    InterfaceWindow(float initialWidth, float initialHeight);
    ~InterfaceWindow() override;

    // A key transition in the framework's codes: the tracked keys update their records, any
    // other key sets `lastChar`; then onKeyDown or onKeyUp on the tree.
    void keyboardInput(uint32_t key, bool press);
    // A typed character (the framework's shifted, layout-aware code point), dispatched as an
    // onKeyDown with `character` set and `lastChar` and `lastKey` 0, so that no element acts on
    // it as on a key; key records stay as they are.
    void characterInput(uint32_t codepoint);
    // A mouse-button transition (1 left, 2 right, 3 middle): a press raises `pressCounter`, then
    // the button's record and the press or release position; then onMouseDown or onMouseUp.
    void mouseInput(uint32_t button, bool press);
    // Pointer motion to (x, y): move and drag deltas, pointer, cursor reset to the arrow, then
    // onMouseMove on the tree.
    void motionInput(float x, float y);
    // A wheel turn: `scrollDelta`, then onScroll on the tree; the pointer stays where it was.
    void scrollInput(float dx, float dy);
    // The window's new size in pixels, then a change notification.
    void resizeInput(float newWidth, float newHeight);
    // First frame only: takes `initialSize` as the root's size, notifies the change and returns
    // true; false once applied. Called before the frame takes the scene lock.
    bool applyInitialSize();
    // Passes the change dropped last to the listeners once `changeInterval` has gone by since
    // the last one passed; true when it did. For a periodic tick such as the editor's idle
    // callback, so that the last change of a burst is never lost.
    bool passPendingChange();

    void setClock(Clock clock);

    // The root's own rect: relative sizes of the root refer to itself.
    Rect containerRect() const override;
    // The throttled end of the change bubbling; does not mark the root dirty.
    void onChange(Dynamic::Event& event) override;

    Size initialSize;
    uint8_t sizeApplied = 0;
    int64_t lastChange = 0;  // steady-clock nanoseconds of the last change passed on
    int32_t changeInterval = 5;  // milliseconds between two changes passed on
    uint8_t changePending = 0;  // a change was dropped since the last one passed on
    Dynamic::Event event;

private:
    void passChange(int64_t now, Dynamic::Event& changeEvent);
    bool withinInterval(int64_t now) const;

    Clock clock;
    bool anyChangePassed = false;
};

}  // namespace Velmor

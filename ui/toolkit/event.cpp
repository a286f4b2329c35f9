// Press bookkeeping of the input event: press and release updates of a record, the tracked
// keys and buttons, and the character of an untracked key.
#include "toolkit/event.h"

#include <cmath>
#include <limits>

namespace Dynamic {

void PressRecord::press(int64_t nowNs, Pos pointer)
{
    const bool first = count == 0;
    count = std::abs(count) + 1;
    if (first) {
        // No press before it: measuring from clock zero could make a first press after a
        // fresh start look like a double click.
        intervalMs = std::numeric_limits<int32_t>::max();
    } else {
        const double ms = std::trunc((static_cast<double>(nowNs) - static_cast<double>(lastTime)) / 1e6);
        const double lo = std::numeric_limits<int32_t>::min();
        const double hi = std::numeric_limits<int32_t>::max();
        intervalMs = static_cast<int32_t>(ms < lo ? lo : (ms > hi ? hi : ms));
    }
    lastTime = nowNs;
    movement = Pos(pointer.x - position.x, pointer.y - position.y);
    position = pointer;
}

void PressRecord::release()
{
    if (count > 0)
        count = -count;
}

bool isDoubleClick(const PressRecord& press)
{
    return press.intervalMs <= kDoubleClickMaxIntervalMs && length(press.movement) < kDoubleClickMaxMovement;
}

PressRecord* Event::keyRecord(uint32_t key)
{
    switch (key) {
    case kKeySuper:
        return &superKey;
    case kKeyControl:
        return &controlKey;
    case kKeyShift:
        return &shiftKey;
    case kKeyAlt:
        return &altKey;
    case kKeyDelete:
        return &deleteKey;
    case kKeyBackspace:
        return &backspaceKey;
    case kKeyEnter:
        return &enterKey;
    case kKeyUp:
        return &upKey;
    case kKeyDown:
        return &downKey;
    case kKeyLeft:
        return &leftKey;
    case kKeyRight:
        return &rightKey;
    default:
        return nullptr;
    }
}

PressRecord* Event::buttonRecord(uint32_t button)
{
    switch (button) {
    case kMouseButtonLeft:
        return &leftButton;
    case kMouseButtonRight:
        return &rightButton;
    case kMouseButtonMiddle:
        return &middleButton;
    default:
        return nullptr;
    }
}

uint8_t keyCharacter(uint32_t key)
{
    return key < 256 ? static_cast<uint8_t>(key) : 0;
}

}  // namespace Dynamic

// Dynamic::Event: the one input event of an editor's root window, passed to every element
// handler, listener and frame pass, with the press records of the mouse buttons and tracked keys.
#pragma once

#include "base/pos.h"

#include <cstdint>
#include <string>

struct NVGcontext;

namespace Dynamic {

// DPF 1.6's key and button codes (dgl/Base.hpp), repeated so that the toolkit needs no
// framework header; the editor class passes the framework's codes through unchanged.
constexpr uint32_t kKeyBackspace = 0x08;
constexpr uint32_t kKeyEnter = 0x0D;  // DPF has no name for it: Enter arrives as the carriage return
constexpr uint32_t kKeyDelete = 0x7F;
constexpr uint32_t kKeyLeft = 0xE00C;
constexpr uint32_t kKeyUp = 0xE00D;
constexpr uint32_t kKeyRight = 0xE00E;
constexpr uint32_t kKeyDown = 0xE00F;
constexpr uint32_t kKeyHome = 0xE012;  // untracked: read through `lastKey`
constexpr uint32_t kKeyEnd = 0xE013;
constexpr uint32_t kKeyShift = 0xE015;  // the left one; the right one has a code of its own
constexpr uint32_t kKeyControl = 0xE017;
constexpr uint32_t kKeyAlt = 0xE019;
constexpr uint32_t kKeySuper = 0xE01B;

constexpr uint32_t kMouseButtonLeft = 1;
constexpr uint32_t kMouseButtonRight = 2;
constexpr uint32_t kMouseButtonMiddle = 3;

// Cursor codes an element asks for; the editor class maps 2..10 onto the framework's cursors
// 1..9 and everything else onto the arrow.
constexpr uint32_t kCursorNone = 0;
constexpr uint32_t kCursorArrow = 1;
constexpr uint32_t kCursorCaret = 2;
constexpr uint32_t kCursorCrosshair = 3;
constexpr uint32_t kCursorHand = 4;
constexpr uint32_t kCursorNotAllowed = 5;
constexpr uint32_t kCursorLeftRight = 6;
constexpr uint32_t kCursorUpDown = 7;
constexpr uint32_t kCursorDiagonal = 8;
constexpr uint32_t kCursorAntiDiagonal = 9;
constexpr uint32_t kCursorClosedHand = 10;

// One mouse button or key: held while `count` >= 1; the magnitude of `count` is the number of
// presses so far, key repeats included.
struct PressRecord {
    int32_t count = 0;
    int64_t lastTime = 0;  // steady clock, nanoseconds, of the last press
    int32_t intervalMs = 0;  // since the press before, truncated; INT32_MAX at the first press
    Pos position;  // pointer at the last press
    Pos movement;  // pointer at the last press minus pointer at the one before

    bool held() const { return count >= 1; }
    // [main]
    void press(int64_t nowNs, Pos pointer);
    void release();
};

// The editor's double click: a left-button press, read right after its press update, that
// came at most 199 ms after the one before and less than 10 pixels away from it.
constexpr int32_t kDoubleClickMaxIntervalMs = 199;
constexpr float kDoubleClickMaxMovement = 10.0f;  // pixels
bool isDoubleClick(const PressRecord& press);

// Canvas pixels, origin top left, y down. All zero at construction but `propagate`.
struct Event {
    uint32_t cursor = kCursorNone;  // asked for by the element under or dragging the pointer
    Pos pointer;
    Pos dragDelta;  // pointer minus `pressPos` while the left button is held, else (0, 0)
    Pos moveDelta;  // since the motion event before
    Pos pressPos;  // pointer at the last button press
    Pos releasePos;
    Pos scrollDelta;
    PressRecord leftButton;
    PressRecord middleButton;
    PressRecord rightButton;
    uint8_t lastChar = 0;  // the last key's character when it has no record; 0 otherwise
    std::string clipboard;  // what an editable text pastes; nothing fills it yet
    uint32_t lastKey = 0;  // the framework's code of the last key event; 0 in a character dispatch
    uint32_t character = 0;  // the typed code point while a character input is dispatched, else 0
    PressRecord superKey;
    PressRecord controlKey;
    PressRecord shiftKey;
    PressRecord altKey;
    PressRecord deleteKey;
    PressRecord backspaceKey;
    PressRecord enterKey;
    PressRecord upKey;
    PressRecord downKey;
    PressRecord leftKey;
    PressRecord rightKey;
    uint32_t pressCounter = 0;  // raised by every button press; the id elements and records keep
    uint8_t propagate = 1;  // set by every entry point; a handler clears it to stop the event
    NVGcontext* nanovg = nullptr;  // the frame's context; null before the first frame

    // The record of a tracked key or a mouse button; null for the others.
    PressRecord* keyRecord(uint32_t key);
    PressRecord* buttonRecord(uint32_t button);
};

// The character an untracked key stands for: its code when that fits a byte; 0 for the
// framework's special keys (codes from 0xE000 on) and for characters beyond one byte, so that
// no special key is ever typed as a letter.
uint8_t keyCharacter(uint32_t key);

}  // namespace Dynamic

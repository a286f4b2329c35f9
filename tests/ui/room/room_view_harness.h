// A headless editor over a real scene for scripted gestures: the Controller, the editor shell
// with a host that records its calls, a recording NanoVG context and a test clock, with input
// in scene metres or canvas pixels and a frame between events as the framework would run one.
#pragma once

#include "engine/controller.h"
#include "recording_nanovg.h"
#include "room/editor_shell.h"
#include "room/interface.h"
#include "room/view_transform.h"
#include "room/world.h"
#include "toolkit/interface_window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace room_view_testing {

// The framework's side: counts repaints and keeps the announcements of edits.
struct CountingHost : Velmor::ShellHost {
    int repaints = 0;
    std::vector<std::string> edits;  // "begin", "value -1", "end", ...
    std::vector<std::string> errors;

    void setEditorSize(uint32_t, uint32_t) override { }
    void setCanvasSize(uint32_t, uint32_t) override { }
    void setCursor(uint32_t) override { }
    void repaint() override { ++repaints; }
    void editParameter(uint32_t, bool started) override { edits.push_back(started ? "begin" : "end"); }
    void setParameterValue(uint32_t, float value) override
    {
        edits.push_back("value " + std::to_string(static_cast<int>(value)));
    }
    void reportError(const char* what) override { errors.push_back(what); }
};

// The default scene (four walls, two microphones, no source) under an 800 x 600 editor whose
// first frames have run. Presses are a second apart unless `pressAgainSoon` says otherwise, so no
// two presses of a script make a double click by accident.
class RoomView {
public:
    RoomView() : shell(&controller, host)
    {
        shell.root().setClock([this] { return nowNs; });
        // As a first audio block would: the records get their patterns and the room's marks are
        // taken up, so a release finds nothing pending.
        controller.update();
        // The first frame lays the room view out; elements place themselves from the second.
        frame();
        frame();
    }

    Velmor::World& world() { return *static_cast<Velmor::World*>(shell.mainInterface().children.at(0)); }
    const ViewTransform& transform() { return *world().view; }
    RoomModel& room() { return controller.room; }

    // Canvas pixel of a scene point, and back, through the transform of the last frame.
    Pos pixelOf(Pos metres) { return transform().toPixel(metres); }
    Pos metresOf(Pos pixel) { return transform().toWorld(pixel); }

    // The scene update an audio block runs first: takes up the marks of the edits so far.
    void audioUpdate()
    {
        controller.dirty = true;  // also for marks set behind the editor's back by the test itself
        controller.update();
    }

    // One frame: the framework's draw callback.
    void frame()
    {
        vg.clearCalls();
        vg.nextFrame();
        shell.frame(vg.context());
    }

    void moveToPixel(Pos p) { shell.motion(p.x, p.y); }
    void moveTo(Pos metres) { moveToPixel(pixelOf(metres)); }
    void press(uint32_t button = Dynamic::kMouseButtonLeft)
    {
        nowNs += kSecondNs;
        shell.mouse(button, true);
    }
    // A press 50 ms after the one before: with the pointer still, a double click.
    void pressAgainSoon(uint32_t button = Dynamic::kMouseButtonLeft)
    {
        nowNs += kSecondNs / 20;
        shell.mouse(button, true);
    }
    void release(uint32_t button = Dynamic::kMouseButtonLeft) { shell.mouse(button, false); }
    void key(uint32_t code, bool down) { shell.keyboard(code, down); }
    void tap(uint32_t code)
    {
        key(code, true);
        key(code, false);
    }
    void type(uint32_t codepoint) { shell.character(codepoint); }
    void scroll(float dx, float dy) { shell.scroll(dx, dy); }

    // Press at `from`, then move in `steps` equal steps to `to` with a frame after every step,
    // then release; all in metres.
    void drag(Pos from, Pos to, int steps = 4, uint32_t button = Dynamic::kMouseButtonLeft)
    {
        moveTo(from);
        press(button);
        frame();
        const Pos a = pixelOf(from);
        const Pos b = pixelOf(to);
        for (int i = 1; i <= steps; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(steps);
            moveToPixel(Pos(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t));
            frame();
        }
        release(button);
        frame();
    }

    static constexpr int64_t kSecondNs = 1000000000;

    Controller controller;
    CountingHost host;
    testing_nanovg::RecordingNanoVG vg;
    Velmor::EditorShell shell;
    int64_t nowNs = 100 * kSecondNs;
};

// A unit vector built from coordinates, within rounding of `expected`.
inline void expectUnit(Pos v, Pos expected)
{
    EXPECT_NEAR(v.x, expected.x, 1e-5f);
    EXPECT_NEAR(v.y, expected.y, 1e-5f);
    EXPECT_EQ(v.isSet, 1);
}

inline bool sameColor(const NVGcolor& c, float r, float g, float b, float a)
{
    return std::fabs(c.r - r) < 1e-4f && std::fabs(c.g - g) < 1e-4f && std::fabs(c.b - b) < 1e-4f &&
        std::fabs(c.a - a) < 1e-4f;
}

}  // namespace room_view_testing

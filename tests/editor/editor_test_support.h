// What the editor tests share: the built tool and fixture bundles, the X display they need,
// the tool's report lines parsed, the window's size read from the X server and xdotool input.
#pragma once

#include "tool_process.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#ifndef VELMOR_HOST_TOOL
#error "VELMOR_HOST_TOOL must name the velmor-host executable"
#endif
#ifndef EDITOR_FIXTURE_BUNDLES
#error "EDITOR_FIXTURE_BUNDLES must name the folder of the fixture bundles"
#endif

// A fixture bundle by name: EditorFixture, EditorFixtureSeparate or EditorFixtureNoUi.
inline std::string fixtureBundle(const std::string& name)
{
    return std::string(EDITOR_FIXTURE_BUNDLES) + "/" + name + ".vst3";
}

// Set by the window tests' main on the run under xvfb-run; setting it by hand lets the tests
// use the display they find (a real screen: windows appear, the pointer moves).
constexpr const char* kTestDisplayVariable = "VELMOR_EDITOR_TEST_DISPLAY";

// Whether a display for the tests is there: the virtual one, or one allowed as above.
bool haveDisplay();
// Whether `program` is on PATH.
bool haveProgram(const std::string& program);

#define REQUIRE_DISPLAY()                                                                                              \
    do {                                                                                                               \
        if (!haveDisplay())                                                                                            \
            GTEST_SKIP() << "no X display for the tests: xvfb-run (Debian "                                            \
                            "package xvfb) is not installed";                                                          \
    } while (0)

struct WindowLine {
    unsigned long id = 0;
    int width = 0;
    int height = 0;
};
// "editor: window 0x... size WxH", the tool's first report line.
std::optional<WindowLine> parseWindowLine(const std::string& line);

struct WindowSize {
    int width = 0;
    int height = 0;
};
// The window's size as the X server has it; none when there is no such window.
std::optional<WindowSize> serverWindowSize(unsigned long window);
// Asks the window to close as a window manager's close button does (WM_DELETE_WINDOW).
void requestClose(unsigned long window);

std::string tempPath(const std::string& name);

// The tool's command line for `bundle` with `options` after it.
std::vector<std::string> hostToolCommand(const std::string& bundle, const std::vector<std::string>& options);

// The window id of the tool's first report line, as xdotool takes it (decimal); none, after a
// failure naming what the tool said, when no such line comes.
std::optional<std::string> waitForWindowId(ToolProcess& process);

// "editor: screenshot PATH after N frames and B audio blocks": PATH and B.
struct ScreenshotLine {
    std::string path;
    long blocks = 0;
};
std::optional<ScreenshotLine> parseScreenshotLine(const std::string& line);
// Sends SIGUSR1 to a tool run with --screenshot-on-signal and waits for its report line; a
// failure is added when none comes or it does not parse.
std::optional<ScreenshotLine> requestScreenshot(ToolProcess& process);

// A point in the editor's window, in pixels from its top left corner.
struct Pixel {
    int x = 0;
    int y = 0;
};

// One xdotool command line (commands may be chained); true when it succeeded.
bool xdotool(const std::vector<std::string>& arguments);
// The xdotool words that move the pointer to `p` in `window` and wait until it is there.
std::vector<std::string> moveTo(const std::string& window, const Pixel& p);
// A press and release of the left button at `p`.
bool clickAt(const std::string& window, const Pixel& p);
// With the left button held (pressed before), moves from `from` to `to` in moves of at most
// `step` pixels on each axis, then releases.
bool dragTo(const std::string& window, Pixel from, const Pixel& to, int step);

// Waits for the begin, perform and end lines of one announcement, each of "Dummy Param"; a
// failure names `after` when one does not come.
void expectAnnouncement(ToolProcess& process, const char* after);

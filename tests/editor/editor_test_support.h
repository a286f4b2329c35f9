// What the editor tests share: the built tool and fixture bundles, the X display they need,
// the tool's report lines parsed, and the window's size read from the X server.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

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

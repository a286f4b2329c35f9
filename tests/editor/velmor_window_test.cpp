// Velmor's own editor from the built VST3 bundle, opened by velmor-host on a virtual X server:
// the window's size, the dark background in a screenshot, a click that reaches it and edits nothing.
#include "editor_test_support.h"
#include "png_file.h"
#include "tool_process.h"

#include <X11/Xlib.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#ifndef VELMOR_VST3_BUNDLE
#error "VELMOR_VST3_BUNDLE must name the built Velmor.vst3"
#endif

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr int kWidth = 800;  // the shell's first size
constexpr int kHeight = 600;
// The Interface paints 0.1 grey; 0.1 x 255 lands on 25 or 26, and a driver may round or dither.
constexpr int kBackground = 26;
constexpr int kBackgroundTolerance = 4;
// The one parameter the editor announces its edits through.
constexpr const char* kEditParameter = "\"Dummy Param\"";

std::vector<std::string> tool(std::vector<std::string> options)
{
    std::vector<std::string> arguments {VELMOR_HOST_TOOL, "--bundle", VELMOR_VST3_BUNDLE};
    arguments.insert(arguments.end(), options.begin(), options.end());
    return arguments;
}

std::optional<WindowLine> waitForWindow(ToolProcess& process)
{
    // The plug-in's first audio block plans its FFTs before the loop comes back to the window.
    const auto line = process.waitForLine("editor: window", seconds(15));
    if (!line) {
        ADD_FAILURE() << "the tool never reported its window; it said:\n" << process.output() << process.errors();
        return std::nullopt;
    }
    return parseWindowLine(*line);
}

// What the editor or the tool writes when something went wrong on the way.
void expectNoErrors(const ToolProcess& process)
{
    EXPECT_EQ(process.errors().find("[velmor] editor:"), std::string::npos) << process.errors();
    EXPECT_EQ(process.errors().find("X error"), std::string::npos) << process.errors();
}

bool backgroundPixel(const RgbImage& image, int x, int y, std::string& seen)
{
    const uint8_t* p = image.pixel(x, y);
    seen = "(" + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]) + ")";
    for (int c = 0; c < 3; ++c)
        if (std::abs(int(p[c]) - kBackground) > kBackgroundTolerance)
            return false;
    return true;
}

// Whether the X server has the pointer in `window` or in a window inside it, down the chain
// of windows under the pointer from the root.
bool pointerInside(unsigned long window)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    bool inside = false;
    Window current = DefaultRootWindow(display);
    while (current != None && !inside) {
        Window root = None, child = None;
        int rootX = 0, rootY = 0, x = 0, y = 0;
        unsigned int mask = 0;
        if (!XQueryPointer(display, current, &root, &child, &rootX, &rootY, &x, &y, &mask))
            break;
        inside = child == window;
        current = child;
    }
    XCloseDisplay(display);
    return inside;
}

}  // namespace

TEST(VelmorEditor, OpensAt800x600AndClosesWithTheWindow)
{
    REQUIRE_DISPLAY();
    ToolProcess process(tool({"--hold", "20"}));
    const auto window = waitForWindow(process);
    ASSERT_TRUE(window.has_value());
    EXPECT_EQ(window->width, kWidth);
    EXPECT_EQ(window->height, kHeight);
    const auto size = serverWindowSize(window->id);
    ASSERT_TRUE(size.has_value()) << "the X server knows no window " << window->id;
    EXPECT_EQ(size->width, kWidth);
    EXPECT_EQ(size->height, kHeight);
    requestClose(window->id);
    EXPECT_EQ(process.wait(seconds(10)), 0) << process.output() << process.errors();
    EXPECT_NE(process.output().find("editor: closed (window)"), std::string::npos) << process.output();
    expectNoErrors(process);
}

TEST(VelmorEditor, TheScreenshotShowsTheDarkBackground)
{
    REQUIRE_DISPLAY();
    const std::string png = tempPath("velmor.png");
    ToolProcess process(tool({"--screenshot", png, "--frames", "20"}));
    ASSERT_EQ(process.wait(seconds(25)), 0) << process.output() << process.errors();
    ASSERT_NE(process.output().find("editor: screenshot " + png + " after 20 frames"), std::string::npos)
        << process.output();
    expectNoErrors(process);
    const RgbImage image = readPng(png);
    std::remove(png.c_str());
    ASSERT_EQ(image.width, kWidth);
    ASSERT_EQ(image.height, kHeight);
    // Near the corners, inside the room and points between: the Interface fills the whole
    // window. Each lies between the grid's lines (every 10 pixels through the centre) and
    // clear of the logo, the walls, the markers and their labels.
    const int points[][2] = {{5, 5},     {kWidth - 5, 5}, {5, kHeight - 5}, {kWidth - 5, kHeight - 5},
                             {405, 255}, {105, 505},      {705, 105},       {205, 155}};
    for (const auto& point : points) {
        std::string seen;
        EXPECT_TRUE(backgroundPixel(image, point[0], point[1], seen))
            << "pixel (" << point[0] << ", " << point[1] << ") is " << seen << ", not the background's grey "
            << kBackground << " +- " << kBackgroundTolerance;
    }
}

TEST(VelmorEditor, AClickReachesTheEditorAndAnnouncesNoEdit)
{
    REQUIRE_DISPLAY();
    if (!haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is not installed";
    ToolProcess process(tool({"--hold", "20"}));
    const auto window = waitForWindow(process);
    ASSERT_TRUE(window.has_value());
    char id[32];
    std::snprintf(id, sizeof id, "%lu", window->id);
    ASSERT_EQ(runCommand({"xdotool", "mousemove", "--sync", "--window", id, "400", "300"}), 0);
    // The server delivers the press and release to the window under the pointer: the editor's.
    EXPECT_TRUE(pointerInside(window->id)) << "the pointer is not over the editor's window";
    ASSERT_EQ(runCommand({"xdotool", "click", "1"}), 0);
    // An announcement would follow the release within one pass of the tool's loop (at most 0.1 s).
    EXPECT_FALSE(process.waitForLine("edit ", milliseconds(1500)).has_value()) << process.output();
    process.signal(SIGTERM);
    EXPECT_EQ(process.wait(seconds(10)), 0) << process.output() << process.errors();
    EXPECT_NE(process.output().find("editor: closed (signal)"), std::string::npos) << process.output();
    EXPECT_EQ(process.output().find(std::string("edit begin ")), std::string::npos) << process.output();
    EXPECT_EQ(process.output().find(kEditParameter), std::string::npos) << process.output();
    expectNoErrors(process);
}

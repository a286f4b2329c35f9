// velmor-host's editor options on the fixture plug-in, in a window on a virtual X server: the
// window and its size, the screenshot's pixels, xdotool clicks that reach the editor and
// come back as edits, resizes the editor asks for, closing, audio blocks in real time.
#include "editor_test_support.h"
#include "fixture_look.h"
#include "png_file.h"
#include "tool_process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <sstream>

namespace {

using std::chrono::seconds;

std::vector<std::string> tool(const std::string& fixture, std::vector<std::string> options)
{
    std::vector<std::string> arguments {VELMOR_HOST_TOOL, "--bundle", fixtureBundle(fixture)};
    arguments.insert(arguments.end(), options.begin(), options.end());
    return arguments;
}

// Waits for the tool's window line; fails the test (with the tool's words) when it never comes.
std::optional<WindowLine> waitForWindow(ToolProcess& process)
{
    const auto line = process.waitForLine("editor: window", seconds(15));
    if (!line) {
        ADD_FAILURE() << "the tool never reported its window; it said:\n" << process.output() << process.errors();
        return std::nullopt;
    }
    return parseWindowLine(*line);
}

// Clicks `button` at (x, y) in the window as a user would: the pointer moves there and the
// server delivers a real press and release to whatever window is under it.
void click(unsigned long window, int x, int y, int button)
{
    char id[32];
    std::snprintf(id, sizeof id, "%lu", window);
    EXPECT_EQ(runCommand({"xdotool", "mousemove", "--sync", "--window", id, std::to_string(x), std::to_string(y)}), 0);
    EXPECT_EQ(runCommand({"xdotool", "click", std::to_string(button)}), 0);
}

// The share of pixels that are exactly the fixture's colour.
double fixtureColourShare(const RgbImage& image)
{
    size_t matching = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* p = image.pixel(x, y);
            if (p[0] == editor_fixture::kRed && p[1] == editor_fixture::kGreen && p[2] == editor_fixture::kBlue)
                ++matching;
        }
    return image.width * image.height == 0 ? 0.0 : double(matching) / (double(image.width) * image.height);
}

// Ends the tool as a user's Ctrl-C would and expects a clean close.
void closeWithSignal(ToolProcess& process)
{
    process.signal(SIGTERM);
    EXPECT_EQ(process.wait(seconds(10)), 0) << process.output() << process.errors();
    EXPECT_NE(process.output().find("editor: closed (signal)"), std::string::npos) << process.output();
}

// Clicks the editor and expects the whole edit gesture of the fixture's parameter back.
void expectClickEdits(ToolProcess& process, unsigned long window)
{
    click(window, 40, 40, 1);
    const auto end = process.waitForLine("edit end", seconds(10));
    ASSERT_TRUE(end.has_value()) << "no edit came back; the tool said:\n" << process.output() << process.errors();
    const std::string& out = process.output();
    const size_t begin = out.find("edit begin ");
    const size_t perform = out.find("edit perform ");
    ASSERT_NE(begin, std::string::npos) << out;
    ASSERT_NE(perform, std::string::npos) << out;
    EXPECT_LT(begin, perform);
    EXPECT_LT(perform, out.find("edit end "));

    unsigned id = 0;
    char title[64] = {};
    double value = -1;
    ASSERT_EQ(std::sscanf(out.c_str() + perform, "edit perform %u \"%63[^\"]\" %lf", &id, title, &value), 3) << out;
    EXPECT_STREQ(title, editor_fixture::kParameterName);
    EXPECT_NEAR(value, editor_fixture::kClickedValue, 1e-6);
    EXPECT_NE(out.find("edit begin " + std::to_string(id) + " "), std::string::npos) << out;
    EXPECT_NE(end->find("edit end " + std::to_string(id) + " "), std::string::npos) << *end;
}

}  // namespace

TEST(EditorTool, OpensAWindowOfTheSizeTheEditorAsksFor)
{
    REQUIRE_DISPLAY();
    ToolProcess process(tool("EditorFixture", {"--hold", "20"}));
    const auto window = waitForWindow(process);
    ASSERT_TRUE(window.has_value());
    // Not the size the view told before it was attached, but the one it asked for then.
    EXPECT_EQ(window->width, int(editor_fixture::kWidth));
    EXPECT_EQ(window->height, int(editor_fixture::kHeight));
    const auto size = serverWindowSize(window->id);
    ASSERT_TRUE(size.has_value()) << "the X server knows no window " << window->id;
    EXPECT_EQ(size->width, int(editor_fixture::kWidth));
    EXPECT_EQ(size->height, int(editor_fixture::kHeight));
    closeWithSignal(process);
    EXPECT_FALSE(serverWindowSize(window->id).has_value()) << "the window outlived the tool's close";
}

TEST(EditorTool, TheScreenshotIsTheEditorsColour)
{
    REQUIRE_DISPLAY();
    const std::string png = tempPath("fixture.png");
    ToolProcess process(tool("EditorFixture", {"--screenshot", png, "--frames", "20"}));
    ASSERT_EQ(process.wait(seconds(25)), 0) << process.output() << process.errors();
    EXPECT_NE(process.output().find("editor: screenshot " + png + " after 20 frames"), std::string::npos)
        << process.output();
    const RgbImage image = readPng(png);
    std::remove(png.c_str());
    EXPECT_EQ(image.width, int(editor_fixture::kWidth));
    EXPECT_EQ(image.height, int(editor_fixture::kHeight));
    EXPECT_EQ(fixtureColourShare(image), 1.0);
    const uint8_t* corner = image.pixel(image.width - 1, image.height - 1);
    EXPECT_EQ(int(corner[0]), int(editor_fixture::kRed));
    EXPECT_EQ(int(corner[1]), int(editor_fixture::kGreen));
    EXPECT_EQ(int(corner[2]), int(editor_fixture::kBlue));
}

TEST(EditorTool, AClickReachesTheEditorAndComesBackAsAnEdit)
{
    REQUIRE_DISPLAY();
    if (!haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is not installed";
    ToolProcess process(tool("EditorFixture", {"--hold", "20"}));
    const auto window = waitForWindow(process);
    ASSERT_TRUE(window.has_value());
    expectClickEdits(process, window->id);
    // One object for both halves, as Velmor: parameter 0 is VST3 id 0.
    EXPECT_NE(process.output().find("edit perform 0 \""), std::string::npos) << process.output();
    closeWithSignal(process);
}

TEST(EditorTool, TheWindowFollowsTheEditorsResizeRequest)
{
    REQUIRE_DISPLAY();
    if (!haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is not installed";
    ToolProcess process(tool("EditorFixture", {"--hold", "20"}));
    const auto window = waitForWindow(process);
    ASSERT_TRUE(window.has_value());
    click(window->id, 40, 40, 3);
    std::ostringstream expected;
    expected << "editor: resized to " << editor_fixture::kGrownWidth << "x" << editor_fixture::kGrownHeight;
    ASSERT_TRUE(process.waitForLine(expected.str(), seconds(10)).has_value()) << process.output() << process.errors();
    const auto size = serverWindowSize(window->id);
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(size->width, int(editor_fixture::kGrownWidth));
    EXPECT_EQ(size->height, int(editor_fixture::kGrownHeight));
    closeWithSignal(process);
}

TEST(EditorTool, ASeparateControllersEditorWorksThroughTheConnection)
{
    REQUIRE_DISPLAY();
    if (!haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is not installed";
    const std::string png = tempPath("separate.png");
    ToolProcess process(tool("EditorFixtureSeparate", {"--screenshot", png, "--frames", "20", "--hold", "20"}));
    const auto window = waitForWindow(process);
    ASSERT_TRUE(window.has_value());
    ASSERT_TRUE(process.waitForLine("editor: screenshot", seconds(15)).has_value()) << process.output();
    const RgbImage image = readPng(png);
    std::remove(png.c_str());
    EXPECT_EQ(fixtureColourShare(image), 1.0);
    expectClickEdits(process, window->id);
    closeWithSignal(process);
}

TEST(EditorTool, ClosingTheWindowEndsTheSession)
{
    REQUIRE_DISPLAY();
    ToolProcess process(tool("EditorFixture", {"--editor"}));
    const auto window = waitForWindow(process);
    ASSERT_TRUE(window.has_value());
    requestClose(window->id);
    EXPECT_EQ(process.wait(seconds(10)), 0) << process.output() << process.errors();
    EXPECT_NE(process.output().find("editor: closed (window)"), std::string::npos) << process.output();
}

TEST(EditorTool, AudioBlocksRunInRealTimeWhileTheEditorIsOpen)
{
    REQUIRE_DISPLAY();
    const std::string wav = tempPath("editor.wav");
    // 480-frame blocks at 48 kHz: one every 10 ms, so about 100 in the second.
    ToolProcess process(
        tool("EditorFixture",
             {"--editor", "--seconds", "1", "--rate", "48000", "--block", "480", "--signal", "sine", "--out", wav}));
    ASSERT_EQ(process.wait(seconds(20)), 0) << process.output() << process.errors();
    std::remove(wav.c_str());
    const auto closed = process.output().find("editor: closed (time) after ");
    ASSERT_NE(closed, std::string::npos) << process.output();
    int frames = 0;
    long blocks = 0;
    ASSERT_EQ(std::sscanf(process.output().c_str() + closed,
                          "editor: closed (time) after %d frames and %ld audio blocks", &frames, &blocks),
              2)
        << process.output();
    EXPECT_GE(blocks, 95);
    EXPECT_LE(blocks, 105);
    EXPECT_GE(frames, 10);  // the editor's 16 ms timer: about 60
    EXPECT_NE(process.output().find("rendered 48000 frames"), std::string::npos) << process.output();
}

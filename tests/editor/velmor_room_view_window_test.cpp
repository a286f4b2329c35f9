// Velmor's room view in a real window: a wall drawn and a microphone dragged with xdotool show in
// screenshots, are announced to the host, and the dragged microphone hears the clicks later.
#include "editor_test_support.h"
#include "png_file.h"
#include "tool_process.h"
#include "wav_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#ifndef VELMOR_VST3_BUNDLE
#error "VELMOR_VST3_BUNDLE must name the built Velmor.vst3"
#endif

namespace {

using std::chrono::seconds;

// The default view: pixel = (400 + 10 x, 300 - 10 y) for x, y in metres.
double metresX(const Pixel& p)
{
    return (p.x - 400) / 10.0;
}
double metresY(const Pixel& p)
{
    return (300 - p.y) / 10.0;
}

// Microphone 1 of the default scene (output channel 1), and where the drag leaves it: straight
// down inside the room, so its distance from the source at the origin grows by about 3 m.
constexpr Pixel kMicBefore {395, 350};
constexpr Pixel kMicAfter {395, 380};
// A new wall below the room, off the grid lines (rows 450, 460) and far from the other walls'
// ends, so it neither snaps nor changes the direct sound's path.
constexpr Pixel kWallStart {250, 455};
constexpr Pixel kWallEnd {330, 455};
constexpr int kStep = 10;  // pixels per pointer move of a drag

constexpr double kSessionSeconds = 12;  // the gestures take a few; the rest is heard after them
constexpr double kRate = 48000;
constexpr int kBlock = 512;  // the tool's default
constexpr double kClickSpacing = 0.5;  // seconds, the tool's "clicks"
constexpr double kSpeedOfSound = 345.7;  // m/s, the default atmosphere's
// Time for the responses to be simulated again after an edit, and before the first is ready.
constexpr double kRebuildSeconds = 0.5;
// Where the strongest peak after a click is looked for: the direct sound of a few metres.
constexpr double kPeakWindowSeconds = 0.1;
// The arrival is placed on a whole sample: the lag moves with the distance to within this.
constexpr double kLagTolerance = 3;

std::vector<std::string> tool(const std::vector<std::string>& options)
{
    return hostToolCommand(VELMOR_VST3_BUNDLE, options);
}

bool isRed(const uint8_t* p)
{
    return p[0] > 150 && p[1] < 90 && p[2] < 90;
}

// Whether a marker's red is at `centre` (within a pixel: the disc is 10 pixels across).
bool redAt(const RgbImage& image, const Pixel& centre)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (isRed(image.pixel(centre.x + dx, centre.y + dy)))
                return true;
    return false;
}

// The darkest channel of the brightest pixel in the rows around `y` of column `x`: a white wall
// at 0.75 over the grey background gives about 200, split over two rows at a whole-pixel
// coordinate; the grid's faint lines stay near the background's 26.
int lightness(const RgbImage& image, int x, int y)
{
    int best = 0;
    for (int row = y - 3; row <= y + 3; ++row) {
        const uint8_t* p = image.pixel(x, row);
        best = std::max(best, int(std::min({p[0], p[1], p[2]})));
    }
    return best;
}
constexpr int kLineLightness = 90;
constexpr int kNoLineLightness = 60;

// Samples from a click to the strongest output after it, within the peak window.
long lagAfter(const std::vector<float>& out, size_t click)
{
    const size_t end = std::min(out.size(), click + static_cast<size_t>(kPeakWindowSeconds * kRate));
    size_t peak = click;
    for (size_t i = click; i < end; ++i)
        if (std::fabs(out[i]) > std::fabs(out[peak]))
            peak = i;
    return static_cast<long>(peak - click);
}

double distanceFromSource(const Pixel& p)
{
    return std::hypot(metresX(p), metresY(p));
}

std::string describe(const std::vector<long>& lags)
{
    std::string text;
    for (long lag : lags)
        text += " " + std::to_string(lag);
    return text;
}

}  // namespace

TEST(VelmorRoomView, AWallDrawnAndAMicrophoneDraggedShowInTheWindowAndMoveTheDirectSound)
{
    REQUIRE_DISPLAY();
    if (!haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is not installed";
    const std::string prefix = tempPath("room-view");
    const std::string wav = tempPath("room-view.wav");
    // 120 frames (about 2 s) before the first picture: a few clicks are heard before the edits.
    ToolProcess process(tool({"--signal", "clicks", "--seconds", std::to_string(kSessionSeconds), "--out", wav,
                              "--screenshot-on-signal", prefix, "--frames", "120"}));
    const auto window = waitForWindowId(process);
    ASSERT_TRUE(window.has_value());
    const std::string& id = *window;

    const auto before = requestScreenshot(process);
    ASSERT_TRUE(before.has_value());

    // A double click on the empty floor (the second press at once) starts the wall; the drag
    // takes its far end along.
    std::vector<std::string> doubleClick = moveTo(id, kWallStart);
    for (const char* step : {"mousedown", "mouseup", "mousedown"}) {
        doubleClick.push_back(step);
        doubleClick.push_back("1");
    }
    ASSERT_TRUE(xdotool(doubleClick));
    // The editor drops input from the press that added a record until a frame has bound the
    // record; a picture is taken two frames on, so the drag after it moves the new end whole.
    const auto pressed = requestScreenshot(process);
    ASSERT_TRUE(pressed.has_value());
    std::remove(pressed->path.c_str());
    ASSERT_TRUE(dragTo(id, kWallStart, kWallEnd, kStep));
    expectAnnouncement(process, "the new wall");

    ASSERT_TRUE(xdotool(moveTo(id, kMicBefore)));
    ASSERT_TRUE(xdotool({"mousedown", "1"}));
    ASSERT_TRUE(dragTo(id, kMicBefore, kMicAfter, kStep));
    expectAnnouncement(process, "the microphone's drag");

    const auto after = requestScreenshot(process);
    ASSERT_TRUE(after.has_value());

    const RgbImage first = readPng(before->path);
    const RgbImage second = readPng(after->path);
    std::remove(before->path.c_str());
    std::remove(after->path.c_str());
    ASSERT_EQ(first.width, 800);
    ASSERT_EQ(first.height, 600);
    ASSERT_EQ(second.width, 800);
    ASSERT_EQ(second.height, 600);

    EXPECT_TRUE(redAt(first, kMicBefore)) << "microphone 1 is not at its first place";
    EXPECT_FALSE(redAt(first, kMicAfter)) << "red where the microphone is dragged to, before the drag";
    EXPECT_TRUE(redAt(second, kMicAfter)) << "microphone 1 is not where it was dragged to";
    EXPECT_FALSE(redAt(second, kMicBefore)) << "microphone 1 is still drawn at its first place";
    // Along the wall, clear of the grey discs at its ends.
    for (int x = kWallStart.x + 15; x <= kWallEnd.x - 15; x += kStep) {
        EXPECT_LT(lightness(first, x, kWallStart.y), kNoLineLightness) << "a line at column " << x << " before";
        EXPECT_GT(lightness(second, x, kWallStart.y), kLineLightness) << "no wall at column " << x << " after";
    }
    // The far end's grey disc (about 83) at the release, and nothing drawn past it.
    EXPECT_GT(lightness(second, kWallEnd.x + 2, kWallEnd.y), kNoLineLightness) << "the wall stops short of the release";
    EXPECT_LT(lightness(second, kWallEnd.x + 12, kWallEnd.y), kNoLineLightness) << "the wall goes past the release";

    ASSERT_EQ(process.wait(seconds(static_cast<long>(kSessionSeconds) + 30)), 0)
        << process.output() << process.errors();
    EXPECT_NE(process.output().find("editor: closed (time)"), std::string::npos) << process.output();
    EXPECT_EQ(process.errors().find("[velmor] editor:"), std::string::npos) << process.errors();

    const WavAudio render = readWav(wav);
    std::remove(wav.c_str());
    ASSERT_EQ(render.sampleRate, kRate);
    ASSERT_FALSE(render.channels.empty());
    const std::vector<float>& out = render.channels[0];  // microphone 1's output channel
    const auto spacing = static_cast<size_t>(kClickSpacing * kRate);
    const auto peakWindow = static_cast<size_t>(kPeakWindowSeconds * kRate);
    const auto rebuild = static_cast<size_t>(kRebuildSeconds * kRate);
    // Clicks heard whole before the first picture, and from a while after the drag.
    const auto beforeEnd = static_cast<size_t>(before->blocks) * kBlock;
    const auto afterStart = static_cast<size_t>(after->blocks) * kBlock + rebuild;
    std::vector<long> lagsBefore, lagsAfter;
    for (size_t click = 0; click + peakWindow <= out.size(); click += spacing) {
        if (click >= rebuild && click + peakWindow <= beforeEnd)
            lagsBefore.push_back(lagAfter(out, click));
        if (click >= afterStart)
            lagsAfter.push_back(lagAfter(out, click));
    }
    ASSERT_FALSE(lagsBefore.empty()) << "no settled click before the first picture, at block " << before->blocks;
    ASSERT_FALSE(lagsAfter.empty()) << "no click left after the drag, at block " << after->blocks;

    const double change = (distanceFromSource(kMicAfter) - distanceFromSource(kMicBefore)) / kSpeedOfSound * kRate;
    const long lagBefore = lagsBefore.back();
    for (long lag : lagsBefore)
        EXPECT_NEAR(lag, lagBefore, 1) << "the lags before the edits differ:" << describe(lagsBefore);
    for (long lag : lagsAfter)
        EXPECT_NEAR(static_cast<double>(lag - lagBefore), change, kLagTolerance)
            << "lag " << lagBefore << " before, after:" << describe(lagsAfter);
    std::printf("direct-sound lag before:%s; after:%s samples; expected change %.1f\n", describe(lagsBefore).c_str(),
                describe(lagsAfter).c_str(), change);
}

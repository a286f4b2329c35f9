// Velmor's control panel in a real window: the tabs switched, a microphone's Gain knob turned and
// a wall's reflectivity drawn down with xdotool show in screenshots and in what the clicks sound like.
#include "editor_test_support.h"
#include "png_file.h"
#include "tool_process.h"
#include "wav_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#ifndef VELMOR_VST3_BUNDLE
#error "VELMOR_VST3_BUNDLE must name the built Velmor.vst3"
#endif

namespace {

using std::chrono::seconds;

// Microphone 1 of the default scene (output channel 1), and the middles of the room's walls:
// the top one shows in the curve editors, and the drag's curve is copied into all four.
constexpr Pixel kMicrophone {395, 350};
constexpr Pixel kWalls[] = {{400, 200}, {525, 300}, {400, 400}, {275, 300}};
constexpr Pixel kWallsTab {718, 12};
// The microphone section's Gain and Channel dials, 26 pixels across, in the default layout.
constexpr Pixel kMicGainDial {615, 525};
constexpr Pixel kMicChannelDial {703, 525};
constexpr int kDialHalf = 13;
// Down by this much: the Gain knob (-120 to 12 dB, linear) falls by 1.32 dB a pixel.
constexpr int kGainDragPixels = 30;
constexpr double kDecibelsPerPixel = 0.01 * 132.0;
// The reflectivity plot's rectangle, and a row just above its bottom edge where a drag pulls
// the curve to about 0.03.
constexpr int kReflectivityLeft = 584;
constexpr int kReflectivityRight = 796;
constexpr int kReflectivityTop = 289;
constexpr int kReflectivityBottom = 414;
constexpr int kReflectivityDragRow = 412;
// The panel's columns clear of its border, the absorption plot's rows on the walls tab and
// the microphone's pattern plot's rows on the other.
constexpr int kPanelLeft = 584;
constexpr int kPanelRight = 796;
constexpr int kAbsorptionTop = 67;
constexpr int kAbsorptionBottom = 192;
constexpr int kMicPlotTop = 345;
constexpr int kMicPlotBottom = 505;
// The tab titles' boxes: the selected one draws at full strength, the other dimmed by half.
struct Span {
    int from = 0;
    int to = 0;
};
constexpr Span kSourceMicTitle {585, 655};
constexpr Span kWallsTitle {665, 775};
constexpr Span kTitleRows {4, 21};
constexpr int kBrightTitle = 170;  // white at 0.8 gives about 205, dimmed about 115
constexpr int kDimTitle = 150;
constexpr int kCurvePixels = 100;  // of a plot's curve, at the least
constexpr int kStep = 10;  // pixels per pointer move of a drag

constexpr double kSessionSeconds = 15;  // the gestures take a few; the rest is heard after them
constexpr double kRate = 48000;
constexpr int kBlock = 512;  // the tool's default
constexpr double kClickSpacing = 0.5;  // seconds, the tool's "clicks"
// The responses are first simulated while the session starts, and again after the curve edit;
// the tails already sounding fade with the old walls.
constexpr double kSettleSeconds = 1.0;
constexpr double kRebuildSeconds = 2.0;
// Where the direct sound's peak is looked for (5 m away: 15 ms), and the reverberation after it.
constexpr double kPeakWindowSeconds = 0.1;
constexpr double kLateFromSeconds = 0.05;
constexpr double kLateToSeconds = 0.4;

// Measured on llvmpipe under Xvfb: see the printed numbers.
constexpr double kGainTolerance = 0.5;  // dB on the drop the drag should make
constexpr double kStableWithin = 0.1;  // dB between the peaks of settled clicks
constexpr double kLateDropAtLeast = 10.0;  // dB of late energy against the direct sound

std::vector<std::string> tool(const std::vector<std::string>& options)
{
    return hostToolCommand(VELMOR_VST3_BUNDLE, options);
}

int darkest(const RgbImage& image, int x, int y)
{
    const uint8_t* p = image.pixel(x, y);
    return std::min({p[0], p[1], p[2]});
}

// The brightest text pixel of a tab title.
int titleLightness(const RgbImage& image, const Span& columns)
{
    int best = 0;
    for (int y = kTitleRows.from; y <= kTitleRows.to; ++y)
        for (int x = columns.from; x <= columns.to; ++x)
            best = std::max(best, darkest(image, x, y));
    return best;
}

// The walls tab's curve colour (0, 1, 0) and the microphone plot's (1, 0, 0), over the dark
// background or their 0.1 fills.
bool isGreen(const uint8_t* p)
{
    return p[1] > 150 && p[0] < 80 && p[2] < 80;
}
bool isRed(const uint8_t* p)
{
    return p[0] > 150 && p[1] < 80 && p[2] < 80;
}

// Pixels of a colour in the panel's rows `top` to `bottom`.
int countIn(const RgbImage& image, int top, int bottom, bool (*colour)(const uint8_t*))
{
    int count = 0;
    for (int y = top; y <= bottom; ++y)
        for (int x = kPanelLeft; x <= kPanelRight; ++x)
            count += colour(image.pixel(x, y)) ? 1 : 0;
    return count;
}

// The mean over the plot's columns of the highest curve pixel's row; -1 when no column has one.
double curveRow(const RgbImage& image)
{
    double sum = 0;
    int columns = 0;
    for (int x = kReflectivityLeft + 2; x <= kReflectivityRight - 2; ++x) {
        for (int y = kReflectivityTop; y <= kReflectivityBottom; ++y) {
            if (isGreen(image.pixel(x, y))) {
                sum += y;
                ++columns;
                break;
            }
        }
    }
    return columns > 0 ? sum / columns : -1.0;
}

int differingPixels(const RgbImage& a, const RgbImage& b, const Pixel& centre, int half)
{
    int count = 0;
    for (int y = centre.y - half; y <= centre.y + half; ++y)
        for (int x = centre.x - half; x <= centre.x + half; ++x)
            for (int c = 0; c < 3; ++c)
                if (std::abs(int(a.pixel(x, y)[c]) - int(b.pixel(x, y)[c])) > 20) {
                    ++count;
                    break;
                }
    return count;
}

// What one click sounds like on an output: the direct sound's peak and the energy after it.
struct ClickSound {
    double seconds = 0;  // the click's time
    double peakDb = 0;
    double lateDb = 0;  // the late energy against the peak's square
};

ClickSound measureClick(const std::vector<float>& out, size_t click)
{
    const auto at = [&](double s) { return std::min(out.size(), click + static_cast<size_t>(s * kRate)); };
    double peak = 0;
    for (size_t i = click; i < at(kPeakWindowSeconds); ++i)
        peak = std::max(peak, std::fabs(double(out[i])));
    double late = 0;
    for (size_t i = at(kLateFromSeconds); i < at(kLateToSeconds); ++i)
        late += double(out[i]) * out[i];
    ClickSound sound;
    sound.seconds = click / kRate;
    sound.peakDb = 20 * std::log10(peak);
    sound.lateDb = 10 * std::log10(late / (peak * peak));
    return sound;
}

// The clicks whose late window lies whole within [from, to) samples.
std::vector<ClickSound> clicksBetween(const std::vector<float>& out, size_t from, size_t to)
{
    const auto spacing = static_cast<size_t>(kClickSpacing * kRate);
    const auto length = static_cast<size_t>(kLateToSeconds * kRate);
    std::vector<ClickSound> sounds;
    for (size_t click = 0; click + length <= std::min(to, out.size()); click += spacing)
        if (click >= from)
            sounds.push_back(measureClick(out, click));
    return sounds;
}

std::string describe(const std::vector<ClickSound>& sounds)
{
    std::string text;
    char entry[96];
    for (const ClickSound& s : sounds) {
        std::snprintf(entry, sizeof entry, "\n  %5.2f s: peak %7.2f dB, late %6.2f dB", s.seconds, s.peakDb, s.lateDb);
        text += entry;
    }
    return text;
}

double mean(const std::vector<ClickSound>& sounds, double ClickSound::*field)
{
    double sum = 0;
    for (const ClickSound& s : sounds)
        sum += s.*field;
    return sum / sounds.size();
}

size_t samplesAt(const ScreenshotLine& shot, double secondsAfter)
{
    return static_cast<size_t>(shot.blocks) * kBlock + static_cast<size_t>(secondsAfter * kRate);
}

}  // namespace

TEST(VelmorControlPanel, TabsAKnobAndACurveEditedInTheWindowShowAndAreHeard)
{
    REQUIRE_DISPLAY();
    if (!haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is not installed";
    const std::string prefix = tempPath("control-panel");
    const std::string wav = tempPath("control-panel.wav");
    // 180 frames (about 3 s) before the first picture: a few clicks are heard before the edits.
    ToolProcess process(tool({"--signal", "clicks", "--seconds", std::to_string(kSessionSeconds), "--out", wav,
                              "--screenshot-on-signal", prefix, "--frames", "180"}));
    const auto window = waitForWindowId(process);
    ASSERT_TRUE(window.has_value());
    const std::string& id = *window;

    const auto sourceMic = requestScreenshot(process);
    ASSERT_TRUE(sourceMic.has_value());

    // The knobs bind to the selection in the next frame, which a picture waits for.
    ASSERT_TRUE(clickAt(id, kMicrophone));
    const auto selected = requestScreenshot(process);
    ASSERT_TRUE(selected.has_value());
    std::remove(selected->path.c_str());
    std::vector<std::string> press = moveTo(id, kMicGainDial);
    press.insert(press.end(), {"mousedown", "1"});
    ASSERT_TRUE(xdotool(press));
    ASSERT_TRUE(dragTo(id, kMicGainDial, {kMicGainDial.x, kMicGainDial.y + kGainDragPixels}, kStep));
    expectAnnouncement(process, "the Gain knob's turn");
    const auto turned = requestScreenshot(process);
    ASSERT_TRUE(turned.has_value());

    // The other panel is laid out and the curve editors bound to the walls two frames on.
    ASSERT_TRUE(clickAt(id, kWallsTab));
    ASSERT_TRUE(clickAt(id, kWalls[0]));
    for (size_t k = 1; k < std::size(kWalls); ++k) {
        std::vector<std::string> shiftClick = moveTo(id, kWalls[k]);
        shiftClick.insert(shiftClick.end(), {"keydown", "shift", "click", "1", "keyup", "shift"});
        ASSERT_TRUE(xdotool(shiftClick));
    }
    const auto wallSelected = requestScreenshot(process);
    ASSERT_TRUE(wallSelected.has_value());
    const Pixel dragStart {kReflectivityLeft + 4, kReflectivityDragRow};
    press = moveTo(id, dragStart);
    press.insert(press.end(), {"mousedown", "1"});
    ASSERT_TRUE(xdotool(press));
    ASSERT_TRUE(dragTo(id, dragStart, {kReflectivityRight - 4, kReflectivityDragRow}, kStep));
    expectAnnouncement(process, "the reflectivity drag");
    const auto drawn = requestScreenshot(process);
    ASSERT_TRUE(drawn.has_value());

    std::vector<RgbImage> images;
    for (const ScreenshotLine* shot : {&*sourceMic, &*turned, &*wallSelected, &*drawn}) {
        images.push_back(readPng(shot->path));
        std::remove(shot->path.c_str());
        ASSERT_EQ(images.back().width, 800);
        ASSERT_EQ(images.back().height, 600);
    }
    const RgbImage& first = images[0];
    const RgbImage& second = images[1];
    const RgbImage& third = images[2];
    const RgbImage& fourth = images[3];

    // Which tab is selected, and which panel shows: the green absorption curve only on the walls
    // tab, the selected microphone's red pattern only on the other.
    int counts[4][2];
    for (int k = 0; k < 4; ++k) {
        const bool walls = k >= 2;
        const RgbImage& image = images[k];
        counts[k][0] = countIn(image, kAbsorptionTop, kAbsorptionBottom, isGreen);
        counts[k][1] = countIn(image, kMicPlotTop, kMicPlotBottom, isRed);
        const int sourceMicTitle = titleLightness(image, kSourceMicTitle);
        const int wallsTitle = titleLightness(image, kWallsTitle);
        EXPECT_GT(walls ? wallsTitle : sourceMicTitle, kBrightTitle) << "screenshot " << k + 1;
        EXPECT_LT(walls ? sourceMicTitle : wallsTitle, kDimTitle) << "screenshot " << k + 1;
        if (walls)
            EXPECT_GT(counts[k][0], kCurvePixels) << "no absorption curve in screenshot " << k + 1;
        else
            EXPECT_EQ(counts[k][0], 0) << "green in screenshot " << k + 1;
        if (k == 1)
            EXPECT_GT(counts[k][1], kCurvePixels) << "no microphone pattern in screenshot 2";
        else
            EXPECT_EQ(counts[k][1], 0) << "red in screenshot " << k + 1;
    }
    std::printf("green absorption pixels %d %d %d %d, red pattern pixels %d %d %d %d\n", counts[0][0], counts[1][0],
                counts[2][0], counts[3][0], counts[0][1], counts[1][1], counts[2][1], counts[3][1]);
    // The Gain dial's pointer moved; the Channel dial beside it shows the same value as before.
    const int gainChanged = differingPixels(first, second, kMicGainDial, kDialHalf);
    const int channelChanged = differingPixels(first, second, kMicChannelDial, kDialHalf);
    EXPECT_GT(gainChanged, 10);
    EXPECT_EQ(channelChanged, 0);
    // The reflectivity curve, shown once the wall is selected, lies near the bottom after the drag.
    const double rowBefore = curveRow(third);
    const double rowAfter = curveRow(fourth);
    EXPECT_GE(rowBefore, kReflectivityTop);
    EXPECT_GT(rowAfter, kReflectivityBottom - 15);
    EXPECT_GT(rowAfter, rowBefore + 40);
    std::printf("dial pixels changed: gain %d, channel %d; reflectivity curve row %.1f before, %.1f after\n",
                gainChanged, channelChanged, rowBefore, rowAfter);

    ASSERT_EQ(process.wait(seconds(static_cast<long>(kSessionSeconds) + 30)), 0)
        << process.output() << process.errors();
    EXPECT_NE(process.output().find("editor: closed (time)"), std::string::npos) << process.output();
    EXPECT_EQ(process.errors().find("[velmor] editor:"), std::string::npos) << process.errors();

    const WavAudio render = readWav(wav);
    std::remove(wav.c_str());
    ASSERT_EQ(render.sampleRate, kRate);
    ASSERT_FALSE(render.channels.empty());
    const std::vector<float>& out = render.channels[0];  // microphone 1's output channel

    const auto settled = static_cast<size_t>(kSettleSeconds * kRate);
    const std::vector<ClickSound> before = clicksBetween(out, settled, samplesAt(*sourceMic, 0));
    // After the turn (the curve edit leaves the direct sound as it is) ...
    const std::vector<ClickSound> afterTurn = clicksBetween(out, samplesAt(*turned, 0), out.size());
    // ... and once the walls' new responses have replaced the old tails.
    const std::vector<ClickSound> afterCurve = clicksBetween(out, samplesAt(*drawn, kRebuildSeconds), out.size());
    std::printf("before the edits:%s\nafter the turn:%s\nafter the curve edit:%s\n", describe(before).c_str(),
                describe(afterTurn).c_str(), describe(afterCurve).c_str());
    ASSERT_FALSE(before.empty()) << "no settled click before the first picture, at block " << sourceMic->blocks;
    ASSERT_FALSE(afterTurn.empty()) << "no click left after the turn, at block " << turned->blocks;
    ASSERT_FALSE(afterCurve.empty()) << "no click left after the curve edit, at block " << drawn->blocks;

    // The gain scales everything microphone 1 hears: each peak by the knob's change.
    const double peakBefore = mean(before, &ClickSound::peakDb);
    const double peakAfter = mean(afterTurn, &ClickSound::peakDb);
    for (const auto* sounds : {&before, &afterTurn})
        for (const ClickSound& s : *sounds)
            EXPECT_NEAR(s.peakDb, sounds == &before ? peakBefore : peakAfter, kStableWithin)
                << "the peaks of settled clicks differ:" << describe(*sounds);
    EXPECT_NEAR(peakBefore - peakAfter, kDecibelsPerPixel * kGainDragPixels, kGainTolerance);

    // Less reflected by the top wall: less reverberation against the same direct sound.
    const double lateBefore = mean(before, &ClickSound::lateDb);
    const double lateAfter = mean(afterCurve, &ClickSound::lateDb);
    EXPECT_GT(lateBefore - lateAfter, kLateDropAtLeast);
    std::printf("peak drop %.2f dB (the knob: %.2f); late energy %.2f dB before, %.2f dB after the curve edit\n",
                peakBefore - peakAfter, kDecibelsPerPixel * kGainDragPixels, lateBefore, lateAfter);
}

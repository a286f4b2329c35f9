// Knobs of the control panel heard through the engine: a Gain turn changes the next blocks'
// level by the decibels the knob shows, a Channel turn moves a microphone to another output,
// and a microphone Type turn changes its response once the sources are set up again.
#include "engine_render.h"
#include "room_view_harness.h"

#include "room/control_panel.h"
#include "room/source_and_mic_panel.h"
#include "scene/scene.h"
#include "toolkit/knob.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

using room_view_testing::RoomView;

namespace {

constexpr uint32_t kOwner = 7;
constexpr long kImpulseAt = 4800;

using room_view_testing::Outputs;

Outputs render(Controller& c, double seconds, long impulseAt = -1)
{
    return room_view_testing::render(c, kOwner, seconds, impulseAt);
}

float peak(const std::vector<float>& y)
{
    float p = 0.0f;
    for (float v : y)
        p = std::max(p, std::fabs(v));
    return p;
}

double energy(const std::vector<float>& y)
{
    double e = 0.0;
    for (float v : y)
        e += static_cast<double>(v) * v;
    return e;
}

// The default room with the instance's source set up and its responses written, and the
// control panel's source and microphone panel at hand.
struct HeardPanel : RoomView {
    HeardPanel()
    {
        controller.registerOwner(kOwner);
        render(controller, 1.0);
        frame();
        frame();
    }
    Velmor::SourceAndMicPanel& panel()
    {
        auto* controlPanel = static_cast<Velmor::ControlPanel*>(shell.mainInterface().children.at(1));
        return *controlPanel->sourceAndMicPanel;
    }
    void select(Pos marker)
    {
        moveTo(marker);
        press();
        release();
        frame();
    }
    // Drags the knob's dial up by `pixels`, a frame after each step of 10.
    void turn(Elements::Knob& knob, float pixels)
    {
        const Rect& r = knob.dial->rect;
        Pos at(r.x + r.width * 0.5f, r.y + r.height * 0.5f);
        moveToPixel(at);
        press();
        frame();
        for (float done = 0.0f; done < pixels; done += 10.0f) {
            at.y -= std::min(10.0f, pixels - done);
            moveToPixel(at);
            frame();
        }
        release();
        frame();
    }
};

TEST(ControlPanelEngine, AGainTurnChangesTheLevelByTheDecibelsTheKnobShows)
{
    HeardPanel v;
    v.select(v.room().sources.at(0).pos);
    ASSERT_NE(v.room().sources[0].selected, 0);
    const float before = peak(render(v.controller, 0.5, kImpulseAt)[0]);
    ASSERT_GT(before, 0.0f);

    v.turn(*v.panel().sourceGain, 30.0f);
    const float gain = v.room().sources[0].gain;
    EXPECT_NEAR(gain, v.panel().sourceGain->value, 1e-4f) << "the knob shows what it wrote";
    ASSERT_GT(std::fabs(gain), 1.0f) << "the turn changed too little to hear";
    const float after = peak(render(v.controller, 0.5, kImpulseAt)[0]);
    EXPECT_NEAR(20.0 * std::log10(after / before), gain, 0.01);
    EXPECT_FALSE(v.room().sources[0].dirty) << "a gain needs no new response";
}

TEST(ControlPanelEngine, AChannelTurnMovesTheMicrophoneToAnotherOutput)
{
    HeardPanel v;
    v.select(v.room().mics.at(0).pos);
    ASSERT_NE(v.room().mics[0].selected, 0);
    const Outputs before = render(v.controller, 0.5, kImpulseAt);
    ASSERT_GT(energy(before[0]), 0.0);
    ASSERT_EQ(energy(before[2]), 0.0);

    v.turn(*v.panel().micChannel, 30.0f);  // 1 + 7 x 0.3 = 3.1: output 3
    ASSERT_EQ(outputIndexOfChannel(v.room().mics[0].channel), 2);
    const Outputs after = render(v.controller, 0.5, kImpulseAt);
    EXPECT_EQ(energy(after[0]), 0.0) << "output 1 still carries the microphone";
    // The direct sound: the earlier impulse's tail still sounds under the later one.
    EXPECT_NEAR(peak(after[2]) / peak(before[0]), 1.0, 0.01) << "output 3 carries what output 1 did";
}

TEST(ControlPanelEngine, AMicrophoneTypeTurnChangesItsResponseAfterTheNextSetUp)
{
    HeardPanel v;
    v.select(v.room().mics.at(0).pos);
    const double before = energy(render(v.controller, 0.5, kImpulseAt)[0]);
    v.turn(*v.panel().micType, 40.0f);  // 1 + 5 x 0.4 = 3: NT2A, figure of eight
    EXPECT_NEAR(v.room().mics[0].type, 3.0f, 0.05f);
    EXPECT_TRUE(v.room().sources[0].dirty) << "the source's responses include the microphone's pattern";
    render(v.controller, 1.0);  // set up and written again
    const double after = energy(render(v.controller, 0.5, kImpulseAt)[0]);
    EXPECT_GT(std::fabs(10.0 * std::log10(after / before)), 1.0) << "the response kept the old pattern";
}

}  // namespace

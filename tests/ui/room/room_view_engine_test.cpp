// Gestures of the headless editor heard through the engine: after a drag moves the source, the
// next blocks set it up again and its direct sound arrives as late as the new distance says.
#include "engine_render.h"
#include "room_view_harness.h"

#include "scene/scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

using room_view_testing::RoomView;

namespace {

constexpr uint32_t kOwner = 7;

// Output 1 (the first microphone's channel) of `seconds` of the owner's blocks.
std::vector<float> render(Controller& c, double seconds, long impulseAt = -1)
{
    return room_view_testing::render(c, kOwner, seconds, impulseAt)[0];
}

// Frames from the impulse to the loudest sample after it: the direct sound.
long directSoundLag(Controller& c)
{
    constexpr long kImpulseAt = 4800;
    const std::vector<float> heard = render(c, 0.5, kImpulseAt);
    const auto begin = heard.begin() + kImpulseAt;
    const auto loudest =
        std::max_element(begin, heard.end(), [](float a, float b) { return std::fabs(a) < std::fabs(b); });
    return static_cast<long>(loudest - begin);
}

double distance(Pos a, Pos b)
{
    return std::hypot(static_cast<double>(a.x) - b.x, static_cast<double>(a.y) - b.y);
}

TEST(RoomViewEngine, DraggingTheSourceMovesItsDirectSoundToTheNewDistance)
{
    RoomView v;
    ASSERT_EQ(v.controller.registerOwner(kOwner), kOwner);
    render(v.controller, 1.0);  // the default source is set up and its response written
    ASSERT_EQ(v.room().sources.size(), 1u);
    const Pos mic = v.room().mics[0].pos;
    const Pos before = v.room().sources[0].pos;
    const long lagBefore = directSoundLag(v.controller);

    v.frame();  // the new source's element is bound from here
    v.frame();
    v.drag(before, Pos(before.x, before.y + 3.0f));
    const Pos after = v.room().sources[0].pos;
    ASSERT_NEAR(after.y, before.y + 3.0f, 1e-3f) << "the drag did not move the source";
    ASSERT_TRUE(v.room().sources[0].dirty);

    render(v.controller, 0.26);  // within one tick of the set-up timer
    EXPECT_FALSE(v.room().sources[0].dirty) << "the moved source was not set up again";
    render(v.controller, 0.75);
    const long lagAfter = directSoundLag(v.controller);
    const double expected =
        (distance(after, mic) - distance(before, mic)) / v.controller.atmosphere.speedOfSound * v.controller.sampleRate;
    EXPECT_NEAR(static_cast<double>(lagAfter - lagBefore), expected, 2.0)
        << "before " << lagBefore << " frames, after " << lagAfter;
}

}  // namespace

// The host library's editor in this process: DPF's view attaches to the window, registers
// its timer in the host's run loop, paints, and leaves nothing behind when closed.
#include "editor_test_support.h"
#include "fixture_look.h"
#include "host_message.h"
#include "plugin_editor.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Passes of the host loop for about `duration`; the number that fired timers.
int runFor(PluginEditor& editor, std::chrono::milliseconds duration)
{
    int frames = 0;
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end)
        if (editor.runOnce(std::chrono::milliseconds(20)).timersFired > 0)
            ++frames;
    return frames;
}

}  // namespace

TEST(PluginEditor, OpensServesAndClosesTheFixturesEditor)
{
    REQUIRE_DISPLAY();
    auto module = Vst3Module::load(fixtureBundle("EditorFixture"));
    PluginInstance instance(module);
    instance.startProcessing(48000, 256);
    const int32_t messagesBefore = HostMessage::liveObjects();
    {
        PluginEditor editor(instance, "plugin_editor_test");
        EXPECT_TRUE(editor.isOpen());
        EXPECT_EQ(editor.width(), int(editor_fixture::kWidth));
        EXPECT_EQ(editor.height(), int(editor_fixture::kHeight));
        EXPECT_GE(editor.resizeCount(), 1);  // from the size told before attaching
        EXPECT_EQ(editor.timerCount(), 1u);  // DPF's idle timer, in the host's loop

        EXPECT_GE(runFor(editor, std::chrono::milliseconds(400)), 5);
        const RgbImage image = editor.capture();
        ASSERT_EQ(image.width, int(editor_fixture::kWidth));
        ASSERT_EQ(image.height, int(editor_fixture::kHeight));
        const uint8_t* middle = image.pixel(image.width / 2, image.height / 2);
        EXPECT_EQ(int(middle[0]), int(editor_fixture::kRed));
        EXPECT_EQ(int(middle[1]), int(editor_fixture::kGreen));
        EXPECT_EQ(int(middle[2]), int(editor_fixture::kBlue));

        editor.close();
        EXPECT_FALSE(editor.isOpen());
        EXPECT_EQ(editor.timerCount(), 0u);  // the view unregistered it when removed
        editor.close();  // twice is harmless
    }
    // Every message the two halves and the view sent was released.
    EXPECT_EQ(HostMessage::liveObjects(), messagesBefore);
    instance.destroy();
}

TEST(PluginEditor, ReopensAfterClosing)
{
    REQUIRE_DISPLAY();
    PluginInstance instance(Vst3Module::load(fixtureBundle("EditorFixtureSeparate")));
    for (int i = 0; i < 2; ++i) {
        PluginEditor editor(instance, "plugin_editor_test");
        EXPECT_EQ(editor.width(), int(editor_fixture::kWidth));
        runFor(editor, std::chrono::milliseconds(100));
    }
}

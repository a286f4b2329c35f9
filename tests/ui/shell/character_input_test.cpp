// The editor shell's character input: a typed character reaches the root's key-down dispatch
// under the scene's exclusive hold, as a character and not as a key, and the hold is gone after.
#include "room/editor_shell.h"

#include "engine/controller.h"
#include "hold_probe.h"
#include "toolkit/interface_window.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct QuietHost : Velmor::ShellHost {
    void setEditorSize(uint32_t, uint32_t) override { }
    void setCanvasSize(uint32_t, uint32_t) override { }
    void setCursor(uint32_t) override { }
    void repaint() override { }
    void editParameter(uint32_t, bool) override { }
    void setParameterValue(uint32_t, float) override { }
    void reportError(const char*) override { ++errors; }
    int errors = 0;
};

}  // namespace

TEST(ShellCharacterInput, ATypedCharacterIsDispatchedUnderTheExclusiveHoldAsACharacter)
{
    Controller controller;
    QuietHost host;
    HoldProbe probe {controller.room.queue};
    Velmor::EditorShell shell {&controller, host};
    std::vector<HoldState> holds;
    std::vector<uint32_t> characters;
    std::vector<uint8_t> lastChars;
    shell.root().addEventListener(HandlerKey::onKeyDown, [&](Dynamic::Event& e) {
        holds.push_back(probe.state());
        characters.push_back(e.character);
        lastChars.push_back(e.lastChar);
    });
    shell.keyboard('a', true);
    shell.character('A');
    EXPECT_EQ(holds, (std::vector<HoldState> {HoldState::exclusive, HoldState::exclusive}));
    EXPECT_EQ(characters, (std::vector<uint32_t> {0u, uint32_t('A')}));
    EXPECT_EQ(lastChars, (std::vector<uint8_t> {uint8_t('a'), 0}));
    EXPECT_EQ(shell.root().event.character, 0u);
    EXPECT_EQ(probe.state(), HoldState::free);
    EXPECT_EQ(host.errors, 0);
}

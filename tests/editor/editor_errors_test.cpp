// Opening an editor where there is none, or no display: clear errors from the tool and the
// library, without a window.
#include "editor_test_support.h"
#include "plugin_editor.h"
#include "tool_process.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using std::chrono::seconds;

// Each call passes a single option, so a run depends only on the fixture and that option.
std::vector<std::string> tool(const std::string& fixture, const std::string& option)
{
    return {VELMOR_HOST_TOOL, "--bundle", fixtureBundle(fixture), option};
}

}  // namespace

TEST(EditorTool, ThePluginWithoutAnEditorIsAClearError)
{
    ToolProcess process(tool("EditorFixtureNoUi", "--editor"));
    // The message is checked as well as the status, so another failure that also exits with 1
    // cannot pass for this one.
    EXPECT_EQ(process.wait(seconds(20)), 1);
    EXPECT_NE(process.errors().find("the plug-in has no editor"), std::string::npos) << process.errors();
}

TEST(EditorTool, NoDisplayIsAClearError)
{
    ToolProcess process(tool("EditorFixture", "--editor"), {"DISPLAY"});
    EXPECT_EQ(process.wait(seconds(20)), 1);
    EXPECT_NE(process.errors().find("no X display"), std::string::npos) << process.errors();
}

TEST(PluginEditor, APluginWithoutAnEditorThrows)
{
    // Loading stays outside the try block: an exception from a missing or broken bundle then fails
    // the test instead of being caught as the expected error.
    PluginInstance instance(Vst3Module::load(fixtureBundle("EditorFixtureNoUi")));
    try {
        PluginEditor editor(instance, "plugin_editor_test");
        // Reached only when the constructor returns normally.
        FAIL() << "opened an editor the plug-in does not have";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("no editor"), std::string::npos) << e.what();
    }
}

// The control panel on the headless editor: the tab selection by press, which panel shows and
// runs its frame, the tabs' looks, and the input it keeps from the room view beneath it.
#include "room/control_panel.h"

#include "engine/controller.h"
#include "room/source_and_mic_panel.h"
#include "room/walls_and_atmosphere_panel.h"
#include "room/world.h"
#include "room_view_harness.h"
#include "scene/scene.h"
#include "toolkit/knob.h"
#include "toolkit/text.h"

#include <gtest/gtest.h>

namespace {

using room_view_testing::RoomView;
using Velmor::ControlPanel;
using Velmor::Tab;

struct PanelView : RoomView {
    // The cast is unchecked: it relies on the control panel being the second child of the main
    // interface.
    ControlPanel& panel() { return *static_cast<ControlPanel*>(shell.mainInterface().children.at(1)); }
    Tab& sourceTab() { return *panel().tabs->sourceAndMicTab; }
    Tab& wallsTab() { return *panel().tabs->wallsAndAtmosphereTab; }
    static Pos centerOf(const Element& e)
    {
        return Pos(e.rect.x + e.rect.width * 0.5f, e.rect.y + e.rect.height * 0.5f);
    }
    // Right of both tabs, on the bar itself.
    Pos besideTabs()
    {
        // Four pixels in from the bar's right end. The tab press test asserts that neither tab
        // reaches this point.
        const Rect& bar = panel().tabs->rect;
        return Pos(bar.x + bar.width - 4.0f, bar.y + bar.height * 0.5f);
    }
    // The closing frame matters: the press selects the tab, but the panels' visibility is expected
    // to follow only on the next frame.
    void click(Pos pixel)
    {
        moveToPixel(pixel);
        press();
        release();
        frame();
    }
};

TEST(ControlPanel, HangsFromTheTopRightWithSourceMicSelectedAndTheWallsPanelNeverRun)
{
    PanelView v;
    ControlPanel& panel = v.panel();
    EXPECT_FLOAT_EQ(panel.rect.x, 580.0f);
    EXPECT_FLOAT_EQ(panel.rect.y, 0.0f);
    EXPECT_FLOAT_EQ(panel.rect.width, 220.0f);
    EXPECT_FLOAT_EQ(panel.rect.height, 600.0f);
    EXPECT_EQ(panel.fillColor.isSet, 1);
    EXPECT_FLOAT_EQ(panel.fillColor.r, 0.1f);
    // Only the left border is drawn; an alpha of 0 hides the right one.
    EXPECT_FLOAT_EQ(panel.borderLeft.color.a, 0.1f);
    EXPECT_FLOAT_EQ(panel.borderRight.color.a, 0.0f);
    ASSERT_EQ(panel.children.size(), 3u);
    EXPECT_EQ(panel.children[0], panel.tabs);
    EXPECT_EQ(panel.children[1], panel.sourceAndMicPanel);
    EXPECT_EQ(panel.children[2], panel.wallsAndAtmospherePanel);

    EXPECT_EQ(v.sourceTab().text->text, "Source / Mic");
    EXPECT_EQ(v.wallsTab().text->text, "Walls / Atmosphere");
    EXPECT_EQ(v.sourceTab().selected, 1);
    EXPECT_EQ(v.wallsTab().selected, 0);
    // The selected tab is told apart by brighter text, 0.8 against 0.4, and by an opaque bottom
    // border two pixels wide.
    EXPECT_FLOAT_EQ(v.sourceTab().text->color.a, 0.8f);
    EXPECT_FLOAT_EQ(v.wallsTab().text->color.a, 0.4f);
    EXPECT_FLOAT_EQ(v.sourceTab().borderBottom.color.a, 1.0f);
    EXPECT_FLOAT_EQ(v.sourceTab().borderBottom.width.value, 2.0f);
    EXPECT_FLOAT_EQ(v.wallsTab().borderBottom.color.a, 0.0f);
    EXPECT_FLOAT_EQ(v.wallsTab().borderRight.color.a, 0.1f);
    // The selected tab shows no hand, as a press on it changes nothing.
    EXPECT_EQ(v.sourceTab().cursor, Dynamic::kCursorNone);
    EXPECT_EQ(v.wallsTab().cursor, Dynamic::kCursorHand);

    EXPECT_EQ(panel.sourceAndMicPanel->visible, 1);
    // The drawing context serves as a trace of the frame: the shown panel has been given one,
    // while the hidden panel's pointer is still null.
    EXPECT_NE(panel.sourceAndMicPanel->nanovg, nullptr);
    EXPECT_EQ(panel.wallsAndAtmospherePanel->visible, 0);
    EXPECT_EQ(panel.wallsAndAtmospherePanel->nanovg, nullptr) << "the hidden panel was handed a frame";
}

// The table names spots instead of pixels because the tabs' rectangles are known only once a view
// has been built.
enum class Spot { sourceTab, wallsTab, besideTabs };

// `startOnWalls` clicks the walls tab before the press under test; `wallsSelected` is the expected
// result, where false means that Source / Mic is selected.
struct TabPressCase {
    const char* what;
    bool startOnWalls;
    Spot pressed;
    bool wallsSelected;
};

const TabPressCase kTabPressCases[] = {
    {"the other tab selects it alone", false, Spot::wallsTab, true},
    {"and back", true, Spot::sourceTab, false},
    {"the selected tab stays selected", false, Spot::sourceTab, false},
    {"beside the tabs keeps Source / Mic", false, Spot::besideTabs, false},
    {"beside the tabs keeps Walls / Atmosphere", true, Spot::besideTabs, true},
};

TEST(ControlPanelTabs, APressSelectsTheTabUnderItAndTheNextFrameShowsItsPanelAlone)
{
    for (const TabPressCase& c : kTabPressCases) {
        SCOPED_TRACE(c.what);
        // A new view for each case starts with Source / Mic selected, so no selection carries over
        // from the case before.
        PanelView v;
        if (c.startOnWalls)
            v.click(PanelView::centerOf(v.wallsTab()));
        ASSERT_EQ(v.wallsTab().selected, c.startOnWalls ? 1 : 0);
        const Pos at = c.pressed == Spot::sourceTab ? PanelView::centerOf(v.sourceTab())
            : c.pressed == Spot::wallsTab           ? PanelView::centerOf(v.wallsTab())
                                                    : v.besideTabs();
        // Checks the test's own point: if a tab covered it, the two cases beside the tabs would
        // press a tab and prove nothing.
        ASSERT_FALSE(v.sourceTab().containsPoint(v.besideTabs()) || v.wallsTab().containsPoint(v.besideTabs()));
        v.click(at);
        // Both tabs and both panels are checked, so a press that selects one without releasing the
        // other fails.
        EXPECT_EQ(v.wallsTab().selected, c.wallsSelected ? 1 : 0);
        EXPECT_EQ(v.sourceTab().selected, c.wallsSelected ? 0 : 1);
        EXPECT_EQ(v.panel().wallsAndAtmospherePanel->visible, c.wallsSelected ? 1 : 0);
        EXPECT_EQ(v.panel().sourceAndMicPanel->visible, c.wallsSelected ? 0 : 1);
        EXPECT_FLOAT_EQ(v.wallsTab().text->color.a, c.wallsSelected ? 0.8f : 0.4f);
        EXPECT_FLOAT_EQ(v.sourceTab().text->color.a, c.wallsSelected ? 0.4f : 0.8f);
    }
}

TEST(ControlPanelTabs, TheHiddenSourceMicPanelBindsNothingUntilItsTabIsBack)
{
    PanelView v;
    v.click(PanelView::centerOf(v.wallsTab()));
    // The source is added and selected while its panel is hidden. A panel that still ran its
    // frames would now have a selection to bind its gain knob to.
    v.room().addSource(Pos(1.0f, 1.0f), 1, Pos(0.0f, 1.0f), 1, 1, 7, 1.0f);
    v.room().sources.back().selected = 5;
    // The records were edited directly, not through the view's input, so the test raises the
    // revision itself before the update and the two frames.
    v.controller.revision += 1;
    v.audioUpdate();
    v.frame();
    v.frame();
    Velmor::SourceAndMicPanel& sources = *v.panel().sourceAndMicPanel;
    EXPECT_TRUE(sources.sourceGain->targets.empty()) << "the hidden panel ran its frame";

    v.click(PanelView::centerOf(v.sourceTab()));
    ASSERT_EQ(sources.sourceGain->targets.size(), 1u);
    // The knob holds a pointer straight into the sources vector, so this comparison is valid only
    // while no source is added or removed after the binding.
    EXPECT_EQ(sources.sourceGain->targets[0], &v.room().sources.back().gain);
}

TEST(ControlPanelTabs, OnlyAnUnselectedTabShowsTheHoverFillAndThePointingHand)
{
    PanelView v;
    Tab& walls = v.wallsTab();
    Tab& source = v.sourceTab();
    v.moveToPixel(PanelView::centerOf(walls));
    v.frame();
    EXPECT_EQ(walls.hasBackground, 1);
    EXPECT_FLOAT_EQ(walls.background[3], 0.1f);
    EXPECT_FLOAT_EQ(walls.background[0], 1.0f);
    EXPECT_EQ(walls.cursor, Dynamic::kCursorHand);

    // No frame runs between this move and the next two checks: leaving a tab has to clear its fill
    // by the event alone, and entering sets one even on the selected tab.
    v.moveToPixel(PanelView::centerOf(source));
    EXPECT_FLOAT_EQ(walls.background[3], 0.0f) << "the fill outlived the pointer";
    EXPECT_FLOAT_EQ(source.background[3], 0.1f);  // entered, until the frame resets it
    v.frame();
    EXPECT_FLOAT_EQ(source.background[3], 0.0f);
    EXPECT_EQ(source.cursor, Dynamic::kCursorNone);
}

// Counts what reaches the room view itself.
struct CountingView : PanelView {
    // The listeners capture `this`, so a view must stay where it was constructed for as long as
    // events can reach it.
    CountingView()
    {
        world().addEventListener(HandlerKey::onMouseDown, [this](Dynamic::Event&) { ++downs; });
        world().addEventListener(HandlerKey::onMouseUp, [this](Dynamic::Event&) { ++ups; });
        world().addEventListener(HandlerKey::onScroll, [this](Dynamic::Event&) { ++scrolls; });
    }
    int downs = 0, ups = 0, scrolls = 0;
};

// `reachesRoomView` decides every expectation of a case: the new wall, the panning and the three
// counts.
struct SwallowCase {
    const char* what;
    Pos pixel;
    bool reachesRoomView;
};

// The first two pixels pin the panel's left edge at x = 580: 579.5 still belongs to the room view,
// while 580 itself already belongs to the panel.
const SwallowCase kSwallowCases[] = {
    {"the room view just left of the panel", Pos(579.5f, 300.0f), true},
    {"the panel's left edge", Pos(580.0f, 300.0f), false},
    {"the tab bar beside the tabs", Pos(796.0f, 12.0f), false},
    {"the source plot", Pos(690.0f, 130.0f), false},
    {"a knob's dial", Pos(615.0f, 249.0f), false},
    {"the empty bottom of the panel", Pos(790.0f, 595.0f), false},
};

TEST(ControlPanelInput, PressesReleasesAndWheelTurnsOverThePanelNeverReachTheRoomView)
{
    for (const SwallowCase& c : kSwallowCases) {
        SCOPED_TRACE(c.what);
        CountingView v;
        const size_t walls = v.room().walls.size();
        // A copy, taken before any input, to compare with the centre after the wheel turn.
        const Pos center = v.controller.view.center;
        v.moveToPixel(c.pixel);
        v.press();
        v.release();
        v.pressAgainSoon();  // a double click on the floor would start a wall
        EXPECT_EQ(v.room().walls.size(), walls + (c.reachesRoomView ? 1 : 0));
        v.frame();  // a new wall keeps input out until a frame has bound it
        // Ends the second press, so that two presses and two releases have been sent before the
        // wheel turns.
        v.release();
        v.frame();
        v.scroll(0.0f, 1.0f);
        EXPECT_EQ(v.controller.view.center.y != center.y, c.reachesRoomView) << "the wheel panned";
        // Two presses and two releases are expected in the room view, or none at all. The wheel
        // turns once, hence half of that for the scrolls.
        const int expected = c.reachesRoomView ? 2 : 0;
        EXPECT_EQ(v.downs, expected);
        EXPECT_EQ(v.ups, expected);
        EXPECT_EQ(v.scrolls, expected / 2);
    }
}

TEST(ControlPanelInput, DragsAndKeysFromTheRoomViewGoOnOverThePanel)
{
    PanelView v;
    const Pos start(500.0f, 300.0f);
    const Pos over(700.0f, 300.0f);
    // A double click on the floor left of the panel starts a wall, whose end then follows the
    // pointer across the panel's edge at x = 580.
    v.moveToPixel(start);
    v.press();
    v.release();
    v.pressAgainSoon();
    v.frame();
    v.moveToPixel(over);
    v.frame();
    const WallModel& wall = v.room().walls.back();
    EXPECT_NEAR(wall.end.pos.x, v.metresOf(over).x, 1e-4f) << "the new wall's end stopped at the panel";
    // The wall's drag has to be over before the key is tapped. The pointer stays at x = 700, over
    // the panel, so the key is tested there as well.
    v.release();
    v.frame();

    const size_t mics = v.room().mics.size();
    v.tap('m');
    ASSERT_EQ(v.room().mics.size(), mics + 1) << "the key stopped at the panel";
    // The new microphone lands under the pointer, at the place in the room that the panel covers.
    EXPECT_NEAR(v.room().mics.back().pos.x, v.metresOf(over).x, 1e-4f);
}

}  // namespace

// The room view's own gestures on a headless editor: the gate, new walls on the floor, the
// rubber band, floor drags, the release's snap and clean-up, Delete and "m", panning and zooming.
#include "room_view_harness.h"

#include "room/interface.h"
#include "room/room.h"
#include "room/sources.h"
#include "room/world.h"
#include "scene/scene.h"
#include "test_block.h"
#include "toolkit/grid.h"
#include "toolkit/text_input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using room_view_testing::RoomView;

namespace {

// Compared with the host's whole list, so a missing announcement and a second one both fail.
const std::vector<std::string> kOneAnnouncement {"begin", "value -1", "end"};

void expectNear(Pos actual, Pos expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

// A rubber band from `a` to `b` (metres) with Control held, and Shift when `extend`.
void band(RoomView& v, Pos a, Pos b, bool extend = false)
{
    // Shift goes down before the drag and up after it, because both the press and the release have
    // to see it held.
    if (extend)
        v.key(Dynamic::kKeyShift, true);
    v.key(Dynamic::kKeyControl, true);
    v.drag(a, b);
    v.key(Dynamic::kKeyControl, false);
    if (extend)
        v.key(Dynamic::kKeyShift, false);
}

// A double click on the floor at `at`, held: the new wall is drawn from here.
void doubleClickHeld(RoomView& v, Pos at)
{
    // No frame is needed between these steps: the first click on empty floor changes no records,
    // so the view still accepts the second press.
    v.moveTo(at);
    v.press();
    v.release();
    v.pressAgainSoon();
}

TEST(RoomViewGate, DropsInputBeforeTheFirstFrame)
{
    // Built by hand because RoomView has already drawn by the time a test gets it, and here no
    // frame may have run.
    Controller controller;
    room_view_testing::CountingHost host;
    Velmor::EditorShell shell(&controller, host);
    const size_t walls = controller.room.walls.size();
    shell.motion(400.0f, 300.0f);
    shell.mouse(Dynamic::kMouseButtonLeft, true);
    shell.mouse(Dynamic::kMouseButtonLeft, false);
    // A second press straight after the first click would count as a double click and add a wall
    // if the view accepted it.
    shell.mouse(Dynamic::kMouseButtonLeft, true);
    EXPECT_EQ(controller.room.walls.size(), walls) << "a double click before the first frame drew a wall";
}

TEST(RoomViewFloor, ADoubleClickDrawsAWallWhoseEndFollowsTheDragFromTheNextFrame)
{
    RoomView v;
    const uint32_t revision = v.controller.revision;
    doubleClickHeld(v, Pos(2.0f, 3.0f));
    ASSERT_EQ(v.room().walls.size(), 5u);
    EXPECT_EQ(v.controller.revision, revision + 1);
    EXPECT_EQ(v.controller.modified, 1);
    const WallModel& added = v.room().walls.back();
    expectNear(added.start.pos, Pos(2.0f, 3.0f));
    EXPECT_EQ(added.end.selected, 1);

    v.moveTo(Pos(3.0f, 3.0f));  // before the next frame: the gate is closed
    expectNear(v.room().walls.back().end.pos, Pos(2.0f, 3.0f));
    v.frame();
    // Movement counts from the pointer's last position, the ignored one included: (3, 3) to (5, 1)
    // is (2, -2), which takes the end from (2, 3) to (4, 1) and not to the pointer.
    v.moveTo(Pos(5.0f, 1.0f));
    SCOPED_TRACE("the end follows the movement after the frame");
    expectNear(v.room().walls.back().end.pos, Pos(4.0f, 1.0f));
    v.release();
    v.frame();
    ASSERT_EQ(v.room().walls.size(), 5u);
    expectNear(v.room().walls.back().start.pos, Pos(2.0f, 3.0f));
}

// The wall without length goes when a release is handled, not when the frame is drawn. If its own
// release is ignored, it stays in the room until a later one, and a right-button release does as
// well.
TEST(RoomViewFloor, AZeroLengthWallIsRemovedAtTheNextReleaseThatReachesTheRoomView)
{
    for (const bool frameBeforeRelease : {true, false}) {
        SCOPED_TRACE(frameBeforeRelease ? "released after a frame" : "released before the frame");
        RoomView v;
        doubleClickHeld(v, Pos(2.0f, 3.0f));
        ASSERT_EQ(v.room().walls.size(), 5u);
        if (frameBeforeRelease)
            v.frame();
        v.release();  // dropped while the gate is closed
        if (!frameBeforeRelease) {
            EXPECT_EQ(v.room().walls.size(), 5u);
            v.frame();
            v.press(Dynamic::kMouseButtonRight);
            v.release(Dynamic::kMouseButtonRight);
        }
        EXPECT_EQ(v.room().walls.size(), 4u);
    }
}

// With Shift the press on empty floor keeps the selection, and the drag then moves all of it;
// without Shift the same press clears it.
TEST(RoomViewFloor, APressWithoutShiftClearsTheSelectionAndWithShiftADragMovesIt)
{
    RoomView v;
    band(v, Pos(-1.0f, -6.0f), Pos(1.0f, -4.0f));
    ASSERT_NE(v.room().mics[0].selected, 0);
    ASSERT_NE(v.room().mics[1].selected, 0);

    v.key(Dynamic::kKeyShift, true);
    const uint32_t revision = v.controller.revision;
    v.controller.dirty = false;
    v.moveTo(Pos(5.0f, 5.0f));
    v.press();
    v.frame();
    v.moveTo(Pos(6.0f, 7.0f));
    // The microphones start at (-0.5, -5) and (0.5, -5), and the drag from (5, 5) to (6, 7) adds
    // (1, 2) to both, so their distance from each other is kept.
    expectNear(v.room().mics[0].pos, Pos(0.5f, -3.0f));
    expectNear(v.room().mics[1].pos, Pos(1.5f, -3.0f));
    EXPECT_TRUE(v.controller.dirty);
    EXPECT_EQ(v.controller.modified, 1);
    EXPECT_EQ(v.controller.revision, revision) << "a move keeps the bindings";
    v.release();
    EXPECT_EQ(v.host.edits, kOneAnnouncement) << "the release announces the move";
    // The revision rises at the release and not during the drag. Rising with each step would make
    // the view ignore the next movement until a frame had run.
    EXPECT_EQ(v.controller.revision, revision + 1) << "the room was still marked at the release";
    v.key(Dynamic::kKeyShift, false);

    // The release raised the revision, so without this frame the next press would be ignored and
    // the selection would stay.
    v.frame();
    // This point is 2 m = 20 px below wall 0, outside its hit width, so the press lands on bare
    // floor.
    v.moveTo(Pos(0.0f, 8.0f));
    v.press();
    EXPECT_EQ(v.room().mics[0].selected, 0);
    EXPECT_EQ(v.room().mics[1].selected, 0);
}

TEST(RoomViewBand, SelectsWhatIsStrictlyInsideAndShiftExtends)
{
    RoomView v;
    // The band's right edge at x = 0 runs between the microphones at -0.5 and 0.5, so just the
    // first is inside.
    band(v, Pos(-1.0f, -6.0f), Pos(0.0f, -4.0f));
    EXPECT_NE(v.room().mics[0].selected, 0);
    EXPECT_EQ(v.room().mics[1].selected, 0);
    EXPECT_EQ(v.world().bandActive, 0);

    // The corner (10, 10) holds the end of wall 0 and the start of wall 1.
    band(v, Pos(8.5f, 8.0f), Pos(11.5f, 11.5f), true);
    EXPECT_NE(v.room().mics[0].selected, 0) << "Shift keeps what earlier presses selected";
    EXPECT_NE(v.room().walls[0].end.selected, 0);
    EXPECT_NE(v.room().walls[1].start.selected, 0);
    // Wall 0's other end at (-10, 10) is outside the band: ends are picked one by one, even when
    // they belong to the same wall.
    EXPECT_EQ(v.room().walls[0].start.selected, 0);

    band(v, Pos(8.5f, 8.0f), Pos(11.5f, 11.5f));
    EXPECT_EQ(v.room().mics[0].selected, 0) << "without Shift the band starts afresh";
}

TEST(RoomViewBand, IsFilledWhileDrawnAndEndsAtTheNextPress)
{
    RoomView v;
    v.key(Dynamic::kKeyControl, true);
    v.moveTo(Pos(-1.0f, -6.0f));
    v.press();
    v.frame();
    v.moveTo(Pos(1.0f, -4.0f));
    v.frame();
    ASSERT_EQ(v.world().bandActive, 1);
    bool filled = false;
    for (const testing_nanovg::Call& call : v.vg.calls) {
        // Red, green and alpha 0.1 pick out the candidate fill, then blue and the width decide.
        // The half pixel of tolerance leaves room for the fill's edges.
        const NVGcolor c = call.color();
        if (call.kind == testing_nanovg::Call::Kind::fill && c.r == 1.0f && c.g == 1.0f &&
            std::fabs(c.a - 0.1f) < 1e-6f)
            filled = c.b == 1.0f && std::fabs(call.bounds().width() - 20.0f) < 0.5f;
    }
    EXPECT_TRUE(filled) << "the band's rectangle, 2 m = 20 px wide";
    v.key(Dynamic::kKeyControl, false);

    // Its release went elsewhere (a panel above the room view): the next press ends it.
    v.press(Dynamic::kMouseButtonRight);
    EXPECT_EQ(v.world().bandActive, 0);
}

// An audio block for owner 7 creates the source and the channels first, so the deletion has
// channels to deal with. The frame after it lets the view bind the new source.
TEST(RoomViewKeys, DeleteRemovesTheSelectionAndTheDeletedMicrophonesChannels)
{
    RoomView v;
    Block block(512);
    ASSERT_EQ(v.controller.registerOwner(7), 7u);
    block.run(v.controller, 512, 7);
    ASSERT_EQ(v.room().sources.size(), 1u);
    // The pointer is kept to identify the channel: once microphone 0 is gone, the second one moves
    // to index 0 and must bring this same channel along instead of taking over the deleted one's.
    ConvolutionChannel* kept = v.room().mics[1].channels.at(0);
    ASSERT_NE(kept, nullptr);
    v.frame();

    band(v, Pos(-1.0f, -6.0f), Pos(0.0f, -4.0f));
    ASSERT_NE(v.room().mics[0].selected, 0);
    const uint32_t revision = v.controller.revision;
    // Drops whatever the band's release may have announced, so the list compared below belongs to
    // the key alone.
    v.host.edits.clear();
    v.tap(Dynamic::kKeyDelete);
    ASSERT_EQ(v.room().mics.size(), 1u);
    expectNear(v.room().mics[0].pos, Pos(0.5f, -5.0f));
    EXPECT_EQ(v.room().mics[0].channels.at(0), kept) << "the other microphone keeps its own channel";
    EXPECT_EQ(v.room().walls.size(), 4u);
    EXPECT_EQ(v.room().sources.size(), 1u);
    EXPECT_EQ(v.controller.revision, revision + 1);
    EXPECT_EQ(v.host.edits, kOneAnnouncement);
    block.run(v.controller, 512, 7);  // the engine goes on with the smaller room
}

TEST(RoomViewKeys, DeleteRemovesEveryWallWithASelectedEndAndNothingWithoutASelection)
{
    RoomView v;
    v.moveTo(Pos(0.0f, 2.0f));  // keys reach the room view after a press went there
    v.press();
    v.release();
    // With nothing selected, Delete must not even raise the revision, since that would make the
    // view bind its records again for no change.
    const uint32_t revision = v.controller.revision;
    v.tap(Dynamic::kKeyDelete);
    EXPECT_EQ(v.room().walls.size(), 4u);
    EXPECT_EQ(v.room().mics.size(), 2u);
    EXPECT_EQ(v.controller.revision, revision);

    band(v, Pos(8.5f, 8.0f), Pos(11.5f, 11.5f));
    v.tap(Dynamic::kKeyDelete);
    // One selected end is enough to remove its wall, so walls 0 and 1 both go with the corner (10,
    // 10). The former walls 2 and 3 move down to indices 0 and 1, as their starts show.
    ASSERT_EQ(v.room().walls.size(), 2u);
    expectNear(v.room().walls[0].start.pos, Pos(15.0f, -10.0f));
    expectNear(v.room().walls[1].start.pos, Pos(-15.0f, -10.0f));
}

// The click before the key gives the room view the keyboard, and its position is where the
// microphone goes. The orientation (0, 1) points up because y grows upwards in metres.
TEST(RoomViewKeys, MAddsAnOmniMicrophoneFacingUpAtThePointer)
{
    RoomView v;
    const uint32_t revision = v.controller.revision;
    v.moveTo(Pos(3.0f, 4.0f));
    v.press();
    v.release();
    v.tap('m');
    ASSERT_EQ(v.room().mics.size(), 3u);
    const MicModel& mic = v.room().mics.back();
    expectNear(mic.pos, Pos(3.0f, 4.0f));
    expectNear(mic.orientation, Pos(0.0f, 1.0f));
    EXPECT_EQ(mic.type, 0.0f);
    EXPECT_EQ(mic.channel, 1.0f);
    EXPECT_EQ(v.controller.revision, revision + 1);
    EXPECT_TRUE(v.controller.dirty);
    EXPECT_EQ(v.host.edits, kOneAnnouncement) << "its key-up announces it";

    v.tap('m');  // the gate is closed until the next frame
    EXPECT_EQ(v.room().mics.size(), 3u);
    // With the gate open again, the unchanged count after 'n' shows that the key itself does
    // nothing, not that it was ignored.
    v.frame();
    v.tap('n');
    EXPECT_EQ(v.room().mics.size(), 3u);
}

// Two walls on a line with a gap of `gap` metres between the ends (3, 2) and (3 + gap, 2), a
// source, and the marks of their adding taken up as by an audio block.
void addGappedWalls(RoomView& v, float gap)
{
    const auto point = [](float x, float y) {
        WallPoint p;
        p.pos = Pos(x, y);
        return p;
    };
    // They become walls 4 and 5, after the four of the default scene; end 4 and start 5 face each
    // other across the gap.
    v.room().addWall(point(0.0f, 2.0f), point(3.0f, 2.0f));
    v.room().addWall(point(3.0f + gap, 2.0f), point(6.0f, 2.0f));
    v.room().addSource(Pos(0.0f, -2.0f), 1, Pos(0.0f, 1.0f), 1, 1, 9, 1.0f);
    v.controller.revision += 1;
    v.audioUpdate();
    // Cleared by hand so that a later 1 can only come from the step under test.
    v.room().sources[0].dirty = 0;
    v.frame();
    v.frame();
}

// A press on an end also selects every wall within 10 px, so any end within the snap's reach of
// it moves with it; a rubber band can select an end alone.
TEST(RoomViewRelease, AReleaseAfterNoMoveSnapsNothing)
{
    RoomView v;
    addGappedWalls(v, 0.3f);  // within the snap's reach of 5 / |scale| = 0.354 m
    const uint32_t revision = v.controller.revision;
    // The band's edge at x = 3.15 runs between the ends at 3.0 and 3.3, so it takes wall 4's end
    // alone. It is drawn from right to left, which also shows that the corners may come in any
    // order.
    band(v, Pos(3.15f, 3.5f), Pos(2.5f, 1.0f));
    ASSERT_NE(v.room().walls[4].end.selected, 0);
    ASSERT_EQ(v.room().walls[5].start.selected, 0);
    EXPECT_EQ(v.room().walls[4].end.pos.x, 3.0f);
    v.moveTo(Pos(0.0f, 8.0f));
    // Shift keeps the end selected through the floor press. Otherwise the release would have
    // nothing to snap and the test would pass for the wrong reason.
    v.key(Dynamic::kKeyShift, true);
    v.press();
    v.release();
    EXPECT_EQ(v.room().walls[4].end.pos.x, 3.0f);
    EXPECT_EQ(v.controller.revision, revision);
    EXPECT_EQ(v.room().sources[0].dirty, 0);
}

TEST(RoomViewRelease, ADraggedEndSnapsOntoAnEndWithinFivePixelsAndMarksTheEdit)
{
    RoomView v;
    addGappedWalls(v, 1.0f);  // 10 px: a press on one end's disc misses the other
    v.moveTo(Pos(3.0f, 2.0f));
    v.press();
    v.frame();
    v.moveTo(Pos(3.7f, 2.0f));  // 3 px from (4, 2), within the snap's 5 px
    ASSERT_NEAR(v.room().walls[4].end.pos.x, 3.7f, 1e-4f);
    // The audio thread takes the move up before the release: what follows is the snap's own.
    v.audioUpdate();
    v.room().sources[0].dirty = 0;
    v.controller.modified = 0;
    const uint32_t revision = v.controller.revision;
    // The mark of the earlier movement is still set, and it is what makes this release snap; the
    // test above has a selection but no movement.
    ASSERT_EQ(v.world().selectionMoved, 1);
    v.release();
    // Compared exactly: the snapped end takes the target's own coordinates, so the two ends
    // coincide from then on and not just nearly. The gap left was 0.3 m, under the reach of 0.354
    // m.
    EXPECT_EQ(v.room().walls[4].end.pos.x, 4.0f);
    EXPECT_EQ(v.room().walls[4].end.pos.y, 2.0f);
    EXPECT_EQ(v.room().walls[4].dirty, 1);
    EXPECT_EQ(v.room().walls[5].dirty, 0) << "the target stays";
    EXPECT_EQ(v.room().sources[0].dirty, 1);
    EXPECT_TRUE(v.controller.dirty);
    EXPECT_EQ(v.controller.revision, revision + 1);
    EXPECT_EQ(v.controller.modified, 1) << "the host saves the snapped room";
    v.host.edits.clear();
    // The snap raised the revision, so a frame has to run before the next release can be handled
    // and announce the edit.
    v.frame();
    v.press(Dynamic::kMouseButtonRight);
    v.release(Dynamic::kMouseButtonRight);
    EXPECT_EQ(v.host.edits, kOneAnnouncement) << "announced at the next release";
}

TEST(RoomViewKeys, DeleteAndMWaitWhileANameFieldHasTheKeyboard)
{
    RoomView v;
    v.room().addSource(Pos(0.0f, -2.0f), 1, Pos(0.0f, 1.0f), 1, 1, 9, 1.0f);
    v.controller.revision += 1;
    v.audioUpdate();
    v.frame();
    v.frame();
    band(v, Pos(-1.0f, -6.0f), Pos(0.0f, -4.0f));
    ASSERT_NE(v.room().mics[0].selected, 0);

    const auto& sources = v.world().room->sources->children;
    const Rect field = static_cast<Velmor::Source*>(sources.at(0))->nameField->rect;
    // The field's rectangle is in pixels, so its middle is used directly, without converting from
    // metres.
    v.moveToPixel(Pos(field.x + field.width * 0.5f, field.y + field.height * 0.5f));
    v.press();
    v.release();
    v.frame();
    v.tap('m');
    v.tap(Dynamic::kKeyDelete);
    EXPECT_EQ(v.room().mics.size(), 2u) << "typing into the name field added or deleted microphones";
    // The press on the field must not clear the selection either; the last Delete below relies on
    // the microphone still being selected.
    EXPECT_NE(v.room().mics[0].selected, 0);

    // Shift makes the press on the floor keep the selection, so that the press only takes the
    // keyboard away from the field.
    v.key(Dynamic::kKeyShift, true);
    v.moveTo(Pos(0.0f, 8.0f));
    v.press();  // elsewhere: the field lets the keyboard go
    v.release();
    v.key(Dynamic::kKeyShift, false);
    v.frame();
    v.tap(Dynamic::kKeyDelete);
    EXPECT_EQ(v.room().mics.size(), 1u);
}

struct WheelCase {
    const char* name;
    float dx, dy;
    bool shift;
    // The default centre is (0, 0), so the movement can be compared with the centre itself.
    Pos centerMove;  // metres, at the default scale (10, -10)
};

class RoomViewWheel : public ::testing::TestWithParam<WheelCase> { };

// Twenty pixels divided by the scale give metres: one unit down is 20 / -10 = -2 in y. Shift swaps
// the axes, so 1.5 units to the right become 1.5 * 20 / -10 = -3 in y.
TEST_P(RoomViewWheel, PansTwentyPixelsPerUnit)
{
    const WheelCase& c = GetParam();
    RoomView v;
    if (c.shift)
        v.key(Dynamic::kKeyShift, true);
    v.moveTo(Pos(1.0f, 1.0f));
    v.scroll(c.dx, c.dy);
    expectNear(v.controller.view.center, c.centerMove);
    expectNear(v.controller.view.scale, Pos(10.0f, -10.0f));
}

INSTANTIATE_TEST_SUITE_P(Cases, RoomViewWheel,
                         ::testing::Values(WheelCase {"Down", 0.0f, 1.0f, false, Pos(0.0f, -2.0f)},
                                           WheelCase {"Right", 1.0f, 0.0f, false, Pos(2.0f, 0.0f)},
                                           WheelCase {"ShiftDown", 0.0f, 1.0f, true, Pos(2.0f, 0.0f)},
                                           WheelCase {"ShiftRight", 1.5f, 0.0f, true, Pos(0.0f, -3.0f)}),
                         [](const ::testing::TestParamInfo<WheelCase>& info) { return info.param.name; });

TEST(RoomViewZoom, ControlWheelZoomsAboutThePointerAndClampsAtTheLimits)
{
    RoomView v;
    v.key(Dynamic::kKeyControl, true);
    const Pos pointer(520.0f, 180.0f);
    v.moveToPixel(pointer);
    const Pos under = v.metresOf(pointer);
    v.scroll(0.0f, 1.0f);
    // One unit multiplies the scale by 1 + tanh(0.1), about 1.0997, so 10 becomes about 10.997 on
    // both axes and the y axis keeps its sign.
    const float f = static_cast<float>(1.0 + std::tanh(0.1));
    expectNear(v.controller.view.scale, Pos(10.0f * f, -10.0f * f));
    v.frame();
    expectNear(v.metresOf(pointer), under);

    struct Limit {
        float step;
        Pos scale;
    };
    // The second case starts from the upper limit reached by the first, so the scale sweeps the
    // whole range. Many of the 80 steps arrive at a limit already reached, and those must not
    // shift the view.
    for (const Limit& limit : {Limit {5.0f, Pos(250.0f, -250.0f)}, Limit {-5.0f, Pos(0.5f, -0.5f)}}) {
        for (int i = 0; i < 80; ++i) {
            v.scroll(0.0f, limit.step);
            v.frame();
        }
        EXPECT_EQ(v.controller.view.scale.x, limit.scale.x);
        EXPECT_EQ(v.controller.view.scale.y, limit.scale.y);
        // Rounding adds up over so many steps, hence the wider tolerance; the limits themselves
        // are compared exactly.
        expectNear(v.metresOf(pointer), under, 2e-3f);
    }
}

TEST(RoomViewPan, TheRightButtonDragsTheView)
{
    RoomView v;
    v.moveToPixel(Pos(400.0f, 300.0f));
    v.press(Dynamic::kMouseButtonRight);
    v.moveToPixel(Pos(430.0f, 280.0f));
    v.release(Dynamic::kMouseButtonRight);
    // The pointer goes 30 px right and 20 px up: 30 / 10 = 3 and -20 / -10 = 2, so the scene stays
    // under the pointer.
    expectNear(v.controller.view.center, Pos(3.0f, 2.0f));
    EXPECT_EQ(v.controller.modified, 0) << "a view change is no edit";
    EXPECT_TRUE(v.host.edits.empty());
}

TEST(RoomViewFrame, TheGridHasALineEveryMetreAndFadesBelowTwentyFivePixels)
{
    RoomView v;
    const Elements::Grid& grid = *v.world().grid;
    expectNear(grid.spacingVector, Pos(10.0f, -10.0f));
    expectNear(grid.origin, Pos(400.0f, 300.0f));
    // The fade uses the length of the scale vector, sqrt(10² + 10²) = 14.1 px, against 25: 0.05 *
    // 14.1 / 25 is about 0.028. At a scale of 40 the length is 56.6 and the alpha stops at 0.05.
    EXPECT_NEAR(grid.lineColor.a, 0.05 * std::sqrt(200.0) / 25.0, 1e-6);
    v.controller.view.scale = Pos(40.0f, -40.0f);
    v.frame();
    EXPECT_FLOAT_EQ(v.world().grid->lineColor.a, 0.05f);
}

TEST(RoomViewFrame, AViewWithAZeroScaleIsShownAtTheDefaultScale)
{
    RoomView v;
    // One zero axis is enough for the whole scale to be replaced. Dividing pixels by it would give
    // infinite or undefined metres, which the drag below could write into the walls.
    v.controller.view.scale = Pos(0.0f, -10.0f);
    v.frame();
    v.frame();
    expectNear(v.transform().scale, Pos(10.0f, -10.0f));
    v.drag(Pos(-10.0f, -1.0f), Pos(-9.0f, -1.0f));  // nothing selected: a floor drag moves nothing
    for (const WallModel& wall : v.room().walls)
        EXPECT_TRUE(std::isfinite(wall.start.pos.x) && std::isfinite(wall.end.pos.y));
}

}  // namespace

// Walls and wall ends of the room view, scripted on the headless editor: selection by presses,
// drags of ends and walls, new walls from a double click on an end, and what they draw.
#include "room/room.h"
#include "room/virtual_rooms.h"
#include "room/walls.h"
#include "room_view_harness.h"
#include "scene/scene.h"
#include "scene/wall_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

namespace {

using room_view_testing::RoomView;
using testing_nanovg::Call;

// The default scene's walls: 0 (-10,10)-(10,10), 1 (10,10)-(15,-10), 2 (15,-10)-(-15,-10),
// 3 (-15,-10)-(-10,10); at the harness's view, pixel = (400 + 10 x, 300 - 10 y).

uint32_t lastPressId(RoomView& v)
{
    // The counter moves only with presses, so it still holds the id of the last click's press
    // after the release and the frames that follow.
    return v.shell.root().event.pressCounter;
}

// Presses are counted unsigned while the records keep the id as int32_t; converting here lets
// EXPECT_EQ compare equal types.
int32_t asRecordId(uint32_t pressId)
{
    return static_cast<int32_t>(pressId);
}

// Move, press and release with a frame after each, as a user's click arrives.
void clickAtPixel(RoomView& v, Pos pixel, uint32_t button = Dynamic::kMouseButtonLeft)
{
    v.moveToPixel(pixel);
    v.frame();
    v.press(button);
    v.frame();
    v.release(button);
    v.frame();
}

// A double click at `pixel` that leaves the button held, without a frame after the second press.
void doubleClickAndHold(RoomView& v, Pos pixel)
{
    v.moveToPixel(pixel);
    v.frame();
    v.press();
    v.frame();
    v.release();
    v.frame();
    // Leaving out the frame lets a caller look at the new wall and send a move before the view has
    // bound the changed records.
    v.pressAgainSoon();
}

// The tolerance of 1e-4 m is a thousandth of a pixel at the harness's 10 px per metre, so it
// absorbs float rounding but no real offset.
void expectAt(const Pos& actual, Pos expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
}

// Presses and clicks may leave marks of their own, so a test calls this just before the step whose
// edit it wants to see. Both the per-record marks and the controller's are reset, as either could
// hide a missing new mark.
void clearEditFlags(RoomView& v)
{
    for (WallModel& wall : v.room().walls)
        wall.dirty = 0;
    v.room().dirty = 0;
    v.controller.dirty = false;
    v.controller.modified = 0;
}

// The hit width is strict: at 10 px per metre wall 0 lies on pixel row 200, so an offset of 9.5 px
// selects it and exactly 10 px doesn't. Walls 1 and 3 are about 97 px away from the pointer and
// must stay out in each case.
TEST(WallsTest, PressNearSegmentSelectsWallWithinHitWidthAndDeselectsOthersWithoutShift)
{
    struct Case {
        float offsetPx;  // below wall 0's middle, at pixel (400, 200)
        bool shift;
        bool hits;
    };
    const Case cases[] = {
        {0.0f, false, true},   {9.5f, false, true}, {-9.5f, false, true}, {10.0f, false, false},
        {15.0f, false, false}, {5.0f, true, true},  {12.0f, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offsetPx << " shift " << c.shift);
        RoomView v;
        // The 7 stands for an older press's id. Shift must leave it as it is, not replace it with
        // the new press's id, which is why the checks below compare with 7 and not just with
        // non-zero.
        v.room().walls[2].selected = 7;  // selected by an earlier press
        v.room().mics[0].selected = 7;
        if (c.shift)
            v.key(Dynamic::kKeyShift, true);
        clickAtPixel(v, Pos(400.0f, 200.0f + c.offsetPx));
        const uint32_t id = lastPressId(v);

        EXPECT_EQ(v.room().walls[0].selected, c.hits ? asRecordId(id) : 0);
        EXPECT_EQ(v.room().walls[1].selected, 0);
        EXPECT_EQ(v.room().walls[3].selected, 0);
        EXPECT_EQ(v.room().walls[0].start.selected, 0);
        EXPECT_EQ(v.room().walls[0].end.selected, 0);
        // Shift keeps the earlier selection; without it the wall or the floor clears it.
        EXPECT_EQ(v.room().walls[2].selected, c.shift ? 7 : 0);
        EXPECT_EQ(v.room().mics[0].selected, c.shift ? 7 : 0);
    }
}

// Wall 0 stops at x = 500, so its distance counts to that end and not to the endless line: the
// pointer is 5 px right and 7 px below, sqrt(25 + 49) = 8.6 px. The end's square reaches 6 px each
// way, so the 7 px below puts the pointer outside it.
TEST(WallsTest, PressNearJunctionSelectsBothWallsAndNoEnd)
{
    RoomView v;
    // Beside the end at (10, 10) = pixel (500, 200) but outside its 12-pixel square, within
    // 10 px of wall 0 (8.6 px) and of wall 1 (3.2 px).
    clickAtPixel(v, Pos(505.0f, 207.0f));
    const int32_t id = asRecordId(lastPressId(v));
    EXPECT_EQ(v.room().walls[0].selected, id);
    EXPECT_EQ(v.room().walls[1].selected, id);
    EXPECT_EQ(v.room().walls[2].selected, 0);
    EXPECT_EQ(v.room().walls[3].selected, 0);
    for (const WallModel& wall : v.room().walls) {
        EXPECT_EQ(wall.start.selected, 0);
        EXPECT_EQ(wall.end.selected, 0);
    }
}

// A press on a wall that is already selected changes no id, neither its own nor those of the other
// records. This is what lets a drag that starts on one member of a group move the group.
TEST(WallsTest, PressOnSelectedWallKeepsWholeSelection)
{
    RoomView v;
    v.room().walls[0].selected = 7;
    v.room().walls[2].selected = 7;
    v.room().mics[1].selected = 7;
    clickAtPixel(v, Pos(400.0f, 200.0f));
    EXPECT_EQ(v.room().walls[0].selected, 7);
    EXPECT_EQ(v.room().walls[2].selected, 7);
    EXPECT_EQ(v.room().mics[1].selected, 7);
}

TEST(WallsTest, PressOnEndSelectsEveryEndWithinTenCentimetresWithTheSameId)
{
    RoomView v;
    // 200 px per metre with (-10, 10) at the middle, so 0.1 m is 20 px and ends 10 px and more
    // from the pointer lie outside its vertex's square.
    v.controller.view.center = Pos(10.0f, -10.0f);
    v.controller.view.scale = Pos(200.0f, -200.0f);
    // At 200 px per metre the four offsets are 10, 19.8, 20.2 and 30 px from the pointer, so the
    // middle two bracket the 20 px limit closely.
    struct Neighbour {
        float dx;  // metres right of (-10, 10)
        bool joins;
    };
    const Neighbour neighbours[] = {{0.05f, true}, {0.099f, true}, {0.101f, false}, {0.15f, false}};
    for (const Neighbour& n : neighbours) {
        WallPoint start;
        start.pos = Pos(-10.0f + n.dx, 10.0f);
        WallPoint end;
        end.pos = Pos(-10.0f + n.dx, 12.0f);  // away from the pointer
        v.room().addWall(start, end);
    }
    // Adding records directly doesn't tell the view about them. Raising the revision and running a
    // frame makes it bind the new walls before the press arrives.
    v.controller.revision += 1;
    v.frame();
    // The centre is added to a point before scaling: (-10 + 10) * 200 = 0, so the corner falls on
    // the middle of the view at (400, 300). The asserts guard this, since the pixel distances of
    // the neighbours depend on it.
    const Pos corner = v.pixelOf(Pos(-10.0f, 10.0f));
    ASSERT_NEAR(corner.x, 400.0f, 1e-3f);
    ASSERT_NEAR(corner.y, 300.0f, 1e-3f);

    clickAtPixel(v, corner);
    const int32_t id = asRecordId(lastPressId(v));
    const std::vector<WallModel>& walls = v.room().walls;
    EXPECT_EQ(walls[0].start.selected, id);
    EXPECT_EQ(walls[3].end.selected, id);
    EXPECT_EQ(walls[0].end.selected, 0);
    EXPECT_EQ(walls[3].start.selected, 0);
    // The default scene has four walls, so neighbour i is wall 4 + i. Its far end lies 2 m = 400
    // px away and must never join.
    for (size_t i = 0; i < std::size(neighbours); ++i) {
        SCOPED_TRACE(testing::Message() << "neighbour at dx " << neighbours[i].dx);
        EXPECT_EQ(walls[4 + i].start.selected, neighbours[i].joins ? id : 0);
        EXPECT_EQ(walls[4 + i].end.selected, 0);
    }
    // An end press selects ends, not the walls through them.
    EXPECT_EQ(walls[0].selected, 0);
    EXPECT_EQ(walls[3].selected, 0);
}

// The corner is an end of walls 0 and 3 and also lies on both segments, so this covers the walls
// as well as their ends: a right press selects neither kind.
TEST(WallsTest, RightPressOnEndSelectsNothing)
{
    RoomView v;
    clickAtPixel(v, v.pixelOf(Pos(-10.0f, 10.0f)), Dynamic::kMouseButtonRight);
    for (const WallModel& wall : v.room().walls) {
        EXPECT_EQ(wall.selected, 0);
        EXPECT_EQ(wall.start.selected, 0);
        EXPECT_EQ(wall.end.selected, 0);
    }
}

TEST(WallsTest, DragOfEndMovesTheSharedEndOfBothWallsWithTheMoveEdit)
{
    // A drag with either button moves the selection; the right one needs the end selected first.
    for (const uint32_t button : {Dynamic::kMouseButtonLeft, Dynamic::kMouseButtonRight}) {
        SCOPED_TRACE(testing::Message() << "button " << button);
        RoomView v;
        const Pos corner(-10.0f, 10.0f);
        if (button == Dynamic::kMouseButtonRight)
            clickAtPixel(v, v.pixelOf(corner));
        // The right-button case has already clicked once; its marks have to go, or the checks
        // after the drag could pass without the drag having set anything.
        clearEditFlags(v);
        // Watch the edit flags right after the last drag step, before the release's own marks.
        const Pos to(-8.0f, 7.0f);
        v.moveTo(corner);
        v.frame();
        v.press(button);
        v.frame();
        v.moveTo(Pos(-9.0f, 8.5f));
        v.frame();
        // No frame follows before the checks, so the marks must come from the movement's own
        // handler.
        v.moveTo(to);
        EXPECT_TRUE(v.controller.dirty.load());
        EXPECT_EQ(v.controller.modified, 1);
        const std::vector<WallModel>& walls = v.room().walls;
        // Just the two walls that meet at the dragged corner are marked; walls 1 and 2 keep their
        // geometry and so their clear marks.
        EXPECT_EQ(walls[0].dirty, 1);
        EXPECT_EQ(walls[3].dirty, 1);
        EXPECT_EQ(walls[1].dirty, 0);
        EXPECT_EQ(walls[2].dirty, 0);
        v.frame();
        v.release(button);
        v.frame();

        // The press was exactly on the corner, so moving the end by the pointer's steps brings it
        // to the pointer's last position: (-10, 10) + (2, -3) = (-8, 7).
        expectAt(walls[0].start.pos, to, "wall 0 start");
        expectAt(walls[3].end.pos, to, "wall 3 end");
        expectAt(walls[0].end.pos, Pos(10.0f, 10.0f), "wall 0 end");
        expectAt(walls[3].start.pos, Pos(-15.0f, -10.0f), "wall 3 start");
        expectAt(walls[1].start.pos, Pos(10.0f, 10.0f), "wall 1 start");
        EXPECT_EQ(walls.size(), 4u);
    }
}

// The press takes wall 0 at its middle, far from any end, and moves it by (0, -2). The ends of
// walls 1 and 3 that coincide with its own go from y = 10 to y = 8, while their far ends at y =
// -10 stay, so the outline remains closed.
TEST(WallsTest, DragOfWallMovesItWithTheConnectedEndsOfItsNeighbours)
{
    RoomView v;
    v.drag(Pos(0.0f, 10.0f), Pos(0.0f, 8.0f));
    const std::vector<WallModel>& walls = v.room().walls;
    ASSERT_EQ(walls.size(), 4u);
    EXPECT_NE(walls[0].selected, 0);
    expectAt(walls[0].start.pos, Pos(-10.0f, 8.0f), "wall 0 start");
    expectAt(walls[0].end.pos, Pos(10.0f, 8.0f), "wall 0 end");
    expectAt(walls[1].start.pos, Pos(10.0f, 8.0f), "wall 1 start");
    expectAt(walls[3].end.pos, Pos(-10.0f, 8.0f), "wall 3 end");
    expectAt(walls[1].end.pos, Pos(15.0f, -10.0f), "wall 1 end");
    expectAt(walls[3].start.pos, Pos(-15.0f, -10.0f), "wall 3 start");
}

// The append in the double click's handler moves the wall records while the pressed end and
// its wall still point into the old ones; under AddressSanitizer a read through them fails.
TEST(WallsTest, DoubleClickOnEndAddsWallWhoseEndFollowsTheDragFromTheNextFrame)
{
    RoomView v;
    Pos from(-10.0f, 10.0f);
    // Counts the appends that moved the vector's storage. An append within spare capacity leaves
    // old pointers valid and would not exercise the case this test exists for.
    int reallocations = 0;
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(testing::Message() << "new wall " << i);
        const size_t count = v.room().walls.size();
        const WallModel* before = v.room().walls.data();
        const uint32_t revision = v.controller.revision;
        clearEditFlags(v);

        const Pos pressPixel = v.pixelOf(from);
        doubleClickAndHold(v, pressPixel);
        // A reference to the vector survives later appends, but `added` below refers to one record
        // and is good only until the next append.
        std::vector<WallModel>& walls = v.room().walls;
        ASSERT_EQ(walls.size(), count + 1);
        reallocations += walls.data() != before;
        const WallModel& added = walls.back();
        expectAt(added.start.pos, from, "new start");
        expectAt(added.end.pos, from, "new end");
        EXPECT_EQ(added.start.pos.isSet, 1);
        EXPECT_EQ(added.end.pos.isSet, 1);
        EXPECT_EQ(added.start.selected, 0);
        // The new end gets the id 1, not the press counter's value, and the start gets none, so
        // the drag that follows moves the end alone.
        EXPECT_EQ(added.end.selected, 1);
        EXPECT_EQ(added.selected, 0);
        // One step of the revision covers the whole double click. It also makes the view ignore
        // input until the next frame has bound the records again.
        EXPECT_EQ(v.controller.revision, revision + 1);
        EXPECT_TRUE(v.controller.dirty.load());
        EXPECT_EQ(v.controller.modified, 1);
        // The first press of the double click selected the end; the second one cleared that.
        for (size_t w = 0; w + 1 < walls.size(); ++w) {
            EXPECT_EQ(walls[w].start.selected, 0);
            EXPECT_EQ(walls[w].end.selected, 0);
        }

        // Dropped: the scene changed since the last frame bound the records.
        const Pos droppedPixel(pressPixel.x + 10.0f, pressPixel.y);
        v.moveToPixel(droppedPixel);
        expectAt(walls.back().end.pos, from, "end after a dropped step");
        v.frame();
        const Pos targetPixel(droppedPixel.x + 20.0f, droppedPixel.y + 15.0f);
        v.moveToPixel(targetPixel);
        // The ignored 10 px are not made up later. In the first turn the press is at pixel (300,
        // 200), the ignored step goes to (310, 200) and the next to (330, 215): the end moves by
        // (2, -1.5) to (-8, 8.5), while the pointer is at (-7, 8.5).
        const Pos moved(from.x + 2.0f, from.y - 1.5f);  // 20 px right, 15 px down
        expectAt(walls.back().end.pos, moved, "end after a step of the next frame");
        v.frame();
        v.release();
        v.frame();
        ASSERT_EQ(walls.size(), count + 1);
        expectAt(walls.back().start.pos, from, "start after the release");
        expectAt(walls.back().end.pos, moved, "end after the release");
        // The next turn double-clicks the end just placed, so the walls form a chain and each
        // append happens while the pressed end is in the newest record.
        from = moved;
    }
    // Without at least one move of the storage the six turns would have proved nothing about stale
    // pointers.
    EXPECT_GE(reallocations, 1);
}

// Until it is dragged the new wall has both ends at (10, 10), and the release removes such a wall
// of zero length. Walls 0 and 1, which share that corner, must come through unchanged.
TEST(WallsTest, NewWallOfDoubleClickOnEndReleasedWithoutMovingIsRemoved)
{
    RoomView v;
    doubleClickAndHold(v, v.pixelOf(Pos(10.0f, 10.0f)));
    ASSERT_EQ(v.room().walls.size(), 5u);
    // The frame is needed for the release to be handled: the added wall stops input until the
    // records are bound again.
    v.frame();
    v.release();
    v.frame();
    ASSERT_EQ(v.room().walls.size(), 4u);
    expectAt(v.room().walls[0].end.pos, Pos(10.0f, 10.0f), "wall 0 end");
    expectAt(v.room().walls[1].start.pos, Pos(10.0f, 10.0f), "wall 1 start");
}

// The draw calls of one frame.
std::vector<Call> drawnFrame(RoomView& v)
{
    v.frame();
    // The list is copied, so the Call pointers that strokesBetween and discsAt return stay valid
    // over later frames, for as long as the caller keeps its own vector unchanged.
    return v.vg.calls;
}

bool near(testing_nanovg::Point p, Pos q)
{
    return std::fabs(p.x - q.x) < 0.01f && std::fabs(p.y - q.y) < 0.01f;
}

// The order of the points counts: a stroke drawn from `b` to `a` is not found. Callers therefore
// pass a wall's start first and its end second.
std::vector<const Call*> strokesBetween(const std::vector<Call>& calls, Pos a, Pos b)
{
    std::vector<const Call*> found;
    for (const Call& call : calls) {
        if (call.kind != Call::Kind::stroke)
            continue;
        const std::vector<testing_nanovg::Point> line = call.centerLine();
        if (line.size() == 2 && near(line.front(), a) && near(line.back(), b))
            found.push_back(&call);
    }
    return found;
}

// Discs centred on `pixel`: the vertices drawn there.
std::vector<const Call*> discsAt(const std::vector<Call>& calls, Pos pixel)
{
    std::vector<const Call*> found;
    for (const Call& call : calls) {
        if (call.kind == Call::Kind::fill && call.paths.size() == 1 && near(call.centroid(), pixel))
            found.push_back(&call);
    }
    return found;
}

// Hovering uses the same strict limit as a press: 5 px below the wall brightens it and 10 px
// doesn't. The pointer at (400, 150) is 50 px away, which keeps hovering out of the selection
// cases.
TEST(WallsTest, WallStrokeIsNormalSelectedOrHovered)
{
    struct Case {
        const char* what;
        int32_t wallId;
        int32_t endIds;  // both ends
        Pos pointer;
        float alpha;
        float width;
    };
    const Case cases[] = {
        {"normal", 0, 0, Pos(400.0f, 150.0f), 0.75f, 1.0f},
        {"selected", 5, 0, Pos(400.0f, 150.0f), 1.0f, 2.0f},
        {"both ends selected", 0, 5, Pos(400.0f, 150.0f), 1.0f, 2.0f},
        {"hovered", 0, 0, Pos(400.0f, 205.0f), 1.0f, 2.0f},
        {"just beyond the hover distance", 0, 0, Pos(400.0f, 210.0f), 0.75f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RoomView v;
        v.room().walls[0].selected = c.wallId;
        v.room().walls[0].start.selected = c.endIds;
        v.room().walls[0].end.selected = c.endIds;
        v.moveToPixel(c.pointer);
        const std::vector<Call> calls = drawnFrame(v);
        const std::vector<const Call*> strokes = strokesBetween(calls, Pos(300.0f, 200.0f), Pos(500.0f, 200.0f));
        // Exactly one stroke is expected, so a highlight drawn as a second line over the normal
        // one would fail here.
        ASSERT_EQ(strokes.size(), 1u);
        const NVGcolor color = strokes[0]->color();
        EXPECT_FLOAT_EQ(color.r, 1.0f);
        EXPECT_FLOAT_EQ(color.g, 1.0f);
        EXPECT_FLOAT_EQ(color.b, 1.0f);
        EXPECT_FLOAT_EQ(color.a, c.alpha);
        EXPECT_FLOAT_EQ(strokes[0]->strokeWidth, c.width);
        // The neighbour at the shared end keeps the normal stroke.
        const std::vector<const Call*> other = strokesBetween(calls, Pos(500.0f, 200.0f), Pos(550.0f, 400.0f));
        ASSERT_EQ(other.size(), 1u);
        EXPECT_FLOAT_EQ(other[0]->color().a, 0.75f);
    }
}

// Drawing a frame is enough to select the wall, with no press involved. It gets the id 1 and not
// the 9 of its ends. Wall 0 also touches (10, 10), but its own end record is not selected, so it
// stays as it was.
TEST(WallsTest, WallThroughBothSelectedEndsBecomesSelected)
{
    RoomView v;
    v.room().walls[1].start.selected = 9;
    v.room().walls[1].end.selected = 9;
    v.frame();
    EXPECT_EQ(v.room().walls[1].selected, 1);
    EXPECT_EQ(v.room().walls[0].selected, 0);
}

TEST(WallsTest, VertexDiscIsBrightWhileSelectedAndLargerWhileHovered)
{
    RoomView v;
    v.room().walls[0].start.selected = 3;  // one of the two ends at pixel (300, 200)
    std::vector<Call> calls = drawnFrame(v);
    // Each wall draws its own end, so a shared corner has two discs. Sorting the alphas makes the
    // check independent of drawing order, and comparing the whole list also checks that there are
    // two.
    std::vector<float> alphas;
    for (const Call* disc : discsAt(calls, Pos(300.0f, 200.0f))) {
        alphas.push_back(disc->color().a);
        EXPECT_NEAR(disc->meanRadius(), 6.0f, 0.1f);
    }
    std::sort(alphas.begin(), alphas.end());
    EXPECT_EQ(alphas, (std::vector<float> {0.25f, 1.0f}));

    v.moveToPixel(Pos(500.0f, 200.0f));
    calls = drawnFrame(v);
    const std::vector<const Call*> hovered = discsAt(calls, Pos(500.0f, 200.0f));
    ASSERT_EQ(hovered.size(), 2u);
    for (const Call* disc : hovered) {
        EXPECT_FLOAT_EQ(disc->color().a, 0.25f);
        EXPECT_NEAR(disc->meanRadius(), 10.0f, 0.1f);
    }
    v.moveToPixel(Pos(600.0f, 100.0f));
    // Assigning to `calls` invalidates the pointers held in `hovered`; they must not be used from
    // here on.
    calls = drawnFrame(v);
    for (const Call* disc : discsAt(calls, Pos(500.0f, 200.0f)))
        EXPECT_NEAR(disc->meanRadius(), 6.0f, 0.1f);
}

TEST(WallsTest, VirtualRoomDrawsWallsWithoutEndsAndTakesNoInput)
{
    // Declared before the view, so it is destroyed after it; the container holds only a pointer to
    // this vector.
    std::vector<RoomModel> rooms(1);
    WallPoint start;
    start.pos = Pos(-5.0f, 0.0f);
    WallPoint end;
    end.pos = Pos(5.0f, 0.0f);
    rooms[0].addWall(start, end);

    RoomView v;
    Velmor::VirtualRooms& container = *v.world().virtualRooms;
    container.rooms = &rooms;
    std::vector<Call> calls = drawnFrame(v);
    ASSERT_EQ(container.children.size(), 1u);
    EXPECT_EQ(static_cast<Velmor::Room*>(container.children[0])->isVirtual, 1);
    EXPECT_EQ(strokesBetween(calls, Pos(350.0f, 300.0f), Pos(450.0f, 300.0f)).size(), 1u);
    EXPECT_TRUE(discsAt(calls, Pos(350.0f, 300.0f)).empty());
    EXPECT_TRUE(discsAt(calls, Pos(450.0f, 300.0f)).empty());

    // The first point is on the wall's start and the second on its middle, so both the selection
    // of an end and that of a wall are tried.
    for (const Pos p : {Pos(350.0f, 300.0f), Pos(400.0f, 300.0f)}) {
        EXPECT_FALSE(container.containsPoint(p));
        clickAtPixel(v, p);
        EXPECT_EQ(rooms[0].walls[0].selected, 0);
        EXPECT_EQ(rooms[0].walls[0].start.selected, 0);
    }
    // Detaches the container from the test's own vector before the locals go away.
    container.rooms = nullptr;
}

}  // namespace

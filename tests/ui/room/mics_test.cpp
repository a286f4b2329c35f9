// Microphones in the room view, scripted on the headless editor: which microphone a press
// selects, moving and aiming them, and what each draws.
#include "room/mics.h"

#include "engine/controller.h"
#include "room/room.h"
#include "room/world.h"
#include "room_view_harness.h"
#include "scene/scene.h"
#include "toolkit/circle.h"
#include "toolkit/grid.h"
#include "toolkit/pfr_pattern.h"
#include "toolkit/text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using room_view_testing::expectUnit;
using room_view_testing::RoomView;
using room_view_testing::sameColor;
using testing_nanovg::Call;

// The default scene with the microphones' own patterns chosen, at `pixelsPerMetre`; counts
// the presses that reach the floor's grid.
struct MicsView : RoomView {
    // A negative y scale puts world up at screen up. With the origin at pixel (400, 300) and 10 px
    // per metre, a microphone at (-0.5, -5) lands on pixel (395, 350).
    explicit MicsView(float pixelsPerMetre = 10.0f)
    {
        controller.view.scale = Pos(pixelsPerMetre, -pixelsPerMetre);
        frame();
        world().grid->addEventListener(HandlerKey::onMouseDown, [this](Dynamic::Event&) { ++floorPresses; });
    }

    // The cast is unchecked and relies on the child list holding one view per record, in record
    // order, so that i means the same here as in room().mics. An index past the end throws.
    Velmor::Mic& mic(size_t i) { return *static_cast<Velmor::Mic*>(world().room->mics->children.at(i)); }
    // As the audio thread would take up records added by a test.
    void takeUpAdditions()
    {
        // The frame has to come last: the Interface drops input until a frame has seen the scene's
        // current revision, so presses sent straight after an addition would be lost.
        controller.dirty = true;
        controller.update();
        frame();
    }
    // Selection ids are signed, hence the cast. The value identifies the latest press, so read it
    // before making another.
    int32_t pressCounter() { return static_cast<int32_t>(shell.root().event.pressCounter); }
    void holdShift(bool held) { key(Dynamic::kKeyShift, held); }

    // A pixel at `pixels` from microphone i's position along its orientation.
    Pos inFrontOf(size_t i, float pixels)
    {
        // The offset is in pixels whatever the scale. Its y is subtracted because pixel y grows
        // downwards while world y grows upwards.
        const MicModel& m = room().mics.at(i);
        const Pos c = pixelOf(m.pos);
        return Pos(c.x + m.orientation.x * pixels, c.y - m.orientation.y * pixels);
    }

    int floorPresses = 0;
};

// Stands for the press counter of the press in a table of expected selection ids.
constexpr int32_t kThisPress = -1;

// Selection ids of the first two microphones before and after one press. 0 means not selected; 50
// and 60 stand for earlier presses.
struct PressCase {
    const char* what;
    Pos pixel;
    int32_t firstBefore, secondBefore;
    bool shift;
    int32_t firstAfter, secondAfter;
};

// The default microphones lie at pixels (395, 350) and (405, 350): their markers (radius 5)
// touch at x 400.
const PressCase kPressCases[] = {
    {"a lone marker deselects the others", Pos(395, 350), 0, 60, false, kThisPress, 0},
    {"a lone marker with Shift keeps them", Pos(395, 350), 0, 60, true, kThisPress, 60},
    {"overlapping markers: the first microphone wins", Pos(400, 350), 0, 0, false, kThisPress, 0},
    {"a selected microphone passes the press on", Pos(400, 350), 50, 0, false, 0, kThisPress},
    {"passed on with Shift, both stay selected", Pos(400, 350), 50, 0, true, 50, kThisPress},
};

// Pixel (400, 350) is 5 px from both centres, so only order and selection decide. In the fourth
// case the first microphone already holds 50 and lets the press through; the second takes the new
// id, and without Shift the first falls to 0.
TEST(MicPress, SelectsByMarkerOrderAndNeverReachesTheFloor)
{
    for (const PressCase& c : kPressCases) {
        SCOPED_TRACE(c.what);
        // A new view for each case keeps selections and floor presses from carrying over.
        MicsView v;
        v.room().mics[0].selected = c.firstBefore;
        v.room().mics[1].selected = c.secondBefore;
        v.moveToPixel(c.pixel);
        v.frame();
        if (c.shift)
            v.holdShift(true);
        v.press();
        // Known only once the press has happened, which is why the table holds a placeholder
        // instead of a number.
        const int32_t id = v.pressCounter();
        EXPECT_EQ(v.room().mics[0].selected, c.firstAfter == kThisPress ? id : c.firstAfter);
        EXPECT_EQ(v.room().mics[1].selected, c.secondAfter == kThisPress ? id : c.secondAfter);
        EXPECT_EQ(v.floorPresses, 0);
        v.release();
        if (c.shift)
            v.holdShift(false);
    }
}

// Two microphones and one source share a selection and must move together; the second source stays
// unselected as the control.
TEST(MicMarkerDrag, MovesEverySelectedRecordAsAMoveEdit)
{
    MicsView v;
    v.room().addSource(Pos(3, 0), 1, Pos(0, 1), 1, 0, 0, 0);
    v.room().addSource(Pos(-3, 0), 1, Pos(0, 1), 1, 0, 0, 0);
    v.takeUpAdditions();
    v.room().mics[0].selected = 9;
    v.room().mics[1].selected = 9;
    v.room().sources[0].selected = 9;
    // Adding the sources left these marks set, so they are cleared here; otherwise the checks at
    // the end would pass without any drag.
    v.controller.dirty = false;
    v.controller.modified = 0;
    // Moving is not a structural change. A new revision would close the Interface's input gate in
    // the middle of the drag.
    const uint32_t revision = v.controller.revision;
    const Pos facing = v.room().mics[1].orientation;

    // From the first marker (which lies on its own pattern too) one metre right and one up, in two steps.
    v.moveToPixel(Pos(395, 350));
    v.press();
    v.frame();
    // Each step is 5 px, or 0.5 m at this scale. Two steps also show that offsets are not counted
    // twice: adding the whole distance from the press at each step would give 1.5 m instead of 1
    // m.
    v.moveToPixel(Pos(400, 345));
    v.frame();
    v.moveToPixel(Pos(405, 340));
    v.frame();

    EXPECT_NEAR(v.room().mics[0].pos.x, 0.5f, 1e-4f);
    EXPECT_NEAR(v.room().mics[0].pos.y, -4.0f, 1e-4f);
    EXPECT_NEAR(v.room().mics[1].pos.x, 1.5f, 1e-4f);
    EXPECT_NEAR(v.room().mics[1].pos.y, -4.0f, 1e-4f);
    EXPECT_NEAR(v.room().sources[0].pos.x, 4.0f, 1e-4f);
    EXPECT_NEAR(v.room().sources[0].pos.y, 1.0f, 1e-4f);
    EXPECT_EQ(v.room().sources[1].pos.x, -3.0f);
    EXPECT_EQ(v.room().sources[1].pos.y, 0.0f);
    EXPECT_EQ(v.room().mics[1].orientation.x, facing.x);  // the marker's drag goes no further
    EXPECT_EQ(v.room().mics[1].orientation.y, facing.y);
    EXPECT_TRUE(v.controller.dirty);
    EXPECT_EQ(v.controller.modified, 1);
    EXPECT_EQ(v.controller.revision, revision);
    v.release();
}

// The third microphone is the unselected control. Each selected one turns about its own position,
// so their final directions differ instead of staying parallel.
TEST(MicAim, TurnsEverySelectedMicrophoneTowardsThePointerAndMarksEverySource)
{
    MicsView v(50.0f);  // the pattern reaches 35 px, well beyond the marker
    v.room().addMic(Pos(5, 5), 1, Pos(1, 0), 1, 1, 0);
    v.room().addSource(Pos(3, 0), 1, Pos(0, 1), 1, 0, 0, 0);
    v.room().addSource(Pos(-3, 0), 1, Pos(0, 1), 1, 0, 0, 0);
    v.takeUpAdditions();
    // Cleared so that a mark found at the end can come only from aiming.
    for (MicModel& m : v.room().mics)
        m.patternDirty = 0;
    for (SourceModel& s : v.room().sources)
        s.dirty = 0;
    v.room().mics[0].selected = 9;
    v.room().mics[1].selected = 9;
    v.controller.dirty = false;
    v.controller.modified = 0;
    const uint32_t revision = v.controller.revision;

    // 20 px is outside the marker, even at its hover radius of 7.5 px, yet inside the pattern, so
    // this drag aims instead of moving.
    v.moveToPixel(v.inFrontOf(0, 20.0f));
    v.press();
    v.frame();
    v.moveTo(Pos(-0.5f, -3.5f));
    v.frame();
    v.moveTo(Pos(-0.5f, -2.0f));
    v.frame();

    // The pointer ends at (-0.5, -2). From (-0.5, -5) that is (0, 3), or (0, 1) as a unit vector;
    // from (0.5, -5) it is (-1, 3), whose length is the root of 10.
    expectUnit(v.room().mics[0].orientation, Pos(0, 1));
    expectUnit(v.room().mics[1].orientation, Pos(-1.0f / std::sqrt(10.0f), 3.0f / std::sqrt(10.0f)));
    EXPECT_EQ(v.room().mics[2].orientation.x, 1.0f);
    EXPECT_EQ(v.room().mics[2].orientation.y, 0.0f);
    EXPECT_EQ(v.room().mics[0].patternDirty, 1);
    EXPECT_EQ(v.room().mics[1].patternDirty, 1);
    EXPECT_EQ(v.room().mics[2].patternDirty, 0);
    EXPECT_EQ(v.room().mics[0].pos.x, -0.5f);  // turned, not moved
    EXPECT_EQ(v.room().mics[0].pos.y, -5.0f);
    // Neither source is selected, but turning a microphone marks them all the same.
    for (const SourceModel& s : v.room().sources)
        EXPECT_EQ(s.dirty, 1);
    EXPECT_EQ(v.room().dirty, 1);
    EXPECT_TRUE(v.controller.dirty);
    EXPECT_EQ(v.controller.modified, 1);
    EXPECT_EQ(v.controller.revision, revision);
    v.release();
}

// With the pointer on the microphone the direction has zero length and cannot be normalised, so
// the old orientation must stay, without a NaN and without a pattern mark.
TEST(MicAim, PointerOnASelectedMicrophoneKeepsItsOrientation)
{
    MicsView v(50.0f);
    for (MicModel& m : v.room().mics) {
        m.selected = 9;
        m.patternDirty = 0;
    }
    const Pos before = v.room().mics[0].orientation;

    v.moveToPixel(v.inFrontOf(0, 20.0f));
    v.press();
    v.frame();
    v.moveToPixel(v.pixelOf(v.room().mics[0].pos));  // exactly onto the microphone itself
    v.frame();

    const Pos kept = v.room().mics[0].orientation;
    EXPECT_TRUE(std::isfinite(kept.x) && std::isfinite(kept.y));
    EXPECT_EQ(kept.x, before.x);
    EXPECT_EQ(kept.y, before.y);
    EXPECT_EQ(v.room().mics[0].patternDirty, 0);
    // The other microphone still turns: from (0.5, -5) to the pointer at (-0.5, -5) is (-1, 0).
    expectUnit(v.room().mics[1].orientation, Pos(-1, 0));
    EXPECT_EQ(v.room().mics[1].patternDirty, 1);
    v.release();
}

// Expected look of the first microphone. Selection changes only the pattern's fill alpha; hovering
// changes the marker's radius and the outline's alpha.
struct LookCase {
    const char* what;
    Pos pointer;
    int32_t selected;
    float markerRadius, outlineAlpha, fillAlpha;
};

const LookCase kLookCases[] = {
    {"resting", Pos(100, 100), 0, 5.0f, 0.5f, 0.05f},
    {"selected", Pos(100, 100), 9, 5.0f, 0.5f, 0.2f},
    {"under the pointer", Pos(395, 350), 0, 7.5f, 1.0f, 0.05f},
};

TEST(MicDrawing, RedMarkerOutlineAndFillFollowSelectionAndHover)
{
    for (const LookCase& c : kLookCases) {
        SCOPED_TRACE(c.what);
        MicsView v;
        v.room().mics[0].selected = c.selected;
        v.moveToPixel(c.pointer);
        v.frame();
        v.frame();  // the hover radius is laid out by the frame after the pointer came

        int markers = 0, outlines = 0, fills = 0;
        for (const Call& call : v.vg.calls) {
            const testing_nanovg::Point centre = call.centroid();
            // The 6 px tolerance leaves room for a pattern whose centroid is off the microphone's
            // position. The limit at x 400, halfway to the second microphone, keeps that one's
            // shapes out.
            const bool onFirst =
                std::fabs(centre.x - 395.0f) < 6.0f && std::fabs(centre.y - 350.0f) < 6.0f && centre.x < 400.0f;
            if (!onFirst)
                continue;
            // Marker and pattern are both red fills, told apart by alpha: the marker is opaque,
            // the pattern 0.05 or 0.2.
            if (call.kind == Call::Kind::fill && sameColor(call.color(), 1, 0, 0, 1)) {
                ++markers;
                // A tolerance of 1 px still separates the resting radius of 5 from the hover
                // radius of 7.5.
                EXPECT_NEAR(call.meanRadius(), c.markerRadius, 1.0f);
            }
            if (call.kind == Call::Kind::stroke && sameColor(call.color(), 1, 0, 0, c.outlineAlpha))
                ++outlines;
            if (call.kind == Call::Kind::fill && sameColor(call.color(), 1, 0, 0, c.fillAlpha))
                ++fills;
        }
        EXPECT_EQ(markers, 1);
        EXPECT_EQ(outlines, 1);
        EXPECT_EQ(fills, 1);
    }
}

TEST(MicDrawing, LabelNamesThePatternBelowTheMarker)
{
    MicsView v;
    EXPECT_EQ(v.mic(0).label->text, "SM-57");
    EXPECT_EQ(v.mic(1).label->text, "SM-57");
    int labels = 0;
    for (const Call& call : v.vg.calls) {
        if (call.kind != Call::Kind::triangles || !sameColor(call.color(), 1, 1, 1, 0.5f))
            continue;
        const testing_nanovg::Bounds b = call.bounds();
        const float midX = 0.5f * (b.minX + b.maxX);
        const float midY = 0.5f * (b.minY + b.maxY);
        // The window spans x 392 to 408 and so admits the label of either microphone, at 395 or
        // 405; hence at least one match is asked for, not an exact count.
        if (std::fabs(midX - 400.0f) < 8.0f && midY > 351.0f && midY < 362.0f)
            ++labels;
    }
    EXPECT_GE(labels, 1);
}

TEST(MicDrawing, ARecordWithoutPatternShowsNoLabelAndHitsNothing)
{
    MicsView v;
    v.room().mics[0].pattern = nullptr;
    // Label and polygon are read only after a frame has seen the missing pattern. The point tested
    // below is the microphone's own position.
    v.frame();
    EXPECT_EQ(v.mic(0).label->text, "");
    EXPECT_TRUE(v.mic(0).patternElement->polygon.empty());
    EXPECT_FALSE(v.mic(0).patternElement->containsPoint(Pos(395, 350)));
}

}  // namespace

// Sources in the room view, scripted on the headless editor: selecting and aiming them,
// renaming through the name field, a field whose binding went stale, and what each draws.
#include "room/sources.h"

#include "engine/controller.h"
#include "room/room.h"
#include "room/world.h"
#include "room_view_harness.h"
#include "scene/scene.h"
#include "toolkit/circle.h"
#include "toolkit/grid.h"
#include "toolkit/pfr_pattern.h"
#include "toolkit/text_input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using room_view_testing::expectUnit;
using room_view_testing::RoomView;
using room_view_testing::sameColor;
using testing_nanovg::Call;

// The default scene with the given sources added and every pattern chosen, at
// `pixelsPerMetre`; counts the presses that reach the floor's grid.
struct SourcesView : RoomView {
    // The order matters: scale and records come first, then the update and the clearing of the
    // records' marks, then the frame, because source(i) and the field rectangles are read from
    // elements that a frame brings in line with the records. The listener captures `this`, so a
    // copied fixture would go on counting presses in the original object.
    SourcesView(std::initializer_list<Pos> positions, float pixelsPerMetre = 10.0f)
    {
        controller.view.scale = Pos(pixelsPerMetre, -pixelsPerMetre);
        // Sources start out aimed at (0, 1), which lets the aiming test recognise an unturned one
        // by orientation.y == 1.
        for (Pos p : positions)
            room().addSource(p, 1, Pos(0, 1), 1, 0, 0, 0);
        // As the audio thread would take up the additions: no release finds the room marked.
        controller.dirty = true;
        controller.update();
        for (SourceModel& s : room().sources) {
            s.dirty = 0;
            s.patternDirty = 0;
        }
        frame();
        world().grid->addEventListener(HandlerKey::onMouseDown, [this](Dynamic::Event&) { ++floorPresses; });
    }

    // An index means the same source in the records and in the element list once a frame has run
    // after the last addition or erasure. The cast is unchecked, while at() throws on a missing
    // child.
    Velmor::Source& source(size_t i) { return *static_cast<Velmor::Source*>(world().room->sources->children.at(i)); }
    uint32_t pressCounter() { return shell.root().event.pressCounter; }
    Pos nameFieldPixel(size_t i)
    {
        const Rect& r = source(i).nameField->rect;
        return Pos(r.x + r.width * 0.5f, r.y + r.height * 0.5f);
    }
    // A pixel right of source i, on its pattern but off its marker and name field.
    Pos onPatternOf(size_t i, float pixels)
    {
        // The offset is in pixels, so it covers less ground at a larger scale: 20 pixels are 0.4 m
        // at 50 pixels per metre.
        const Pos c = pixelOf(room().sources.at(i).pos);
        return Pos(c.x + pixels, c.y);
    }
    // Clears just the controller's two flags. The marks on the room and its records stay, and so
    // does the revision, which is why tests compare it with a value saved beforehand.
    void resetEditFlags()
    {
        controller.dirty = false;
        controller.modified = 0;
    }

    int floorPresses = 0;
};

TEST(SourcePress, MarkerSelectsWhileTheNameFieldOnlyTakesTheKeyboard)
{
    struct Case {
        const char* what;
        bool onNameField;
    };
    for (const Case c : {Case {"marker", false}, Case {"name field", true}}) {
        SCOPED_TRACE(c.what);
        SourcesView v({Pos(3, 0)});
        // A nonzero number counts as selected. This one gives the marker press an older selection
        // to clear and the name field press one to leave alone.
        v.room().mics[0].selected = 60;
        v.moveToPixel(c.onNameField ? v.nameFieldPixel(0) : v.pixelOf(Pos(3, 0)));
        v.frame();
        v.press();
        Dynamic::Event& event = v.shell.root().event;
        EXPECT_EQ(v.floorPresses, 0);
        if (c.onNameField) {
            EXPECT_EQ(v.room().sources[0].selected, 0);
            EXPECT_EQ(v.room().mics[0].selected, 60);
            EXPECT_TRUE(v.source(0).nameFieldHasKeyboard(event));
        } else {
            // A selecting press stores its own number in the record rather than a plain 1, so the
            // expected value is read from the root event after the press.
            EXPECT_EQ(v.room().sources[0].selected, static_cast<int32_t>(v.pressCounter()));
            EXPECT_EQ(v.room().mics[0].selected, 0);
            EXPECT_FALSE(v.source(0).nameFieldHasKeyboard(event));
        }
        v.release();
        v.frame();
        // A press elsewhere takes the keyboard from the field.
        v.moveToPixel(Pos(100, 100));
        v.press();
        EXPECT_FALSE(v.source(0).nameFieldHasKeyboard(event));
        v.release();
    }
}

// Pressing a marker that is already selected has to keep the rest of the selection, or the
// microphone would stay behind. The drag goes from (3, 0) to (4, 1) in two steps that must add up
// to (1, 1), which takes the microphone from (0.5, -5) to (1.5, -4).
TEST(SourceMarkerDrag, MovesTheSelectionWithTheMicrophonesAsAMoveEdit)
{
    SourcesView v({Pos(3, 0), Pos(-3, 0)});
    v.room().sources[0].selected = 9;
    v.room().mics[1].selected = 9;
    v.resetEditFlags();
    const uint32_t revision = v.controller.revision;

    v.moveTo(Pos(3, 0));
    v.press();
    v.frame();
    v.moveTo(Pos(3.5f, 0.5f));
    v.frame();
    v.moveTo(Pos(4, 1));
    v.frame();

    EXPECT_NEAR(v.room().sources[0].pos.x, 4.0f, 1e-4f);
    EXPECT_NEAR(v.room().sources[0].pos.y, 1.0f, 1e-4f);
    EXPECT_NEAR(v.room().mics[1].pos.x, 1.5f, 1e-4f);
    EXPECT_NEAR(v.room().mics[1].pos.y, -4.0f, 1e-4f);
    // Unselected records are compared exactly, since nothing may write to them; the moved ones get
    // a tolerance for the trip through pixels.
    EXPECT_EQ(v.room().sources[1].pos.x, -3.0f);
    EXPECT_EQ(v.room().mics[0].pos.x, -0.5f);
    EXPECT_TRUE(v.controller.dirty);
    EXPECT_EQ(v.controller.modified, 1);
    EXPECT_EQ(v.controller.revision, revision);
    v.release();
}

// The aim follows the last pointer position, not the path. With the pointer at (0, 4), the source
// at (3, 0) looks along (-3, 4), which has length 5 and gives (-0.6, 0.8); the one at (-3, 0) gets
// the mirror image. The stop at (1, 2) leaves no trace in the result.
TEST(SourceAim, TurnsAndMarksOnlyTheSelectedSources)
{
    SourcesView v({Pos(3, 0), Pos(-3, 0), Pos(0, 5)}, 50.0f);
    v.room().sources[0].selected = 9;
    v.room().sources[1].selected = 9;
    v.room().mics[0].selected = 9;
    const Pos micBefore = v.room().mics[0].orientation;
    v.resetEditFlags();
    const uint32_t revision = v.controller.revision;

    v.moveToPixel(v.onPatternOf(0, 20.0f));
    v.press();
    v.frame();
    v.moveTo(Pos(1, 2));
    v.frame();
    v.moveTo(Pos(0, 4));
    v.frame();

    expectUnit(v.room().sources[0].orientation, Pos(-0.6f, 0.8f));
    expectUnit(v.room().sources[1].orientation, Pos(0.6f, 0.8f));
    for (size_t i : {0, 1}) {
        EXPECT_EQ(v.room().sources[i].dirty, 1);
        EXPECT_EQ(v.room().sources[i].patternDirty, 1);
    }
    EXPECT_EQ(v.room().sources[2].orientation.y, 1.0f);
    EXPECT_EQ(v.room().sources[2].dirty, 0);
    EXPECT_EQ(v.room().sources[2].patternDirty, 0);
    // The microphone belongs to the selection too, but a drag that starts on a source's pattern
    // turns sources and leaves microphones as they were.
    EXPECT_EQ(v.room().mics[0].orientation.x, micBefore.x);
    EXPECT_EQ(v.room().mics[0].orientation.y, micBefore.y);
    EXPECT_EQ(v.room().sources[0].pos.x, 3.0f);  // turned, not moved
    EXPECT_EQ(v.room().dirty, 1);
    EXPECT_TRUE(v.controller.dirty);
    EXPECT_EQ(v.controller.modified, 1);
    EXPECT_EQ(v.controller.revision, revision);
    v.release();
}

// On the pressed source the vector to the pointer has length zero, and normalising it would divide
// by zero, so that source must be skipped and stay unmarked. The other selected source still turns
// towards (-3, 0), which is (-1, 0) from where it stands. The kept value also shows that the press
// alone does not aim: 20 pixels to the right would have given (1, 0).
TEST(SourceAim, PointerOnASelectedSourceKeepsItsOrientation)
{
    SourcesView v({Pos(3, 0), Pos(-3, 0)}, 50.0f);
    for (SourceModel& s : v.room().sources)
        s.selected = 9;
    v.room().sources[1].orientation = Pos(0.6f, -0.8f);

    v.moveToPixel(v.onPatternOf(1, 20.0f));
    v.press();
    v.frame();
    v.moveToPixel(v.pixelOf(v.room().sources[1].pos));  // exactly onto the pressed source
    v.frame();

    const Pos kept = v.room().sources[1].orientation;
    EXPECT_TRUE(std::isfinite(kept.x) && std::isfinite(kept.y));
    EXPECT_EQ(kept.x, 0.6f);
    EXPECT_EQ(kept.y, -0.8f);
    EXPECT_EQ(v.room().sources[1].dirty, 0);
    expectUnit(v.room().sources[0].orientation, Pos(-1, 0));
    EXPECT_EQ(v.room().sources[0].dirty, 1);
    v.release();
}

TEST(SourceRename, TypedCharactersRenameTheSourceAsAnEdit)
{
    SourcesView v({Pos(3, 0)});
    v.moveToPixel(v.nameFieldPixel(0));
    v.frame();
    v.press();  // a double click selects the whole name
    v.release();
    v.frame();
    v.pressAgainSoon();
    v.release();
    v.frame();
    v.resetEditFlags();

    // The whole name is selected here, so the first character replaces "Source" by "A"; the second
    // goes in behind it and gives "AB".
    v.type('A');
    EXPECT_EQ(v.room().sources[0].name, "A");
    EXPECT_EQ(v.controller.modified, 1);
    v.type('B');
    EXPECT_EQ(v.room().sources[0].name, "AB");
    v.frame();
    // Read after a frame, to show that the field still agrees with the record once the elements
    // have been refreshed from it.
    EXPECT_EQ(v.source(0).nameField->text->text, "AB");
    EXPECT_EQ(v.room().sources[0].selected, 0);
    EXPECT_FALSE(v.controller.dirty);  // the engine does not read names
}

TEST(SourceRename, ChangesThroughTheFieldThatKeepTheNameAreNoEdit)
{
    struct Case {
        const char* what;
        void (*act)(SourcesView&);
    };
    const Case cases[] = {
        {"a caret key", [](SourcesView& v) { v.tap(Dynamic::kKeyLeft); }},
        {"another press on the field",
         [](SourcesView& v) {
             v.press();
             v.release();
         }},
        {"the pointer leaving the field", [](SourcesView& v) { v.moveToPixel(Pos(100, 100)); }},
        {"the pointer entering the marker", [](SourcesView& v) { v.moveTo(Pos(3, 0)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SourcesView v({Pos(3, 0)});
        v.moveToPixel(v.nameFieldPixel(0));
        v.frame();
        v.press();
        v.release();
        v.frame();
        v.resetEditFlags();
        c.act(v);
        // The frame runs before the checks so that a write-back delayed until the next refresh
        // would be caught as well.
        v.frame();
        EXPECT_EQ(v.controller.modified, 0);
        EXPECT_EQ(v.room().sources[0].name, "Source");
    }
}

// Records erased while a name field holds the keyboard: until the next frame the field's
// element is bound to whatever now stands at its index, or to freed memory.
TEST(SourceRename, AKeyAfterRecordsWereErasedRenamesNoOtherSource)
{
    struct Case {
        const char* what;
        size_t focused;
        size_t erased;
        bool freeStorage;
    };
    // In the first case "Second" slides into the slot the focused field was bound to, so a blind
    // write would rename the wrong source without any crash. In the other two the remaining record
    // moves to new storage and the old address is dead, which a sanitizer build would report on
    // access.
    const Case cases[] = {
        {"the focused source erased, the next moves into its index", 0, 0, false},
        {"the focused source erased, the storage freed", 0, 0, true},
        {"an earlier source erased, the focused record freed", 1, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SourcesView v({Pos(3, 0), Pos(-3, 0)});
        v.room().sources[0].name = "First";
        v.room().sources[1].name = "Second";
        v.frame();
        v.moveToPixel(v.nameFieldPixel(c.focused));
        v.frame();
        v.press();
        v.release();
        v.frame();
        // Taken before the erasure and used until the next frame, which may rebuild the list;
        // after that frame the element is looked up again.
        Velmor::Source& field = v.source(c.focused);
        ASSERT_TRUE(field.nameFieldHasKeyboard(v.shell.root().event));

        // The erase pass of a deletion; the erase alone keeps the old storage.
        v.room().sources[c.erased].deleteMark = 1;
        v.room().removeMarked(v.controller.simulations);
        v.controller.markEdit(SceneChange::recordsDeleted);
        // The standard makes this a request, but where it is granted the one remaining record
        // moves to a smaller block, and pointers into the old one dangle.
        if (c.freeStorage)
            v.room().sources.shrink_to_fit();
        // A copy of the name, so that a wrong write to the record cannot change the expected value
        // along with it.
        const std::string remaining = v.room().sources.at(0).name;
        v.resetEditFlags();

        v.type('Z');
        // Past the editor's gate too: the key straight into the field, and the listeners.
        Dynamic::Event key = v.shell.root().event;
        key.propagate = 1;
        key.character = 'Z';
        field.nameField->text->onKeyDown(key);
        Dynamic::Event press = key;
        // The next number makes the direct calls look like a new press. A listener that wrote to a
        // record would leave this nonzero value in `selected`, where the check below finds it.
        press.pressCounter += 1;
        field.onMarkerDown(press);
        field.onPatternDown(press);

        EXPECT_EQ(v.room().sources.at(0).name, remaining);
        EXPECT_EQ(v.room().sources.at(0).selected, 0);
        EXPECT_EQ(v.controller.modified, 0);
        v.frame();
        EXPECT_EQ(v.world().room->sources->children.size(), 1u);
        EXPECT_EQ(v.source(0).nameField->text->text, remaining);
        EXPECT_EQ(v.room().sources.at(0).name, remaining);
    }
}

TEST(SourceDrawing, CyanMarkerAndOutlineWithTheNameBeneath)
{
    SourcesView v({Pos(3, 0)});  // at pixel (430, 300)
    EXPECT_EQ(v.source(0).nameField->text->text, "Source");
    int markers = 0, outlines = 0, fills = 0, names = 0;
    for (const Call& call : v.vg.calls) {
        const testing_nanovg::Point centre = call.centroid();
        // Marker, outline and pattern fill share one centre and the cyan colour, so the kind of
        // call and the alpha tell them apart: 1 for the marker, 0.5 for the outline, 0.05 for the
        // fill.
        const bool onSource = std::fabs(centre.x - 430.0f) < 3.0f && std::fabs(centre.y - 300.0f) < 3.0f;
        if (call.kind == Call::Kind::fill && onSource && sameColor(call.color(), 0, 1, 1, 1)) {
            ++markers;
            EXPECT_NEAR(call.meanRadius(), 5.0f, 1.0f);
        }
        if (call.kind == Call::Kind::stroke && onSource && sameColor(call.color(), 0, 1, 1, 0.5f))
            ++outlines;
        if (call.kind == Call::Kind::fill && onSource && sameColor(call.color(), 0, 1, 1, 0.05f))
            ++fills;
        // Text arrives as triangles. Pixel y grows downwards, so a top edge beyond 306 lies below
        // the marker, which ends near 305. One name may take several calls, hence the "at least
        // one" further down.
        if (call.kind == Call::Kind::triangles && sameColor(call.color(), 1, 1, 1, 0.5f)) {
            const testing_nanovg::Bounds b = call.bounds();
            if (std::fabs(0.5f * (b.minX + b.maxX) - 430.0f) < 4.0f && b.minY > 306.0f)
                ++names;
        }
    }
    EXPECT_EQ(markers, 1);
    EXPECT_EQ(outlines, 1);
    EXPECT_EQ(fills, 1);
    EXPECT_GE(names, 1);
}

TEST(SourceDrawing, SelectedFillUnlessVirtual)
{
    SourcesView v({Pos(3, 0)});
    v.room().sources[0].selected = 9;
    v.frame();
    EXPECT_FLOAT_EQ(v.source(0).patternElement->fillColor.a, 0.2f);
    v.world().room->isVirtual = 1;
    v.frame();
    EXPECT_FLOAT_EQ(v.source(0).patternElement->fillColor.a, 0.05f);
}

}  // namespace

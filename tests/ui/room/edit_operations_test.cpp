// The room view's edit operations as plain functions of a room built here: clearing and
// rubber-band selection, moves with their flags, the wall-end snap and the wall removal.
#include "room/world.h"

#include "scene/scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

using Velmor::World;

namespace {

// A wall has three separate selection ids: one for each end and one for the wall itself. 0 means
// unselected, and the wall's own id does not set those of its ends.
WallModel makeWall(Pos start, Pos end, int32_t startId = 0, int32_t endId = 0, int32_t wallId = 0)
{
    WallModel wall(WallPoint {start, startId}, WallPoint {end, endId});
    wall.selected = wallId;
    return wall;
}

// Clears every flag the operations set, so a test sees only what its call changed.
void settle(RoomModel& room)
{
    // Selections and positions are left alone, so a test can set up its room first and call this
    // last, just before the operation it checks.
    room.dirty = 0;
    for (WallModel& wall : room.walls)
        wall.dirty = 0;
    for (SourceModel& source : room.sources) {
        source.dirty = 0;
        source.patternDirty = 0;
        source.setupTimer = 0;
    }
    for (MicModel& mic : room.mics)
        mic.patternDirty = 0;
}

void expectAt(Pos p, float x, float y, const char* what)
{
    EXPECT_FLOAT_EQ(p.x, x) << what;
    EXPECT_FLOAT_EQ(p.y, y) << what;
}

// As an unsigned number this is 0xFFFFFFFF, one of the ids the deselection is asked to keep.
constexpr int32_t allBits = -1;  // the id with all 32 bits set

TEST(DeselectOthers, KeepsOnlyTheGivenIdOnEveryKindOfRecord)
{
    const int32_t ids[] = {0, 1, 5, 7, allBits};
    // Keeping 7 leaves one record selected, keeping 0xFFFFFFFF leaves the one with all bits set,
    // and keeping 0 clears the whole room.
    for (uint32_t keep : {7u, 0xFFFFFFFFu, 0u}) {
        RoomModel room;
        for (int32_t id : ids) {
            room.walls.push_back(makeWall(Pos(0, 0), Pos(1, 0), id, id, id));
            room.sources.emplace_back();
            room.sources.back().selected = id;
            room.mics.emplace_back();
            room.mics.back().selected = id;
        }
        World::deselectOthers(room, keep);
        for (size_t i = 0; i < std::size(ids); ++i) {
            // The cast turns 0xFFFFFFFF into -1, which equals allBits. With keep 0 only the id 0
            // matches, so the expected value is 0 for each record.
            const int32_t expected = ids[i] == static_cast<int32_t>(keep) ? ids[i] : 0;
            SCOPED_TRACE(testing::Message() << "keep " << keep << ", id " << ids[i]);
            EXPECT_EQ(room.walls[i].selected, expected);
            EXPECT_EQ(room.walls[i].start.selected, expected);
            EXPECT_EQ(room.walls[i].end.selected, expected);
            EXPECT_EQ(room.sources[i].selected, expected);
            EXPECT_EQ(room.mics[i].selected, expected);
        }
    }
}

TEST(SelectInRect, SelectsStrictlyInsideKeepsEarlierPressesAndGivesBackOnShrinking)
{
    // Each case is used three times, as a wall's start, a source and a microphone at the same
    // point, since the three must follow the same rule.
    struct Case {
        Pos p;
        int32_t before;
        int32_t inBand;  // after the band (0,0)..(2,2)
        int32_t shrunk;  // after it shrank to (0,0)..(0.5,0.5)
    };
    // The id of the press that draws the band. It tells points taken by this band, which shrinking
    // may give back, from those that another press selected.
    const int32_t press = 9;
    const Case cases[] = {
        {Pos(1, 1), 0, press, 0},  // taken, then given back
        {Pos(0.25f, 0.25f), 0, press, press},  // inside both
        {Pos(0, 1), 0, 0, 0},  // on each of the four edges
        {Pos(2, 1), 0, 0, 0},
        {Pos(1, 0), 0, 0, 0},
        {Pos(1, 2), 0, 0, 0},
        {Pos(3, 1), 0, 0, 0},  // outside
        {Pos(1, 1), 3, 3, 3},  // an earlier press keeps its id
        {Pos(1, 1), allBits, press, 0},  // all bits set reads as unselected
        {Pos(3, 3), press, 0, 0},  // this press's id outside goes
    };
    // Both calls work on this one room: the second has to start from the ids the first left
    // behind, otherwise nothing could be given back.
    RoomModel room;
    for (const Case& c : cases) {
        // The far end stays outside both rectangles; the wall's own id is never touched.
        room.walls.push_back(makeWall(c.p, Pos(-5, -5), c.before, 0, 4));
        room.sources.emplace_back();
        room.sources.back().pos = c.p;
        room.sources.back().selected = c.before;
        room.mics.emplace_back();
        room.mics.back().pos = c.p;
        room.mics.back().selected = c.before;
    }
    // The pointer to member picks the column of expected ids, so the same checks serve both steps.
    auto expectIds = [&](int32_t Case::*field, const char* step) {
        for (size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(testing::Message() << step << ", case " << i);
            const int32_t expected = cases[i].*field;
            EXPECT_EQ(room.walls[i].start.selected, expected);
            EXPECT_EQ(room.walls[i].end.selected, 0);
            EXPECT_EQ(room.walls[i].selected, 4);
            EXPECT_EQ(room.sources[i].selected, expected);
            EXPECT_EQ(room.mics[i].selected, expected);
        }
    };
    // A point at (1, 1) with id 0 takes 9 here and drops back to 0 when the band shrinks to 0.5;
    // the one at (0.25, 0.25) stays inside and keeps its 9; the id 3 of an earlier press survives
    // both calls.
    World::selectInRect(room, Pos(2, 2), Pos(0, 0), press);  // corners in either order
    expectIds(&Case::inBand, "band");
    World::selectInRect(room, Pos(0, 0), Pos(0.5f, 0.5f), press);
    expectIds(&Case::shrunk, "shrunk");
}

TEST(MoveSelection, ASelectedWallDragsTheUnselectedEndsOnItsJointsOnly)
{
    // The selected wall ends at (1, 0) and the other starts at (1, offset), so the offset is the
    // gap at the joint.
    struct Case {
        float offset;  // of the unselected wall's start from the selected wall's end
        int32_t startId;  // of that start
        bool follows;
    };
    // The joint's tolerance lies between 0.0009 and 0.002: the first gap still counts as joined,
    // the second does not. In the last case the start has id 3 and moves on its own account.
    const Case cases[] = {{0, 0, true}, {0.0009f, 0, true}, {0.002f, 0, false}, {0, 3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << ", id " << c.startId);
        RoomModel room;
        room.walls.push_back(makeWall(Pos(0, 0), Pos(1, 0), 0, 0, 5));
        room.walls.push_back(makeWall(Pos(1, c.offset), Pos(1, 2), c.startId, 0, 0));
        room.sources.resize(2);
        // Clearing the flag shows that a move changes the coordinates only; it must still be 0
        // afterwards.
        room.walls[0].start.pos.isSet = 0;
        settle(room);

        EXPECT_TRUE(World::moveSelection(room, Pos(0.5f, 0.25f)));
        expectAt(room.walls[0].start.pos, 0.5f, 0.25f, "selected start");
        expectAt(room.walls[0].end.pos, 1.5f, 0.25f, "selected end");
        EXPECT_EQ(room.walls[0].start.pos.isSet, 0);
        EXPECT_EQ(room.walls[0].dirty, 1);
        // An end with an id of its own moves by itself in the same call, so it moves once.
        const bool moves = c.follows || c.startId != 0;
        // With offset 0.0009 the start goes from (1, 0.0009) to (1.5, 0.2509); with 0.002 it
        // stays. A start that was both dragged along and moved by its own id would land at x = 2.
        expectAt(room.walls[1].start.pos, moves ? 1.5f : 1.0f, c.offset + (moves ? 0.25f : 0.0f), "other start");
        expectAt(room.walls[1].end.pos, 1, 2, "other end");
        // A wall dragged along by one end has changed shape, so it is flagged like the selected
        // one.
        EXPECT_EQ(room.walls[1].dirty, moves ? 1 : 0);
        EXPECT_EQ(room.dirty, 1);
        // A moved wall makes both sources dirty although neither is selected. Their patternDirty
        // stays 0 because they have not moved themselves.
        for (const SourceModel& source : room.sources) {
            EXPECT_EQ(source.dirty, 1);
            EXPECT_EQ(source.patternDirty, 0);
        }
    }
}

TEST(MoveSelection, FlagsWhatEachKindOfRecordNeedsAndNothingWithoutASelection)
{
    // The ids say what is selected; the fields after `moved` are the flags expected on the two
    // sources, of which only the first can be selected.
    struct Case {
        const char* name;
        int32_t micId, source0Id, endId;
        bool moved;
        uint8_t source0Dirty, source0Pattern, source1Dirty;
    };
    // A moved microphone or wall end concerns every source, so both become dirty. A moved source
    // concerns itself alone: it gets dirty and patternDirty, and the other source stays untouched.
    const Case cases[] = {
        {"microphone", 2, 0, 0, true, 1, 0, 1},
        {"source", 0, 2, 0, true, 1, 1, 0},
        {"wall end", 0, 0, 2, true, 1, 0, 1},
        {"nothing", 0, 0, 0, false, 0, 0, 0},
    };
    // The two components differ in sign and size, so a swapped or dropped axis shows up.
    const Pos d(-1, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoomModel room;
        room.walls.push_back(makeWall(Pos(0, 0), Pos(1, 0), 0, c.endId, 0));
        room.sources.resize(2);
        room.sources[0].selected = c.source0Id;
        room.mics.resize(1);
        room.mics[0].selected = c.micId;
        settle(room);

        EXPECT_EQ(World::moveSelection(room, d), c.moved);
        EXPECT_EQ(room.dirty, c.moved ? 1 : 0);
        EXPECT_EQ(room.sources[0].dirty, c.source0Dirty);
        EXPECT_EQ(room.sources[0].patternDirty, c.source0Pattern);
        EXPECT_EQ(room.sources[1].dirty, c.source1Dirty);
        EXPECT_EQ(room.sources[1].patternDirty, 0);
        // This holds for the moved microphone too: its move is passed on through the sources'
        // dirty flags.
        EXPECT_EQ(room.mics[0].patternDirty, 0);
        EXPECT_EQ(room.walls[0].dirty, c.endId != 0 ? 1 : 0);
        expectAt(room.mics[0].pos, c.micId ? -1 : 0, c.micId ? 2 : 0, "microphone");
        expectAt(room.sources[0].pos, c.source0Id ? -1 : 0, c.source0Id ? 2 : 0, "source 0");
        expectAt(room.sources[1].pos, 0, 0, "source 1");
        expectAt(room.walls[0].start.pos, 0, 0, "wall start");
        // The end starts at (1, 0), so the move by (-1, 2) takes it to (0, 2) while the wall's
        // start stays.
        expectAt(room.walls[0].end.pos, c.endId ? 0 : 1, c.endId ? 2 : 0, "wall end");
    }
}

// With no records there is nothing to change: the moves and the snap must return false, and the
// room must not be flagged.
TEST(EditOperations, AcceptAnEmptyRoom)
{
    RoomModel room;
    settle(room);
    World::deselectOthers(room, 0xFFFFFFFFu);
    World::selectInRect(room, Pos(0, 0), Pos(1, 1), 3);
    EXPECT_FALSE(World::moveSelection(room, Pos(1, 1)));
    EXPECT_FALSE(World::moveSelectedWalls(room, Pos(1, 1)));
    EXPECT_FALSE(World::snapSelectedVertices(room.walls, 1));
    World::removeShortWalls(room, 0.05f);
    EXPECT_EQ(room.dirty, 0);
}

// Bare values instead of WallModel, so that the table stays constant and each run builds fresh
// walls from it.
struct WallSpec {
    Pos start, end;
    int32_t startId, endId, wallId;
};
// `after` lists the walls in the same order as `walls`, including those that should stay put, so
// an unwanted move of a resting wall fails as well.
struct SnapCase {
    const char* name;
    std::vector<WallSpec> walls;
    std::vector<std::pair<Pos, Pos>> after;  // every wall's ends after the snap
};

// The first two cases lie on either side of this reach: an end 0.04 away snaps, one 0.06 away
// stays.
const float snapThreshold = 0.05f;
// In these rows 7 marks an end that is being dragged and 5 a selected wall; walls with three zeros
// are at rest. In the corner case the group's ends lie at x = 1, 1.0004 and 1. The resting end at
// 1.0204 is 0.02 from the closest of them and the one at 0.985 only 0.015, so the whole group goes
// to 0.985.
const SnapCase snapCases[] = {
    {"a dragged end within reach snaps",
     {{Pos(3, 3), Pos(0.04f, 0), 0, 7, 0}, {Pos(0, 0), Pos(0, -2), 0, 0, 0}},
     {{Pos(3, 3), Pos(0, 0)}, {Pos(0, 0), Pos(0, -2)}}},
    {"a dragged end beyond reach stays",
     {{Pos(3, 3), Pos(0.06f, 0), 0, 7, 0}, {Pos(0, 0), Pos(0, -2), 0, 0, 0}},
     {{Pos(3, 3), Pos(0.06f, 0)}, {Pos(0, 0), Pos(0, -2)}}},
    {"the nearest end wins whatever comes last",
     {{Pos(3, 3), Pos(0, 0), 0, 7, 0}, {Pos(0.02f, 0), Pos(5, 0), 0, 0, 0}, {Pos(0.04f, 0), Pos(-5, 0), 0, 0, 0}},
     {{Pos(3, 3), Pos(0.02f, 0)}, {Pos(0.02f, 0), Pos(5, 0)}, {Pos(0.04f, 0), Pos(-5, 0)}}},
    {"equally near ends: the smaller x",
     {{Pos(3, 3), Pos(0, 0), 0, 7, 0}, {Pos(0.03f, 0), Pos(5, 0), 0, 0, 0}, {Pos(-0.03f, 0), Pos(-5, 0), 0, 0, 0}},
     {{Pos(3, 3), Pos(-0.03f, 0)}, {Pos(0.03f, 0), Pos(5, 0)}, {Pos(-0.03f, 0), Pos(-5, 0)}}},
    {"equally near ends at one x: the smaller y",
     {{Pos(3, 3), Pos(0, 0), 0, 7, 0}, {Pos(0, 0.03f), Pos(5, 0), 0, 0, 0}, {Pos(0, -0.03f), Pos(-5, 0), 0, 0, 0}},
     {{Pos(3, 3), Pos(0, -0.03f)}, {Pos(0, 0.03f), Pos(5, 0)}, {Pos(0, -0.03f), Pos(-5, 0)}}},
    // Two selected walls meeting at a corner, an unselected wall dragged along at it, and two
    // resting ends in reach of different ends of the corner: all three go onto the nearer one.
    {"a corner snaps as one onto one end",
     {{Pos(0, 0), Pos(1, 0), 0, 0, 5},
      {Pos(1.0004f, 0), Pos(1, 1), 0, 0, 5},
      {Pos(1, 0), Pos(2, -1), 0, 0, 0},
      {Pos(1.0204f, 0), Pos(3, 3), 0, 0, 0},
      {Pos(0.985f, 0), Pos(0.5f, -1), 0, 0, 0}},
     {{Pos(0, 0), Pos(0.985f, 0)},
      {Pos(0.985f, 0), Pos(1, 1)},
      {Pos(0.985f, 0), Pos(2, -1)},
      {Pos(1.0204f, 0), Pos(3, 3)},
      {Pos(0.985f, 0), Pos(0.5f, -1)}}},
    {"a short selected wall keeps its length",
     {{Pos(0, 0), Pos(0.03f, 0), 0, 0, 5}, {Pos(0.03f, 0), Pos(1, 0), 0, 0, 0}},
     {{Pos(0, 0), Pos(0.03f, 0)}, {Pos(0.03f, 0), Pos(1, 0)}}},
    {"a short wall with both ends selected keeps its length",
     {{Pos(0, 0), Pos(0.03f, 0), 7, 7, 0}, {Pos(0.03f, 0), Pos(1, 0), 0, 0, 0}},
     {{Pos(0, 0), Pos(0.03f, 0)}, {Pos(0.03f, 0), Pos(1, 0)}}},
    {"not onto its own wall's other end", {{Pos(0, 0), Pos(0.03f, 0), 0, 7, 0}}, {{Pos(0, 0), Pos(0.03f, 0)}}},
    {"not onto the far end of a wall dragged along",
     {{Pos(3, 3), Pos(0, 0), 0, 7, 0}, {Pos(0, 0), Pos(0.03f, 0), 0, 0, 0}},
     {{Pos(3, 3), Pos(0, 0)}, {Pos(0, 0), Pos(0.03f, 0)}}},
    {"not onto another moving end",
     {{Pos(3, 3), Pos(0, 0), 0, 7, 0}, {Pos(-3, 3), Pos(0.02f, 0), 0, 7, 0}},
     {{Pos(3, 3), Pos(0, 0)}, {Pos(-3, 3), Pos(0.02f, 0)}}},
};

std::vector<WallModel> buildWalls(const std::vector<WallSpec>& specs)
{
    std::vector<WallModel> walls;
    for (const WallSpec& s : specs) {
        walls.push_back(makeWall(s.start, s.end, s.startId, s.endId, s.wallId));
        // Clears what construction may have set, so that a dirty flag after the snap comes from
        // the snap.
        walls.back().dirty = 0;
    }
    return walls;
}

// Compares exactly on purpose: a snapped end must take over its target's coordinates, not merely
// come close. The isSet flag is left out and has a test of its own.
bool samePos(Pos a, Pos b)
{
    return a.x == b.x && a.y == b.y;
}

// Every case runs in the records' order and reversed, which must give the same positions.
TEST(SnapSelectedVertices, MovesEachGroupOntoItsNearestFreeEndWhateverTheOrder)
{
    for (const SnapCase& c : snapCases) {
        for (bool reversed : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (reversed ? ", reversed" : ""));
            // Copies, because the reversal below must not disturb the shared table.
            std::vector<WallSpec> specs = c.walls;
            std::vector<std::pair<Pos, Pos>> after = c.after;
            if (reversed) {
                // Both lists are reversed together, so index i still pairs a wall with its
                // expected ends. The start and end within a wall are not swapped.
                std::reverse(specs.begin(), specs.end());
                std::reverse(after.begin(), after.end());
            }
            std::vector<WallModel> walls = buildWalls(specs);
            // The expected return value is derived from the table: a case whose ends are the same
            // before and after must return false.
            bool anyChange = false;
            for (size_t i = 0; i < walls.size(); ++i)
                anyChange =
                    anyChange || !samePos(specs[i].start, after[i].first) || !samePos(specs[i].end, after[i].second);

            EXPECT_EQ(World::snapSelectedVertices(walls, snapThreshold), anyChange);
            for (size_t i = 0; i < walls.size(); ++i) {
                SCOPED_TRACE(testing::Message() << "wall " << i);
                EXPECT_TRUE(samePos(walls[i].start.pos, after[i].first))
                    << walls[i].start.pos.x << ", " << walls[i].start.pos.y;
                EXPECT_TRUE(samePos(walls[i].end.pos, after[i].second))
                    << walls[i].end.pos.x << ", " << walls[i].end.pos.y;
                const bool changed =
                    !samePos(specs[i].start, after[i].first) || !samePos(specs[i].end, after[i].second);
                // Only walls that had an end moved are flagged. In the corner case these are the
                // first three; the two resting walls, one of them the target, stay at 0.
                EXPECT_EQ(walls[i].dirty, changed ? 1 : 0);
                // Ids are the gesture's business, not the snap's.
                EXPECT_EQ(walls[i].start.selected, specs[i].startId);
                EXPECT_EQ(walls[i].end.selected, specs[i].endId);
                EXPECT_EQ(walls[i].selected, specs[i].wallId);
            }
        }
    }
}

TEST(SnapSelectedVertices, TakesTheTargetsSetFlag)
{
    // The first case of the table, where the dragged end at (0.04, 0) snaps onto (0, 0).
    std::vector<WallModel> walls = buildWalls(snapCases[0].walls);
    walls[0].end.pos.isSet = 0;
    ASSERT_TRUE(World::snapSelectedVertices(walls, snapThreshold));
    // The end went in with its flag cleared and comes out with it set, so the snap hands over the
    // flag along with the coordinates.
    EXPECT_EQ(walls[0].end.pos.isSet, 1);
}

TEST(RemoveShortWalls, RemovesShortAndRepeatedWallsAndSetsSourcesUpOnlyOnAChange)
{
    struct Case {
        const char* name;
        std::vector<std::pair<Pos, Pos>> walls;
        std::vector<size_t> kept;  // indices of the walls that stay, in order
    };
    // Corners of a triangle whose sides are at least 2 m long, so none of them is removed for
    // being short.
    const Pos a(0, 0), b(2, 0), c(2, 2);
    // A repeated wall takes its partner with it, so neither remains. Direction does not matter,
    // and the ends need not match exactly: the copy from (0.01, 0) to (2, 0.01) still counts as
    // the wall from a to b. Sharing a single corner, as the triangle's sides do, is no repetition.
    const Case cases[] = {
        {"0.049 m is removed", {{a, b}, {Pos(5, 5), Pos(5.049f, 5)}, {b, c}}, {0, 2}},
        {"0.051 m stays", {{a, b}, {Pos(5, 5), Pos(5.051f, 5)}, {b, c}}, {0, 1, 2}},
        {"a wall and its reverse both go", {{a, b}, {b, c}, {b, a}}, {1}},
        {"a wall and its copy both go", {{b, c}, {a, b}, {Pos(0.01f, 0), Pos(2, 0.01f)}}, {0}},
        {"nothing to remove", {{a, b}, {b, c}, {c, a}}, {0, 1, 2}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        RoomModel room;
        for (const auto& w : t.walls)
            room.walls.push_back(makeWall(w.first, w.second));
        room.sources.resize(2);
        settle(room);

        World::removeShortWalls(room, 0.05f);
        // The sizes must agree before the loop, which uses the kept indices on the walls that are
        // left.
        ASSERT_EQ(room.walls.size(), t.kept.size());
        for (size_t i = 0; i < t.kept.size(); ++i) {
            EXPECT_TRUE(samePos(room.walls[i].start.pos, t.walls[t.kept[i]].first)) << "kept wall " << i;
            EXPECT_TRUE(samePos(room.walls[i].end.pos, t.walls[t.kept[i]].second)) << "kept wall " << i;
            // The walls that stay must not carry a removal mark into a later call.
            EXPECT_EQ(room.walls[i].deleteMark, 0);
        }
        // The room's flag and both sources' flags depend on whether a wall was removed, not on the
        // call itself.
        const bool changed = t.kept.size() != t.walls.size();
        EXPECT_EQ(room.dirty, changed ? 1 : 0);
        for (const SourceModel& source : room.sources) {
            EXPECT_EQ(source.dirty, changed ? 1 : 0);
            // A removal sets the timer to 100; without one it keeps the 0 from settle.
            EXPECT_EQ(source.setupTimer, changed ? 100.0f : 0.0f);
        }
    }
}

}  // namespace

// The Controller: default room, owner registry, scene update, the audio block's timers and
// output clearing, sample-rate marking, the last-instance reset and the lock decisions.
#include "base/random.h"
#include "engine/controller.h"
#include "engine/source_objects.h"
#include "patterns/pattern_library.h"
#include "patterns/pfr.h"
#include "test_block.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Reads a Controller straight after construction, before an owner registers or a block runs. Other
// tests here lean on these values: the last-instance reset must lead back to them, and tests of
// the dirty flags must first clear what starts out set.
TEST(ControllerDefaultRoom, IsTheFourWallsTwoMicsAndView)
{
    Controller c;
    ASSERT_EQ(c.room.walls.size(), 4u);
    // Each row is start x, start y, end x, end y. Every wall starts where the previous one ends
    // and the fourth returns to (-10, 10), so the walls form a closed outline.
    const float expected[4][4] = {{-10, 10, 10, 10}, {10, 10, 15, -10}, {15, -10, -15, -10}, {-15, -10, -10, 10}};
    for (size_t i = 0; i < 4; ++i) {
        const WallModel& w = c.room.walls[i];
        EXPECT_EQ(w.start.pos.x, expected[i][0]);
        EXPECT_EQ(w.start.pos.y, expected[i][1]);
        EXPECT_EQ(w.end.pos.x, expected[i][2]);
        EXPECT_EQ(w.end.pos.y, expected[i][3]);
        EXPECT_EQ(w.start.selected, 0);
        EXPECT_EQ(w.end.selected, 0);
        EXPECT_EQ(w.dirty, 1);
    }
    ASSERT_EQ(c.room.mics.size(), 2u);
    const MicModel& left = c.room.mics[0];
    const MicModel& right = c.room.mics[1];
    EXPECT_EQ(left.pos.x, -0.5f);
    EXPECT_EQ(left.pos.y, -5.0f);
    EXPECT_TRUE(sameBits(left.orientation.x, -0.8660254f));
    // One float step above 0.5, while the right microphone below has exactly 0.5. A comparison
    // with a tolerance would not tell the two apart.
    EXPECT_TRUE(sameBits(left.orientation.y, 0.50000006f));
    EXPECT_EQ(left.channel, 1.0f);
    EXPECT_EQ(right.pos.x, 0.5f);
    EXPECT_TRUE(sameBits(right.orientation.x, 0.8660254f));
    EXPECT_TRUE(sameBits(right.orientation.y, 0.5f));
    EXPECT_EQ(right.channel, 2.0f);
    EXPECT_EQ(left.type, 1.0f);
    EXPECT_EQ(right.type, 1.0f);
    EXPECT_TRUE(c.room.sources.empty());
    EXPECT_EQ(c.view.center.x, 0.0f);
    EXPECT_EQ(c.view.scale.x, 10.0f);
    EXPECT_EQ(c.view.scale.y, -10.0f);
    EXPECT_EQ(c.view.scale.isSet, 1);
    EXPECT_EQ(c.stateId, -1);
    EXPECT_TRUE(c.dirty);
    EXPECT_EQ(c.room.dirty, 1);
    EXPECT_EQ(c.outputChannels, 8u);  // the plug-in's eight outputs
}

// Registration records the id; the source appears when a block runs. The block adds it and runs
// the scene update in the same call, which is why the dirty flag is clear and the per-source
// tables already have their entry afterwards.
TEST(ControllerOwners, FirstBlockAddsTheOwnersDefaultSourceInThatBlock)
{
    Controller c;
    EXPECT_EQ(c.registerOwner(42), 42u);
    // Read after registering, so the step of one checked below belongs to the block alone.
    const uint32_t revision = c.revision;
    Block block(256);
    block.run(c, 256, 42);

    ASSERT_EQ(c.room.sources.size(), 1u);
    const SourceModel& s = c.room.sources[0];
    EXPECT_EQ(s.name, "Source");
    EXPECT_EQ(s.owner, 42u);
    EXPECT_EQ(s.pos.x, 0.0f);
    // The float cosine of a quarter turn is this tiny negative number rather than zero, so a
    // comparison with 0 would fail although the source points straight down.
    EXPECT_TRUE(sameBits(s.orientation.x, -4.371139e-8f));
    EXPECT_EQ(s.orientation.y, -1.0f);
    EXPECT_EQ(s.type, 1.0f);
    EXPECT_EQ(s.channel, 0.0f);
    EXPECT_EQ(c.revision, revision + 1);
    EXPECT_FALSE(c.dirty);
    EXPECT_EQ(c.simulations.size(), 1u);
    for (const MicModel& m : c.room.mics)
        EXPECT_EQ(m.channels.size(), 1u);

    EXPECT_NE(c.stateId, -1) << "a new source must invalidate cached scene texts";

    EXPECT_EQ(c.registerOwner(43), 43u);
    block.run(c, 256, 43);
    // The name "Source" is already taken by owner 42's source, so the second default source gets a
    // numbered suffix.
    ASSERT_EQ(c.room.sources.size(), 2u);
    EXPECT_EQ(c.room.sources[1].name, "Source (1)");
}

// Baking happens inside the block's update. The first block bakes for 48000 Hz; after
// setSampleRate the next block has to bake again, which the changed bakedRate shows.
TEST(ControllerUpdate, TheDefaultSceneBakesItsPatternsAndTheAir)
{
    Controller c;
    c.registerOwner(8);
    Block block(64);
    block.run(c, 64, 8);
    for (const MicModel& m : c.room.mics) {
        ASSERT_NE(m.pattern, nullptr);
        EXPECT_EQ(m.pattern->name, "SM-57");
        EXPECT_EQ(m.pattern->bakedBins, 128);
        EXPECT_EQ(m.pattern->bakedAngles, 100);
        EXPECT_EQ(m.pattern->bakedRate, 48000.0f);
        EXPECT_EQ(m.patternDirty, 0);
    }
    const SourceModel& s = c.room.sources[0];
    // Compares pointers: the source refers to the very object the library hands out for type 1,
    // not to one with equal contents.
    EXPECT_EQ(s.pattern, sourcePattern(1)) << "Voice";
    EXPECT_EQ(s.pattern->gains.size(), 100u);
    EXPECT_EQ(c.atmosphere.dirty, 0);
    EXPECT_EQ(c.atmosphere.airGains.size(), 100u);
    EXPECT_NEAR(c.atmosphere.speedOfSound, 345.66, 0.02);

    c.setSampleRate(44100);
    block.run(c, 64, 8);
    EXPECT_EQ(c.room.mics[0].pattern->bakedRate, 44100.0f);
    EXPECT_EQ(c.room.sources[0].pattern->bakedRate, 44100.0f);
    EXPECT_EQ(c.atmosphere.airGains[0].size(), 128u);
}

// The default source is not a one-time gift at registration: a block whose owner has no source
// left adds one again.
TEST(ControllerOwners, AnOwnerWhoseLastSourceWasDeletedGetsANewOne)
{
    Controller c;
    c.registerOwner(5);
    Block block(64);
    block.run(c, 64, 5);
    {
        // The inner scope ends the exclusive hold before the next block runs. The block needs a
        // shared hold on the same queue, so on this single thread it would otherwise wait forever.
        ExclusiveHold hold(c.room.queue);
        c.room.sources[0].deleteMark = 1;
        c.room.removeMarked(c.simulations);
        // Has to follow removeMarked: this kind of edit takes effect only if the erase changed the
        // room.
        c.markEdit(SceneChange::recordsDeleted);
    }
    block.run(c, 64, 5);
    ASSERT_EQ(c.room.sources.size(), 1u);
    EXPECT_EQ(c.room.sources[0].owner, 5u);
}

TEST(ControllerOwners, RegistrationRedrawsForZeroAndForATakenId)
{
    Controller c;
    // A fixed seed makes the drawn ids the same on every run, so a failure can be repeated.
    seedRandom(1234);
    const uint32_t first = c.registerOwner(0);
    EXPECT_NE(first, 0u);
    // Asks for the id that was just given out. The caller must use the returned id, since it can
    // differ from the requested one.
    const uint32_t second = c.registerOwner(first);
    EXPECT_NE(second, first);
    EXPECT_NE(second, 0u);
    EXPECT_EQ(c.ownerIds, (std::vector<uint32_t> {first, second}));
    EXPECT_EQ(c.registerOwner(77), 77u);
}

// The outputs start at 1, which acts as a sentinel: frames inside the block must turn to 0 and the
// first frame after it must still be 1.
TEST(ControllerBlock, ClearsTheFirstFramesOfAllEightOutputsEveryBlock)
{
    Controller c;
    c.registerOwner(9);
    for (uint32_t frames : {1u, 64u, 255u, 512u}) {
        // Longer than the largest block, so storage[ch][frames] is a valid element even for 512
        // frames.
        Block block(600);
        block.input.assign(600, 0.0f);  // silence in: whatever the responses, silence out
        block.run(c, frames, 9);
        for (size_t ch = 0; ch < 8; ++ch) {
            for (uint32_t i = 0; i < frames; ++i)
                ASSERT_EQ(block.storage[ch][i], 0.0f) << "channel " << ch << " frame " << i;
            EXPECT_EQ(block.storage[ch][frames], 1.0f) << "wrote past the block";
        }
    }
}

TEST(ControllerBlock, TimersRunForTheOwnersSourcesOnly)
{
    Controller c;
    c.registerOwner(1);
    c.registerOwner(2);
    Block block(480);
    block.run(c, 480, 1);  // adds both default sources; owner 1's timer was 100: due now
    EXPECT_EQ(c.room.sources[0].setupTimer, 0.0f);
    EXPECT_EQ(c.room.sources[1].setupTimer, 100.0f);

    float expected = 0;
    // A block of 480 frames at 48000 Hz lasts 0.01 s, so the 24 blocks bring the timer to about
    // 0.24.
    for (int i = 0; i < 24; ++i) {
        block.run(c, 480, 1);
        expected += 480.0f / 48000.0f;
        if (expected >= 0.25f)
            expected = 0;
        EXPECT_FLOAT_EQ(c.room.sources[0].setupTimer, expected) << "block " << i;
    }
    // Owner 2 ran no block, so its source still has the starting value and is due as soon as that
    // owner plays.
    EXPECT_EQ(c.room.sources[1].setupTimer, 100.0f);
}

// One instance's notification of the rate every instance runs at must not rebuild the
// others' responses.
// Values a state text may hold (every one finite, every one saved back as it was read) must
// not make the outputs infinite.
TEST(ControllerBlock, HugeGainsAndDistancesKeepTheOutputsFinite)
{
    // The values are finite but their plain conversion is not: 800 dB is a factor of 10^(800/20) =
    // 10^40, beyond the float maximum of about 3.4e38. Likewise 3e38f + 3e38f overflows in float.
    const struct {
        const char* name;
        float sourceDistance, sourceGain, micGain;
    } cases[] = {{"distance 1e20", 1e20f, 0, 0},
                 {"source gain 800 dB", 1, 800, 0},
                 {"mic gain 1000 dB", 1, 0, 1000},
                 {"all at once", 3e38f, 3e38f, 3e38f},
                 {"no distance, endless gain", 0, 3e38f, 0}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Controller c;
        c.registerOwner(3);
        Block block(512);
        // Creates the default source; before this block sources[0] does not exist and could not be
        // edited below.
        block.run(c, 512, 3);
        {
            ExclusiveHold hold(c.room.queue);
            c.room.sources[0].ogDist = k.sourceDistance;
            c.room.sources[0].gain = k.sourceGain;
            for (MicModel& m : c.room.mics)
                m.gain = k.micGain;
        }
        bool heard = false;
        // 100 blocks of 512 frames are 51200 frames, a little over a second at 48000 Hz, so the
        // source's timed set-up comes round several times with the edited values.
        for (int i = 0; i < 100; ++i) {
            block.run(c, 512, 3);
            for (size_t out = 0; out < 2; ++out)
                for (size_t f = 0; f < 512; ++f) {
                    ASSERT_TRUE(std::isfinite(block.storage[out][f])) << "block " << i << " output " << out;
                    heard = heard || block.storage[out][f] != 0;
                }
        }
        // Guards against passing on silence, which is finite too. The case with distance 0 is left
        // out and checked for finiteness alone.
        if (k.sourceDistance != 0) {
            EXPECT_TRUE(heard);
        }
        // Any limiting must happen in the computation: writing a limited gain back into the record
        // would change what the next save stores.
        EXPECT_EQ(c.room.sources[0].gain, k.sourceGain) << "the scene keeps the value";
    }
}

// The flags are cleared by hand, so a mark found afterwards can only come from setSampleRate.
// 48000 is the rate the Controller already runs at.
TEST(ControllerSampleRate, TheSameRateMarksNothing)
{
    Controller c;
    c.registerOwner(3);
    Block block(32);
    block.run(c, 32, 3);
    c.room.sources[0].dirty = 0;
    c.atmosphere.dirty = 0;
    c.room.dirty = 0;
    c.dirty = false;
    c.setSampleRate(48000);
    EXPECT_EQ(c.room.sources[0].dirty, 0);
    EXPECT_EQ(c.atmosphere.dirty, 0);
    EXPECT_EQ(c.room.dirty, 0);
    EXPECT_FALSE(c.dirty);
}

TEST(ControllerSampleRate, MarksEveryRecordForTheNewRate)
{
    Controller c;
    c.registerOwner(3);
    Block block(32);
    block.run(c, 32, 3);
    // Clears the marks left by construction and earlier steps; otherwise the checks below could
    // pass without setSampleRate doing anything.
    for (WallModel& w : c.room.walls)
        w.dirty = 0;
    for (MicModel& m : c.room.mics)
        m.patternDirty = 0;
    c.room.sources[0].patternDirty = 0;
    c.room.sources[0].dirty = 0;
    c.atmosphere.dirty = 0;

    c.setSampleRate(44100);
    EXPECT_EQ(c.sampleRate, 44100.0f);
    EXPECT_EQ(c.atmosphere.dirty, 1);
    for (const WallModel& w : c.room.walls)
        EXPECT_EQ(w.dirty, 1);
    for (const MicModel& m : c.room.mics)
        EXPECT_EQ(m.patternDirty, 1);
    EXPECT_EQ(c.room.sources[0].patternDirty, 1);
    EXPECT_EQ(c.room.sources[0].dirty, 1);
    EXPECT_EQ(c.room.dirty, 1);
    EXPECT_TRUE(c.dirty);
}

// simulations and each microphone's channels are indexed like room.sources, so removing a source
// must erase the same index in all of them. Otherwise the remaining sources would be paired with
// another source's entries.
TEST(ControllerOwners, UnregisteringRemovesOnlyThatOwnersSourcesWithTheirEntries)
{
    Controller c;
    c.registerOwner(1);
    c.registerOwner(2);
    Block block(32);
    block.run(c, 32, 1);
    // Owner 1's block set its source up; give owner 2's the entries its set-up would.
    ASSERT_NE(c.simulations[0], nullptr);
    ASSERT_NE(c.room.mics[0].channels[0], nullptr);
    c.simulations[1] = createSimulation();
    for (MicModel& m : c.room.mics)
        m.channels[1] = createChannel(1.0f, 48000.0f);
    // Kept to identify the entry after the erase: owner 2's simulation must move from index 1 to
    // index 0, which a size check alone would not prove.
    SourceSimulation* survivor = c.simulations[1];
    const uint32_t revision = c.revision;
    c.unregisterOwner(1);
    ASSERT_EQ(c.room.sources.size(), 1u);
    EXPECT_EQ(c.room.sources[0].owner, 2u);
    ASSERT_EQ(c.simulations.size(), 1u);
    EXPECT_EQ(c.simulations[0], survivor);
    EXPECT_EQ(c.revision, revision + 1);
    EXPECT_EQ(c.ownerIds, std::vector<uint32_t> {2});
    EXPECT_TRUE(c.dirty);
}

TEST(ControllerOwners, AReclaimedIdReplacesTheOwnersOwnAndReleasesItsSources)
{
    Controller c;
    c.registerOwner(1);
    c.registerOwner(2);
    Block block(32);
    block.run(c, 32, 1);
    block.run(c, 32, 2);
    ASSERT_EQ(c.room.sources.size(), 2u);
    // An arbitrary marker: refused calls must leave it alone, and the successful one must replace
    // it.
    c.stateId = 5;

    // Refused: the id 0, one's own id, another owner's id, an unregistered owner.
    const struct {
        uint32_t current, restored;
    } refused[] = {{1, 0}, {1, 1}, {1, 2}, {9, 10}};
    for (const auto& r : refused) {
        SCOPED_TRACE(testing::Message() << r.current << " -> " << r.restored);
        const uint32_t revision = c.revision;
        EXPECT_FALSE(c.reclaimOwner(r.current, r.restored));
        EXPECT_EQ(c.ownerIds, (std::vector<uint32_t> {1, 2}));
        EXPECT_EQ(c.room.sources.size(), 2u);
        EXPECT_EQ(c.revision, revision);
        EXPECT_EQ(c.stateId, 5);
    }

    SourceSimulation* survivor = c.simulations[1];
    const uint32_t revision = c.revision;
    c.dirty = false;
    ASSERT_TRUE(c.reclaimOwner(1, 7));
    // The restored id takes over the slot of the old one instead of being appended, so the order
    // of the other owners is kept.
    EXPECT_EQ(c.ownerIds, (std::vector<uint32_t> {7, 2}));
    ASSERT_EQ(c.room.sources.size(), 1u);
    EXPECT_EQ(c.room.sources[0].owner, 2u);
    ASSERT_EQ(c.simulations.size(), 1u);
    EXPECT_EQ(c.simulations[0], survivor);
    for (const MicModel& m : c.room.mics)
        EXPECT_EQ(m.channels.size(), 1u);
    EXPECT_EQ(c.revision, revision + 1);
    EXPECT_TRUE(c.dirty);
    EXPECT_NE(c.stateId, 5) << "the scene lost a source: a cached text no longer holds";

    // The next block of the new id gives it a default source; without a source to release
    // the stamp stays.
    block.run(c, 32, 7);
    ASSERT_EQ(c.room.sources.size(), 2u);
    EXPECT_EQ(c.room.sources[1].owner, 7u);
    c.stateId = 6;
    {
        ExclusiveHold hold(c.room.queue);
        c.room.sources[1].owner = 8;  // as a loaded scene would give the restored id's source
    }
    // Owner 7 has no source at this point, because its record was just handed to 8. The id
    // changes, nothing is erased, and cached text remains valid.
    ASSERT_TRUE(c.reclaimOwner(7, 8));
    EXPECT_EQ(c.room.sources.size(), 2u);
    EXPECT_EQ(c.stateId, 6);
}

// No instance is attached here, so the last owner leaving is enough for the reset. With an
// attached instance still alive the room would stay, as the next test shows.
TEST(ControllerOwners, TheLastOwnerLeavingBringsBackTheDefaultRoomButKeepsTheAir)
{
    Controller c;
    c.registerOwner(1);
    Block block(32);
    block.run(c, 32, 1);
    c.atmosphere.altitude = 2;
    c.room.walls.pop_back();
    c.view.scale = Pos(40, -40);
    c.stateId = 1234;
    ASSERT_NE(c.simulations[0], nullptr) << "the first block set the source up";

    c.unregisterOwner(1);
    EXPECT_TRUE(c.room.sources.empty());
    EXPECT_TRUE(c.simulations.empty());
    EXPECT_EQ(c.room.walls.size(), 4u);
    EXPECT_EQ(c.room.mics.size(), 2u);
    EXPECT_EQ(c.view.scale.x, 10.0f);
    EXPECT_EQ(c.stateId, -1);
    EXPECT_EQ(c.atmosphere.altitude, 2.0f);
}

TEST(ControllerInstances, TheRoomStaysWhileAnInstanceThatNeverProcessedLives)
{
    Controller c;
    c.attachInstance();  // A: plays
    c.attachInstance();  // B: a deactivated track, never processes
    c.registerOwner(1);
    Block block(32);
    block.run(c, 32, 1);
    c.room.walls.pop_back();  // the project's own room
    c.stateId = 1000;

    // A goes away: B still lives, so the room stays and the next save re-serialises.
    c.unregisterOwner(1);
    c.detachInstance();
    EXPECT_EQ(c.room.walls.size(), 3u);
    EXPECT_NE(c.stateId, 1000);
    // -1 is the id of the untouched default room, so it must not appear while the project's own
    // room is still there.
    EXPECT_NE(c.stateId, -1);

    const uint32_t revision = c.revision;
    c.detachInstance();  // B goes too
    EXPECT_EQ(c.room.walls.size(), 4u);
    EXPECT_EQ(c.stateId, -1);
    EXPECT_EQ(c.revision, revision + 1);
    EXPECT_TRUE(c.dirty);
}

TEST(ControllerInstances, DestroyingAnInstanceWhileOwnersRemainStampsTheScene)
{
    Controller c;
    c.attachInstance();
    c.attachInstance();
    c.registerOwner(1);
    c.registerOwner(2);
    c.stateId = 5;
    // Taken before the calls, so a fresh time stamp is equal or later, even within the same
    // millisecond. The old id 5 is far smaller and would fail.
    const int64_t before = wallClockMillis();
    c.unregisterOwner(2);
    c.detachInstance();
    EXPECT_GE(c.stateId, before);
}

TEST(ControllerUpdate, TrimsPerSourceTablesToTheSourceCount)
{
    Controller c;
    c.registerOwner(1);
    Block block(32);
    block.run(c, 32, 1);
    // A loaded document dropped sources without touching the tables.
    c.simulations.push_back(createSimulation());
    // The tables now hold three simulations and two channels per microphone for a single source;
    // the update has to cut both back to one.
    c.simulations.push_back(createSimulation());
    for (MicModel& m : c.room.mics)
        m.channels.push_back(createChannel(1.0f, 48000.0f));
    // Without this flag the block would see nothing to update and leave the surplus entries in
    // place.
    c.dirty = true;
    block.run(c, 32, 1);
    EXPECT_EQ(c.simulations.size(), 1u);
    for (const MicModel& m : c.room.mics)
        EXPECT_EQ(m.channels.size(), 1u);
}

TEST(ControllerEdits, DeletionMarksOnlyWhenTheEraseChangedTheRoom)
{
    Controller c;
    // A new Controller starts with both flags set. Clearing them makes it visible that an erase
    // with no marked record reports no change.
    c.room.dirty = 0;
    c.dirty = false;
    const uint32_t revision = c.revision;
    c.room.removeMarked(c.simulations);
    c.markEdit(SceneChange::recordsDeleted);
    EXPECT_FALSE(c.dirty);
    EXPECT_EQ(c.revision, revision);
    EXPECT_EQ(c.modified, 0);

    c.room.mics[0].deleteMark = 1;
    c.room.removeMarked(c.simulations);
    c.markEdit(SceneChange::recordsDeleted);
    EXPECT_TRUE(c.dirty);
    EXPECT_EQ(c.revision, revision + 1);
    EXPECT_EQ(c.modified, 1);
}

// An edit can count as modified without raising the revision: moving a microphone makes every
// source's responses stale but adds or removes no record.
TEST(ControllerEdits, MovingAMicMarksEverySourceButNotTheRevision)
{
    Controller c;
    c.registerOwner(1);
    Block block(32);
    block.run(c, 32, 1);
    c.room.sources[0].dirty = 0;
    const uint32_t revision = c.revision;
    c.markEdit(SceneChange::micsMoved);
    EXPECT_EQ(c.room.sources[0].dirty, 1);
    EXPECT_EQ(c.room.dirty, 1);
    EXPECT_TRUE(c.dirty);
    EXPECT_EQ(c.modified, 1);
    EXPECT_EQ(c.revision, revision);

    // Reset first, because the move above set it. Selection, view and band changes must then leave
    // it at 0.
    c.modified = 0;
    c.markEdit(SceneChange::selection);
    c.markEdit(SceneChange::view);
    c.markEdit(SceneChange::band);
    EXPECT_EQ(c.modified, 0);
}

}  // namespace

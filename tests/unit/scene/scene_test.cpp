// The room operations: what adding a record stores and marks, the naming rule, the erase
// passes that keep every per-source table at its source's index and free what erased records
// own, and the output a microphone channel feeds.
#include "engine/source_objects.h"
#include "scene/scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

namespace {

// Checks RoomModel by adding records, setting deleteMark on some and running an erase pass, then
// comparing what is left. Source i, simulations[i] and channels[i] of each mic belong together by
// index, so erasing a source has to shift all three alike. Simulations and channels are held as
// raw pointers: an erase must both free an entry and take it out of its table, since the fixture
// destroys whatever remains. The dirty flags and setup timers show which changes restart the
// sources, so tests clear them before the step they examine.
void addSources(RoomModel& room, int count, uint32_t owner = 7)
{
    for (int i = 0; i < count; ++i)
        room.addSource(Pos(0, 0), 1, Pos(0, -1), 1, 0, owner, 1);
}

// A room with sources, microphones and a full set of per-source simulations and channels.
struct FilledRoom : ::testing::Test {
    FilledRoom()
    {
        addSources(room, 3);
        for (int m = 0; m < 2; ++m) {
            room.addMic(Pos(1, 1), 1, Pos(0, 1), 1, m + 1, 1);
        }
        // One simulation and one channel per mic are added for each of the three sources, which
        // sets up the index match the erase tests depend on.
        for (int i = 0; i < 3; ++i) {
            simulations.push_back(createSimulation());
            for (MicModel& mic : room.mics)
                mic.channels.push_back(createChannel(1.0f, 48000.0f));
        }
        // Adding the records has already marked everything, so the flags are cleared here and a
        // test sees only what its own operation sets.
        for (SourceModel& s : room.sources) {
            s.dirty = 0;
            s.setupTimer = 0;
        }
        room.dirty = 0;
    }
    // Destroying a mic record does not free its channels, so that is done by hand. An entry that
    // an erase freed but left in its table would be freed twice here.
    ~FilledRoom() override
    {
        for (SourceSimulation* s : simulations)
            destroySimulation(s);
        for (MicModel& mic : room.mics)
            mic.destroyChannels();
    }

    RoomModel room;
    // Owned by the fixture and not by the room, which is why the erase passes take the table as an
    // argument.
    SimulationTable simulations;
};

TEST(RoomOperations, SourcesAreNamedByTheCountBeforeTheAdd)
{
    RoomModel room;
    addSources(room, 3);
    EXPECT_EQ(room.sources[0].name, "Source");
    EXPECT_EQ(room.sources[1].name, "Source (1)");
    EXPECT_EQ(room.sources[2].name, "Source (2)");
    // These sources never had simulations, so the erase must cope with a table shorter than the
    // source list.
    SimulationTable none;
    room.sources[1].deleteMark = 1;
    room.sources[2].deleteMark = 1;
    room.removeMarked(none);
    // One source is left, so the count before this add is 1 and the suffix (1) is used again.
    addSources(room, 1);
    EXPECT_EQ(room.sources[1].name, "Source (1)");
}

TEST(RoomOperations, AddSourceStoresArgumentsAndDefaults)
{
    RoomModel room;
    room.dirty = 0;
    // The number after each position becomes its isSet flag, so the two differ here to show that
    // they are not mixed up.
    room.addSource(Pos(2, 3), 0, Pos(0, -1), 1, 4, 99, 1);
    const SourceModel& s = room.sources[0];
    EXPECT_EQ(s.pos.isSet, 0);
    EXPECT_EQ(s.orientation.isSet, 1);
    EXPECT_EQ(s.channel, 4.0f);
    EXPECT_EQ(s.owner, 99u);
    EXPECT_EQ(s.type, 1.0f);
    EXPECT_EQ(s.ogDist, 1.0f);
    EXPECT_EQ(s.band, 1000.0f);
    EXPECT_EQ(s.setupTimer, 100.0f);
    EXPECT_EQ(s.dirty, 1);
    EXPECT_EQ(s.patternDirty, 1);
    EXPECT_EQ(room.dirty, 1);
}

TEST_F(FilledRoom, AddingAWallOrAMicMarksEverySourceForSetup)
{
    room.addWall({Pos(0, 0), 0}, {Pos(1, 0), 0});
    for (const SourceModel& s : room.sources) {
        EXPECT_EQ(s.dirty, 1);
        EXPECT_EQ(s.setupTimer, 100.0f);
    }
    EXPECT_EQ(room.dirty, 1);
    // Cleared again so that the marks checked below can only come from the added mic.
    for (SourceModel& s : room.sources)
        s.dirty = 0;
    room.dirty = 0;
    room.addMic(Pos(0, 0), 1, Pos(0, 1), 1, 3, 0);
    EXPECT_EQ(room.sources[2].dirty, 1);
    EXPECT_EQ(room.mics.back().channel, 3.0f);
    EXPECT_EQ(room.dirty, 1);
}

TEST_F(FilledRoom, ErasingTheFirstSourceKeepsTheOthersWithTheirOwnEntries)
{
    // The pointers are taken before the erase, because afterwards the same objects must be found
    // one index lower.
    SourceSimulation* second = simulations[1];
    SourceSimulation* third = simulations[2];
    ConvolutionChannel* micOneSecond = room.mics[1].channels[1];
    room.sources[0].deleteMark = 1;
    room.removeMarkedSources(simulations);

    ASSERT_EQ(room.sources.size(), 2u);
    EXPECT_EQ(room.sources[0].name, "Source (1)");
    ASSERT_EQ(simulations.size(), 2u);
    EXPECT_EQ(simulations[0], second);
    EXPECT_EQ(simulations[1], third);
    ASSERT_EQ(room.mics[1].channels.size(), 2u);
    EXPECT_EQ(room.mics[1].channels[0], micOneSecond);
    EXPECT_EQ(room.sources[0].dirty, 0) << "survivors are not restarted";
    EXPECT_EQ(room.dirty, 1);
}

TEST_F(FilledRoom, ErasingSourcesWhoseTablesAreShortOrNullTouchesOnlyWhatExists)
{
    // Source 2 has no entries at all; source 1 has null channel entries.
    destroySimulation(simulations[2]);
    // The destroyed entry is removed at once, otherwise the erase or the fixture would free it a
    // second time.
    simulations.pop_back();
    for (MicModel& mic : room.mics) {
        destroyChannel(mic.channels[2]);
        mic.channels.pop_back();
        destroyChannel(mic.channels[1]);
        mic.channels[1] = nullptr;
    }
    // At this point there are three sources, two simulations, and two channels per mic with the
    // second null. Erasing sources 1 and 2 must leave one of each, and source 1 still has a real
    // simulation to free.
    SourceSimulation* first = simulations[0];
    room.sources[1].deleteMark = 1;
    room.sources[2].deleteMark = 1;
    room.removeMarkedSources(simulations);
    ASSERT_EQ(room.sources.size(), 1u);
    ASSERT_EQ(simulations.size(), 1u);
    EXPECT_EQ(simulations[0], first);
    for (const MicModel& mic : room.mics)
        EXPECT_EQ(mic.channels.size(), 1u);
}

TEST_F(FilledRoom, ErasingAMicFreesItsChannelsAndLeavesSimulationsRunning)
{
    ConvolutionChannel* kept = room.mics[1].channels[0];
    // Copies the pointers, so the later comparison shows that the same simulations remain in the
    // same order.
    const SimulationTable before = simulations;
    room.mics[0].deleteMark = 1;
    room.removeMarked(simulations);
    ASSERT_EQ(room.mics.size(), 1u);
    EXPECT_EQ(room.mics[0].channels[0], kept);
    EXPECT_EQ(simulations, before);
    // Erasing a mic leaves the sources unmarked, whereas adding one marks them all for setup.
    for (const SourceModel& s : room.sources)
        EXPECT_EQ(s.dirty, 0);
    EXPECT_EQ(room.dirty, 1);
}

TEST_F(FilledRoom, ErasingAWallMarksEverySourceForSetup)
{
    room.addWall({Pos(0, 0), 0}, {Pos(1, 0), 0});
    room.addWall({Pos(1, 0), 0}, {Pos(2, 0), 0});
    // Adding the two walls marked the sources again, so the flags are cleared to isolate the
    // effect of the erase.
    for (SourceModel& s : room.sources) {
        s.dirty = 0;
        s.setupTimer = 0;
    }
    room.dirty = 0;
    room.walls[0].deleteMark = 1;
    room.removeMarked(simulations);
    ASSERT_EQ(room.walls.size(), 1u);
    // Only the second wall starts at x = 1, so this shows that the marked wall is the one that
    // went.
    EXPECT_EQ(room.walls[0].start.pos.x, 1.0f);
    EXPECT_EQ(room.sources[0].setupTimer, 100.0f);
    EXPECT_EQ(room.dirty, 1);
}

TEST_F(FilledRoom, AnEraseWithNoMarksChangesNothing)
{
    const SimulationTable before = simulations;
    room.removeMarked(simulations);
    // The room must stay clean as well: an erase pass that finds no marks is not a change.
    EXPECT_EQ(room.dirty, 0);
    EXPECT_EQ(simulations, before);
    EXPECT_EQ(room.sources.size(), 3u);
    EXPECT_EQ(room.mics.size(), 2u);
}

TEST(MicCopies, ShareChannelPointersWithoutFreeingThem)
{
    // Growing the mic vector copies records: the copies must not free the channels.
    RoomModel room;
    ConvolutionChannel* channel = createChannel(1.0f, 48000.0f);
    room.addMic(Pos(0, 0), 1, Pos(0, 1), 1, 1, 0);
    room.mics[0].channels.push_back(channel);
    // Forty more records force the vector to reallocate, moving the first mic to new storage while
    // its old copies are destroyed.
    for (int i = 0; i < 40; ++i)
        room.addMic(Pos(0, 0), 1, Pos(0, 1), 1, 1, 0);
    EXPECT_EQ(room.mics[0].channels[0], channel);
    room.mics[0].deleteMark = 1;
    room.removeMarkedMics();  // frees it exactly once (ASan checks)
    EXPECT_EQ(room.mics.size(), 40u);
}

struct ChannelCase {
    float channel;
    // Zero-based output, from 0 to 7, while channel numbers count from 1.
    int index;
};

std::ostream& operator<<(std::ostream& os, const ChannelCase& c)
{
    return os << c.channel;
}

class OutputChannel : public ::testing::TestWithParam<ChannelCase> { };

TEST_P(OutputChannel, RoundsHalfAwayFromZeroAndClampsToEightOutputs)
{
    EXPECT_EQ(outputIndexOfChannel(GetParam().channel), GetParam().index);
}

// 2.5 rounds to channel 3 and so gives index 2, where rounding halves to even would give 1. Values
// below 1 and NaN end at index 0, and 1e30 and infinity at 7, although none of the last three fits
// an int.
INSTANTIATE_TEST_SUITE_P(Cases, OutputChannel,
                         ::testing::Values(ChannelCase {1, 0}, ChannelCase {0, 0}, ChannelCase {-3, 0},
                                           ChannelCase {2.5f, 2}, ChannelCase {2.49f, 1}, ChannelCase {1.5f, 1},
                                           ChannelCase {8, 7}, ChannelCase {9, 7}, ChannelCase {1e30f, 7},
                                           ChannelCase {7.5f, 7}, ChannelCase {NAN, 0}, ChannelCase {-INFINITY, 0},
                                           ChannelCase {INFINITY, 7}));

}  // namespace

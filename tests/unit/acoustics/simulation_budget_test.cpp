// The simulation budget: steps per block after a restart under a fake clock, the shared
// bucket across instances, unchanged final responses, and an edit rendered with and without it.
#include "acoustics/simulation_budget.h"
#include "acoustics/source_simulation.h"
#include "base/random.h"
#include "dsp/convolution_channel.h"
#include "engine/controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// A clock that moves only when read: every reading adds `tick`, and the test moves `now`
// on by a block between blocks. The simulation reads it once after each step, so each
// step costs exactly one tick, whatever the step really took.
int64_t fakeNow = 0;
int64_t fakeTick = 0;

int64_t fakeClock()
{
    fakeNow += fakeTick;
    return fakeNow;
}

void resetFakeClock(int64_t tick)
{
    fakeNow = 1000000000;
    fakeTick = tick;
}

constexpr float kRate = 48000;
constexpr int32_t kBins = 128;
constexpr int32_t kParticles = 36;  // few: the steps' cost does not matter here

int64_t blockNanos(uint32_t frames)
{
    return static_cast<int64_t>(frames / static_cast<double>(kRate) * 1e9);
}

double blockSeconds(uint32_t frames)
{
    return frames / static_cast<double>(kRate);
}

// A box of 2 halfWidth x 2 halfHeight m, two microphones with their channels owned here, one
// source, driven directly.
struct Room {
    explicit Room(float halfWidth = 3, float halfHeight = 2)
    {
        atmosphere.speedOfSound = 343.0f;
        atmosphere.distanceSteps = 0;
        source.pos = Pos(0.2f, 0.1f);
        source.orientation = Pos(0, 1);
        source.pattern = nullptr;
        const Pos corners[4] = {Pos(-halfWidth, -halfHeight), Pos(halfWidth, -halfHeight), Pos(halfWidth, halfHeight),
                                Pos(-halfWidth, halfHeight)};
        for (int i = 0; i < 4; ++i)
            room.addWall({corners[i], 0}, {corners[(i + 1) % 4], 0});
        for (WallModel& w : room.walls)
            w.prepare(kBins, kRate);
        for (Pos p : {Pos(-0.5f, 0.5f), Pos(0.6f, -0.4f)}) {
            MicModel m;
            m.pos = p;
            m.pattern = nullptr;
            m.channels.push_back(new ConvolutionChannel(10.0f, kRate));
            room.mics.push_back(std::move(m));
        }
        sim.particleCount = kParticles;
    }
    ~Room()
    {
        for (MicModel& m : room.mics)
            for (ConvolutionChannel* ch : m.channels)
                delete ch;
    }
    Room(const Room&) = delete;
    Room& operator=(const Room&) = delete;

    void setup() { sim.setup(source, room, kBins, 0, kRate); }

    // One audio block: the steps due with the block's look-ahead (or `lookahead`), then the
    // refresh rule of the channel (one block further while that much more is written, the
    // rest at once when the response is final), without convolving.
    void block(uint32_t frames, BlockShare* share, float lookahead = -1)
    {
        const float blockTime = static_cast<float>(blockSeconds(frames));
        sim.advance(atmosphere, 0, lookahead >= 0 ? lookahead : 0.1f + blockTime, kRate, share);
        for (MicModel& m : room.mics) {
            ConvolutionChannel& ch = *m.channels[0];
            const float written = std::min(ch.writtenTime, ch.irSeconds);
            if (written - ch.refreshedTime > blockTime)
                ch.refreshedTime += blockTime;
            else if (written >= ch.irSeconds)
                ch.refreshedTime = ch.irSeconds;
        }
    }

    RoomModel room;
    Atmosphere atmosphere;
    SourceModel source;
    SourceSimulation sim;
};

// ---------------------------------------------------------------------------------------
// steps per block

struct StepCase {
    uint32_t frames;
    int64_t stepNanos;  // what each part of a step costs on the fake clock
    int instances;  // restarting in the same host cycle, drawing from one budget
    std::vector<int32_t> steps;  // expected parts in each instance's block of one cycle
};

class StepsPerBlock : public ::testing::TestWithParam<StepCase> { };

// The share is a quarter block: 512 frames 2.667 ms, 128 frames 0.667 ms. A part runs only
// when it ends within the share and the bucket holds what the last one cost (the first of
// all costs nothing by that measure). Later instances of the cycle find the bucket spent
// but for what the cycle's time earned since (a quarter of it).
INSTANTIATE_TEST_SUITE_P(SimulationBudget, StepsPerBlock,
                         ::testing::Values(StepCase {512, 1000000, 1, {2}}, StepCase {512, 500000, 1, {5}},
                                           StepCase {512, 250000, 1, {10}}, StepCase {512, 3000000, 1, {1}},
                                           StepCase {128, 200000, 1, {3}}, StepCase {128, 1000000, 1, {1}},
                                           StepCase {256, 400000, 1, {3}}, StepCase {512, 1000000, 3, {2, 1, 1}},
                                           StepCase {512, 250000, 2, {10, 3}}));

TEST_P(StepsPerBlock, AfterARestartEachBlockStaysWithinItsShareAndTheProcessBudget)
{
    const StepCase& c = GetParam();
    resetFakeClock(c.stepNanos);
    SimulationBudget budget(fakeClock);
    std::vector<std::unique_ptr<Room>> rooms;
    for (int i = 0; i < c.instances; ++i) {
        rooms.push_back(std::make_unique<Room>());
        rooms.back()->setup();
    }
    // A look-ahead of the whole response: every block watched would run steps without the
    // budget.
    for (int cycle = 0; cycle < 6; ++cycle) {
        fakeNow += blockNanos(c.frames);  // the host's cycle passes; the bucket earns a share
        const int64_t cycleStart = fakeNow;
        const int64_t saved = std::max<int64_t>(budget.available(), 0);
        int32_t cycleParts = 0;
        for (int i = 0; i < c.instances; ++i) {
            Room& r = *rooms[static_cast<size_t>(i)];
            // The refresh a second behind what is written: this block's range is there, so
            // only the look-ahead asks for steps.
            for (MicModel& m : r.room.mics)
                m.channels[0]->refreshedTime = m.channels[0]->writtenTime - 1.0f;
            const int64_t start = fakeNow;
            BlockShare share(budget, blockSeconds(c.frames), static_cast<size_t>(c.instances));
            r.block(c.frames, &share, 7.5f);
            const int32_t parts = share.steps;
            cycleParts += parts;
            // The first cycle starts with a full bucket; later ones have at most that.
            if (cycle == 0 || c.instances == 1) {
                EXPECT_EQ(parts, c.steps[static_cast<size_t>(i)]) << "cycle " << cycle << ", instance " << i;
            } else {
                EXPECT_LE(parts, c.steps[static_cast<size_t>(i)]) << "cycle " << cycle << ", instance " << i;
            }
            ASSERT_TRUE(r.sim.active);
            if (parts > 1) {
                EXPECT_LE(fakeNow - start, share.shareNanos + c.stepNanos) << "within the share";
            }
        }
        // Together: what was saved, what the cycle's time earned while it ran, and the part
        // in flight when the estimate fell short.
        const double earned = 0.25 * static_cast<double>(fakeNow - cycleStart + blockNanos(c.frames));
        EXPECT_LE(static_cast<double>(cycleParts * c.stepNanos), static_cast<double>(saved) + earned + c.stepNanos)
            << "cycle " << cycle;
        EXPECT_LE(budget.available(), blockNanos(c.frames) / 4) << "never more than one share saved";
        EXPECT_GE(budget.available(), -blockNanos(c.frames) / 4) << "debt held to one share";
    }
}

// Over 200 paced blocks of parts costing a second each, the blocks whose refresh range was
// written and those whose refresh waited for it: the share allows no part, the bucket's
// credit one now and then.
struct Refreshes {
    int written = 0;
    int waited = 0;
};

Refreshes refreshesOf(uint32_t frames, bool heardBefore)
{
    resetFakeClock(1000000000);
    SimulationBudget budget(fakeClock);
    Room r(1, 1);
    if (heardBefore) {
        for (MicModel& m : r.room.mics)
            m.channels[0]->refreshedTime = 1.0f;  // a response was playing before this set-up
    }
    r.setup();
    Refreshes result;
    const float blockTime = static_cast<float>(blockSeconds(frames));
    for (int b = 0; b < 200; ++b) {
        fakeNow += blockNanos(frames);
        BlockShare share(budget, blockSeconds(frames));
        r.sim.advance(r.atmosphere, 0, 0.1f + blockTime, kRate, &share);
        bool all = true, final = true;
        for (MicModel& m : r.room.mics) {
            const ConvolutionChannel& ch = *m.channels[0];
            all = all && ch.writtenTime - ch.refreshedTime > blockTime;
            final = final && ch.writtenTime >= ch.irSeconds;
        }
        if (all) {
            ++result.written;
            for (MicModel& m : r.room.mics)
                m.channels[0]->refreshedTime += blockTime;  // the channel's refresh rule
        } else if (!final) {
            ++result.waited;
        }
    }
    return result;
}

TEST(SimulationBudget, AFirstResponsesRefreshNeverWaitsAnEditedOnesWaitsForTheBudget)
{
    for (uint32_t frames : {128u, 512u, 2048u}) {
        SCOPED_TRACE(testing::Message() << frames << " frames");
        // Nothing else to play: every block's range is written, whatever the budget says.
        const Refreshes first = refreshesOf(frames, false);
        EXPECT_EQ(first.waited, 0);
        EXPECT_GT(first.written, 0);
        // After an edit the previous response plays on while the refresh waits, and the
        // credit still lets it go on.
        const Refreshes edited = refreshesOf(frames, true);
        EXPECT_GT(edited.waited, 0);
        EXPECT_GT(edited.written, 0);
    }
}

TEST(SimulationBudget, ARenderFasterThanRealTimeRunsWhatItsRefreshNeeds)
{
    resetFakeClock(0);
    SimulationBudget budget(fakeClock);
    const double seconds = blockSeconds(512);
    const int64_t share = blockNanos(512) / 4;
    budget.spend(share, share);  // in debt: playback would wait
    // The wall clock stands while blocks come: after a few, the audio is ahead of it.
    int ahead = -1;
    for (int b = 0; b < 10 && ahead < 0; ++b) {
        BlockShare block(budget, seconds, 2);  // two instances: a cycle is two blocks
        if (block.aheadOfRealTime)
            ahead = b;
    }
    // More than two blocks of audio and 20 ms ahead, 41.3 ms, at half a block per block: the
    // eighth block's audio reaches 42.7 ms.
    EXPECT_EQ(ahead, 7);
    BlockShare render(budget, seconds, 2);
    EXPECT_TRUE(render.aheadOfRealTime);
    EXPECT_TRUE(render.mayRun(true, false)) << "what the refresh needs runs";
    EXPECT_EQ(budget.available(), share) << "a render earns by its audio: the debt is paid back";
    // Playback again: the wall clock catches up, and the bucket's debt counts.
    fakeNow += 10 * blockNanos(512);
    BlockShare playback(budget, seconds, 2);
    EXPECT_FALSE(playback.aheadOfRealTime);
}

TEST(SimulationBudget, AClockThatStandsStillBoundsNothing)
{
    resetFakeClock(0);
    SimulationBudget budget(fakeClock);
    Room bounded, free;
    bounded.setup();
    free.setup();
    BlockShare share(budget, blockSeconds(512));
    bounded.block(512, &share);
    free.block(512, nullptr);
    EXPECT_GT(bounded.sim.stepCount, 1);
    EXPECT_EQ(bounded.sim.stepCount, free.sim.stepCount);
}

TEST(SimulationBudget, AnIdleBucketFillsToOneShareOnly)
{
    resetFakeClock(0);
    SimulationBudget budget(fakeClock);
    const int64_t share = blockNanos(512) / 4;
    budget.refill(fakeNow + 4 * share, share);  // a quarter of 4 shares of wall time: one share
    EXPECT_EQ(budget.available(), share);
    budget.refill(fakeNow + 1000 * share, share);
    EXPECT_EQ(budget.available(), share);
    EXPECT_FALSE(budget.take(share + 1));
    EXPECT_TRUE(budget.take(share));
    EXPECT_EQ(budget.available(), 0);
    budget.spend(10 * share, share);
    EXPECT_EQ(budget.available(), -share) << "debt floored";
    budget.refill(fakeNow + 1000 * share + 4 * share, share);
    EXPECT_EQ(budget.available(), 0) << "the floored debt is paid back by what the time earned";
}

// ---------------------------------------------------------------------------------------
// results

TEST(SimulationBudget, ASetUpDropsTheStepLeftUnfinished)
{
    // Responses written unbudgeted from a set-up, after `parts` parts of a step run before it.
    auto response = [](int parts) {
        resetFakeClock(1000000000);  // a second a part: one a block, on the bucket's credit
        SimulationBudget budget(fakeClock);
        Room r;
        for (MicModel& m : r.room.mics)
            m.channels[0]->refreshedTime = 1.0f;  // a response plays: the parts wait for the budget
        seedRandom(3);
        r.setup();
        for (int b = 0; b < parts; ++b) {
            fakeNow += blockNanos(512);
            BlockShare share(budget, blockSeconds(512));
            r.sim.advance(r.atmosphere, 0, 7.5f, kRate, &share);
            EXPECT_EQ(share.steps, 1);
        }
        seedRandom(3);
        r.setup();
        for (int b = 0; b < 2000 && r.sim.active; ++b)
            r.block(512, nullptr);
        std::vector<std::vector<float>> irs;
        for (const MicModel& m : r.room.mics)
            irs.push_back(m.channels[0]->ir);
        return irs;
    };
    const auto fresh = response(0);
    for (int parts : {1, 2, 3}) {
        const auto after = response(parts);
        ASSERT_EQ(after.size(), fresh.size());
        for (size_t m = 0; m < fresh.size(); ++m)
            EXPECT_EQ(after[m], fresh[m]) << parts << " parts, microphone " << m;
    }
}

TEST(SimulationBudget, FinalResponsesEqualThoseWithoutTheBudget)
{
    struct Run {
        std::vector<std::vector<float>> irs;
        int32_t steps = 0;
        int blocksToWritten = 0;
    };
    auto run = [](bool budgeted, uint32_t frames) {
        seedRandom(77);
        resetFakeClock(1000000000);  // every step costs a second: one step per block
        SimulationBudget budget(fakeClock);
        Room r(1, 1);  // short paths: one step per block falls behind the refresh
        r.setup();
        Run result;
        for (int b = 0; b < 20000 && r.sim.active; ++b) {
            fakeNow += blockNanos(frames);
            BlockShare share(budget, blockSeconds(frames));
            r.block(frames, budgeted ? &share : nullptr);
            result.blocksToWritten = b + 1;
        }
        result.steps = r.sim.stepCount;
        for (const MicModel& m : r.room.mics)
            result.irs.push_back(m.channels[0]->ir);
        return result;
    };
    for (uint32_t frames : {256u, 512u}) {
        const Run free = run(false, frames);
        const Run bounded = run(true, frames);
        EXPECT_LT(free.blocksToWritten, bounded.blocksToWritten) << frames << ": the budget held the steps back";
        ASSERT_EQ(free.steps, bounded.steps);
        ASSERT_EQ(free.irs.size(), bounded.irs.size());
        for (size_t m = 0; m < free.irs.size(); ++m) {
            const std::vector<float>& a = free.irs[m];
            const std::vector<float>& b = bounded.irs[m];
            ASSERT_EQ(a.size(), b.size());
            float peak = 0, worst = 0;
            for (size_t i = 0; i < a.size(); ++i) {
                peak = std::max(peak, std::fabs(a[i]));
                worst = std::max(worst, std::fabs(a[i] - b[i]));
            }
            EXPECT_GT(peak, 0.0f);
            EXPECT_LE(worst, 1e-6f * peak) << frames << " frames, microphone " << m;
        }
    }
}

// An edit rendered through Controller::process: the default room, its first response heard
// in full, then every source restarted. Returns both microphones' outputs from the edit on.
struct Render {
    std::array<std::vector<float>, 2> out;
    size_t heardAt = 0;  // samples from the edit until every channel's refresh reached the end
    size_t writtenAt = 0;
};

Render renderEdit(int64_t stepNanosAfterEdit, uint32_t frames, size_t samplesAfter)
{
    seedRandom(5);
    resetFakeClock(0);  // free until the edit
    Controller c;
    c.simulationBudget.setClock(fakeClock);
    const uint32_t owner = c.registerOwner(1);
    std::vector<float> input(frames);
    std::array<std::vector<float>, 8> storage;
    std::array<float*, 8> outputs {};
    for (size_t i = 0; i < 8; ++i) {
        storage[i].assign(frames, 0.0f);
        outputs[i] = storage[i].data();
    }
    uint64_t noise = 99;
    auto block = [&]() {
        for (float& v : input) {
            noise = noise * 6364136223846793005ull + 1442695040888963407ull;
            v = static_cast<float>(static_cast<double>(noise >> 40) / 8388608.0 - 1.0) * 0.1f;
        }
        const float* in = input.data();
        fakeNow += blockNanos(frames);
        c.restock();  // as the stock's worker would, but at the same block on every run
        c.process(&in, outputs.data(), frames, owner);
    };
    auto done = [&](bool heard) {
        if (c.simulations.empty() || c.simulations[0] == nullptr || c.room.sources[0].dirty || c.simulations[0]->active)
            return false;
        for (const MicModel& m : c.room.mics)
            if (heard && m.channels[0]->refreshedTime < m.channels[0]->irSeconds)
                return false;
        return true;
    };
    block();
    c.simulations[0]->particleCount = kParticles;
    {
        ExclusiveHold hold(c.room.queue);
        c.room.markSourcesForSetup();
    }
    for (int b = 0; b < 20000 && !done(true); ++b)
        block();

    {
        ExclusiveHold hold(c.room.queue);
        c.room.markSourcesForSetup();  // what an atmosphere or wall edit does
    }
    fakeTick = stepNanosAfterEdit;
    Render r;
    const int mic0 = outputIndexOfChannel(c.room.mics[0].channel);
    const int mic1 = outputIndexOfChannel(c.room.mics[1].channel);
    for (size_t n = 0; n < samplesAfter; n += frames) {
        block();
        r.out[0].insert(r.out[0].end(), storage[static_cast<size_t>(mic0)].begin(),
                        storage[static_cast<size_t>(mic0)].end());
        r.out[1].insert(r.out[1].end(), storage[static_cast<size_t>(mic1)].begin(),
                        storage[static_cast<size_t>(mic1)].end());
        if (r.writtenAt == 0 && done(false))
            r.writtenAt = n + frames;
        if (r.heardAt == 0 && done(true))
            r.heardAt = n + frames;
    }
    return r;
}

TEST(SimulationBudget, AnEditSoundsTheSameWithTheBudgetNoGapNoBurst)
{
    // Long blocks and parts of 3 ms on the fake clock: about a step per block, which falls
    // behind the refresh, so it waits while the previous response plays. The responses are
    // 7.5 s; held back, they are written and heard a few seconds later.
    constexpr uint32_t frames = 2048;
    constexpr size_t after = 48000 * 20;
    const Render free = renderEdit(0, frames, after);
    const Render bounded = renderEdit(3000000, frames, after);  // about one step per block
    ASSERT_GT(free.heardAt, 0u);
    ASSERT_GT(bounded.heardAt, 0u);
    EXPECT_GT(bounded.writtenAt, free.writtenAt) << "the budget held the simulation back";
    EXPECT_GT(bounded.heardAt, free.heardAt) << "the refresh waited for ranges not yet written";
    const size_t settled = std::max(free.heardAt, bounded.heardAt);
    ASSERT_LT(settled + 48000, after);

    for (size_t m = 0; m < 2; ++m) {
        const std::vector<float>& a = free.out[m];
        const std::vector<float>& b = bounded.out[m];
        float peakFree = 0;
        for (size_t i = 0; i < settled; ++i)
            peakFree = std::max(peakFree, std::fabs(a[i]));
        ASSERT_GT(peakFree, 0.0f);
        // Once both responses are in, the same response plays.
        float worst = 0;
        for (size_t i = settled + frames; i < a.size(); ++i)
            worst = std::max(worst, std::fabs(a[i] - b[i]));
        EXPECT_LE(worst, 1e-4f * peakFree) << "microphone " << m;
        // Before: no burst above the free render's level and no gap where it sounds.
        for (size_t start = 0; start + frames <= settled; start += frames) {
            float peak = 0;
            double energyFree = 0, energy = 0;
            for (size_t i = start; i < start + frames; ++i) {
                peak = std::max(peak, std::fabs(b[i]));
                energyFree += static_cast<double>(a[i]) * a[i];
                energy += static_cast<double>(b[i]) * b[i];
            }
            EXPECT_LE(peak, 1.1f * peakFree) << "microphone " << m << ", sample " << start;
            if (energyFree > 1e-6 * frames * peakFree * peakFree) {
                EXPECT_GT(energy, 0.25 * energyFree) << "microphone " << m << ", sample " << start;
            }
        }
    }
}

}  // namespace

namespace {

// Instances sharing one Controller, cycle by cycle: a block of each owner in turn, the fake
// clock moved on by a block before each cycle.
struct Instances {
    explicit Instances(int64_t tick, size_t owners)
    {
        resetFakeClock(0);
        c.simulationBudget.setClock(fakeClock);
        for (size_t o = 0; o < owners; ++o)
            ids.push_back(c.registerOwner(static_cast<uint32_t>(o + 1)));
        for (size_t i = 0; i < 8; ++i) {
            storage[i].assign(kFrames, 0.0f);
            outputs[i] = storage[i].data();
        }
        for (int b = 0; b < 100; ++b)  // every source set up, its timer in step with the others
            cycle();
        for (SourceSimulation* s : c.simulations)
            s->particleCount = kParticles;  // from the next set-up on
        fakeTick = tick;
    }
    void cycle()
    {
        fakeNow += blockNanos(kFrames);
        c.restock();
        for (uint32_t id : ids) {
            const float* in = input.data();
            c.process(&in, outputs.data(), kFrames, id);
        }
    }
    void editAll()
    {
        ExclusiveHold hold(c.room.queue);
        c.markEdit(SceneChange::atmosphere);
    }
    // Cycles until every source is set up again; the cycle of each source's set-up.
    std::vector<int> cyclesToSetUp(int limit = 1000)
    {
        std::vector<int> at(c.room.sources.size(), -1);
        for (int n = 1; n <= limit; ++n) {
            cycle();
            bool all = true;
            for (size_t i = 0; i < at.size(); ++i) {
                if (at[i] < 0 && !c.room.sources[i].dirty)
                    at[i] = n;
                all = all && at[i] >= 0;
            }
            if (all)
                break;
        }
        return at;
    }

    static constexpr uint32_t kFrames = 256;
    Controller c;
    std::vector<uint32_t> ids;
    std::vector<float> input = std::vector<float>(kFrames, 0.0f);
    std::array<std::vector<float>, 8> storage;
    std::array<float*, 8> outputs {};
};

// One edit restarts every source, and the instances' timers tick together: after the first
// restart's block (its set-up and steps) the others wait three times its cost, one by one.
TEST(SimulationBudget, TheRestartsOfOneEditAreSpreadOut)
{
    Instances all(blockNanos(Instances::kFrames) * 3 / 4, 3);
    all.editAll();
    const std::vector<int> at = all.cyclesToSetUp();
    ASSERT_EQ(at.size(), 3u);
    for (int cycle : at)
        ASSERT_GT(cycle, 0);
    EXPECT_LT(at[0], at[1]) << "the second restart did not wait for the first";
    EXPECT_LT(at[1], at[2]);
    // Each waits at most one timer period after it fell due (47 blocks of 256 frames).
    EXPECT_LE(at[2] - at[0], 48);

    // On the stopped clock every restart costs nothing: all restart in the same cycle.
    Instances unbounded(0, 3);
    unbounded.c.simulationBudget.setClock(stoppedClock);
    unbounded.editAll();
    const std::vector<int> together = unbounded.cyclesToSetUp();
    EXPECT_EQ(together[0], together[1]);
    EXPECT_EQ(together[1], together[2]);
}

TEST(SimulationBudget, ARestartWaitsOnePeriodAtMostAndANewSourceNotAtAll)
{
    Instances all(blockNanos(Instances::kFrames), 2);
    all.c.simulationBudget.fraction = 0;  // a restart's block keeps the next waiting for ever
    all.editAll();
    const std::vector<int> at = all.cyclesToSetUp();
    ASSERT_EQ(at.size(), 2u);
    ASSERT_GT(at[0], 0);
    const int period = static_cast<int>(std::ceil(0.25 * kRate / Instances::kFrames));  // 47 blocks
    EXPECT_GE(at[1] - at[0], period - 1) << "the second restart did not wait";
    EXPECT_LE(at[1] - at[0], period + 1) << "the second restart waited longer than a period";

    // A new instance's source: its first set-up comes at its first tick, waiting or not.
    all.ids.push_back(all.c.registerOwner(3));
    ASSERT_FALSE(all.c.simulationBudget.restartMayStart(fakeNow));
    for (int n = 0; n < 2; ++n)
        all.cycle();
    ASSERT_EQ(all.c.room.sources.size(), 3u);
    EXPECT_EQ(all.c.room.sources[2].dirty, 0);
}

}  // namespace

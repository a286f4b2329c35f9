// The real-time contract of the simulation and the Controller's blocks: once set up, further
// set-ups, every advance and the blocks after an added microphone allocate nothing. Its own
// program, as it replaces operator new.
#include "acoustics/atmosphere.h"
#include "acoustics/source_simulation.h"
#include "base/random.h"
#include "base/read_write_queue.h"
#include "dsp/convolution_channel.h"
#include "engine/controller.h"
#include "test_block.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <thread>
#include <vector>

namespace {

// Counted only while set, and only on the thread that set it: neither the test framework
// nor the object stock's worker counts.
thread_local bool counting = false;
std::atomic<long> allocations {0};

void* allocate(std::size_t size)
{
    if (counting)
        allocations.fetch_add(1, std::memory_order_relaxed);
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

void* allocateAligned(std::size_t size, std::align_val_t alignment)
{
    if (counting)
        allocations.fetch_add(1, std::memory_order_relaxed);
    std::size_t align = static_cast<std::size_t>(alignment);
    if (align < sizeof(void*))
        align = sizeof(void*);
    void* p = nullptr;
    if (posix_memalign(&p, align, size == 0 ? 1 : size) != 0)
        throw std::bad_alloc();
    return p;
}

}  // namespace

// Every form, all on malloc and free, so no pairing of these with a runtime's own forms
// (a sanitizer's among them) can mismatch.
void* operator new(std::size_t size)
{
    return allocate(size);
}
void* operator new[](std::size_t size)
{
    return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t a)
{
    return allocateAligned(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a)
{
    return allocateAligned(size, a);
}
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try {
        return allocateAligned(size, a);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try {
        return allocateAligned(size, a);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(p);
}

namespace {

struct Counting {
    Counting()
    {
        allocations = 0;
        counting = true;
    }
    ~Counting() { counting = false; }
};

TEST(SimulationAllocation, AdvanceAndLaterSetupsAllocateNothing)
{
    seedRandom(1);
    const int32_t bins = 128;
    const float rate = 48000;
    RoomModel room;
    const Pos corners[4] = {Pos(-4, -3), Pos(4, -3), Pos(4, 3), Pos(-4, 3)};
    for (int i = 0; i < 4; ++i)
        room.addWall({corners[i], 0}, {corners[(i + 1) % 4], 0});
    for (WallModel& w : room.walls)
        w.prepare(bins, rate);
    for (Pos p : {Pos(2, 1), Pos(-1.5f, -2)}) {
        MicModel m;
        m.pos = p;
        m.pattern = nullptr;
        m.channels.push_back(new ConvolutionChannel(10.0f, 48000.0f));
        room.mics.push_back(std::move(m));
    }
    Atmosphere atmosphere;
    atmosphere.update(bins, rate);  // with the air table
    SourceModel source;
    source.pattern = nullptr;
    SourceSimulation sim;

    sim.setup(source, room, bins, 0, rate);  // the first set-up sizes everything
    sim.advance(atmosphere, 0, 0.1f, rate);
    ASSERT_GE(sim.stepCount, 1);

    long counted = 0;
    int32_t steps = 0;
    {
        const Counting scope;
        sim.setup(source, room, bins, 0, rate);
        sim.advance(atmosphere, 0, 0.1f, rate);
        // Blocks that catch up: the convolver's refresh walking on.
        for (int block = 0; block < 20; ++block) {
            for (MicModel& m : room.mics)
                m.channels[0]->refreshedTime += 0.02f;
            sim.advance(atmosphere, 0, 0.1f, rate);
        }
        steps = sim.stepCount;
        counted = allocations.load();
    }
    EXPECT_GT(steps, 5) << "the blocks ran steps";
    EXPECT_EQ(counted, 0);

    for (MicModel& m : room.mics)
        delete m.channels[0];
}

bool anyNonZero(const float* samples, uint32_t frames)
{
    for (uint32_t i = 0; i < frames; ++i)
        if (samples[i] != 0.0f)
            return true;
    return false;
}

// The room view's "m" adds a microphone while the music plays: the blocks that follow take
// its channels ready from the stock (built by the stock's worker meanwhile), and it is heard
// once they are there; the microphones before it play on.
TEST(ControllerAllocation, BlocksAfterAnAddedMicrophoneAllocateNothingAndItIsHeardOnceReady)
{
    seedRandom(2);
    Controller c;
    const uint32_t owner = c.registerOwner(7);
    c.restock();
    constexpr uint32_t frames = 256;
    Block blockBuffers(frames);
    const std::array<float*, 8>& outputs = blockBuffers.outputs;
    auto block = [&] { blockBuffers.process(c, frames, owner); };  // the worker builds
    for (int i = 0; i < 200; ++i)  // about a second: set up, the first blocks' sizes taken
        block();
    ASSERT_EQ(c.room.sources.size(), 1u);
    ASSERT_EQ(c.room.sources[0].dirty, 0);

    {
        ExclusiveHold hold(c.room.queue);
        c.room.addMic(Pos(3, -2), 1, Pos(0, 1), 1, 3, 1);
        c.markEdit(SceneChange::micAdded);
    }
    // The scene update (records, tables, patterns) allocates by design; it runs here, so the
    // blocks below count only what the set-up, the hand-over and the convolution do.
    c.update();

    long counted = 0;
    int silentBlocks = 0;
    bool othersPlayedOn = true;
    bool heard = false;
    {
        const Counting scope;
        for (int i = 0; i < 4000 && !heard; ++i) {
            block();
            heard = anyNonZero(outputs[2], frames);
            if (!heard) {
                ++silentBlocks;
                othersPlayedOn = othersPlayedOn && anyNonZero(outputs[0], frames);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the worker builds
            }
        }
        counted = allocations.load();
    }
    EXPECT_TRUE(heard) << "the new microphone never sounded";
    EXPECT_TRUE(othersPlayedOn) << "microphone 1 went silent while the new one waited";
    EXPECT_GT(silentBlocks, 0) << "the set-up waits for the timer, so the first block is silent";
    EXPECT_EQ(counted, 0);
    ASSERT_EQ(c.room.mics.size(), 3u);
    ASSERT_EQ(c.room.mics[2].channels.size(), 1u);
    ASSERT_NE(c.room.mics[2].channels[0], nullptr);
    EXPECT_EQ(c.room.mics[2].channels[0]->irSamples, 360000u);
}

TEST(SimulationAllocation, TheCounterSeesAllocations)
{
    // Without this the test above could pass on a counter that never counts.
    long counted = 0;
    {
        const Counting scope;
        SourceSimulation* fresh = new SourceSimulation;
        delete fresh;
        counted = allocations.load();
    }
    EXPECT_GE(counted, 1);
}

}  // namespace

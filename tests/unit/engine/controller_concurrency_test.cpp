// The Controller under several threads: audio blocks of many instances at once beside the
// editor's writes, and a writer marking the scene while a block waits for its hold.
#include "engine/controller.h"
#include "patterns/pattern_library.h"
#include "test_block.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

TEST(ControllerBlock, AWriterThatMarksTheSceneWhileTheBlockWaitsGetsItsUpdateRun)
{
    Controller c;
    c.registerOwner(1);
    Block block(32);
    block.run(c, 32, 1);
    ASSERT_FALSE(c.dirty);

    c.room.queue.acquireExclusive();  // the editor holds the scene
    std::thread audio([&] { block.run(c, 32, 1); });
    while (c.room.queue.waitingCount() == 0)
        std::this_thread::yield();
    // The block read the flag clear and now waits for its shared hold: the writer adds a
    // microphone, whose channel table only the update sizes.
    c.room.addMic(Pos(0, 0), 1, Pos(0, 1), 1, 3, 0);
    c.markEdit(SceneChange::micAdded);
    c.room.queue.releaseExclusive();
    audio.join();

    EXPECT_FALSE(c.dirty);
    EXPECT_EQ(c.room.mics.back().channels.size(), 1u);
}

// Several instances process at once while the main thread edits and saves.
TEST(ControllerConcurrency, ParallelBlocksAndEditsKeepTheSceneConsistent)
{
    Controller c;
    std::atomic<bool> stop {false};
    std::vector<std::thread> audio;
    for (uint32_t owner = 1; owner <= 3; ++owner) {
        audio.emplace_back([&, owner] {
            const uint32_t id = c.registerOwner(owner);
            Block block(128);
            for (int i = 0; i < 20; ++i)
                block.run(c, 128, id);
            // Paced like a host's audio thread, busy at most half the time.
            while (!stop) {
                const auto start = std::chrono::steady_clock::now();
                block.run(c, 128, id);
                std::this_thread::sleep_for(std::chrono::steady_clock::now() - start + std::chrono::microseconds(200));
            }
        });
    }
    // Each added microphone lays out new convolution channels (megabytes each) for every
    // source: a handful of edits is plenty to interleave with the blocks.
    for (int i = 0; i < 8; ++i) {
        {
            ExclusiveHold hold(c.room.queue);
            if (i % 2 == 0) {
                c.room.addMic(Pos(0, 0), 1, Pos(0, 1), 1, 2, 0);
                c.markEdit(SceneChange::micAdded);
            } else {
                c.room.mics.back().deleteMark = 1;
                c.room.removeMarked(c.simulations);
                c.markEdit(SceneChange::recordsDeleted);
            }
        }
        nlohmann::json doc;
        c.saveState(doc);
        ASSERT_TRUE(doc["room"]["mics"].is_array());
    }
    stop = true;
    for (std::thread& t : audio)
        t.join();
    Block block(16);
    block.run(c, 16, c.ownerIds[0]);
    EXPECT_EQ(c.room.sources.size(), 3u);
    for (const MicModel& m : c.room.mics)
        EXPECT_EQ(m.channels.size(), 3u);
}

// Audio threads of several instances may ask for a pattern first at the same moment.
TEST(BuiltInPatterns, ConcurrentFirstUseBuildsEachPatternOnce)
{
    std::vector<Pfr*> seen(8 * 6, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&seen, t] {
            for (int type = 0; type < 6; ++type)
                seen[static_cast<size_t>(t * 6 + type)] = micPattern((type + t) % 6);
        });
    for (std::thread& t : threads)
        t.join();
    for (int t = 0; t < 8; ++t)
        for (int type = 0; type < 6; ++type)
            EXPECT_EQ(seen[static_cast<size_t>(t * 6 + type)], micPattern((type + t) % 6));
    for (int type = 0; type < 6; ++type)
        EXPECT_EQ(micPattern(type)->type, type);
}

}  // namespace

namespace {

// Microphones added on the main thread while three instances play: their channels are built
// beside the audio threads (by the stock's worker and by the main thread's restocks) and
// handed over at the blocks' set-ups, until every source has one on every microphone.
TEST(ControllerConcurrency, ChannelsBuiltBesideSeveralAudioThreadsReachEveryMicrophone)
{
    Controller c;
    std::atomic<bool> stop {false};
    std::atomic<int> registered {0};
    std::vector<std::thread> audio;
    for (uint32_t owner = 1; owner <= 3; ++owner) {
        audio.emplace_back([&, owner] {
            const uint32_t id = c.registerOwner(owner);
            ++registered;
            Block block(128);
            while (!stop) {
                block.process(c, 128, id);  // the stock's worker and the main thread build
                std::this_thread::sleep_for(std::chrono::microseconds(300));
            }
        });
    }
    while (registered < 3)
        std::this_thread::yield();
    for (int m = 0; m < 3; ++m) {
        {
            ExclusiveHold hold(c.room.queue);
            c.room.addMic(Pos(static_cast<float>(m), 2), 1, Pos(0, 1), 1, static_cast<uint8_t>(3 + m), 0);
            c.markEdit(SceneChange::micAdded);
        }
        if (m == 1)
            c.restock();  // the main thread builds too, beside the worker
    }

    auto complete = [&] {
        ExclusiveHold hold(c.room.queue);  // the set-ups write their sources under the shared hold
        if (c.dirty || c.room.sources.size() != 3)
            return false;
        for (size_t i = 0; i < c.room.sources.size(); ++i) {
            if (c.room.sources[i].dirty || c.simulations[i] == nullptr)
                return false;
            for (const MicModel& mic : c.room.mics)
                if (mic.channels.size() != c.room.sources.size() || mic.channels[i] == nullptr)
                    return false;
        }
        return true;
    };
    bool done = false;
    for (int i = 0; i < 3000 && !done; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        done = complete();
    }
    stop = true;
    for (std::thread& t : audio)
        t.join();
    EXPECT_TRUE(done) << "some source never got all its channels";
    EXPECT_EQ(c.room.mics.size(), 5u);
}

}  // namespace

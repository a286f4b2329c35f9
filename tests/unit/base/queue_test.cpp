// The scene lock's grant rule and its bound on a writer's wait, driven step by step: threads
// are ordered by the queue's own count of waiting requests and its wait hook, never by sleeping.
#include "base/read_write_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Kind = ReadWriteQueue::Kind;

// Threads that each take the queue once, in a chosen order, and log when they hold it.
class QueueScenario : public ::testing::Test {
protected:
    ~QueueScenario() override
    {
        for (std::thread& t : threads)
            if (t.joinable())
                t.join();
    }

    // Starts a thread that acquires `kind`, logs `name`, and waits for `release[index]`.
    size_t request(Kind kind, std::string name)
    {
        size_t index = 0;
        {
            std::lock_guard<std::mutex> lock(logMutex);
            index = releaseFlags.size();
            releaseFlags.push_back(false);
        }
        const size_t before = queue.waitingCount();
        threads.emplace_back([this, kind, name, index] {
            kind == Kind::shared ? queue.acquireShared() : queue.acquireExclusive();
            {
                std::lock_guard<std::mutex> lock(logMutex);
                log.push_back(name);
            }
            std::unique_lock<std::mutex> lock(logMutex);
            changed.notify_all();
            changed.wait(lock, [&] { return releaseFlags[index]; });
            lock.unlock();
            kind == Kind::shared ? queue.releaseShared() : queue.releaseExclusive();
        });
        // Either it holds the queue (logged) or it is queued.
        waitFor([&] { return logged(name) || queue.waitingCount() > before; });
        return index;
    }

    void letGo(size_t index)
    {
        std::lock_guard<std::mutex> lock(logMutex);
        releaseFlags[index] = true;
        changed.notify_all();
    }

    void finish(size_t index)
    {
        letGo(index);
        threads[index].join();
    }

    template <class Pred>
    void waitFor(Pred pred)
    {
        while (!pred())
            std::this_thread::yield();
    }

    bool logged(const std::string& name)
    {
        std::lock_guard<std::mutex> lock(logMutex);
        for (const std::string& n : log)
            if (n == name)
                return true;
        return false;
    }

    std::vector<std::string> snapshot()
    {
        std::lock_guard<std::mutex> lock(logMutex);
        return log;
    }

    // Waits until `n` requests are granted or queued with nothing left to move.
    void settle(size_t holders)
    {
        waitFor([&] { return snapshot().size() == holders; });
    }

    ReadWriteQueue queue;
    std::vector<std::thread> threads;
    std::mutex logMutex;
    std::condition_variable changed;
    std::vector<std::string> log;
    std::vector<bool> releaseFlags;
};

TEST_F(QueueScenario, TwoWritersBehindAReaderAreGrantedOneAtATimeOldestFirst)
{
    const size_t reader = request(Kind::shared, "r");
    const size_t w1 = request(Kind::exclusive, "w1");
    const size_t w2 = request(Kind::exclusive, "w2");
    EXPECT_EQ(queue.waitingCount(), 2u);

    finish(reader);
    settle(2);
    EXPECT_EQ(snapshot(), (std::vector<std::string> {"r", "w1"}));
    EXPECT_EQ(queue.waitingCount(), 1u);

    finish(w1);
    settle(3);
    EXPECT_EQ(snapshot().back(), "w2");
    finish(w2);
}

TEST_F(QueueScenario, WriterReleaseGrantsBothWaitingReadersAndTheWriterWaitsForTheLastOfThem)
{
    const size_t w0 = request(Kind::exclusive, "w0");
    const size_t r1 = request(Kind::shared, "r1");
    const size_t w1 = request(Kind::exclusive, "w1");
    const size_t r2 = request(Kind::shared, "r2");

    finish(w0);
    settle(3);
    EXPECT_TRUE(logged("r1"));
    EXPECT_TRUE(logged("r2"));
    EXPECT_FALSE(logged("w1"));
    EXPECT_EQ(queue.waitingCount(), 1u);

    finish(r1);
    EXPECT_FALSE(logged("w1"));
    finish(r2);
    settle(4);
    EXPECT_EQ(snapshot().back(), "w1");
    finish(w1);
}

TEST_F(QueueScenario, AfterAWriterEveryWaitingReaderGoesBeforeTheNextWriters)
{
    const size_t w0 = request(Kind::exclusive, "w0");
    const size_t w1 = request(Kind::exclusive, "w1");
    const size_t r1 = request(Kind::shared, "r1");
    const size_t w2 = request(Kind::exclusive, "w2");
    const size_t r2 = request(Kind::shared, "r2");
    EXPECT_EQ(queue.waitingCount(), 4u);

    // Both readers waited for w0's hold only, not for the writers queued before them.
    finish(w0);
    settle(3);
    EXPECT_TRUE(logged("r1"));
    EXPECT_TRUE(logged("r2"));
    EXPECT_EQ(queue.waitingCount(), 2u);

    finish(r1);
    EXPECT_FALSE(logged("w1"));
    finish(r2);
    settle(4);
    EXPECT_EQ(snapshot().back(), "w1");
    finish(w1);
    settle(5);
    EXPECT_EQ(snapshot().back(), "w2");
    finish(w2);
}

TEST_F(QueueScenario, ANewReaderWaitsBehindAWaitingWriterAndGoesRightAfterIt)
{
    const size_t r1 = request(Kind::shared, "r1");
    const size_t w = request(Kind::exclusive, "w");
    const size_t r2 = request(Kind::shared, "r2");
    EXPECT_FALSE(logged("r2"));
    EXPECT_EQ(queue.waitingCount(), 2u);

    finish(r1);
    settle(2);
    EXPECT_EQ(snapshot().back(), "w");
    EXPECT_FALSE(logged("r2"));
    finish(w);
    settle(3);
    EXPECT_EQ(snapshot().back(), "r2");
    finish(r2);
}

TEST_F(QueueScenario, ReadersShareAndAWriterArrivingAmongThemWaitsForAll)
{
    const size_t r1 = request(Kind::shared, "r1");
    const size_t r2 = request(Kind::shared, "r2");
    const size_t r3 = request(Kind::shared, "r3");
    EXPECT_EQ(snapshot().size(), 3u);
    EXPECT_EQ(queue.waitingCount(), 0u);

    const size_t w = request(Kind::exclusive, "w");
    finish(r2);
    finish(r1);
    EXPECT_FALSE(logged("w"));
    finish(r3);
    settle(4);
    EXPECT_EQ(snapshot().back(), "w");
    finish(w);
}

TEST_F(QueueScenario, AReleaseWithoutAWriterLetsNoReaderPastAWaitingWriter)
{
    const size_t r1 = request(Kind::shared, "r1");
    const size_t w = request(Kind::exclusive, "w");
    const size_t r2 = request(Kind::shared, "r2");
    queue.releaseExclusive();  // no writer holds: nothing may move
    EXPECT_EQ(queue.waitingCount(), 2u);
    EXPECT_FALSE(logged("r2"));
    finish(r1);
    settle(2);
    EXPECT_EQ(snapshot().back(), "w");
    finish(w);
    settle(3);
    finish(r2);
}

// A fake clock of audio blocks. Each reader thread takes the queue shared for one block at
// a time, as Controller::process does, and ends a block only when the test says so; the
// test ends blocks one by one and so decides every interleaving. Optionally reader 0 asks
// for the queue exclusive between two blocks, as Controller::update does on an audio thread;
// otherwise a separate writer thread (the editor) asks. Threads report to the test through
// `m`; the queue's wait hook tells which thread has started to wait.
class BlockClock {
public:
    BlockClock(size_t readers_, bool audioWriter_)
        : readers(readers_), audioWriter(audioWriter_), blocks(readers_, 0), ended(readers_, 0),
          waiting(readers_ + 1, false)
    {
        queue.setWaitHook([this](Kind) {
            std::lock_guard<std::mutex> lock(m);
            waiting[player] = true;
            changed.notify_all();
        });
        for (size_t t = 0; t < readers; ++t)
            threads.emplace_back([this, t] { readerLoop(t); });
        std::unique_lock<std::mutex> lock(m);
        changed.wait(lock, [&] {
            for (size_t t = 0; t < readers; ++t)
                if (blocks[t] == 0)
                    return false;
            return true;
        });
    }

    ~BlockClock()
    {
        {
            std::lock_guard<std::mutex> lock(m);
            stop = true;
            writerMayRelease = true;
            changed.notify_all();
        }
        for (std::thread& t : threads)
            t.join();
    }

    // Reader t ends its block and asks for the next one: returns once it holds it again or
    // is seen waiting (or, for the audio writer, once it holds or waits for its update).
    void endBlock(size_t t)
    {
        std::unique_lock<std::mutex> lock(m);
        const int64_t n = blocks[t];
        ended[t] = n;
        changed.notify_all();
        changed.wait(lock, [&] { return blocks[t] > n || waiting[t] || (audioWriter && t == 0 && writerHolds); });
    }

    // The editor asks for the queue exclusive; returns once it holds it or is seen waiting.
    void editorAsks()
    {
        threads.emplace_back([this] {
            player = readers;
            queue.acquireExclusive();
            writerHeld(readers);
            queue.releaseExclusive();
        });
        std::unique_lock<std::mutex> lock(m);
        changed.wait(lock, [&] { return waiting[readers] || writerHolds; });
    }

    // Ends the blocks of holding readers one at a time, in turn, until the writer holds the
    // queue; gives up after `limit` blocks. Returns the number of blocks ended.
    size_t endBlocksUntilTheWriterHolds(size_t limit)
    {
        size_t count = 0;
        size_t next = 0;
        for (;;) {
            size_t t = readers;
            {
                std::unique_lock<std::mutex> lock(m);
                if (writerHolds)
                    return count;
                for (size_t i = 0; i < readers && t == readers; ++i) {
                    const size_t c = (next + i) % readers;
                    if (blocks[c] > ended[c] && !waiting[c])
                        t = c;
                }
                if (t == readers) {
                    // Every reader waits: the last release has granted the writer.
                    changed.wait(lock, [&] { return writerHolds; });
                    return count;
                }
            }
            if (count == limit)
                return count;
            endBlock(t);
            ++count;
            next = t + 1;
        }
    }

    void releaseWriter()
    {
        std::lock_guard<std::mutex> lock(m);
        writerMayRelease = true;
        changed.notify_all();
    }

    // Waits until every reader has started `target[t]` blocks.
    void awaitBlocks(const std::vector<int64_t>& target)
    {
        std::unique_lock<std::mutex> lock(m);
        changed.wait(lock, [&] {
            for (size_t t = 0; t < readers; ++t)
                if (blocks[t] < target[t])
                    return false;
            return true;
        });
    }

    std::vector<int64_t> blocksNow()
    {
        std::lock_guard<std::mutex> lock(m);
        return blocks;
    }

    std::vector<bool> waitingNow()
    {
        std::lock_guard<std::mutex> lock(m);
        return waiting;
    }

    std::vector<int64_t> blocksAtGrant()
    {
        std::lock_guard<std::mutex> lock(m);
        return atGrant;
    }

    ReadWriteQueue queue;
    // Reader 0's update comes after this many of its blocks.
    static constexpr int64_t kUpdateAfter = 4;

private:
    void readerLoop(size_t t)
    {
        player = t;
        for (;;) {
            bool update = false;
            {
                std::lock_guard<std::mutex> lock(m);
                update = audioWriter && t == 0 && blocks[0] == kUpdateAfter && atGrant.empty();
            }
            if (update) {
                queue.acquireExclusive();
                writerHeld(t);
                queue.releaseExclusive();
            }
            queue.acquireShared();
            std::unique_lock<std::mutex> lock(m);
            waiting[t] = false;
            ++blocks[t];
            changed.notify_all();
            changed.wait(lock, [&] { return ended[t] >= blocks[t] || stop; });
            const bool last = stop;
            lock.unlock();
            queue.releaseShared();
            if (last)
                return;
        }
    }

    void writerHeld(size_t who)
    {
        std::unique_lock<std::mutex> lock(m);
        waiting[who] = false;
        writerHolds = true;
        atGrant = blocks;
        changed.notify_all();
        changed.wait(lock, [&] { return writerMayRelease; });
        writerHolds = false;
        writerMayRelease = false;
    }

    static thread_local size_t player;  // the calling thread's index, for the wait hook

    const size_t readers;
    const bool audioWriter;
    std::mutex m;
    std::condition_variable changed;
    std::vector<int64_t> blocks;  // blocks started per reader
    std::vector<int64_t> ended;  // blocks the test has let end, per reader
    std::vector<bool> waiting;  // per reader, then the editor: waits in the queue
    std::vector<int64_t> atGrant;  // `blocks` when the writer was granted
    bool writerHolds = false;
    bool writerMayRelease = false;
    bool stop = false;
    std::vector<std::thread> threads;
};

thread_local size_t BlockClock::player = 0;

struct BoundCase {
    const char* name;
    size_t readers;
    bool audioWriter;  // reader 0 asks between blocks, else the editor asks
};

void PrintTo(const BoundCase& c, std::ostream* os)
{
    *os << c.name;
}

class WriterBound : public ::testing::TestWithParam<BoundCase> { };

// The writer is granted once the blocks that run when it asks have ended: no reader starts
// another block first. While it holds, every reader waits for it; when it lets go, they all
// take their next block at once and go on.
TEST_P(WriterBound, TheWriterIsGrantedAfterTheRunningBlocksAndTheReadersGoOnAfterIt)
{
    const BoundCase& c = GetParam();
    BlockClock clock(c.readers, c.audioWriter);
    // Ordinary blocks first, ended in turn so that the readers' holds always overlap.
    for (int64_t round = 1; round < BlockClock::kUpdateAfter; ++round)
        for (size_t t = 0; t < c.readers; ++t)
            clock.endBlock(t);
    EXPECT_EQ(clock.blocksNow(), std::vector<int64_t>(c.readers, BlockClock::kUpdateAfter));

    // The writer asks while the other readers are inside a block.
    size_t running = c.readers;
    if (c.audioWriter) {
        clock.endBlock(0);
        running -= 1;
    } else {
        clock.editorAsks();
    }
    const std::vector<int64_t> asked = clock.blocksNow();

    // Generous: with readers overtaking the writer, it would still wait after all of these.
    const size_t limit = 20 * c.readers;
    const size_t endedBlocks = clock.endBlocksUntilTheWriterHolds(limit);
    ASSERT_LT(endedBlocks, limit) << "the writer still waits after " << endedBlocks << " blocks";
    EXPECT_EQ(endedBlocks, running);
    EXPECT_EQ(clock.blocksAtGrant(), asked);  // no block started between request and grant

    // During the hold every other reader waits for it, and only for it.
    EXPECT_EQ(clock.queue.waitingCount(), running);
    const std::vector<bool> waiting = clock.waitingNow();
    for (size_t t = c.audioWriter ? 1 : 0; t < c.readers; ++t)
        EXPECT_TRUE(waiting[t]) << "reader " << t;

    clock.releaseWriter();
    std::vector<int64_t> next = asked;
    for (int64_t& n : next)
        n += 1;
    clock.awaitBlocks(next);
    EXPECT_EQ(clock.queue.waitingCount(), 0u);

    // The readers go on as before.
    for (int round = 0; round < 2; ++round)
        for (size_t t = 0; t < c.readers; ++t)
            clock.endBlock(t);
    for (int64_t& n : next)
        n += 2;
    EXPECT_EQ(clock.blocksNow(), next);
}

INSTANTIATE_TEST_SUITE_P(ReadWriteQueue, WriterBound,
                         ::testing::Values(BoundCase {"EditorBesideOneAudioThread", 1, false},
                                           BoundCase {"EditorBesideFourAudioThreads", 4, false},
                                           BoundCase {"AudioThreadUpdateBesideOneOther", 2, true},
                                           BoundCase {"AudioThreadUpdateBesideThreeOthers", 4, true}),
                         [](const ::testing::TestParamInfo<BoundCase>& info) { return std::string(info.param.name); });

TEST(ReadWriteQueue, ReleaseWithoutHolderKeepsCountsAtZeroAndStillGrants)
{
    ReadWriteQueue queue;
    queue.releaseShared();
    queue.releaseExclusive();
    // Counts stayed at 0: an exclusive request is compatible at once.
    queue.acquireExclusive();
    queue.releaseExclusive();
    queue.acquireShared();
    queue.acquireShared();
    queue.releaseShared();
    queue.releaseShared();
    EXPECT_EQ(queue.waitingCount(), 0u);
}

TEST(ReadWriteQueue, ExclusiveOnAFreeQueueIsGrantedAtOnce)
{
    ReadWriteQueue queue;
    bool waited = false;
    queue.setWaitHook([&](Kind) { waited = true; });
    {
        ExclusiveHold hold(queue);
    }
    {
        SharedHold a(queue);
        SharedHold b(queue);
    }
    EXPECT_FALSE(waited);
}

TEST(ReadWriteQueue, HoldReleasesWhenTheGuardedOperationThrows)
{
    ReadWriteQueue queue;
    try {
        ExclusiveHold hold(queue);
        throw std::runtime_error("inside the hold");
    } catch (const std::runtime_error&) {
    }
    bool waited = false;
    queue.setWaitHook([&](Kind) { waited = true; });
    ExclusiveHold again(queue);
    EXPECT_FALSE(waited);
}

// Many readers and writers hammer the queue; a writer must never overlap anyone.
TEST(ReadWriteQueue, WritersExcludeEveryoneUnderContention)
{
    ReadWriteQueue queue;
    std::atomic<int> readers {0};
    std::atomic<int> writers {0};
    std::atomic<bool> violated {false};
    long counter = 0;  // written by writers only, under the exclusive hold
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                if ((i + t) % 3 == 0) {
                    ExclusiveHold hold(queue);
                    if (writers.fetch_add(1) != 0 || readers.load() != 0)
                        violated = true;
                    ++counter;
                    writers.fetch_sub(1);
                } else {
                    SharedHold hold(queue);
                    readers.fetch_add(1);
                    if (writers.load() != 0)
                        violated = true;
                    volatile long seen = counter;
                    (void)seen;
                    readers.fetch_sub(1);
                }
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_FALSE(violated);
    long expected = 0;
    for (int t = 0; t < 6; ++t)
        for (int i = 0; i < 2000; ++i)
            expected += (i + t) % 3 == 0;
    EXPECT_EQ(counter, expected);
}

}  // namespace

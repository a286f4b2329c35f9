// The scene lock's grant rule, driven step by step: threads are ordered by waiting for
// the queue's own count of waiting requests, never by sleeping.
#include "base/read_write_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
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

TEST_F(QueueScenario, WriterReleaseWithWriterReaderWriterWaitingGrantsOnlyTheFirstWriter)
{
    const size_t w0 = request(Kind::exclusive, "w0");
    const size_t w1 = request(Kind::exclusive, "w1");
    const size_t r = request(Kind::shared, "r");
    const size_t w2 = request(Kind::exclusive, "w2");

    finish(w0);
    settle(2);
    EXPECT_EQ(snapshot().back(), "w1");
    EXPECT_EQ(queue.waitingCount(), 2u);

    // The reader is compatible once w1 leaves; w2 must then wait for the reader.
    finish(w1);
    settle(3);
    EXPECT_EQ(snapshot().back(), "r");
    EXPECT_EQ(queue.waitingCount(), 1u);
    finish(r);
    settle(4);
    EXPECT_EQ(snapshot().back(), "w2");
    finish(w2);
}

TEST_F(QueueScenario, NewReaderOvertakesAWaitingWriterWhileReadersHold)
{
    const size_t r1 = request(Kind::shared, "r1");
    const size_t w = request(Kind::exclusive, "w");
    const size_t r2 = request(Kind::shared, "r2");
    EXPECT_TRUE(logged("r2"));
    EXPECT_EQ(queue.waitingCount(), 1u);

    finish(r1);
    EXPECT_FALSE(logged("w"));
    finish(r2);
    settle(3);
    finish(w);
}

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

// ReadWriteQueue: the one lock of the shared scene. Readers share it, writers hold it
// alone; a waiting writer is not overtaken, and after each writer the waiting readers go.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

// Grant rule, so that neither the editor nor the audio threads can be starved:
// - a shared request is granted at once unless a writer holds the scene or waits for it;
//   otherwise it waits (a busy audio thread would else keep a writer out for ever);
// - an exclusive request is granted at once when no one holds the scene, else it waits;
// - when a writer releases, every waiting reader is granted, also those queued behind
//   other waiting writers; only when no reader waits is the oldest waiting writer granted;
// - when the last reader releases, the oldest waiting writer is granted.
// Bounds: a writer at the head of the writers is granted as soon as the shared holds
// granted before its request have ended (no reader thread starts another block first);
// behind k writers, each reader thread is granted at most k more times. A reader waits for
// the shared holds that a waiting writer waits for and for one exclusive hold, never two.
//
// Not re-entrant: a thread that holds the scene (shared or exclusive) must not request it
// again before releasing; with a writer waiting, even a second shared request would wait
// for the thread's own first one. Releasing one hold and then asking for the other kind
// (a block's shared hold, then the update's exclusive one) is fine. [thread-safe]
class ReadWriteQueue {
public:
    enum class Kind : uint8_t { shared, exclusive };

    // One waiting request; it lives on the stack of the thread that waits, so waiting
    // allocates nothing (audio threads wait here).
    struct Request {
        Kind kind;
        std::condition_variable wakeup;
        bool granted = false;
        Request* next = nullptr;  // the next younger waiting request
    };

    ReadWriteQueue() = default;
    ReadWriteQueue(const ReadWriteQueue&) = delete;
    ReadWriteQueue& operator=(const ReadWriteQueue&) = delete;

    void acquireShared() { acquire(Kind::shared); }
    void acquireExclusive() { acquire(Kind::exclusive); }
    void releaseShared() { release(Kind::shared); }
    void releaseExclusive() { release(Kind::exclusive); }

    // Number of requests waiting now; lets tests order threads without sleeping.
    size_t waitingCount();
    // Test hook: called under the queue's mutex just before a request starts to wait.
    void setWaitHook(std::function<void(Kind)> hook);

private:
    void acquire(Kind kind);
    void release(Kind kind);
    void grantWaiting(bool writerLeft);  // with `mutex` held
    void grant(Request*& link);  // unlinks *link, counts it as a holder, wakes it

    std::mutex mutex;
    int32_t holders[2] = {0, 0};  // shared, exclusive
    Request* oldest = nullptr;  // waiting requests, oldest first, linked by `next`
    size_t waitingCounts[2] = {0, 0};  // waiting requests per kind
    std::function<void(Kind)> waitHook;
};

// Holds the scene shared for its lifetime, so every path out of a read releases it.
class SharedHold {
public:
    explicit SharedHold(ReadWriteQueue& q) : queue(q) { queue.acquireShared(); }
    ~SharedHold() { queue.releaseShared(); }
    SharedHold(const SharedHold&) = delete;
    SharedHold& operator=(const SharedHold&) = delete;

private:
    ReadWriteQueue& queue;
};

// Holds the scene exclusive for its lifetime, so every path out of a write releases it.
class ExclusiveHold {
public:
    explicit ExclusiveHold(ReadWriteQueue& q) : queue(q) { queue.acquireExclusive(); }
    ~ExclusiveHold() { queue.releaseExclusive(); }
    ExclusiveHold(const ExclusiveHold&) = delete;
    ExclusiveHold& operator=(const ExclusiveHold&) = delete;

private:
    ReadWriteQueue& queue;
};

// ReadWriteQueue: the one lock of the shared scene. Readers share it, writers hold it
// alone; requests that cannot be granted at once wait first-in-first-out.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

// Grant rule: a new request is granted at once when it conflicts with no holder (waiting
// requests are not consulted, so readers may overtake a waiting writer). Each release walks
// the waiting requests from the oldest and grants every one compatible with the holders,
// counting each grant at once. Not re-entrant. [thread-safe]
class ReadWriteQueue {
public:
    enum class Kind : uint8_t { shared, exclusive };

    struct Request {
        Kind kind;
        std::shared_ptr<std::condition_variable> wakeup;
        bool granted = false;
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
    bool compatible(Kind kind) const;
    void grantWaiting();  // with `mutex` held

    std::mutex mutex;
    int32_t holders[2] = {0, 0};  // shared, exclusive
    std::deque<std::shared_ptr<Request>> waiting;  // oldest first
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

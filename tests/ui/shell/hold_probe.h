// HoldProbe: tells which hold the scene's queue is under right now (none, shared, exclusive) by
// requests from other threads, so tests can check the holds around the shell's calls.
#pragma once

#include "base/read_write_queue.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

enum class HoldState { free, shared, exclusive };

// A request that has to wait stays waiting until the holder releases, and ends then; the probe
// joins those threads when it goes, so it must go after every hold has ended.
class HoldProbe {
public:
    explicit HoldProbe(ReadWriteQueue& queue_) : queue(queue_) { }
    ~HoldProbe()
    {
        for (std::thread& t : threads)
            t.join();
    }
    HoldProbe(const HoldProbe&) = delete;
    HoldProbe& operator=(const HoldProbe&) = delete;

    HoldState state()
    {
        settle();
        // A request of an earlier call that still waits is held up by the same hold as then
        // (that hold's end would have granted it); a new shared request would only queue
        // behind such a waiting exclusive one.
        for (const auto& flag : finished)
            if (!*flag)
                return last;
        if (!grantedAtOnce(ReadWriteQueue::Kind::shared))
            return last = HoldState::exclusive;
        if (!grantedAtOnce(ReadWriteQueue::Kind::exclusive))
            return last = HoldState::shared;
        return last = HoldState::free;
    }

private:
    // Waits until every earlier request is finished or waiting: one that was granted when a hold
    // ended may still hold the queue for a moment, and would be taken for the caller's hold.
    void settle()
    {
        for (;;) {
            size_t pending = 0;
            for (const auto& flag : finished)
                pending += *flag ? 0 : 1;
            if (pending == 0 || queue.waitingCount() >= pending)
                return;
            std::this_thread::yield();
        }
    }

    // Another thread asks for `kind`: true once it has been granted (and released), false once
    // it is seen waiting. No sleeps: the queue's waiting count tells.
    bool grantedAtOnce(ReadWriteQueue::Kind kind)
    {
        const size_t waitingBefore = queue.waitingCount();
        auto granted = std::make_shared<std::atomic<bool>>(false);
        finished.push_back(granted);
        threads.emplace_back([this, kind, granted] {
            // Reported only once released again, so that the next request does not meet it.
            if (kind == ReadWriteQueue::Kind::shared) {
                queue.acquireShared();
                queue.releaseShared();
            } else {
                queue.acquireExclusive();
                queue.releaseExclusive();
            }
            *granted = true;
        });
        for (;;) {
            if (*granted)
                return true;
            if (queue.waitingCount() > waitingBefore)
                return false;
            std::this_thread::yield();
        }
    }

    ReadWriteQueue& queue;
    HoldState last = HoldState::free;
    std::vector<std::thread> threads;
    std::vector<std::shared_ptr<std::atomic<bool>>> finished;  // one per thread
};

// The simulation budget under several audio threads at once: every step they take together
// is paid from what the shared bucket earned, and the bucket stays within its bounds.
#include "acoustics/simulation_budget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

constexpr int64_t kStepNanos = 100000;  // 0.1 ms a step
constexpr double kBlockSeconds = 512 / 48000.0;
constexpr int64_t kBlockNanos = static_cast<int64_t>(kBlockSeconds * 1e9);
constexpr int64_t kShareNanos = kBlockNanos / 4;

// Each thread keeps its own time: a reading advances it by one step's cost, and a round of
// blocks starts it at the round's moment. `latest` is the furthest any thread has been, so
// the bucket can have earned at most a quarter of it.
std::atomic<int64_t> latest {0};
thread_local int64_t localNow = 0;

int64_t threadClock()
{
    localNow += kStepNanos;
    int64_t seen = latest.load();
    while (seen < localNow && !latest.compare_exchange_weak(seen, localNow)) { }
    return localNow;
}

// The threads' blocks go round by round, as a host's cycles do, each round starting a block
// after the last: the threads' times are then one clock's, each thread's steps running on
// a core of its own.
struct RoundBarrier {
    explicit RoundBarrier(int threads_) : threads(threads_) { }
    void arrive()
    {
        const int round = generation.load();
        if (arrived.fetch_add(1) + 1 == threads) {
            arrived.store(0);
            generation.fetch_add(1);
            return;
        }
        while (generation.load() == round)
            std::this_thread::yield();
    }
    const int threads;
    std::atomic<int> arrived {0};
    std::atomic<int> generation {0};
};

struct ThreadCount {
    int64_t steps = 0;
    int64_t beyondShare = 0;  // blocks whose steps beyond the first outran the share
    int64_t outOfBounds = 0;  // blocks after which the bucket was outside [-share, share]
};

TEST(SimulationBudgetThreads, StepsOfAllThreadsTogetherArePaidFromWhatTheBucketEarned)
{
    constexpr int kThreads = 4;
    constexpr int kBlocks = 3000;
    constexpr int kStepsWanted = 40;  // each block would run this many: more than its share
    latest = 0;
    localNow = 0;
    SimulationBudget budget(threadClock);
    const int64_t start = latest.load();

    std::vector<ThreadCount> counts(kThreads);
    std::vector<std::thread> threads;
    RoundBarrier barrier(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&budget, &counts, &barrier, t] {
            localNow = 0;
            ThreadCount& count = counts[static_cast<size_t>(t)];
            for (int b = 0; b < kBlocks; ++b) {
                barrier.arrive();
                localNow = std::max(localNow, (b + 1) * kBlockNanos);
                BlockShare share(budget, kBlockSeconds, kThreads);
                const int64_t blockStart = share.lastTime;
                // The block's first step is one its refresh needs, taken on credit.
                for (int s = 0; s < kStepsWanted && share.mayRun(s == 0, false); ++s)
                    share.charge();
                count.steps += share.steps;
                if (share.steps > 1 && share.lastTime - blockStart > kShareNanos)
                    ++count.beyondShare;
                const int64_t held = budget.available();
                if (held > kShareNanos || held < -kShareNanos)
                    ++count.outOfBounds;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    int64_t steps = 0;
    for (const ThreadCount& count : counts) {
        steps += count.steps;
        EXPECT_EQ(count.beyondShare, 0);
        EXPECT_EQ(count.outOfBounds, 0);
    }
    const double earned = budget.fraction * static_cast<double>(latest.load() - start);
    const double charged = static_cast<double>(steps * kStepNanos);
    // Paid from the earnings, less what is still held, give or take one share of forgiven
    // debt and one step per thread in flight.
    EXPECT_LE(charged, earned - static_cast<double>(budget.available()) + kShareNanos + kThreads * kStepNanos);
    // And the threads did get what was earned: the bucket does not starve them.
    EXPECT_GE(charged, 0.5 * earned);
}

}  // namespace

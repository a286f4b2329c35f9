// SimulationBudget: bounds the time the audio threads spend on simulation steps, per block
// and for the whole process, so an edit that restarts simulations never overruns a block.
#pragma once

#include <atomic>
#include <cstdint>

// Nanoseconds of a monotonic clock. Injectable, so tests drive the budget with a fake clock.
using BudgetClock = int64_t (*)();

// steady_clock in nanoseconds. [thread-safe]
int64_t steadyClockNanos();
// Always 0: a budget on this clock finds every step free, so it bounds nothing. [thread-safe]
int64_t stoppedClock();

// The process-wide budget: a token bucket of simulation time shared by every audio thread.
//
// It earns `fraction` of the wall time that passes (a quarter: one block's share per block
// duration) and holds at most one block's share, so the steps of every instance in one host
// cycle add up to at most about two shares: what was saved before the cycle plus what the
// cycle earns, plus the steps no block may go without (see BlockShare). A step a block may
// do without starts only after taking its expected cost (the last step's) out of the bucket,
// so threads checking at once cannot both spend the same time; after the step the
// difference to its measured time is settled. The steps a block cannot do without are
// taken on credit: debt is kept down to minus one share, so a storm of restarts cannot
// starve the steps after it for long.
//
// Two atomics and compare-and-swap loops that retry only when another thread changed the
// value in between: no lock, no allocation, no wait on another thread.
struct SimulationBudget {
    explicit SimulationBudget(BudgetClock clock = steadyClockNanos, double fraction = 0.25);

    // Adds what the wall time since the last refill earned, up to `capacity` nanoseconds.
    // [audio, any thread]
    void refill(int64_t now, int64_t capacity);
    // Takes `nanos` out when the bucket holds that much; whether it did. [audio, any thread]
    bool take(int64_t nanos);
    // Takes `nanos` out (gives back when negative), keeping the debt above -capacity.
    // [audio, any thread]
    void spend(int64_t nanos, int64_t capacity);
    int64_t available() const { return tokens.load(std::memory_order_relaxed); }
    // Another clock, the bucket empty and its stamp at the new clock's now.
    // [main, before any block draws]
    void setClock(BudgetClock clock);

    // Restarts are spread out so that their blocks, each a set-up and its first steps,
    // take at most `fraction` of the time: after one whose block cost `nanos` and ended at
    // `now`, the next may start once (1 - fraction) / fraction times that has passed.
    // [audio, any thread]
    bool restartMayStart(int64_t now) const { return now >= restartsFrom.load(std::memory_order_relaxed); }
    void restarted(int64_t now, int64_t nanos);

    BudgetClock clock;
    double fraction;  // of wall time earned as simulation time
    std::atomic<int64_t> tokens {0};  // ns
    std::atomic<int64_t> refilledAt;  // ns of `clock`
    std::atomic<int64_t> restartsFrom {0};  // ns of `clock`
};

// One audio block's share of simulation time: a quarter of the block's duration from the
// moment the block starts its steps, drawn from the process-wide budget. Made on the stack
// by the block and handed to every simulation it advances. [audio; one block, one thread]
//
// The share bounds only the steps that build the look-ahead. The steps without which this
// block's refresh would have to wait (its range not yet written) run whatever the share
// says: a refresh that falls behind the audio loses the response's tail for every sound
// played since the restart, and in an offline render, where wall time runs faster than
// the audio's, the bucket would hold the simulation back for good.
struct BlockShare {
    BlockShare(SimulationBudget& budget, double blockSeconds);

    // Whether a simulation that has run its first step of the block may start another: the
    // step, costing what the last one did, must end before the deadline, and the bucket must
    // hold its cost, which is then reserved for it.
    bool reserveStep();
    // Charges the step that began at `lastTime` and ended now, less what was reserved for
    // it; reads the clock once.
    void charge();
    // Charges other work of the block since `lastTime` (a restart's set-up), which the
    // process budget pays like a step's; reads the clock once.
    void chargeWork();

    SimulationBudget* budget;
    float blockSeconds;  // s: the range this block's refresh takes
    int64_t shareNanos;
    int64_t deadline;  // ns of the budget's clock
    int64_t lastTime;  // ns: when the last step ended (or the block's steps began)
    int64_t stepNanos = 0;  // the last step's cost
    int64_t reservedNanos = 0;  // taken for the step running now
    int32_t steps = 0;  // run in this block, over every simulation
};

// SimulationBudget: bounds the time the audio threads spend on simulation steps, per block
// and for the whole process, so an edit that restarts simulations never overruns a block.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// Nanoseconds of a monotonic clock. Injectable, so tests drive the budget with a fake clock.
using BudgetClock = int64_t (*)();

// steady_clock in nanoseconds. [thread-safe]
int64_t steadyClockNanos();
// Always 0: a budget on this clock finds every step free, so it bounds nothing. [thread-safe]
int64_t stoppedClock();

// The process-wide budget: a token bucket of simulation time shared by every audio thread.
//
// It earns `fraction` of the time that passes (a quarter: one block's share per block
// duration) and holds at most one block's share. Time is the wall clock's, or in a render
// faster than real time the process's audio time, which every block moves on by its
// duration divided by the instances playing: such a render earns by its audio as playback
// does by the wall clock.
// A part of a step that builds the look-ahead starts only after taking its expected cost
// out of the bucket, so threads checking at once cannot both spend the same time; after
// the part, the difference to its measured time is settled. A part this block's refresh
// cannot do without is taken on credit while the bucket holds more than minus half a
// share; debt is kept down to minus one share, so a storm of restarts cannot starve the
// steps after it for long. So the parts of every instance in one host cycle add up to
// about what was saved before it, what it earns and half a share.
//
// Atomics and compare-and-swap loops that retry only when another thread changed the
// value in between: no lock, no allocation, no wait on another thread.
struct SimulationBudget {
    explicit SimulationBudget(BudgetClock clock = steadyClockNanos, double fraction = 0.25);

    // Adds what the time since the last refill earned, up to `capacity` nanoseconds; `now`
    // is the wall clock's, or the audio time in a render. [audio, any thread]
    void refill(int64_t now, int64_t capacity);
    // Takes `nanos` out when the bucket holds that much; whether it did. [audio, any thread]
    bool take(int64_t nanos);
    // Takes `nanos` out on credit when the bucket holds more than -`floor`; whether it did.
    // [audio, any thread]
    bool takeOnCredit(int64_t nanos, int64_t floor);
    // Takes `nanos` out (gives back when negative), keeping the debt above -capacity.
    // [audio, any thread]
    void spend(int64_t nanos, int64_t capacity);
    int64_t available() const { return tokens.load(std::memory_order_relaxed); }
    // Moves the audio time on by `nanos` from no earlier than `now`; the new audio time.
    // [audio, any thread]
    int64_t advanceAudio(int64_t now, int64_t nanos);
    // Another clock, the bucket empty and its stamps at the new clock's now.
    // [main, before any block draws]
    void setClock(BudgetClock clock);

    // Restarts are spread out so that their blocks, each a set-up and its first steps,
    // take at most `fraction` of the time: after one whose block cost `nanos` and ended at
    // `now`, the next may start once (1 - fraction) / fraction times that has passed.
    // [audio, any thread]
    bool restartMayStart(int64_t now) const { return now >= restartsFrom.load(std::memory_order_relaxed); }
    void restarted(int64_t now, int64_t nanos);

    // What the parts of steps have cost lately, a block's first estimate. [audio, any thread]
    int64_t partEstimate() const { return partNanos.load(std::memory_order_relaxed); }
    void notePart(int64_t nanos);

    BudgetClock clock;
    double fraction;  // of the time earned as simulation time
    std::atomic<int64_t> tokens {0};  // ns
    std::atomic<int64_t> refilledAt;  // ns of `clock`, or of audio time in a render
    std::atomic<int64_t> audioTime;  // ns of `clock`'s scale
    std::atomic<int64_t> restartsFrom {0};  // ns of `clock`
    std::atomic<int64_t> partNanos {0};  // ns
};

// One audio block's share of simulation time: a quarter of the block's duration from the
// moment the block starts its steps, drawn from the process-wide budget. Made on the stack
// by the block and handed to every simulation it advances. [audio; one block, one thread]
//
// The share bounds the parts that build the look-ahead. Those this block's refresh needs
// (its range not yet written) draw on credit from the process's budget; when it is spent,
// the refresh waits a block, and the convolver plays on what its partitions hold, the
// previous response where the new one has not come in. Two kinds run whatever the budget
// says: those of a source's first response, which has nothing before it to play (a new
// source would be silent meanwhile), and those of a render faster than real time, which
// no block can overrun; so such a render hears what the scene holds, as it would unbudgeted.
struct BlockShare {
    // `players`: the instances whose blocks make one host cycle.
    BlockShare(SimulationBudget& budget, double blockSeconds, size_t players = 1);

    // Whether a simulation may run the next part of a step, costing what the last one did:
    // `critical` when this block's refresh needs it, `firstResponse` when the source has
    // nothing else to play. A look-ahead part must end before the deadline and find its
    // cost in the bucket, which is then reserved for it.
    bool mayRun(bool critical, bool firstResponse);
    // Charges the part that began at `lastTime` and ended now, less what was reserved for
    // it; reads the clock once.
    void charge();
    // Charges other work of the block since `lastTime` (a restart's set-up), which the
    // process budget pays like a part's; reads the clock once.
    void chargeWork();

    SimulationBudget* budget;
    float blockSeconds;  // s: the range this block's refresh takes
    int64_t shareNanos;
    int64_t deadline;  // ns of the budget's clock
    int64_t lastTime;  // ns: when the last part ended (or the block's steps began)
    int64_t stepNanos = 0;  // the last part's cost
    int64_t reservedNanos = 0;  // taken for the part running now
    int32_t steps = 0;  // parts run in this block, over every simulation
    bool aheadOfRealTime = false;  // the process's audio runs ahead of the wall clock
};

// The simulation budget: the lock-free token bucket shared by the audio threads and the
// per-block share that every simulation step of a block is checked against.
#include "acoustics/simulation_budget.h"

#include <algorithm>
#include <chrono>

int64_t steadyClockNanos()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t stoppedClock()
{
    return 0;
}

SimulationBudget::SimulationBudget(BudgetClock clock_, double fraction_)
    : clock(clock_), fraction(fraction_), refilledAt(clock_()), audioTime(refilledAt.load())
{
}

void SimulationBudget::setClock(BudgetClock clock_)
{
    clock = clock_;
    tokens.store(0, std::memory_order_relaxed);
    refilledAt.store(clock(), std::memory_order_relaxed);
    audioTime.store(refilledAt.load(std::memory_order_relaxed), std::memory_order_relaxed);
    restartsFrom.store(0, std::memory_order_relaxed);
}

void SimulationBudget::refill(int64_t now, int64_t capacity)
{
    int64_t last = refilledAt.load(std::memory_order_relaxed);
    // Whoever moves the stamp earns the interval; a thread that loses the race leaves its
    // part to the next refill, so no interval counts twice.
    if (now <= last || !refilledAt.compare_exchange_strong(last, now, std::memory_order_relaxed))
        return;
    const int64_t earned = static_cast<int64_t>(static_cast<double>(now - last) * fraction);
    int64_t held = tokens.load(std::memory_order_relaxed);
    for (;;) {
        const int64_t target = std::min(std::max(held, -capacity) + earned, capacity);
        if (target <= held)
            return;  // full already, maybe by a longer block's larger capacity
        if (tokens.compare_exchange_weak(held, target, std::memory_order_relaxed))
            return;
    }
}

bool SimulationBudget::take(int64_t nanos)
{
    int64_t held = tokens.load(std::memory_order_relaxed);
    while (held >= nanos)
        if (tokens.compare_exchange_weak(held, held - nanos, std::memory_order_relaxed))
            return true;
    return false;
}

bool SimulationBudget::takeOnCredit(int64_t nanos, int64_t floor)
{
    int64_t held = tokens.load(std::memory_order_relaxed);
    while (held > -floor)
        if (tokens.compare_exchange_weak(held, held - nanos, std::memory_order_relaxed))
            return true;
    return false;
}

int64_t SimulationBudget::advanceAudio(int64_t now, int64_t nanos)
{
    int64_t held = audioTime.load(std::memory_order_relaxed);
    for (;;) {
        const int64_t target = std::max(held, now) + std::max<int64_t>(nanos, 0);
        if (audioTime.compare_exchange_weak(held, target, std::memory_order_relaxed))
            return target;
    }
}

void SimulationBudget::notePart(int64_t nanos)
{
    // A rough running mean; threads racing here only lose one another's sample.
    const int64_t held = partNanos.load(std::memory_order_relaxed);
    partNanos.store(held + (nanos - held) / 8, std::memory_order_relaxed);
}

void SimulationBudget::restarted(int64_t now, int64_t nanos)
{
    const double wait =
        fraction > 0 ? static_cast<double>(std::max<int64_t>(nanos, 0)) * (1 - fraction) / fraction : 1e18;
    const int64_t from = now + static_cast<int64_t>(std::min(wait, 1e18));
    int64_t held = restartsFrom.load(std::memory_order_relaxed);
    while (held < from && !restartsFrom.compare_exchange_weak(held, from, std::memory_order_relaxed)) { }
}

void SimulationBudget::spend(int64_t nanos, int64_t capacity)
{
    int64_t held = tokens.load(std::memory_order_relaxed);
    for (;;) {
        const int64_t target = std::max(held - nanos, std::min(held, -capacity));
        if (tokens.compare_exchange_weak(held, target, std::memory_order_relaxed))
            return;
    }
}

// A render runs ahead of the wall clock by more than playback's cycle ever does.
constexpr int64_t kAheadMarginNanos = 20'000'000;

BlockShare::BlockShare(SimulationBudget& budget_, double blockSeconds_, size_t players)
    : budget(&budget_), blockSeconds(static_cast<float>(blockSeconds_)),
      shareNanos(static_cast<int64_t>(std::max(blockSeconds_, 0.0) * 0.25e9))
{
    lastTime = budget->clock();
    deadline = lastTime + shareNanos;
    const int64_t blockNanos = static_cast<int64_t>(std::max(blockSeconds_, 0.0) * 1e9);
    const int64_t audio =
        budget->advanceAudio(lastTime, blockNanos / static_cast<int64_t>(std::max<size_t>(players, 1)));
    aheadOfRealTime = audio - lastTime > 2 * blockNanos + kAheadMarginNanos;
    // Playback earns by the wall clock, as the cycle's time passes; a render by its audio.
    budget->refill(aheadOfRealTime ? audio : lastTime, shareNanos);
    stepNanos = budget->partEstimate();
}

void BlockShare::chargeWork()
{
    const int64_t now = budget->clock();
    budget->spend(std::max<int64_t>(now - lastTime, 0), shareNanos);
    lastTime = now;
}

bool BlockShare::mayRun(bool critical, bool firstResponse)
{
    if (critical && (firstResponse || aheadOfRealTime)) {
        reservedNanos = 0;
        return true;
    }
    if (critical) {
        if (!budget->takeOnCredit(stepNanos, shareNanos / 2))
            return false;
    } else if (lastTime + stepNanos > deadline || !budget->take(stepNanos)) {
        return false;
    }
    reservedNanos = stepNanos;
    return true;
}

void BlockShare::charge()
{
    const int64_t now = budget->clock();
    stepNanos = std::max<int64_t>(now - lastTime, 0);
    lastTime = now;
    ++steps;
    budget->notePart(stepNanos);
    budget->spend(stepNanos - reservedNanos, shareNanos);
    reservedNanos = 0;
}

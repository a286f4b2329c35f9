// Particle-tracer benchmark: steps and audio blocks after each restart of a source, in the
// default scene and in a 2 x 2 m room, the steady audio block, and edits under the budget.
#include "acoustics/simulation_budget.h"
#include "acoustics/source_simulation.h"
#include "base/random.h"
#include "dsp/convolution_channel.h"
#include "engine/controller.h"
#include "engine/object_stock.h"
#include "engine/source_objects.h"
#include "pin_cpu.h"

#include <sched.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kFrames = 512;
constexpr float kRate = 48000;
constexpr double kBlockSeconds = kFrames / static_cast<double>(kRate);
constexpr double kGoalStepMs = 1.0;
constexpr double kGoalSteadyPercent = 1.0;
// Far more blocks than any restart needs (7.5 s of response is about 700 blocks).
constexpr int kBlockLimit = 20000;
constexpr int kSteadyCycles = 400;
// Blocks of the first restart, which also lays out the convolvers; its worst block is the first.
constexpr int kFirstRestartBlocks = 20;

struct Options {
    bool quick = false;
    int cpu = -1;
    int restarts = 5;
    int steadyBlocks = 2000;
    int singleSteps = 1000;  // steps timed one per call, per restart
    // Cycles watched after an edit of 8 instances or a microphone: a quick run stops there,
    // well after the worst cycle, before the responses are complete.
    int crowdCycles = kBlockLimit;
};

double threadCpuSeconds()
{
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

double wallSeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The budget's clock in these runs: the steady clock plus the idle time a host would leave
// between cycles. Cycles run back to back here; after each, the clock is moved on to where
// the next cycle would start in real time, so the budget earns what it would in a host.
std::atomic<int64_t> idleNanos {0};

int64_t pacedClock()
{
    return steadyClockNanos() + idleNanos.load(std::memory_order_relaxed);
}

BudgetClock benchClock = pacedClock;

// Ends a cycle that began at `startNanos` (steady clock) and lasts `blockSeconds` in a host.
void finishCycle(int64_t startNanos, double blockSeconds)
{
    const int64_t used = steadyClockNanos() - startNanos;
    const int64_t cycle = static_cast<int64_t>(blockSeconds * 1e9);
    if (used < cycle)
        idleNanos.fetch_add(cycle - used, std::memory_order_relaxed);
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

double minimum(const std::vector<double>& v)
{
    return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
}

double maximum(const std::vector<double>& v)
{
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

// A fixed generator, so every run feeds the same input.
struct Noise {
    uint64_t s;
    float next()  // uniform in [-0.1, 0.1)
    {
        s += 0x9E3779B97F4A7C15ull;
        uint64_t z = s;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        return static_cast<float>(static_cast<double>(z >> 40) / 8388608.0 - 1.0) * 0.1f;
    }
};

// One plug-in instance's view of a Controller: its owner id and one block's buffers.
class Instance {
public:
    Instance() : controller(std::make_unique<Controller>()), outputs(8, std::vector<float>(kFrames))
    {
        controller->simulationBudget.setClock(benchClock);
        controller->attachInstance();  // as a plug-in instance made on the main thread
        owner = controller->registerOwner(1);
        Noise noise {12345};
        input.resize(kFrames);
        for (float& v : input)
            v = noise.next();
        for (auto& out : outputs)
            outputPointers.push_back(out.data());
    }

    Controller& scene() { return *controller; }

    // One audio block: CPU and wall seconds it took.
    void block(double& cpu, double& wall)
    {
        const float* inputs[1] = {input.data()};
        const int64_t start = steadyClockNanos();
        const double w0 = wallSeconds();
        const double c0 = threadCpuSeconds();
        controller->process(inputs, outputPointers.data(), kFrames, owner);
        cpu = threadCpuSeconds() - c0;
        wall = wallSeconds() - w0;
        finishCycle(start, kBlockSeconds);
    }

    SourceSimulation* simulation() const
    {
        return controller->simulations.empty() ? nullptr : controller->simulations[0];
    }

    // The simulation is done and the convolver has every written range of every response.
    bool complete() const
    {
        const SourceSimulation* s = simulation();
        if (s == nullptr || s->active)
            return false;
        for (const MicModel& mic : controller->room.mics) {
            const ConvolutionChannel* ch = mic.channels.empty() ? nullptr : mic.channels[0];
            if (ch != nullptr && ch->writtenTime - ch->refreshedTime > static_cast<float>(kBlockSeconds))
                return false;
        }
        return true;
    }

    // What an edit does to restart the source: dirty, and set up in the next block.
    void restart()
    {
        ExclusiveHold hold(controller->room.queue);
        controller->room.markSourcesForSetup();
    }

private:
    std::unique_ptr<Controller> controller;
    uint32_t owner = 0;
    std::vector<float> input;
    std::vector<std::vector<float>> outputs;
    std::vector<float*> outputPointers;
};

// The default walls replaced by a 2 x 2 m square around the source, the microphones moved
// inside it, as the editor would do it. [before the first block]
void makeSmallRoom(Controller& c)
{
    ExclusiveHold hold(c.room.queue);
    for (WallModel& wall : c.room.walls)
        wall.deleteMark = 1;
    c.room.removeMarked(c.simulations);
    c.markEdit(SceneChange::recordsDeleted);
    const Pos corners[4] = {Pos(-1, -1), Pos(1, -1), Pos(1, 1), Pos(-1, 1)};
    for (int i = 0; i < 4; ++i)
        c.room.addWall({corners[i], 0}, {corners[(i + 1) % 4], 0});
    c.markEdit(SceneChange::wallAdded);
    c.room.mics[0].pos = Pos(-0.5f, -0.5f);
    c.room.mics[1].pos = Pos(0.5f, -0.5f);
    c.markEdit(SceneChange::micsMoved);
}

// Audio blocks from one restart until the responses are complete.
struct RestartRun {
    double steps = 0;  // simulation steps when the simulation went inactive
    double blocksToInactive = 0;
    double blocksToComplete = 0;
    double blocksWithSteps = 0;
    double mostStepsInBlock = 0;
    double worstBlockWallMs = 0;
    double worstBlockCpuMs = 0;
    double meanActiveBlockCpuMs = 0;  // over the blocks to inactive
    double meanBlockCpuMs = 0;  // over the blocks to completion
    double cpuMs = 0;  // all those blocks together
};

// Runs blocks until the responses are complete, or for `blockLimit` blocks.
RestartRun runRestart(Instance& instance, int blockLimit = kBlockLimit)
{
    RestartRun run;
    instance.restart();
    int32_t stepsBefore = 0;  // the set-up in the first block starts the count from 0
    bool inactive = false;
    int blocks = 0;
    for (int b = 0; b < blockLimit; ++b) {
        double cpu = 0, wall = 0;
        instance.block(cpu, wall);
        const SourceSimulation* s = instance.simulation();
        const int32_t stepsNow = s != nullptr ? s->stepCount : 0;
        const int32_t steps = stepsNow - stepsBefore;
        stepsBefore = stepsNow;
        blocks = b + 1;
        run.cpuMs += 1e3 * cpu;
        run.worstBlockCpuMs = std::max(run.worstBlockCpuMs, 1e3 * cpu);
        run.worstBlockWallMs = std::max(run.worstBlockWallMs, 1e3 * wall);
        if (steps > 0)
            run.blocksWithSteps += 1;
        run.mostStepsInBlock = std::max(run.mostStepsInBlock, static_cast<double>(steps));
        if (!inactive && s != nullptr && !s->active) {
            inactive = true;
            run.steps = stepsNow;
            run.blocksToInactive = b + 1;
            run.meanActiveBlockCpuMs = run.cpuMs / run.blocksToInactive;
        }
        if (instance.complete()) {
            run.blocksToComplete = b + 1;
            break;
        }
    }
    run.meanBlockCpuMs = blocks > 0 ? run.cpuMs / blocks : 0;
    return run;
}

// The steps of one restart run back to back, outside the audio blocks.
struct DirectRun {
    double steps = 0;
    double setupMs = 0;
    double stepsMs = 0;  // all steps
    std::vector<double> stepMs;  // each step on its own
};

// Runs one restart's set-up and every step it needs in one go, then again one step per call,
// to see the dearest step. The convolver is not involved, so no step waits for a refresh.
// Leaves the channels freshly written and unrefreshed.
DirectRun runDirect(Instance& instance, int singleSteps)
{
    Controller& c = instance.scene();
    SourceSimulation& s = *instance.simulation();
    const SourceModel& source = c.room.sources[0];
    const float irSeconds = c.room.mics[0].channels[0]->irSeconds;
    SharedHold hold(c.room.queue);
    DirectRun run;

    double t0 = threadCpuSeconds();
    s.setup(source, c.room, c.bins, 0, c.sampleRate);
    double t1 = threadCpuSeconds();
    // Refreshed times stay 0, so a look-ahead of the response length asks for every step
    // up to the point where the simulation ends by itself.
    s.advance(c.atmosphere, 0, irSeconds, c.sampleRate);
    double t2 = threadCpuSeconds();
    run.steps = s.stepCount;
    run.setupMs = 1e3 * (t1 - t0);
    run.stepsMs = 1e3 * (t2 - t1);

    // One step per call: the step limit lets exactly one more step run; a look-ahead past
    // the response length keeps the written times, which the limit fills in, from stopping it.
    const int32_t limit = s.maxSteps;
    s.setup(source, c.room, c.bins, 0, c.sampleRate);
    const int32_t count = std::min(static_cast<int32_t>(run.steps), static_cast<int32_t>(singleSteps));
    for (int32_t k = 1; k <= count; ++k) {
        s.maxSteps = k;
        t0 = threadCpuSeconds();
        s.advance(c.atmosphere, 0, irSeconds + 1.0f, c.sampleRate);
        run.stepMs.push_back(1e3 * (threadCpuSeconds() - t0));
    }
    s.maxSteps = limit;
    return run;
}

void printRow(const char* label, const std::vector<double>& values, const char* format, const char* goal = "")
{
    std::printf("  %-40s", label);
    std::printf(format, minimum(values));
    std::printf(format, median(values));
    std::printf("  %s\n", goal);
}

template <typename Run>
std::vector<double> column(const std::vector<Run>& runs, double Run::*field)
{
    std::vector<double> v;
    for (const Run& r : runs)
        v.push_back(r.*field);
    return v;
}

void benchScene(const char* title, bool smallRoom, const Options& o)
{
    seedRandom(1);
    Instance instance;
    if (smallRoom)
        makeSmallRoom(instance.scene());
    Controller& c = instance.scene();

    // The first restart also lays out the convolvers and sizes every table: not counted.
    // The next restart begins before it is done, as an edit may come at any time.
    const RestartRun first = runRestart(instance, kFirstRestartBlocks);

    std::vector<RestartRun> runs;
    for (int r = 0; r < o.restarts; ++r)
        runs.push_back(runRestart(instance));

    std::vector<double> steadyCpuMs;
    double steadyWorstWallMs = 0;
    for (int b = 0; b < o.steadyBlocks; ++b) {
        double cpu = 0, wall = 0;
        instance.block(cpu, wall);
        steadyCpuMs.push_back(1e3 * cpu);
        steadyWorstWallMs = std::max(steadyWorstWallMs, 1e3 * wall);
    }
    double steadySum = 0;
    for (double v : steadyCpuMs)
        steadySum += v;
    const double steadyMeanMs = steadyCpuMs.empty() ? 0 : steadySum / static_cast<double>(steadyCpuMs.size());

    std::vector<DirectRun> direct;
    std::vector<double> perStepMs, allStepMs;
    for (int r = 0; r < o.restarts; ++r) {
        direct.push_back(runDirect(instance, o.singleSteps));
        const DirectRun& d = direct.back();
        perStepMs.push_back(d.steps > 0 ? d.stepsMs / d.steps : 0);
        allStepMs.insert(allStepMs.end(), d.stepMs.begin(), d.stepMs.end());
    }
    std::vector<double> restartCpuMs;
    for (const DirectRun& d : direct)
        restartCpuMs.push_back(d.setupMs + d.stepsMs);

    const double blockMs = 1e3 * kBlockSeconds;
    std::printf("\n%s: %zu walls, %zu microphones, 1 source; %d counted restart%s\n", title, c.room.walls.size(),
                c.room.mics.size(), o.restarts, o.restarts == 1 ? "" : "s");
    std::printf("  %-40s%12s%12s\n", "", "min", "median");
    std::printf(" steps, run back to back outside the audio blocks:\n");
    const std::string limit = "(limit " + std::to_string(c.simulations[0]->maxSteps) + ")";
    char stepGoal[64];
    std::snprintf(stepGoal, sizeof stepGoal, "goal: at most %.0f ms per step", kGoalStepMs);
    printRow("simulation steps until inactive", column(direct, &DirectRun::steps), "%12.0f", limit.c_str());
    printRow("CPU per step, ms (mean of the restart)", perStepMs, "%12.4f", stepGoal);
    printRow("CPU of the set-up, ms", column(direct, &DirectRun::setupMs), "%12.4f");
    printRow("CPU per restart (set-up and all steps), ms", restartCpuMs, "%12.2f");
    std::printf("  %-40s%12.4f%12.4f  (over %zu single steps: max %.4f)\n", "CPU of one step alone, ms",
                minimum(allStepMs), median(allStepMs), allStepMs.size(), maximum(allStepMs));
    std::printf(" audio blocks (Controller::process, %u frames at %.0f Hz = %.3f ms) after a restart:\n", kFrames,
                static_cast<double>(kRate), blockMs);
    printRow("simulation steps until inactive", column(runs, &RestartRun::steps), "%12.0f");
    printRow("blocks until inactive", column(runs, &RestartRun::blocksToInactive), "%12.0f");
    printRow("blocks until complete (all refreshed)", column(runs, &RestartRun::blocksToComplete), "%12.0f");
    printRow("blocks that ran steps", column(runs, &RestartRun::blocksWithSteps), "%12.0f");
    printRow("most steps in one block", column(runs, &RestartRun::mostStepsInBlock), "%12.0f");
    printRow("worst block, wall ms", column(runs, &RestartRun::worstBlockWallMs), "%12.3f");
    printRow("worst block, CPU ms", column(runs, &RestartRun::worstBlockCpuMs), "%12.3f");
    printRow("mean block to inactive, CPU ms", column(runs, &RestartRun::meanActiveBlockCpuMs), "%12.4f");
    printRow("mean block to completion, CPU ms", column(runs, &RestartRun::meanBlockCpuMs), "%12.4f");
    printRow("all blocks to completion, CPU ms", column(runs, &RestartRun::cpuMs), "%12.2f");
    std::printf("  %-40s%12.3f  (its first %d blocks: scene update, tables, convolver layout)\n",
                "first restart: worst block, wall ms", first.worstBlockWallMs, kFirstRestartBlocks);
    std::printf(" steady state, responses complete, %d blocks:\n", o.steadyBlocks);
    std::printf("  %-40s%12.4f%12.4f  mean %.4f, worst wall %.3f\n", "block, CPU ms", minimum(steadyCpuMs),
                median(steadyCpuMs), steadyMeanMs, steadyWorstWallMs);
    std::printf("  %-40s%12.3f%12.3f  mean %.3f; goal: well under %.0f %% of a core\n", "share of one core, %",
                100.0 * minimum(steadyCpuMs) / blockMs, 100.0 * median(steadyCpuMs) / blockMs,
                100.0 * steadyMeanMs / blockMs, kGoalSteadyPercent);
}

// ---------------------------------------------------------------------------------------
// Edits under the simulation budget: one Controller with up to 8 owners, as in a host where
// every plug-in instance shares the process's scene, cycles of one block of every owner.

constexpr int kOwnerCount = 8;
// Cycles watched after an instance joins or a microphone is added: the set-up with channels
// from the object stock happens in the first of them, or once the stock's worker has them.
constexpr int kJoinCycles = 20;

class Host {
public:
    explicit Host(uint32_t frames_) : frames(frames_), input(frames_), outputs(8, std::vector<float>(frames_))
    {
        controller.simulationBudget.setClock(benchClock);
        Noise noise {12345};
        for (float& v : input)
            v = noise.next();
        for (auto& out : outputs)
            outputPointers.push_back(out.data());
    }

    double blockSeconds() const { return frames / static_cast<double>(controller.sampleRate); }

    // As a plug-in instance joins: attached when made on the main thread (which stocks the
    // channels of its default source), registered in its first block.
    void addOwner()
    {
        controller.attachInstance();
        owners.push_back(controller.registerOwner(static_cast<uint32_t>(owners.size() + 1)));
    }

    // One host cycle: a block of each owner; the thread CPU seconds of the blocks together
    // (this machine may be shared: CPU time leaves out the time other programs took), and
    // their wall seconds.
    double cycle(double& wall)
    {
        const float* inputs[1] = {input.data()};
        const int64_t start = steadyClockNanos();
        const double c0 = threadCpuSeconds();
        for (uint32_t owner : owners)
            controller.process(inputs, outputPointers.data(), frames, owner);
        const double used = threadCpuSeconds() - c0;
        wall = 1e-9 * static_cast<double>(steadyClockNanos() - start);
        finishCycle(start, blockSeconds());
        return used;
    }

    // Every simulation written to its end, and every channel refreshed to it.
    bool written() const
    {
        for (size_t i = 0; i < controller.room.sources.size(); ++i)
            if (controller.room.sources[i].dirty || i >= controller.simulations.size() ||
                controller.simulations[i] == nullptr || controller.simulations[i]->active)
                return false;
        return true;
    }
    // Every source set up since the edit: the block of its set-up takes in the first range
    // of the new response, which the crossfade brings in from then on.
    bool begun() const
    {
        for (const SourceModel& source : controller.room.sources)
            if (source.dirty)
                return false;
        return true;
    }
    bool heard() const
    {
        if (!written())
            return false;
        for (const MicModel& mic : controller.room.mics)
            for (const ConvolutionChannel* ch : mic.channels)
                if (ch == nullptr || ch->refreshedTime < ch->irSeconds)
                    return false;
        return true;
    }

    Controller controller;
    uint32_t frames;
    std::vector<uint32_t> owners;

private:
    std::vector<float> input;
    std::vector<std::vector<float>> outputs;
    std::vector<float*> outputPointers;
};

// From one edit (or the first block) until every response is heard.
struct EditRun {
    double worstCycleMs = 0;  // CPU of the blocks of every owner in one cycle, summed
    double worstWallMs = 0;
    int worstCycleSteps = 0;  // simulation steps in the worst cycle
    int worstCycleSetups = 0;  // set-ups in the worst cycle
    double beginsMs = 0;  // audio time from the edit until every new response begins to be heard
    double worstBeginsMs = 0;  // of several edits
    double writtenMs = 0;  // audio time from the edit until the responses are fully written
    double heardMs = 0;  // ... until every channel's refresh has reached the response's end
};

EditRun runEdit(Host& host, int cycleLimit = kBlockLimit)
{
    EditRun run;
    const double blockMs = 1e3 * host.blockSeconds();
    const Controller& c = host.controller;
    std::vector<int32_t> stepsBefore;
    std::vector<uint8_t> dirtyBefore;
    for (int b = 1; b <= cycleLimit; ++b) {
        stepsBefore.assign(c.simulations.size(), 0);
        for (size_t i = 0; i < c.simulations.size(); ++i)
            stepsBefore[i] = c.simulations[i] != nullptr ? c.simulations[i]->stepCount : 0;
        dirtyBefore.clear();
        for (const SourceModel& source : c.room.sources)
            dirtyBefore.push_back(source.dirty);
        double wall = 0;
        const double cycleMs = 1e3 * host.cycle(wall);
        if (cycleMs > run.worstCycleMs) {
            run.worstCycleMs = cycleMs;
            run.worstCycleSteps = 0;
            run.worstCycleSetups = 0;
            for (size_t i = 0; i < c.simulations.size(); ++i) {
                const int32_t now = c.simulations[i] != nullptr ? c.simulations[i]->stepCount : 0;
                const int32_t before = i < stepsBefore.size() ? stepsBefore[i] : 0;
                // A set-up starts the count again.
                const bool setUp = i < dirtyBefore.size() && dirtyBefore[i] && !c.room.sources[i].dirty;
                run.worstCycleSteps += setUp || now < before ? now : now - before;
                run.worstCycleSetups += setUp ? 1 : 0;
            }
        }
        run.worstWallMs = std::max(run.worstWallMs, 1e3 * wall);
        if (run.beginsMs == 0 && host.begun())
            run.beginsMs = b * blockMs;
        if (run.writtenMs == 0 && host.written())
            run.writtenMs = b * blockMs;
        if (host.heard()) {
            run.heardMs = b * blockMs;
            break;
        }
    }
    return run;
}

void restartAll(Host& host)
{
    ExclusiveHold hold(host.controller.room.queue);
    host.controller.room.markSourcesForSetup();
}

// An edit as the editor makes one (an atmosphere knob turn): every source is marked, and
// each is set up at its own timer's next tick.
void editAll(Host& host)
{
    ExclusiveHold hold(host.controller.room.queue);
    host.controller.markEdit(SceneChange::atmosphere);
}

struct EditFigures {
    EditRun edit;  // one instance, edits through the editor at moments spread over the timer
    EditRun one;  // the worst block and the median times of the restarts of one instance
    EditRun all;  // 8 instances restarting in one cycle
    EditRun join;  // the kJoinCycles from a new instance's first block
    EditRun mic;  // from a microphone's addition
    EditRun steady;  // 8 instances once every response is in: the convolution alone
};

EditRun worstAndMedian(const std::vector<EditRun>& runs)
{
    EditRun r;
    r.worstCycleMs = maximum(column(runs, &EditRun::worstCycleMs));
    r.worstWallMs = maximum(column(runs, &EditRun::worstWallMs));
    for (const EditRun& run : runs) {
        if (run.worstCycleMs == r.worstCycleMs) {
            r.worstCycleSteps = run.worstCycleSteps;
            r.worstCycleSetups = run.worstCycleSetups;
        }
    }
    r.beginsMs = median(column(runs, &EditRun::beginsMs));
    r.writtenMs = median(column(runs, &EditRun::writtenMs));
    r.heardMs = median(column(runs, &EditRun::heardMs));
    return r;
}

EditFigures benchEdits(bool smallRoom, uint32_t frames, const Options& o)
{
    seedRandom(1);
    Host host(frames);
    if (smallRoom)
        makeSmallRoom(host.controller);
    EditFigures f;
    host.addOwner();
    runEdit(host, kFirstRestartBlocks);  // lays out the convolvers: not counted

    std::vector<EditRun> runs;
    for (int r = 0; r < o.restarts; ++r) {
        restartAll(host);
        runs.push_back(runEdit(host));
    }
    f.one = worstAndMedian(runs);

    runs.clear();
    // The edits come at 12 moments evenly spread over the timer's period, measured from its
    // last tick, so the median wait for the tick is half a period.
    constexpr int kEditPhases = 12;
    const double period = 0.25 / host.blockSeconds();  // blocks
    for (int r = 0; r < std::max(kEditPhases, o.restarts); ++r) {
        const double phase = period * (r % kEditPhases) / kEditPhases;
        for (int b = 0; b < 4 * period; ++b) {
            const double since = host.controller.room.sources[0].setupTimer / host.blockSeconds();
            if (since >= phase && since < phase + 1)
                break;
            double wall = 0;
            host.cycle(wall);
        }
        editAll(host);
        runs.push_back(runEdit(host));
    }
    f.edit = worstAndMedian(runs);
    double worstBegins = 0;
    for (const EditRun& run : runs)
        worstBegins = std::max(worstBegins, run.beginsMs);
    f.edit.worstBeginsMs = worstBegins;

    // A new instance joins while the first plays: its first block adds its source and lays
    // out its channels.
    host.addOwner();
    f.join = runEdit(host, kJoinCycles);
    while (host.owners.size() < kOwnerCount)
        host.addOwner();
    runEdit(host, kFirstRestartBlocks);  // every new owner's first restart: not counted

    runs.clear();
    for (int r = 0; r < o.restarts; ++r) {
        restartAll(host);
        runs.push_back(runEdit(host, o.crowdCycles));
    }
    f.all = worstAndMedian(runs);

    // The floor under the cases of 8 instances: their cycles with nothing to simulate.
    runEdit(host);
    for (int b = 0; b < kSteadyCycles; ++b) {
        double wall = 0;
        const double cycleMs = 1e3 * host.cycle(wall);
        f.steady.worstCycleMs = std::max(f.steady.worstCycleMs, cycleMs);
        f.steady.worstWallMs = std::max(f.steady.worstWallMs, 1e3 * wall);
    }

    {
        ExclusiveHold hold(host.controller.room.queue);
        host.controller.room.addMic(Pos(0.25f, 0.25f), 1, Pos(0, 1), 1, 1, 0);
        host.controller.markEdit(SceneChange::micAdded);
    }
    f.mic = runEdit(host, o.crowdCycles);
    return f;
}

// Largest share of a block's duration over every case (one instance and 8 instances
// restarting, an instance joining, a microphone added), and the default room's time until
// heard at 512 frames.
struct EditSummary {
    double worstShare = 0;
    double heardMs = 0;  // median over the editor's edits
    double worstHeardMs = 0;
};

EditSummary benchAllEdits(const Options& o)
{
    EditSummary summary;
    const uint32_t sizes[3] = {128, 256, 512};
    std::printf("\nedits (every source restarted), %s; host cycles paced to their block's duration:\n",
                benchClock == stoppedClock ? "no simulation budget" : "simulation budget of a quarter block");
    std::printf("  %-8s%7s%9s  %-18s%10s%8s%10s%7s%8s%12s%12s%12s\n", "room", "frames", "block ms", "case", "worst ms",
                "share", "wall ms", "steps", "set-ups", "heard ms", "written ms", "complete ms");
    for (int room = 0; room < 2; ++room) {
        for (uint32_t frames : sizes) {
            const EditFigures f = benchEdits(room == 1, frames, o);
            const double blockMs = 1e3 * frames / static_cast<double>(kRate);
            const char* name = room == 1 ? "2 x 2 m" : "default";
            auto row = [&](const char* label, const EditRun& r, bool times) {
                std::printf("  %-8s%7u%9.3f  %-18s%10.3f%8.3f%10.3f", name, frames, blockMs, label, r.worstCycleMs,
                            r.worstCycleMs / blockMs, r.worstWallMs);
                std::printf("%7d%8d%12.1f", r.worstCycleSteps, r.worstCycleSetups, r.beginsMs);
                if (times && r.heardMs > 0)
                    std::printf("%12.1f%12.1f", r.writtenMs, r.heardMs);
                std::printf("\n");
            };
            row("editor edit", f.edit, true);
            row("one instance", f.one, true);
            row("8 instances (sum)", f.all, true);
            row("instance joins", f.join, false);
            row("microphone added", f.mic, false);
            row("8 inst., no edit", f.steady, false);
            summary.worstShare =
                std::max({summary.worstShare, f.edit.worstCycleMs / blockMs, f.one.worstCycleMs / blockMs,
                          f.all.worstCycleMs / blockMs, f.join.worstCycleMs / blockMs, f.mic.worstCycleMs / blockMs});
            if (room == 0 && frames == 512) {
                summary.heardMs = f.edit.beginsMs;
                summary.worstHeardMs = f.edit.worstBeginsMs;
            }
        }
    }
    std::printf("  (worst ms: CPU time of the worst cycle, every owner's block summed; share: of the block's\n"
                "  duration; steps, set-ups: in that cycle, whole steps counted where they began; heard: from\n"
                "  the edit until every source is set up and the block of its set-up has taken in the new\n"
                "  response's first range, which the crossfade of %.0f ms brings in (an editor edit waits for\n"
                "  the source's set-up timer, which ticks every 0.25 s; the restarts below reset it); written:\n"
                "  the responses fully written; complete: every channel's refresh has reached the response's\n"
                "  end, one block per block. The join and microphone cases take their channels laid out from\n"
                "  the object stock. Set-ups are paid from the budget; the parts of steps each block's refresh\n"
                "  needs draw on it on credit, but for a new source's first response, which runs whatever it\n"
                "  says. 8 inst., no edit: their cycles once every response is in, the convolution alone; the\n"
                "  floor of the 8-instance cases, left out of worst_block_share)\n",
                200.0);
    return summary;
}

Options parse(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--quick") {
            o.quick = true;
            o.restarts = 1;
            o.steadyBlocks = 200;
            o.singleSteps = 100;
            o.crowdCycles = 100;
        } else if (arg == "--cpu" && i + 1 < argc) {
            o.cpu = std::atoi(argv[++i]);
        } else if (arg == "--unbudgeted") {
            benchClock = stoppedClock;
        } else if (arg == "--restarts" && i + 1 < argc) {
            o.restarts = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: velmor_simulation_bench [--quick] [--cpu N] [--restarts N] [--unbudgeted]\n");
            std::exit(2);
        }
    }
    return o;
}

}  // namespace

int main(int argc, char** argv)
{
    const Options o = parse(argc, argv);
    if (o.cpu >= 0)
        pinThreadToCpu(o.cpu);
    std::printf("Particle tracer: one source, two microphones, 360 particles, 128 bins; thread CPU time%s\n",
                o.quick ? " (quick run)" : "");
    benchScene("default room", false, o);
    benchScene("2 x 2 m room (microphones at (-0.5, -0.5) and (0.5, -0.5))", true, o);
    const EditSummary edits = benchAllEdits(o);
    {
        // A channel as the object stock lays it out for a 7.5 s response at 48 kHz.
        ObjectStock stock([] {
            StockOrder order;
            order.channels = 1;
            order.irSeconds = kResponseSeconds;
            order.sampleRate = 48000;
            order.bins = 128;
            order.crossfadeSamples = 9600;
            return order;
        });
        stock.restock();
        ConvolutionChannel* channel = stock.takeChannel(kResponseSeconds, 48000);
        const double bytes = static_cast<double>(channel->convolver->heapBytes()) +
            sizeof(float) *
                static_cast<double>(channel->ir.capacity() + channel->scaledInput.capacity() +
                                    channel->convolved.capacity());
        std::printf("\nmemory of a channel (7.5 s at 48 kHz, as the object stock lays it out): %.3f MB "
                    "(goal: at most 8 MB); 32 tracks with 8 microphones: %.2f GB\n",
                    1e-6 * bytes, 256 * 1e-9 * bytes);
        destroyChannel(channel);
    }
    std::printf("editor edits at 512 frames in the default room: heard after %.1f ms (median), %.1f ms at worst\n",
                edits.heardMs, edits.worstHeardMs);
    std::printf("worst_block_share: %.3f\n", edits.worstShare);
    std::printf("edit_heard_ms: %.1f\n", edits.heardMs);
    return 0;
}

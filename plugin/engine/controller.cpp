// The Controller's operations: default room, owner registry, scene update, audio block and
// the scene document's save and load.
#include "engine/controller.h"

#include "acoustics/baked_table.h"
#include "acoustics/source_simulation.h"
#include "base/random.h"
#include "dsp/audio_fft.h"
#include "dsp/convolution_channel.h"
#include "engine/source_objects.h"
#include "patterns/pfr.h"
#include "state/scene_document.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

int64_t wallClockMillis()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

Controller::Controller()
{
    // The transform sizes of the convolvers and the noise bursts, planned here on the main
    // thread so no audio thread ever plans.
    audiofft::preparePlans({256, 1024, 8192});
    // Built here on the main thread, so the first restart on an audio thread does not pay for it.
    intensityTable();
    resetRoom();
    objects.start();
}

Controller::~Controller()
{
    // The worker reads the scene: it stops before any of it goes.
    objects.stop();
    destroySimulations();
    for (MicModel& mic : room.mics)
        mic.destroyChannels();
}

void Controller::destroySimulations()
{
    for (SourceSimulation* simulation : simulations)
        destroySimulation(simulation);
    simulations.clear();
}

void Controller::resetRoom()
{
    view.center = Pos(0, 0);
    view.scale = Pos(10, -10);

    for (MicModel& mic : room.mics)
        mic.deleteMark = 1;
    for (WallModel& wall : room.walls)
        wall.deleteMark = 1;
    for (SourceModel& source : room.sources)
        source.deleteMark = 1;
    room.removeMarked(simulations);

    const Pos corners[4] = {Pos(-10, 10), Pos(10, 10), Pos(15, -10), Pos(-15, -10)};
    for (int i = 0; i < 4; ++i)
        room.addWall({corners[i], 0}, {corners[(i + 1) % 4], 0});

    // Unit vectors at 150 and 30 degrees, as the float computation gives them.
    room.addMic(Pos(-0.5f, -5), 1, Pos(-0.8660254f, 0.50000006f), 1, 1, 1);
    room.addMic(Pos(0.5f, -5), 1, Pos(0.8660254f, 0.5f), 1, 2, 1);

    stateId = -1;
}

uint32_t Controller::registerOwner(uint32_t id)
{
    ExclusiveHold hold(room.queue);
    // 0 means "no owner"; never register it.
    while (id == 0 || isRegistered(id))
        id = static_cast<uint32_t>(randomInt());
    ownerIds.push_back(id);
    dirty = true;
    room.dirty = 1;
    ++revision;
    return id;
}

void Controller::unregisterOwner(uint32_t id)
{
    ExclusiveHold hold(room.queue);
    releaseSourcesOf(id);
    ownerIds.erase(std::remove(ownerIds.begin(), ownerIds.end(), id), ownerIds.end());
    room.dirty = 1;
    dirty = true;
    ++revision;
    if (ownerIds.empty() && liveInstances == 0) {
        destroySimulations();
        resetRoom();
    }
}

bool Controller::isRegistered(uint32_t id) const
{
    return std::find(ownerIds.begin(), ownerIds.end(), id) != ownerIds.end();
}

bool Controller::releaseSourcesOf(uint32_t id)
{
    bool released = false;
    for (SourceModel& source : room.sources) {
        if (source.owner == id) {
            source.deleteMark = 1;
            released = true;
        }
    }
    room.removeMarkedSources(simulations);
    return released;
}

bool Controller::reclaimOwner(uint32_t current, uint32_t restored)
{
    ExclusiveHold hold(room.queue);
    if (restored == 0 || restored == current || isRegistered(restored) || !isRegistered(current))
        return false;
    const bool released = releaseSourcesOf(current);
    std::replace(ownerIds.begin(), ownerIds.end(), current, restored);
    room.dirty = 1;
    dirty = true;
    ++revision;
    // The scene lost sources: a cached scene text no longer describes it. (The registry is
    // not in the document: without a loss the scene's text still holds.)
    if (released)
        stateId = wallClockMillis();
    return true;
}

void Controller::attachInstance()
{
    {
        ExclusiveHold hold(room.queue);
        ++liveInstances;
    }
    // The instance's first block adds its default source: its channels wait in the stock.
    restock();
}

void Controller::detachInstance()
{
    ExclusiveHold hold(room.queue);
    if (liveInstances > 0)
        --liveInstances;
    dirty = true;
    ++revision;
    if (liveInstances == 0 && ownerIds.empty()) {
        destroySimulations();
        resetRoom();
    } else {
        // The scene lost this instance's sources: make the next save serialise it anew
        // instead of handing back a cached text.
        stateId = wallClockMillis();
    }
}

void Controller::setSampleRate(float rate)
{
    ExclusiveHold hold(room.queue);
    // Every other instance's responses would be rebuilt for nothing.
    if (rate == sampleRate)
        return;
    sampleRate = rate;
    atmosphere.dirty = 1;
    for (WallModel& wall : room.walls)
        wall.dirty = 1;
    for (SourceModel& source : room.sources) {
        source.patternDirty = 1;
        if (source.pattern != nullptr)
            source.pattern->dirty = 1;
        source.dirty = 1;
    }
    for (MicModel& mic : room.mics) {
        mic.patternDirty = 1;
        if (mic.pattern != nullptr)
            mic.pattern->dirty = 1;
    }
    room.dirty = 1;
    dirty = true;
    // Every channel is laid out for the old rate: the new ones can be built before the
    // set-ups ask for them.
    objects.wake();
}

void Controller::update()
{
    ExclusiveHold hold(room.queue);
    if (!dirty)
        return;
    dirty = false;

    for (uint32_t owner : ownerIds) {
        const bool hasSource = std::any_of(room.sources.begin(), room.sources.end(),
                                           [owner](const SourceModel& s) { return s.owner == owner; });
        if (!hasSource) {
            // Facing down the plan: the unit vector at -90 degrees as the float computation
            // gives it, (cos, sin) of -pi/2 in float, whose cosine is not quite 0.
            const Pos facingDown(-4.371139e-8f, -1);
            room.addSource(Pos(0, 0), 1, facingDown, 1, 0, owner, 1);
            ++revision;
            // A cached scene text no longer holds every source: the next save must serialise.
            stateId = wallClockMillis();
        }
    }

    if (atmosphere.dirty)
        atmosphere.update(bins, sampleRate);

    if (room.dirty) {
        room.dirty = 0;
        for (SourceModel& source : room.sources)
            if (source.patternDirty)
                source.selectPattern(bins, angles, sampleRate);
        for (MicModel& mic : room.mics)
            if (mic.patternDirty)
                mic.selectPattern(bins, angles, sampleRate);
        for (WallModel& wall : room.walls)
            if (wall.dirty)
                wall.prepare(bins, sampleRate);
    }

    resizeSourceTables();
}

void Controller::resizeSourceTables()
{
    const size_t count = room.sources.size();
    for (size_t i = count; i < simulations.size(); ++i)
        destroySimulation(simulations[i]);
    simulations.resize(count, nullptr);
    for (MicModel& mic : room.mics) {
        for (size_t i = count; i < mic.channels.size(); ++i)
            destroyChannel(mic.channels[i]);
        mic.channels.resize(count, nullptr);
    }
}

namespace {

// A channel's crossfade is 0.2 s at 48 kHz, 9600 samples at any scene rate: channels were
// first made at 48 kHz and fix their crossfade when made.
constexpr uint64_t kCrossfadeSamples = 9600;

constexpr float kSetupPeriod = 0.25f;  // s

// A set-up fills its source's entries under the shared hold, while the stock's worker
// counts the empty ones under its own: both sides go through these.
template <typename T>
T* loadEntry(T* const& entry)
{
    return __atomic_load_n(&entry, __ATOMIC_RELAXED);
}
template <typename T>
void storeEntry(T*& entry, T* value)
{
    __atomic_store_n(&entry, value, __ATOMIC_RELAXED);
}

}  // namespace

bool Controller::runTimers(uint32_t frames, uint32_t ownerId, BlockShare& share)
{
    bool setUp = false;
    const float elapsed = static_cast<float>(frames) / sampleRate;
    for (size_t i = 0; i < room.sources.size(); ++i) {
        SourceModel& source = room.sources[i];
        if (source.owner != ownerId)
            continue;
        source.setupTimer += elapsed;
        if (source.setupTimer < kSetupPeriod)
            continue;
        if (source.dirty && restartWaits(i)) {
            // The timer stays due: the restart is tried again at the next block.
            simulations[i]->setupWait += elapsed;
            continue;
        }
        source.setupTimer = 0;
        if (source.dirty) {
            setUpSource(i);
            share.chargeWork();
            setUp = setUp || !source.dirty;
        }
    }
    return setUp;
}

bool Controller::restartWaits(size_t i) const
{
    // One edit restarts every source, and the instances' timers tick together: their set-ups
    // and first steps would all land in one host cycle. Restarts are spread out by the
    // process's budget, each waiting at most one timer period. A source's first set-up never
    // waits: nothing of it is heard before.
    const SourceSimulation* simulation = i < simulations.size() ? simulations[i] : nullptr;
    if (simulation == nullptr || simulation->room == nullptr)
        return false;
    return simulation->setupWait < kSetupPeriod && !simulationBudget.restartMayStart(simulationBudget.clock());
}

StockOrder Controller::stockOrder()
{
    SharedHold hold(room.queue);
    StockOrder order;
    order.irSeconds = kResponseSeconds;
    order.sampleRate = sampleRate;
    order.bins = bins;
    order.crossfadeSamples = kCrossfadeSamples;
    // Only empty entries count: a filled one may be replaced by its owner meanwhile, so
    // this thread never looks into it. (A channel of another rate is emptied at its set-up.)
    for (size_t i = 0; i < room.sources.size(); ++i) {
        if (i >= simulations.size() || loadEntry(simulations[i]) == nullptr)
            ++order.simulations;
        for (const MicModel& mic : room.mics)
            if (i >= mic.channels.size() || loadEntry(mic.channels[i]) == nullptr)
                ++order.channels;
    }
    size_t coming = liveInstances > ownerIds.size() ? liveInstances - ownerIds.size() : 0;
    for (uint32_t owner : ownerIds)
        if (std::none_of(room.sources.begin(), room.sources.end(),
                         [owner](const SourceModel& s) { return s.owner == owner; }))
            ++coming;
    order.simulations += coming;
    order.channels += coming * room.mics.size();
    return order;
}

void Controller::setUpSource(size_t i)
{
    SourceModel& source = room.sources[i];
    // The update sized every table to the source count, so this only fills entry i, which
    // no other instance reads. A set-up restarts every channel of the source: all must be
    // there first, taken ready from the stock. Until then the source stays dirty and tries
    // again at the next block; its missing channels are silent, the others play on.
    bool ready = true;
    bool emptied = false;
    for (MicModel& mic : room.mics) {
        if (mic.channels.size() < room.sources.size()) {
            // Only the update sizes the tables (the stock's worker reads them under its
            // shared hold): a microphone added without marking the scene gets its update.
            dirty = true;
            ready = false;
            continue;
        }
        ConvolutionChannel*& entry = mic.channels[i];
        ConvolutionChannel* channel = entry;
        if (channel != nullptr && !fitsResponse(*channel, kResponseSeconds, sampleRate)) {
            // Laid out for another rate: a new layout would allocate here.
            storeEntry(entry, static_cast<ConvolutionChannel*>(nullptr));
            destroyChannel(channel);
            channel = nullptr;
            emptied = true;
        }
        if (channel == nullptr) {
            channel = objects.takeChannel(kResponseSeconds, sampleRate);
            storeEntry(entry, channel);
        }
        ready = ready && channel != nullptr;
    }
    if (simulations[i] == nullptr)
        storeEntry(simulations[i], objects.takeSimulation(bins));
    if (emptied && simulations[i] != nullptr)
        simulations[i]->heardBefore = false;  // the new channels have nothing to play
    if (!ready || simulations[i] == nullptr) {
        objects.wake();
        source.setupTimer = kSetupPeriod;
        return;
    }
    source.dirty = 0;
    simulations[i]->setupWait = 0;
    simulations[i]->setup(source, room, bins, static_cast<int32_t>(i), sampleRate);
}

void Controller::advanceSimulations(uint32_t frames, uint32_t ownerId, BlockShare& share)
{
    // The response must stay 0.1 s ahead of the convolution after this block has taken its
    // range, however long the block: a host's block may be longer than 0.1 s.
    const float lookahead = 0.1f + static_cast<float>(frames) / sampleRate;
    for (size_t i = 0; i < room.sources.size() && i < simulations.size(); ++i) {
        const SourceModel& source = room.sources[i];
        // Other owners' entries are theirs: their audio threads set them up meanwhile.
        if (source.owner != ownerId)
            continue;
        SourceSimulation* simulation = simulations[i];
        // A dirty source's simulation may hold pointers into walls that have changed since.
        if (source.dirty || simulation == nullptr || !simulation->active)
            continue;
        simulation->advance(atmosphere, static_cast<int32_t>(i), lookahead, sampleRate, &share);
    }
}

namespace {

// +120 dB: far above what the editor reaches (ogDist 10 m and +12 dB), and far enough below
// the float range that no gain a state text holds (a distance of 1e20, a gain of 800 dB)
// makes the outputs infinite. The scene keeps the values as they were read.
constexpr double kMaxLinearGain = 1e6;

float boundedGain(double linear)
{
    if (std::isnan(linear))
        return 0.0f;  // a distance of 0 times a gain beyond the double range
    return static_cast<float>(std::min(linear, kMaxLinearGain));
}

float decibelGain(float db)
{
    return boundedGain(std::pow(10.0, db / 20.0));
}

}  // namespace

void Controller::convolve(const float* input, float* const* outputs, uint32_t frames, uint32_t ownerId)
{
    for (MicModel& mic : room.mics) {
        float* output = outputs[outputIndexOfChannel(mic.channel)];
        const float outputGain = decibelGain(mic.gain);
        for (size_t i = 0; i < room.sources.size() && i < mic.channels.size(); ++i) {
            const SourceModel& source = room.sources[i];
            if (source.owner != ownerId || mic.channels[i] == nullptr)
                continue;
            const double distance = source.ogDist;
            const float inputGain = boundedGain(distance * distance * std::pow(10.0, source.gain / 20.0));
            mic.channels[i]->process(input, output, frames, inputGain, outputGain);
        }
    }
}

void Controller::process(const float* const* inputs, float* const* outputs, uint32_t frames, uint32_t ownerId)
{
    for (;;) {
        if (dirty)
            update();
        SharedHold hold(room.queue);
        // A writer may have marked the scene while this block waited for the lock:
        // running on would read tables the update has not brought to size.
        if (dirty)
            continue;

        // One share for all of this owner's set-ups and simulations: the steps that build the
        // look-ahead stay within it, those this block's refresh needs draw on the process's
        // budget. The set-ups are paid from it, and restarts are spread out by it.
        BlockShare share(simulationBudget, static_cast<double>(frames) / static_cast<double>(sampleRate),
                         ownerIds.size());
        const int64_t start = share.lastTime;
        const bool setUp = runTimers(frames, ownerId, share);
        advanceSimulations(frames, ownerId, share);
        for (uint64_t c = 0; c < outputChannels; ++c)
            std::memset(outputs[c], 0, sizeof(float) * frames);
        convolve(inputs[0], outputs, frames, ownerId);
        if (setUp) {
            // The convolution is part of a restart's cost: its crossfade runs both responses,
            // and its first refresh transforms the new one's first partitions.
            const int64_t now = simulationBudget.clock();
            simulationBudget.restarted(now, now - start);
        }
        return;
    }
}

void Controller::markEdit(SceneChange change)
{
    const EditMarks marks = editMarks(change);
    if (marks.everySourceDirty)
        for (SourceModel& source : room.sources)
            source.dirty = 1;
    if (marks.roomDirty == Mark::set)
        room.dirty = 1;
    auto applies = [this](Mark m) { return m == Mark::set || (m == Mark::ifRoomDirty && room.dirty); };
    if (applies(marks.controllerDirty))
        dirty = true;
    if (applies(marks.revision))
        ++revision;
    if (applies(marks.modified))
        modified = 1;
}

void Controller::saveState(nlohmann::json& document)
{
    SharedHold hold(room.queue);
    document = nlohmann::json::object();
    document["stateId"] = stateId.load();
    document["atmosphere"] = atmosphere;
    document["room"] = room;
    document["view"] = view;
}

bool Controller::loadState(const nlohmann::json& document, int64_t id)
{
    if (id == stateId)
        return true;
    if (!applyState(document, id))
        return false;
    // The restored sources' and microphones' channels, built here rather than in a block.
    restock();
    return true;
}

bool Controller::applyState(const nlohmann::json& document, int64_t id)
{
    ExclusiveHold hold(room.queue);

    // Every part is read into a draft first: a document with one bad value changes nothing.
    SceneDraft draft;
    if (!readSceneDocument(document, atmosphere, view, room, draft))
        return false;

    stateId = id;
    const size_t walls = room.walls.size();
    const size_t sources = room.sources.size();
    const size_t mics = room.mics.size();
    applySceneDraft(draft, atmosphere, view, room);
    dirty = true;
    if (room.walls.size() != walls || room.sources.size() != sources || room.mics.size() != mics) {
        ++revision;
        room.markSourcesForSetup();
    }
    return true;
}

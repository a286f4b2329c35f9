// Controller: the one scene and engine object of the process, shared by every plug-in
// instance and editor: view, atmosphere, room, per-source simulations and owner registry.
#pragma once

#include "acoustics/atmosphere.h"
#include "acoustics/simulation_budget.h"
#include "engine/edit_protocol.h"
#include "engine/object_stock.h"
#include "scene/scene.h"
#include "scene/view.h"

#include <nlohmann/json_fwd.hpp>

#include <atomic>
#include <cstdint>
#include <vector>

// Real-time contract: `process` blocks only on the scene lock; the scene update it may run
// allocates (records, tables) on the audio thread by design, but channels and simulations
// come ready from the object stock. Everything else is main thread.
class Controller {
public:
    Controller();
    ~Controller();
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    // The default room: four walls, two microphones, default view, stateId -1. The atmosphere
    // stays. [main; the caller holds the queue exclusive, or is constructing]
    void resetRoom();

    // Registers an owner id, drawing random replacements while it is 0 or taken; returns the
    // id registered. [audio, first block of an instance; takes the queue exclusive]
    uint32_t registerOwner(uint32_t id);
    // Removes the owner's sources with their simulations and channels. [main; exclusive]
    void unregisterOwner(uint32_t id);
    // A registered owner takes back a restored id: its current sources are released as when
    // it leaves, and the id replaces its own in the registry, so the restored sources are its
    // own. Refused (false, nothing changed) for id 0 or an id another owner holds.
    // [main; takes the queue exclusive]
    bool reclaimOwner(uint32_t current, uint32_t restored);

    // Live plug-in instances: the default room returns only when none remains. Attaching
    // also stocks the objects of the instance's default source.
    // [main; takes the queue exclusive, then shared]
    void attachInstance();
    void detachInstance();

    // Marks walls, patterns and sources for recomputation at a new rate; the same rate marks
    // nothing. [audio, a block of an instance whose rate differs; takes the queue exclusive]
    void setSampleRate(float rate);

    // The pending scene update, when `dirty` is set. [audio; exclusive]
    void update();

    // One audio block of one owner: pending update, timers and set-ups, the simulation steps
    // due, clearing the eight outputs, convolving every microphone x owned source pair into
    // its output.
    // `inputs` must not alias `outputs`. [audio; exclusive for the update, then shared]
    void process(const float* const* inputs, float* const* outputs, uint32_t frames, uint32_t ownerId);

    // Scene-wide marks of an edit. [main; the caller holds the queue exclusive]
    void markEdit(SceneChange change);

    // The scene document. loadState applies a document whose stamp differs from the
    // scene's; it returns false, changing nothing, when the document holds a value of a
    // type the reader cannot take. [main; saveState shared, loadState exclusive]
    void saveState(nlohmann::json& document);
    bool loadState(const nlohmann::json& document, int64_t stateId);

    // Builds now the channels and simulations the scene lacks, which the stock's worker
    // would otherwise build soon. [main, holding no hold of the queue; takes it shared]
    void restock() { objects.restock(); }

    uint8_t modified = 0;
    View view;
    Atmosphere atmosphere;
    RoomModel room;
    SimulationTable simulations;  // entry i belongs to source i; owned
    std::vector<uint32_t> ownerIds;
    // Edit stamp; read without the lock by getState, so atomic: the audio thread stamps it
    // when the update adds an owner's default source.
    std::atomic<int64_t> stateId {-1};
    std::atomic<bool> dirty {true};  // read by audio threads without the lock
    uint32_t revision = 0;
    int32_t bins = 128;
    int32_t angles = 100;
    float sampleRate = 48000;
    uint64_t outputChannels = 8;
    uint32_t liveInstances = 0;
    // The simulation time every audio thread's blocks draw from: one Controller serves the
    // whole process, so this bounds the steps of all instances together. On the stopped
    // clock (`setClock(stoppedClock)`) it bounds nothing, and every block builds the whole
    // look-ahead. [main, before the first block]
    SimulationBudget simulationBudget {steadyClockNanos};
    // Channels and simulations made off the audio threads, handed over at a set-up.
    ObjectStock objects {[this] { return stockOrder(); }};

private:
    bool isRegistered(uint32_t id) const;
    // Erases the owner's sources with their simulations and channels; whether there were any.
    bool releaseSourcesOf(uint32_t id);
    void destroySimulations();
    void resizeSourceTables();
    // Whether the block set up a source.
    bool runTimers(uint32_t frames, uint32_t ownerId, BlockShare& share);
    // Whether a due restart waits for the process's budget this block.
    bool restartWaits(size_t index) const;
    void setUpSource(size_t index);
    // What the scene lacks: objects for every source that has none, and for the default
    // sources of instances that have none yet. [worker or main; takes the queue shared]
    StockOrder stockOrder();
    bool applyState(const nlohmann::json& document, int64_t stateId);
    void advanceSimulations(uint32_t frames, uint32_t ownerId, BlockShare& share);
    void convolve(const float* input, float* const* outputs, uint32_t frames, uint32_t ownerId);
};

// Milliseconds of wall-clock time since the epoch, the scene's edit stamp.
int64_t wallClockMillis();

// The scene: the RoomModel holding the records (walls, sources, microphones) by value, and
// the room operations that add records and erase marked ones with everything they own.
#pragma once

#include "base/pos.h"
#include "base/read_write_queue.h"
#include "scene/mic_model.h"
#include "scene/source_model.h"
#include "scene/source_objects.h"
#include "scene/wall_model.h"

#include <cstdint>
#include <vector>

// The scene container. Records are plain values; copies of a MicModel share channel
// pointers and never free them: only the erase passes, the per-source table trims of the
// scene update and a loaded document that drops microphones destroy channels and
// simulations (scene/source_objects.h).
// Every operation here needs the caller to hold `queue` exclusive. [main or audio thread]
struct RoomModel {
    std::vector<WallModel> walls;
    std::vector<SourceModel> sources;
    std::vector<MicModel> mics;
    ReadWriteQueue queue;  // guards the whole Controller
    uint8_t dirty = 1;  // the next update must look at the records' own flags

    void addWall(WallPoint start, WallPoint end);
    void addSource(Pos position, uint8_t positionSet, Pos orientation, uint8_t orientationSet, int32_t channel,
                   uint32_t owner, float type);
    void addMic(Pos position, uint8_t positionSet, Pos orientation, uint8_t orientationSet, int32_t channel,
                float type);

    // The erase passes. `simulations` is the Controller's per-source table, erased at the
    // same indices as the sources.
    void removeMarked(SimulationTable& simulations);
    void removeMarkedSources(SimulationTable& simulations);
    void removeMarkedMics();

    // Every source: dirty, and set up in its owner's next block.
    void markSourcesForSetup();
};

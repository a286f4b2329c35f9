// The scene records (walls, sources, microphones) held by value in the RoomModel, and the
// room operations that add records and erase marked ones with everything they own.
#pragma once

#include "base/curve.h"
#include "base/pos.h"
#include "base/read_write_queue.h"

#include <cstdint>
#include <string>
#include <vector>

struct ConvolutionChannel;
struct Pfr;
struct SourceSimulation;

struct WallPoint {
    Pos pos;               // metres
    int32_t selected = 0;  // press counter of the selecting press; 0 = not selected
};

struct WallModel {
    WallPoint start;
    WallPoint end;
    Pos direction;  // unit vector start -> end, written by wall preparation
    Pos normal;     // unit normal, written by wall preparation
    Curve reflectivity;  // x Hz, y 0..1
    Curve diffusivity;   // x Hz, y 0..1
    std::vector<float> reflectivityBins;
    std::vector<float> diffusivityBins;
    int32_t selected = 0;
    uint8_t dirty = 1;
    uint8_t deleteMark = 0;

    WallModel();  // the blank record a state reader fills in
    WallModel(WallPoint start, WallPoint end);  // default curves

    // Direction, normal and the per-bin tables of the curves; clears `dirty`.
    // [audio; the scene update, exclusive]
    void prepare(int32_t bins, float sampleRate);
};

struct SourceModel {
    uint8_t dirty = 1;        // the simulation must be set up again
    uint32_t owner = 0;       // owner id of the instance whose input this source plays
    float setupTimer = 100;   // seconds towards the next set-up check; 100 forces one
    Pos pos = Pos(0, 0);      // metres
    Pos orientation = Pos(0, 1);  // unit vector
    std::string name = "Source";  // UTF-8
    float gain = 0;           // dB
    float ogDist = 1;         // the input is scaled by its square
    float type = 0;           // pattern index, rounded when used
    float band = 1000;        // Hz, where the editor plots the pattern (not saved)
    float channel = 1;        // saved, unused by the engine
    int32_t selected = 0;
    Pfr* pattern = nullptr;  // shared, not owned
    uint8_t patternDirty = 1;
    uint8_t deleteMark = 0;

    // Normalises the orientation, points `pattern` at the built-in of `type` and bakes it
    // when its key or type changed. [audio; the scene update, exclusive]
    void selectPattern(int32_t bins, int32_t angles, float sampleRate);
};

struct MicModel {
    Pos pos = Pos(0, 0);
    Pos orientation = Pos(0, 1);
    std::vector<ConvolutionChannel*> channels;  // entry i: source i; owned by the Controller
    float gain = 0;      // dB
    float type = 0;      // pattern index, rounded when used
    float band = 1000;   // Hz (not saved)
    float channel = 1;   // output channel 1..8, rounded and clamped when used
    int32_t selected = 0;
    Pfr* pattern = nullptr;  // shared, not owned
    uint8_t patternDirty = 1;
    uint8_t deleteMark = 0;

    // As SourceModel::selectPattern, with the microphone types.
    void selectPattern(int32_t bins, int32_t angles, float sampleRate);
};

using SimulationTable = std::vector<SourceSimulation*>;

// The scene container. Records are plain values; copies of a MicModel share channel
// pointers and never free them: only the erase passes (and the per-source table trims of
// the scene update) delete channels and simulations.
// Every operation here needs the caller to hold `queue` exclusive. [main or audio thread]
struct RoomModel {
    std::vector<WallModel> walls;
    std::vector<SourceModel> sources;
    std::vector<MicModel> mics;
    ReadWriteQueue queue;  // guards the whole Controller
    uint8_t dirty = 1;     // the next update must look at the records' own flags

    void addWall(WallPoint start, WallPoint end);
    void addSource(Pos position, uint8_t positionSet, Pos orientation, uint8_t orientationSet,
                   int32_t channel, uint32_t owner, float type);
    void addMic(Pos position, uint8_t positionSet, Pos orientation, uint8_t orientationSet,
                int32_t channel, float type);

    // The erase passes. `simulations` is the Controller's per-source table, erased at the
    // same indices as the sources.
    void removeMarked(SimulationTable& simulations);
    void removeMarkedSources(SimulationTable& simulations);
    void removeMarkedMics();

    // Every source: dirty, and set up in its owner's next block.
    void markSourcesForSetup();
};

// Nearest integer of a pattern type, halves away from zero; -1 (no pattern) for NaN or a
// value beyond any type, where a plain conversion would be undefined.
int roundedPatternType(float type);

// Output index 0..7 of a microphone channel: rounded half away from zero, clamped to 1..8.
int outputIndexOfChannel(float channel);

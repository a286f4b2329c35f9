// SourceModel: one sound source of the scene, the input of the instance that owns it,
// placed and turned in the room with its directivity pattern.
#pragma once

#include "base/pos.h"

#include <cstdint>
#include <string>

struct Pfr;

struct SourceModel {
    uint8_t dirty = 1;  // the simulation must be set up again
    uint32_t owner = 0;  // owner id of the instance whose input this source plays
    float setupTimer = 100;  // seconds towards the next set-up check; 100 forces one
    Pos pos = Pos(0, 0);  // metres
    Pos orientation = Pos(0, 1);  // unit vector
    std::string name = "Source";  // UTF-8
    float gain = 0;  // dB
    float ogDist = 1;  // the input is scaled by its square
    float type = 0;  // pattern index, rounded when used
    float band = 1000;  // Hz, where the editor plots the pattern (not saved)
    float channel = 1;  // saved, unused by the engine
    int32_t selected = 0;
    Pfr* pattern = nullptr;  // shared, not owned
    uint8_t patternDirty = 1;
    uint8_t deleteMark = 0;

    // Normalises the orientation, points `pattern` at the built-in of `type` and bakes it
    // when its key or type changed. [audio; the scene update, exclusive]
    void selectPattern(int32_t bins, int32_t angles, float sampleRate);
};

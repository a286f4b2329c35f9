// Pfr: a directivity pattern (polar frequency response): level in dB over the angle around
// a record's orientation, per frequency band, baked into an angle x bin gain table.
#pragma once

#include "base/curve.h"

#include <cstdint>
#include <string>
#include <vector>

// {angle in degrees, level in dB}; any angle, negative or past 360.
using PatternRow = std::vector<float>;

struct PfrBand {
    float frequency = 0;  // Hz
    Curve curve;  // knots: x radians in [0, 2 pi) ascending, y dB
};

// Built-in instances are shared process-wide and read-only but for the baked table, which
// only the scene update rebuilds under the exclusive lock.
struct Pfr {
    int32_t type = -1;
    std::vector<PfrBand> bands;  // ascending frequency
    std::string name = "Pfr";
    int32_t bakedBins = -1;
    int32_t bakedAngles = -1;
    float bakedRate = -1.0f;
    float angleScale = 0;  // rows per radian of `gains`
    std::vector<std::vector<float>> gains;  // [angle row][bin], linear
    uint8_t dirty = 1;

    // Appends a band from rows in any order; rows closer than 0.01 rad to the row before
    // them (in sorted order) are dropped. `rows` is converted in place.
    void addBand(std::vector<PatternRow>& rows, float frequency);
    // Rebuilds `gains` for (bins, angles, sampleRate) and stores that key. [audio; exclusive]
    void bake(int32_t bins, int32_t angles, float sampleRate);
    // Level at an angle (radians) and frequency (Hz), linear in frequency between bands.
    float levelDb(float angle, float frequency) const;
    void resizeGains(int32_t angles, int32_t bins);
};

// A fresh "Omni" pattern (type 0): 0 dB at every angle in every band.
Pfr makeOmniPfr();

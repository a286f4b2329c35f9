// WallModel: one wall of the room (two ends, reflectivity and diffusivity curves) and the
// direction, normal and per-bin tables that wall preparation derives for the particle tracer.
#pragma once

#include "base/curve.h"
#include "base/pos.h"

#include <cstdint>
#include <vector>

struct WallPoint {
    Pos pos;  // metres
    int32_t selected = 0;  // press counter of the selecting press; 0 = not selected
};

struct WallModel {
    WallPoint start;
    WallPoint end;
    Pos direction;  // unit vector start -> end, written by wall preparation
    Pos normal;  // unit normal, written by wall preparation
    Curve reflectivity;  // x Hz, y 0..1
    Curve diffusivity;  // x Hz, y 0..1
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

// Curve: a function of one variable kept as points ascending in x, read by linear
// interpolation; built from a few control points by even resampling.
#pragma once

#include "base/pos.h"

#include <cstdint>
#include <vector>

struct Curve {
    uint64_t resolution = 0;  // number of points resample produces
    std::vector<Pos> points;  // ascending in x

    // Replaces points by `resolution` evenly spaced, linearly interpolated points.
    // Throws std::invalid_argument (points untouched) for fewer than two control points.
    // [any thread; the caller guards the curve's owner]
    void resample(const std::vector<Pos>& control);

    // Linear interpolation at x, held at both ends; NaN for an empty curve. [any thread]
    float valueAt(float x) const;
};

// Pos: the two-dimensional point or vector of the scene, the editor and the curves.
// Scene coordinates are metres with y pointing up.
#pragma once

#include <cstdint>

struct Pos {
    float x = 0.0f;
    float y = 0.0f;
    uint8_t isSet = 0;  // 1 once built from coordinates; in-place edits of x/y keep it

    Pos() = default;
    Pos(float x_, float y_) : x(x_), y(y_), isSet(1) {}
};

inline float cross(Pos a, Pos b) { return a.x * b.y - a.y * b.x; }
inline float dot(Pos a, Pos b) { return a.x * b.x + a.y * b.y; }

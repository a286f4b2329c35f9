// Pos: the two-dimensional point or vector of the scene, the editor and the curves.
// Scene coordinates are metres with y pointing up.
#pragma once

#include <cmath>
#include <cstdint>

struct Pos {
    float x = 0.0f;
    float y = 0.0f;
    uint8_t isSet = 0;  // 1 once built from coordinates; in-place edits of x/y keep it

    Pos() = default;
    Pos(float x_, float y_) : x(x_), y(y_), isSet(1) { }
};

inline float cross(Pos a, Pos b)
{
    return a.x * b.y - a.y * b.x;
}
inline float dot(Pos a, Pos b)
{
    return a.x * b.x + a.y * b.y;
}
inline Pos minus(Pos a, Pos b)
{
    return Pos(a.x - b.x, a.y - b.y);
}
inline float length(Pos v)
{
    return std::sqrt(dot(v, v));
}
// v over its length; NaN components for a zero vector.
inline Pos unit(Pos v)
{
    const float l = length(v);
    return Pos(v.x / l, v.y / l);
}

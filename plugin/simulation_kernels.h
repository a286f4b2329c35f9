// The simulation's per-bin hot loops as free functions over plain arrays, written so the
// compiler can vectorise them.
#pragma once

#include <cstddef>

// atan in double precision, accurate to about 1e-10, branch-free so loops of it vectorise.
double atanDouble(double x);

// diffusion[b] = min(max((2/pi) atan(sum[b] pi/2) (1 - spread) + spread, 0), 1) in single
// precision, atan rounded from double; a NaN stays NaN.
void widenDiffusion(float* diffusion, const float* sum, float spread, size_t n);

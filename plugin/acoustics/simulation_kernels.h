// The simulation's per-bin hot loops as free functions over plain arrays, written so the
// compiler can vectorise them.
#pragma once

#include <cstddef>
#include <cstdint>

// atan in double precision, accurate to about 1e-10, branch-free so loops of it vectorise.
double atanDouble(double x);

// diffusion[b] = min(max((2/pi) atan(sum[b] pi/2) (1 - spread) + spread, 0), 1) in single
// precision, atan rounded from double; a NaN stays NaN.
void widenDiffusion(float* diffusion, const float* sum, float spread, size_t n);

// columns[b]: the lobe table's column of diffusion[b], (diffusion[b] - yMin) x yScale
// truncated, negative and NaN to 0, capped at rows - 1, times `stride` (the distance between
// columns in a table stored column by column). It depends on the particle only, so one call
// serves every microphone.
void lobeColumns(int32_t* columns, const float* diffusion, float yMin, float yScale, size_t rows, size_t n,
                 int32_t stride = 1);

// What shapes one (particle, microphone) burst, bin by bin. Factor tables may be shorter
// than `count`: their missing bins count as 1.
struct BurstShape {
    size_t count;  // bins to shape
    float spreading;  // the pair's spreading weight
    const int32_t* columns;  // per bin: the lobe table's column (lobeColumns) times its stride
    const float* lobeLo;  // lobe table integrals at the interval's two ends, read at columns[b]
    const float* lobeHi;
    const float* air0;  // air gains of the two distance rows, mixed by airMix
    const float* air1;
    float airMix;
    size_t airBins;  // 0: no air table
    const float* pattern;  // the microphone pattern's gain row
    size_t patternBins;  // 0: no pattern
    const float* gains;  // the particle's gains
    const float* sourceRe;  // the step's source frame
    const float* sourceIm;
};

// scratch[b] = spreading x lobe x air x pattern (in that order); g = gains[b] x scratch[b];
// burst = g x source. Returns whether the sum of g (in bin order) is finite; `audible`
// tells whether any g is non-zero.
bool shapeBurst(const BurstShape& shape, float* scratch, float* burstRe, float* burstIm, bool& audible);

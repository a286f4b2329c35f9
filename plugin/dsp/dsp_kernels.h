// The convolution code's hot loops as small free functions over plain arrays: sums,
// complex multiply-accumulate, crossfade mix and gain-and-add, all with exact fused steps.
#pragma once

#include <cstddef>

namespace fftconvolver {

// The smallest power of two not below n (1 for 0).
inline size_t nextPowerOf2(size_t n)
{
    size_t p = 1;
    while (p < n)
        p *= 2;
    return p;
}

// out[i] = a[i] + b[i]
void sumArrays(float* out, const float* a, const float* b, size_t n);

// acc += a x b, bin by bin; each two-product sum is one fused multiply-add before the add.
void complexMultiplyAccumulate(float* accRe, float* accIm, const float* aRe, const float* aIm, const float* bRe,
                               const float* bIm, size_t n);

// acc0 += a0 x b and acc1 += a1 x b in one pass, each bin as complexMultiplyAccumulate: one
// load of b serves two sums, which halves the memory traffic of a long sum over partitions.
void complexMultiplyAccumulate2(float* acc0Re, float* acc0Im, float* acc1Re, float* acc1Im, const float* a0Re,
                                const float* a0Im, const float* a1Re, const float* a1Im, const float* bRe,
                                const float* bIm, size_t n);

// out = base + a x b, bin by bin, rounded as complexMultiplyAccumulate into a copy of base.
void complexMultiplyAdd(float* outRe, float* outIm, const float* baseRe, const float* baseIm, const float* aRe,
                        const float* aIm, const float* bRe, const float* bIm, size_t n);

// output[i] = (1 - w[i]) * previous[i] + w[i] * current[i], the second product rounded first.
void crossfadeMix(float* output, const float* previous, const float* current, const float* weights, size_t n);

// output[i] = fma(input[i], gain, output[i])
void addScaled(float* output, const float* input, float gain, size_t n);

// out[i] = in[i], or 0 where in[i] is a NaN or an infinity: one such sample would otherwise
// poison every output for the length of the response. Decided on the bits, so it holds
// under any floating-point flags.
void copyFinite(float* out, const float* in, size_t n);

}  // namespace fftconvolver

// Kernel bodies. On x86-64 Linux each is also built for FMA-capable CPUs and picked at load
// time: without hardware FMA every fused step is a slow library call.
#include "dsp/dsp_kernels.h"

#include <cmath>
#include <cstdint>
#include <cstring>

// ThreadSanitizer's runtime is not up yet when the load-time resolvers run.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && defined(__linux__) &&                           \
    !defined(__SANITIZE_THREAD__)
#define VELMOR_FMA_CLONES __attribute__((target_clones("fma", "default")))
#else
#define VELMOR_FMA_CLONES
#endif

namespace fftconvolver {

// The __restrict here is absent from the header's declaration: out must not overlap a or b, or the
// vectorised loop may read values it has already overwritten. The same holds for the written
// arrays of the other kernels.
VELMOR_FMA_CLONES
void sumArrays(float* __restrict out, const float* __restrict a, const float* __restrict b, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        out[i] = a[i] + b[i];
}

VELMOR_FMA_CLONES
void complexMultiplyAccumulate(float* __restrict accRe, float* __restrict accIm, const float* __restrict aRe,
                               const float* __restrict aIm, const float* __restrict bRe, const float* __restrict bIm,
                               size_t n)
{
    for (size_t k = 0; k < n; ++k) {
        // The product of the imaginary parts is rounded first, the fused step rounds once more,
        // and the add into the sum rounds last. For a = 1 + 2i and b = 3 + 4i the real part gets 3
        // - 8 = -5 and the imaginary part 4 + 6 = 10.
        accRe[k] += std::fma(aRe[k], bRe[k], -(aIm[k] * bIm[k]));
        accIm[k] += std::fma(aRe[k], bIm[k], aIm[k] * bRe[k]);
    }
}

VELMOR_FMA_CLONES
void complexMultiplyAccumulate2(float* __restrict acc0Re, float* __restrict acc0Im, float* __restrict acc1Re,
                                float* __restrict acc1Im, const float* __restrict a0Re, const float* __restrict a0Im,
                                const float* __restrict a1Re, const float* __restrict a1Im, const float* __restrict bRe,
                                const float* __restrict bIm, size_t n)
{
    for (size_t k = 0; k < n; ++k) {
        const float re = bRe[k], im = bIm[k];
        // Same expression and rounding order as the single-sum kernel, so a partition's term does
        // not depend on which of the two added it.
        acc0Re[k] += std::fma(a0Re[k], re, -(a0Im[k] * im));
        acc0Im[k] += std::fma(a0Re[k], im, a0Im[k] * re);
        acc1Re[k] += std::fma(a1Re[k], re, -(a1Im[k] * im));
        acc1Im[k] += std::fma(a1Re[k], im, a1Im[k] * re);
    }
}

VELMOR_FMA_CLONES
void complexMultiplyAdd(float* __restrict outRe, float* __restrict outIm, const float* __restrict baseRe,
                        const float* __restrict baseIm, const float* __restrict aRe, const float* __restrict aIm,
                        const float* __restrict bRe, const float* __restrict bIm, size_t n)
{
    // base is only read: a block filled over several calls starts from the same prepared sum each
    // time.
    for (size_t k = 0; k < n; ++k) {
        outRe[k] = baseRe[k] + std::fma(aRe[k], bRe[k], -(aIm[k] * bIm[k]));
        outIm[k] = baseIm[k] + std::fma(aRe[k], bIm[k], aIm[k] * bRe[k]);
    }
}

VELMOR_FMA_CLONES
void crossfadeMix(float* __restrict output, const float* __restrict previous, const float* __restrict current,
                  const float* __restrict weights, size_t n)
{
    // Weight 0 gives previous and weight 1 gives current; at 0.25, previous 2 and current 4 mix to
    // 1.5 + 1 = 2.5.
    for (size_t i = 0; i < n; ++i)
        output[i] = std::fma(1.0f - weights[i], previous[i], weights[i] * current[i]);
}

VELMOR_FMA_CLONES
void addScaled(float* __restrict output, const float* __restrict input, float gain, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        output[i] = std::fma(input[i], gain, output[i]);
}

void copyFinite(float* __restrict out, const float* __restrict in, size_t n)
{
    constexpr uint32_t kExponent = 0x7f800000u;  // all ones: infinity or NaN
    for (size_t i = 0; i < n; ++i) {
        uint32_t bits;
        std::memcpy(&bits, &in[i], sizeof bits);
        // A mask instead of a branch: 1.0f (0x3f800000) keeps all its bits, while either infinity
        // becomes +0, sign bit included. Denormals and -0 pass unchanged.
        const uint32_t keep = (bits & kExponent) == kExponent ? 0u : ~0u;
        bits &= keep;
        std::memcpy(&out[i], &bits, sizeof bits);
    }
}

}  // namespace fftconvolver

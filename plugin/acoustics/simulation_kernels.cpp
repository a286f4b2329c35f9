// Kernel bodies; on x86-64 Linux also built for AVX2 and picked at load time.
#include "acoustics/simulation_kernels.h"

#include "base/maths.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && defined(__linux__) &&                           \
    !defined(__SANITIZE_THREAD__)
#define VELMOR_AVX2_CLONES __attribute__((target_clones("avx2", "default")))
// Neither clone contracts to FMA (neither target enables it), so every clone rounds alike.
#define VELMOR_WIDE_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define VELMOR_AVX2_CLONES
#define VELMOR_WIDE_CLONES
#endif

namespace {

// atan for |t| <= tan(pi/8): the alternating series to t^21, whose error is below the
// next term, 0.4143^23 / 23 < 1e-10.
inline double atanSeries(double t)
{
    const double z = t * t;
    double p = 1.0 / 21;
    p = p * z - 1.0 / 19;
    p = p * z + 1.0 / 17;
    p = p * z - 1.0 / 15;
    p = p * z + 1.0 / 13;
    p = p * z - 1.0 / 11;
    p = p * z + 1.0 / 9;
    p = p * z - 1.0 / 7;
    p = p * z + 1.0 / 5;
    p = p * z - 1.0 / 3;
    p = p * z + 1.0;
    return t * p;
}

inline double atanInline(double x)
{
    constexpr double quarterPi = 0.5 * kHalfPi;
    constexpr double halfPi = kHalfPi;
    constexpr double tanEighthPi = 0.41421356237309504880;
    constexpr double tanThreeEighthsPi = 2.41421356237309504880;
    // atan |x| = offset + atan t with |t| <= tan(pi/8), t = num / den: one division, and
    // every choice a select, so loops of it vectorise.
    //   |x| <= tan(pi/8):          t = |x|,               offset 0
    //   |x| <= 1:                  t = (|x|-1) / (|x|+1), offset pi/4
    //   |x| <= tan(3pi/8):         t = (|x|-1) / (|x|+1), offset pi/4 (as pi/2 - atan(1/|x|))
    //   beyond:                    t = -1 / |x|,          offset pi/2
    const double ax = std::fabs(x);
    const bool small = ax <= tanEighthPi;
    const bool large = ax > tanThreeEighthsPi;
    const double num = small ? ax : (large ? -1.0 : ax - 1);
    const double den = small ? 1.0 : (large ? ax : ax + 1);
    const double offset = small ? 0.0 : (large ? halfPi : quarterPi);
    const double r = offset + atanSeries(num / den);
    return std::copysign(r, x);  // NaN stays NaN
}

}  // namespace

double atanDouble(double x)
{
    return atanInline(x);
}

VELMOR_WIDE_CLONES
void widenDiffusion(float* __restrict diffusion, const float* __restrict sum, float spread, size_t n)
{
    constexpr float twoOverPi = static_cast<float>(2.0 / kPi);
    constexpr float halfPi = static_cast<float>(kHalfPi);
    static_assert(twoOverPi == 0.63661977f && halfPi == 1.5707964f, "the floats nearest 2 / pi and pi / 2");
    for (size_t b = 0; b < n; ++b) {
        const float angle = static_cast<float>(atanInline(sum[b] * halfPi));
        const float widened = twoOverPi * angle * (1 - spread) + spread;
        // Written so a NaN passes both comparisons unchanged.
        const float low = widened < 0 ? 0.0f : widened;
        diffusion[b] = low > 1 ? 1.0f : low;
    }
}

VELMOR_AVX2_CLONES
void lobeColumns(int32_t* __restrict columns, const float* __restrict diffusion, float yMin, float yScale, size_t rows,
                 size_t n, int32_t stride)
{
    const float lastRow = static_cast<float>(rows - 1);
    for (size_t b = 0; b < n; ++b) {
        // Written so a NaN fails the first comparison and becomes 0.
        float column = (diffusion[b] - yMin) * yScale;
        column = column > 0 ? column : 0.0f;
        column = column < lastRow ? column : lastRow;
        columns[b] = static_cast<int32_t>(column) * stride;
    }
}

namespace {

// One pass over the bins. With `covered`, the air and pattern tables (when present) cover
// every bin and the loop has no branches; otherwise missing bins count as 1.
// |g| above this (or NaN or infinite): the ordered sum of 128 such terms might overflow.
constexpr uint32_t hugeBits = 0x7b800000;  // 2^120

inline uint32_t magnitudeBits(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits & 0x7fffffffu;
}

struct ShapeFlags {
    int nonZero;
    int huge;  // some |g| is NaN, infinite or above 2^120
};

template <bool hasAir, bool hasPattern, bool covered>
inline ShapeFlags shapeBins(const BurstShape& s, float* __restrict scratch, float* __restrict burstRe,
                            float* __restrict burstIm)
{
    const int32_t* __restrict columns = s.columns;
    const float* __restrict lobeLo = s.lobeLo;
    const float* __restrict lobeHi = s.lobeHi;
    const float* __restrict gains = s.gains;
    int nonZero = 0;
    int huge = 0;
    for (size_t b = 0; b < s.count; ++b) {
        const int32_t j = columns[b];
        float factor = s.spreading;
        factor *= lobeHi[j] - lobeLo[j];
        if (hasAir && (covered || b < s.airBins))
            factor *= (1 - s.airMix) * s.air0[b] + s.airMix * s.air1[b];
        if (hasPattern && (covered || b < s.patternBins))
            factor *= s.pattern[b];
        scratch[b] = factor;
        const float g = gains[b] * factor;
        burstRe[b] = g * s.sourceRe[b];
        burstIm[b] = g * s.sourceIm[b];
        nonZero |= g != 0;
        huge |= magnitudeBits(g) > hugeBits;
    }
    return {nonZero, huge};
}

}  // namespace

VELMOR_AVX2_CLONES
bool shapeBurst(const BurstShape& s, float* __restrict scratch, float* __restrict burstRe, float* __restrict burstIm,
                bool& audible)
{
    const bool hasAir = s.airBins > 0;
    const bool hasPattern = s.patternBins > 0;
    const bool covered = (!hasAir || s.airBins >= s.count) && (!hasPattern || s.patternBins >= s.count);
    ShapeFlags flags;
    if (!covered)
        flags = shapeBins<true, true, false>(s, scratch, burstRe, burstIm);
    else if (hasAir && hasPattern)
        flags = shapeBins<true, true, true>(s, scratch, burstRe, burstIm);
    else if (hasAir)
        flags = shapeBins<true, false, true>(s, scratch, burstRe, burstIm);
    else if (hasPattern)
        flags = shapeBins<false, true, true>(s, scratch, burstRe, burstIm);
    else
        flags = shapeBins<false, false, true>(s, scratch, burstRe, burstIm);
    audible = flags.nonZero != 0;
    if (!flags.huge && s.count <= 128)
        return true;  // finite terms below 2^120: no partial sum of 128 can overflow

    // The sum in bin order, as the burst's test is defined on it.
    float sum = 0;
    for (size_t b = 0; b < s.count; ++b)
        sum += s.gains[b] * scratch[b];
    return std::isfinite(sum);
}

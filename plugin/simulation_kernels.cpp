// Kernel bodies; on x86-64 Linux also built for AVX2 and picked at load time.
#include "simulation_kernels.h"

#include <cmath>

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && defined(__linux__) && \
    !defined(__SANITIZE_THREAD__)
#define VELMOR_AVX2_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define VELMOR_AVX2_CLONES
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
    constexpr double quarterPi = 0.78539816339744830962;
    constexpr double halfPi = 1.57079632679489661923;
    constexpr double tanEighthPi = 0.41421356237309504880;
    const double ax = std::fabs(x);
    // Both sides of each choice are computed, so the choices become vector selects.
    const double inverse = 1 / ax;
    const bool inverted = ax > 1;
    const double y = inverted ? inverse : ax;  // [0, 1]; NaN stays NaN
    const double shift = (y - 1) / (y + 1);
    const bool shifted = y > tanEighthPi;
    const double t = shifted ? shift : y;  // |t| <= tan(pi/8)
    double r = (shifted ? quarterPi : 0) + atanSeries(t);
    r = inverted ? halfPi - r : r;
    return std::copysign(r, x);
}

}  // namespace

double atanDouble(double x)
{
    return atanInline(x);
}

VELMOR_AVX2_CLONES
void widenDiffusion(float* __restrict diffusion, const float* __restrict sum, float spread, size_t n)
{
    constexpr float twoOverPi = 0.63661977f;
    constexpr float halfPi = 1.5707964f;
    for (size_t b = 0; b < n; ++b) {
        const float angle = static_cast<float>(atanInline(sum[b] * halfPi));
        const float widened = twoOverPi * angle * (1 - spread) + spread;
        // Written so a NaN passes both comparisons unchanged.
        const float low = widened < 0 ? 0.0f : widened;
        diffusion[b] = low > 1 ? 1.0f : low;
    }
}

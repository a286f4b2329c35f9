// The convolution kernels: the input guard (NaN and infinite samples become silence, every other
// sample passes bit for bit) and the paired and plain complex products, rounded alike.
#include "dsp/dsp_kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Compares representations, not values: with == a lost sign on -0.0f would go unnoticed, since
// -0.0f == 0.0f, and two identical NaNs would count as different.
bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(CopyFinite, NonFiniteSamplesBecomeZeroAndTheRestPassUnchanged)
{
    using limits = std::numeric_limits<float>;
    // Puts the finite extremes (largest, smallest denormal, negative zero) among the NaNs and
    // infinities, so a guard that clips large values or flushes tiny ones fails too.
    const std::vector<float> in = {0.5f,
                                   limits::quiet_NaN(),
                                   -0.0f,
                                   limits::infinity(),
                                   limits::max(),
                                   -limits::infinity(),
                                   limits::denorm_min(),
                                   -limits::signaling_NaN(),
                                   -limits::max(),
                                   1e-30f,
                                   std::nanf("0x12345"),
                                   -3.0f};
    // Odd lengths and offsets, so vectorised bodies and their scalar tails are both exercised.
    for (size_t offset = 0; offset < 3; ++offset) {
        // The bound is inclusive, so each offset runs from an empty call up to the end of the
        // data: offset 2 takes n from 0 to 10.
        for (size_t n = 0; n + offset <= in.size(); ++n) {
            // The extra element is a sentinel; 7.0f does not occur in the input, so a copy one
            // sample too long changes it.
            std::vector<float> out(n + 1, 7.0f);
            fftconvolver::copyFinite(out.data(), in.data() + offset, n);
            for (size_t i = 0; i < n; ++i) {
                const float x = in[offset + i];
                // Negative infinity must become positive zero, while an input of -0.0f is finite
                // and keeps its sign.
                ASSERT_TRUE(sameBits(out[i], std::isfinite(x) ? x : 0.0f)) << "sample " << offset + i;
            }
            EXPECT_EQ(out[n], 7.0f) << "nothing written past n";
        }
    }
}

// The paired multiply-accumulate and the multiply-add must round every bin exactly as the
// plain multiply-accumulate does: sums built either way are compared bit for bit.
TEST(ComplexKernels, PairedAndAddingFormsRoundAsThePlainMultiplyAccumulate)
{
    // 37 and 513 leave a remainder after groups of 4, 8 or 16; 0 must touch nothing.
    for (size_t n : {size_t(0), size_t(1), size_t(7), size_t(8), size_t(37), size_t(513)}) {
        std::vector<std::vector<float>> v(10, std::vector<float>(n));
        uint32_t state = 12345u + static_cast<uint32_t>(n);
        for (auto& a : v)
            for (float& f : a) {
                state = state * 1664525u + 1013904223u;
                // The shift leaves 24 bits, so the difference lies in [-2^23, 2^23) and converts
                // to float exactly; dividing by 2^20 gives values in [-8, 8), for example 0
                // becomes -8.
                f = static_cast<float>(static_cast<int32_t>(state >> 8) - (1 << 23)) / 1048576.0f;
            }
        std::vector<float>&acc0Re = v[0], &acc0Im = v[1], &acc1Re = v[2], &acc1Im = v[3];
        const std::vector<float>&a0Re = v[4], &a0Im = v[5], &a1Re = v[6], &a1Im = v[7], &bRe = v[8], &bIm = v[9];
        // Copies, not references: the accumulators are updated in place below, and the reference
        // sums must start from the same values.
        std::vector<float> ref0Re = acc0Re, ref0Im = acc0Im, ref1Re = acc1Re, ref1Im = acc1Im;
        fftconvolver::complexMultiplyAccumulate(ref0Re.data(), ref0Im.data(), a0Re.data(), a0Im.data(), bRe.data(),
                                                bIm.data(), n);
        fftconvolver::complexMultiplyAccumulate(ref1Re.data(), ref1Im.data(), a1Re.data(), a1Im.data(), bRe.data(),
                                                bIm.data(), n);
        std::vector<float> addRe(n + 1, 7.0f), addIm(n + 1, 7.0f);
        // Has to run before the paired call, because it reads acc0 as its addend and that call
        // overwrites acc0 with the finished sum.
        fftconvolver::complexMultiplyAdd(addRe.data(), addIm.data(), acc0Re.data(), acc0Im.data(), a0Re.data(),
                                         a0Im.data(), bRe.data(), bIm.data(), n);
        fftconvolver::complexMultiplyAccumulate2(acc0Re.data(), acc0Im.data(), acc1Re.data(), acc1Im.data(),
                                                 a0Re.data(), a0Im.data(), a1Re.data(), a1Im.data(), bRe.data(),
                                                 bIm.data(), n);
        for (size_t k = 0; k < n; ++k) {
            ASSERT_TRUE(sameBits(acc0Re[k], ref0Re[k]) && sameBits(acc0Im[k], ref0Im[k])) << "n " << n << " bin " << k;
            ASSERT_TRUE(sameBits(acc1Re[k], ref1Re[k]) && sameBits(acc1Im[k], ref1Im[k])) << "n " << n << " bin " << k;
            ASSERT_TRUE(sameBits(addRe[k], ref0Re[k]) && sameBits(addIm[k], ref0Im[k])) << "n " << n << " bin " << k;
        }
        // For n = 0 the loop above checks nothing, and these sentinels are the only test.
        EXPECT_EQ(addRe[n], 7.0f);
        EXPECT_EQ(addIm[n], 7.0f);
    }
}

}  // namespace

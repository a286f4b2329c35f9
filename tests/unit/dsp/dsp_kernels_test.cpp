// The input guard of the audio path: NaN and infinite samples become silence, every other
// sample (subnormals and signed zeros included) passes bit for bit.
#include "dsp/dsp_kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(CopyFinite, NonFiniteSamplesBecomeZeroAndTheRestPassUnchanged)
{
    using limits = std::numeric_limits<float>;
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
        for (size_t n = 0; n + offset <= in.size(); ++n) {
            std::vector<float> out(n + 1, 7.0f);
            fftconvolver::copyFinite(out.data(), in.data() + offset, n);
            for (size_t i = 0; i < n; ++i) {
                const float x = in[offset + i];
                ASSERT_TRUE(sameBits(out[i], std::isfinite(x) ? x : 0.0f)) << "sample " << offset + i;
            }
            EXPECT_EQ(out[n], 7.0f) << "nothing written past n";
        }
    }
}

}  // namespace

// Spectrum frames and noise bursts: sizing to the nearest power of two, the impulse
// spectrum, and the burst's unit energy, flat magnitude, zero DC and centred energy.
#include "acoustics/spectrum_frame.h"

#include "base/random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Compares bytes, so it is stricter than ==: 0.0f and -0.0f differ, while two NaNs with the same
// bits match. The size check runs first and keeps memcmp within both vectors.
bool sameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// Each sample is widened to double before it is squared, so the rounding of up to 256 products
// stays far below the 1e-5 tolerance used on the result.
double timeEnergy(const SpectrumFrame& frame)
{
    double e = 0;
    for (float s : frame.time)
        e += static_cast<double>(s) * s;
    return e;
}

struct SizeCase {
    uint64_t requested;
    uint64_t size;  // the nearest power of two, a tie to the larger
};

TEST(SpectrumFrame, SizesToTheNearestPowerOfTwo)
{
    // Ties lie halfway between two powers: 96 is 32 away from both 64 and 128 and goes to 128,
    // while 95 goes to 64. The pairs 23/24 and 47/48 straddle the same boundary lower down. 0 has
    // no nearest power and stays 0.
    const SizeCase cases[] = {
        {128, 128}, {96, 128}, {95, 64}, {1, 1},   {0, 0},   {2, 2},   {3, 4},   {5, 4},
        {6, 8},     {7, 8},    {12, 16}, {23, 16}, {24, 32}, {47, 32}, {48, 64},
    };
    for (const SizeCase& c : cases) {
        SpectrumFrame frame(c.requested, 44100);
        EXPECT_EQ(frame.sampleRate, 44100.0f) << c.requested;
        EXPECT_EQ(frame.size, c.size) << c.requested;
        EXPECT_EQ(frame.fftSize, 2 * c.size) << c.requested;
        // A real transform of 2 * size samples has bins 0 to size, so size 4 gives 8 samples and 5
        // bins. An empty frame has no bins at all, not even DC.
        EXPECT_EQ(frame.binCount, c.size == 0 ? 0 : c.size + 1) << c.requested;
        EXPECT_EQ(frame.time.size(), frame.fftSize) << c.requested;
        EXPECT_EQ(frame.real.size(), frame.binCount) << c.requested;
        EXPECT_EQ(frame.imag.size(), frame.binCount) << c.requested;
        // Fatal because the next check dereferences the pointer. It holds for size 0 too: an empty
        // frame still owns a transform object, of length 0.
        ASSERT_NE(frame.fft, nullptr);
        EXPECT_EQ(frame.fft->size(), frame.fftSize) << c.requested;
        for (float v : frame.time)
            EXPECT_EQ(v, 0.0f);
        for (size_t k = 0; k < frame.binCount; ++k)
            EXPECT_TRUE(frame.real[k] == 0.0f && frame.imag[k] == 0.0f);
        // The centre is sample `size`, the first of the second half. With size 0 that index would
        // lie outside the empty buffer.
        if (c.size > 0) {
            EXPECT_EQ(&frame.centre(), &frame.time[c.size]) << c.requested;
        }
    }
}

// A frame built at `from` and asked for `request` must end up at `size`.
struct ResizeCase {
    uint64_t from, request, size;
};

TEST(SpectrumFrame, ResizesOnlyBeyondAFactorOfTwo)
{
    // From 32, requests from 16 to 64 inclusive change nothing. Just outside, 65 and 15 resize,
    // and the result is again the nearest power of two: 95 gives 64, 96 gives 128. {16, 24, 16}
    // shows the difference from construction, where 24 would give 32. From 0, a request of 1 is
    // already beyond double.
    const ResizeCase cases[] = {
        {32, 32, 32}, {32, 64, 32},  {32, 50, 32}, {32, 16, 32}, {32, 23, 32}, {32, 65, 64},
        {32, 95, 64}, {32, 96, 128}, {32, 15, 16}, {32, 10, 8},  {32, 1, 1},   {32, 0, 0},
        {0, 0, 0},    {0, 1, 1},     {1, 2, 1},    {1, 3, 4},    {16, 24, 16},
    };
    for (const ResizeCase& c : cases) {
        SpectrumFrame frame(c.from, 48000);
        // Taken before the resize, so that an unchanged address afterwards shows the samples were
        // not reallocated.
        const float* before = frame.time.data();
        frame.resize(c.request);
        EXPECT_EQ(frame.size, c.size) << c.from << " -> " << c.request;
        EXPECT_EQ(frame.fftSize, 2 * c.size) << c.from << " -> " << c.request;
        EXPECT_EQ(frame.time.size(), 2 * c.size) << c.from << " -> " << c.request;
        EXPECT_EQ(frame.real.size(), frame.binCount) << c.from << " -> " << c.request;
        EXPECT_EQ(frame.fft->size(), frame.fftSize) << c.from << " -> " << c.request;
        if (c.size == c.from) {
            EXPECT_EQ(frame.time.data(), before) << "kept buffers for " << c.from << " -> " << c.request;
        }
    }
}

TEST(SpectrumFrame, GrowingKeepsTheSamplesAndZeroesTheNewOnes)
{
    // Size 32 means 64 samples and 33 bins; size 128 means 256 samples and 129 bins. So time[100],
    // time[255] and real[128] exist only after growing, while time[5] and real[7] must keep their
    // index. The centre moves from sample 32 to sample 128.
    SpectrumFrame frame(32, 48000);
    frame.time[5] = 3;
    frame.real[7] = 2;
    frame.resize(128);
    ASSERT_EQ(frame.size, 128u);
    EXPECT_EQ(frame.time[5], 3.0f);
    EXPECT_EQ(frame.real[7], 2.0f);
    EXPECT_EQ(frame.time[100], 0.0f);
    EXPECT_EQ(frame.time[255], 0.0f);
    EXPECT_EQ(frame.real[128], 0.0f);
    frame.centre() = 4;
    EXPECT_EQ(frame.time[128], 4.0f);
}

TEST(SpectrumFrame, ClearZeroesSamplesAndSpectrumButKeepsTheSize)
{
    SpectrumFrame frame(64, 48000);
    for (float& v : frame.time)
        v = 1.5f;
    for (size_t k = 0; k < frame.binCount; ++k)
        frame.real[k] = frame.imag[k] = -2;
    frame.clear();
    EXPECT_EQ(frame.size, 64u);
    // The sizes are asserted first because the loops below would pass without checking anything on
    // emptied buffers.
    ASSERT_EQ(frame.time.size(), 128u);
    ASSERT_EQ(frame.real.size(), 65u);
    for (float v : frame.time)
        EXPECT_EQ(v, 0.0f);
    for (size_t k = 0; k < frame.binCount; ++k)
        EXPECT_TRUE(frame.real[k] == 0.0f && frame.imag[k] == 0.0f) << k;
}

// A unit sample at n = p in a transform of length 2p: X[k] = exp(-i pi k) = (-1)^k.
TEST(SpectrumFrame, ImpulseAtTheCentreHasAlternatingSpectrum)
{
    // The smallest case can be done by hand: size 1 has the samples {0, 1}, so bin 0 is 0 + 1 = 1
    // and bin 1 is 0 - 1 = -1.
    for (uint64_t size : {1u, 2u, 16u, 64u, 128u}) {
        SpectrumFrame frame(size, 48000);
        frame.centre() = 1;
        frame.fft->fft(frame.time.data(), frame.real.data(), frame.imag.data());
        for (uint64_t k = 0; k < frame.binCount; ++k) {
            EXPECT_NEAR(frame.real[k], k % 2 == 0 ? 1.0f : -1.0f, 1e-5f) << size << " bin " << k;
            EXPECT_NEAR(frame.imag[k], 0.0f, 1e-5f) << size << " bin " << k;
        }
    }
}

TEST(SpectrumFrame, MovingHandsOverTheBuffersAndTheFft)
{
    SpectrumFrame target(32, 48000);
    SpectrumFrame source(128, 96000);
    // Both addresses are read before the move, since `source` may not be relied on afterwards.
    // Finding them in `target` shows that ownership passed over without a copy.
    const float* samples = source.time.data();
    const audiofft::AudioFFT* fft = source.fft.get();
    target = std::move(source);
    EXPECT_EQ(target.size, 128u);
    EXPECT_EQ(target.sampleRate, 96000.0f);
    EXPECT_EQ(target.time.data(), samples);
    EXPECT_EQ(target.fft.get(), fft);
}

// --- noise bursts ---

// With every bin 1..p at one magnitude M, DC at 0 and unit energy in time, Parseval for a
// real transform of length N = 2p gives 1 = (M^2 + 2 (p - 1) M^2) / N, so M^2 = N / (N - 1).
TEST(NoiseFrame, UnitEnergyFlatMagnitudeAndNoDc)
{
    for (uint64_t size : {1u, 4u, 16u, 64u, 128u}) {
        seedRandom(1000 + size);
        const SpectrumFrame frame = makeNoiseFrame(size, 48000, 1.0f);
        ASSERT_EQ(frame.size, size);
        EXPECT_EQ(frame.sampleRate, 48000.0f);
        EXPECT_NEAR(timeEnergy(frame), 1.0, 1e-5) << size;
        EXPECT_NEAR(frame.real[0], 0.0f, 1e-5f) << size;
        EXPECT_NEAR(frame.imag[0], 0.0f, 1e-5f) << size;
        // For size 1, N = 2 and M = sqrt(2): the two samples are +-1/sqrt(2) with opposite signs.
        // For size 128, M = sqrt(256 / 255), about 1.002.
        const double n = static_cast<double>(frame.fftSize);
        const double m = std::sqrt(n / (n - 1));
        for (uint64_t k = 1; k < frame.binCount; ++k) {
            const double mag = std::hypot(frame.real[k], frame.imag[k]);
            EXPECT_NEAR(mag, m, 1e-4) << size << " bin " << k;
        }
        // The sum of the samples is bin 0 by definition, so this checks the time signal
        // independently of the stored spectrum.
        double sum = 0;  // no DC in time either
        for (float s : frame.time)
            sum += s;
        EXPECT_NEAR(sum, 0.0, 1e-5) << size;
    }
}

TEST(NoiseFrame, MostOfTheEnergyLiesInTheMiddleHalf)
{
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        seedRandom(seed);
        const SpectrumFrame frame = makeNoiseFrame(128, 48000, 1.0f);
        double middle = 0;
        // Samples 64 to 191 of 256, around the centre at 128. Evenly spread energy would put about
        // half of it here, so exceeding half shows the concentration.
        for (uint64_t i = frame.fftSize / 4; i < 3 * frame.fftSize / 4; ++i)
            middle += static_cast<double>(frame.time[i]) * frame.time[i];
        EXPECT_GT(middle, 0.5 * timeEnergy(frame)) << "seed " << seed;
    }
}

TEST(NoiseFrame, ConsecutiveFramesDiffer)
{
    // Seeded once only: the second frame must carry on the random sequence. Seeding again before
    // it would give the same burst twice.
    seedRandom(77);
    const SpectrumFrame first = makeNoiseFrame(128, 48000, 1.0f);
    const SpectrumFrame second = makeNoiseFrame(128, 48000, 1.0f);
    double difference = 0;
    for (size_t i = 0; i < first.time.size(); ++i)
        difference += std::fabs(first.time[i] - second.time[i]);
    EXPECT_GT(difference, 1.0);  // independent unit-energy bursts of 256 samples
}

TEST(NoiseFrame, TakesOneDrawPerBinButDc)
{
    for (uint64_t size : {1u, 16u, 128u}) {
        seedRandom(42);
        std::vector<int32_t> draws;
        // Records one draw more than the frame should use. For size 16, the frame takes draws[0]
        // to draws[15], and the next call must return draws[16]; a draw spent on DC as well would
        // shift that by one.
        for (uint64_t k = 0; k < size + 1; ++k)
            draws.push_back(randomInt());
        seedRandom(42);
        makeNoiseFrame(size, 48000, 1.0f);
        EXPECT_EQ(randomInt(), draws[size]) << size;  // size + 1 bins, size draws
    }
}

TEST(NoiseFrame, FillNoiseRebuildsTheSameBurstAsAFreshFrame)
{
    seedRandom(9);
    const SpectrumFrame fresh = makeNoiseFrame(128, 48000, 1.0f);

    SpectrumFrame reused(128, 48000);
    for (float& v : reused.time)
        v = 5;  // stale contents must not leak into the burst
    for (size_t k = 0; k < reused.binCount; ++k)
        reused.real[k] = reused.imag[k] = 3;
    // The address is compared after the fill to show that the burst is built in the existing
    // buffer.
    const float* samples = reused.time.data();
    seedRandom(9);
    fillNoise(reused, 1.0f);
    EXPECT_TRUE(sameBits(reused.time, fresh.time));
    EXPECT_TRUE(sameBits(reused.real, fresh.real));
    EXPECT_TRUE(sameBits(reused.imag, fresh.imag));
    EXPECT_EQ(reused.time.data(), samples);

    // and again over a frame that already held a burst
    seedRandom(9);
    fillNoise(reused, 1.0f);
    EXPECT_TRUE(sameBits(reused.time, fresh.time));
}

TEST(NoiseFrame, GainCancelsInTheNormalisation)
{
    // Seeding alike before both frames leaves gain as the only difference. The comparison has a
    // tolerance because scaling by another gain rounds differently, so the bits need not match.
    for (float gain : {0.01f, 3.7f, 1000.0f}) {
        seedRandom(5);
        const SpectrumFrame unit = makeNoiseFrame(128, 48000, 1.0f);
        seedRandom(5);
        const SpectrumFrame scaled = makeNoiseFrame(128, 48000, gain);
        for (size_t i = 0; i < unit.time.size(); ++i)
            ASSERT_NEAR(scaled.time[i], unit.time[i], 1e-5f) << gain << " sample " << i;
    }
}

TEST(NoiseFrame, ZeroGainOrSizeLeavesTheFrameSilent)
{
    seedRandom(3);
    // A gain of 0 leaves no energy to normalise by, and dividing by it would turn the samples into
    // 0 / 0 = NaN.
    const SpectrumFrame silent = makeNoiseFrame(64, 48000, 0.0f);
    EXPECT_EQ(timeEnergy(silent), 0.0);
    for (float v : silent.time)
        EXPECT_FALSE(std::isnan(v));
    const SpectrumFrame empty = makeNoiseFrame(0, 48000, 1.0f);
    EXPECT_EQ(empty.size, 0u);
    EXPECT_TRUE(empty.time.empty());
}

}  // namespace

// The real FFT layer: forward against a naive double-precision DFT, exact inverse, the adding
// inverse, the bins it must not read, unaligned buffers and concurrent use from threads.
#include "dsp/audio_fft.h"

#include "base/maths.h"
#include "dsp/convolution_reference.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace {

using audiofft::AudioFFT;
using convtest::noise;

// Split real and imaginary arrays holding the n / 2 + 1 bins from DC to Nyquist, all zero at
// first. The other bins of a real signal are conjugates of these and are not stored.
struct Spectrum {
    std::vector<float> re, im;
    explicit Spectrum(size_t n) : re(AudioFFT::ComplexSize(n)), im(AudioFFT::ComplexSize(n)) { }
};

// X[k] = sum over n of x[n] e^(-2 pi i k n / N), in double, for the requested bins.
void naiveDft(const std::vector<float>& x, const std::vector<size_t>& bins, std::vector<double>& re,
              std::vector<double>& im)
{
    const size_t n = x.size();
    // One period of cosine and sine, tabulated once, so each bin costs n multiply-adds instead of
    // n calls to the maths library.
    std::vector<double> c(n), s(n);
    for (size_t m = 0; m < n; ++m) {
        c[m] = std::cos(2.0 * kPi * static_cast<double>(m) / static_cast<double>(n));
        s[m] = std::sin(2.0 * kPi * static_cast<double>(m) / static_cast<double>(n));
    }
    re.assign(bins.size(), 0.0);
    im.assign(bins.size(), 0.0);
    for (size_t b = 0; b < bins.size(); ++b) {
        const size_t k = bins[b];
        double sr = 0.0, si = 0.0;
        for (size_t t = 0; t < n; ++t) {
            // The exponent repeats every n steps, so the product is reduced in integers before the
            // lookup and the angle carries no growing rounding error. With n = 8, k = 3 and t = 5,
            // the product 15 becomes index 7.
            const size_t m = (k * t) % n;
            sr += x[t] * c[m];
            // Subtracting the sine term gives the negative exponent; adding it would produce the
            // conjugate spectrum.
            si -= x[t] * s[m];
        }
        re[b] = sr;
        im[b] = si;
    }
}

// Every bin up to 1024 points; above that the edges and a random selection, to keep it quick.
std::vector<size_t> binsToCheck(size_t n)
{
    const size_t half = n / 2;
    std::vector<size_t> bins;
    if (n <= 1024) {
        // Bins are listed in order from 0, so for these sizes an index into the result of naiveDft
        // is also the bin number. The reinitialising test depends on that.
        for (size_t k = 0; k <= half; ++k)
            bins.push_back(k);
        return bins;
    }
    bins = {0, 1, 2, 3, n / 8, n / 4, half - 1, half};
    // Seeded with the size, so a failing bin comes up again on the next run. Repeated picks only
    // cost time.
    std::mt19937 rng(static_cast<uint32_t>(n));
    std::uniform_int_distribution<size_t> pick(0, half);
    for (int i = 0; i < 48; ++i)
        bins.push_back(pick(rng));
    return bins;
}

// Scales the error tolerances: 1 for the smallest size, 2, and 13 for 8192, so the tolerance is
// never zero.
double log2Size(size_t n)
{
    return std::log2(static_cast<double>(n));
}

class AudioFftSize : public ::testing::TestWithParam<size_t> { };

TEST_P(AudioFftSize, ForwardMatchesNaiveDftUnscaledWithNegativeExponent)
{
    const size_t n = GetParam();
    const auto x = noise(n, 11 + static_cast<uint32_t>(n));
    AudioFFT fft;
    fft.init(n);
    ASSERT_EQ(fft.size(), n);
    ASSERT_EQ(AudioFFT::ComplexSize(n), n / 2 + 1);

    Spectrum X(n);
    // Sentinels: the real and imaginary parts of DC and Nyquist must be written.
    std::fill(X.re.begin(), X.re.end(), 99.0f);
    std::fill(X.im.begin(), X.im.end(), 99.0f);
    fft.fft(x.data(), X.re.data(), X.im.data());
    // A real signal has purely real DC and Nyquist bins, so these are compared with exact zero; a
    // value left at 99 would fail too.
    EXPECT_EQ(X.im[0], 0.0f);
    EXPECT_EQ(X.im[n / 2], 0.0f);

    const auto bins = binsToCheck(n);
    std::vector<double> re, im;
    naiveDft(x, bins, re, im);
    // Single-precision FFT error grows with log N times the signal's energy.
    const double tol = 2e-6 * log2Size(n) * convtest::l2Norm(x);
    // Two indices are at work: b is the position in the list of checked bins, and k is the bin's
    // place in the full spectrum.
    for (size_t b = 0; b < bins.size(); ++b) {
        const size_t k = bins[b];
        EXPECT_NEAR(X.re[k], re[b], tol) << "bin " << k;
        EXPECT_NEAR(X.im[k], im[b], tol) << "bin " << k;
    }
}

TEST_P(AudioFftSize, InverseOfForwardGivesTheInputBack)
{
    const size_t n = GetParam();
    const auto x = noise(n, 23 + static_cast<uint32_t>(n));
    AudioFFT fft;
    fft.init(n);
    Spectrum X(n);
    fft.fft(x.data(), X.re.data(), X.im.data());
    std::vector<float> back(n + 1, 77.0f);  // one guard sample past the end
    // The forward transform is unscaled, so the inverse must carry the factor 1 / n. Without it
    // the result would be n times x.
    fft.ifft(back.data(), X.re.data(), X.im.data());
    const double tol = 2e-6 * log2Size(n);
    for (size_t i = 0; i < n; ++i)
        ASSERT_NEAR(back[i], x[i], tol) << "sample " << i;
    EXPECT_EQ(back[n], 77.0f);
}

TEST_P(AudioFftSize, InverseDoesNotReadImaginaryPartsOfDcAndNyquist)
{
    const size_t n = GetParam();
    const auto x = noise(n, 31 + static_cast<uint32_t>(n));
    AudioFFT fft;
    fft.init(n);
    Spectrum X(n);
    fft.fft(x.data(), X.re.data(), X.im.data());
    // Both accumulators start at zero, so ifftAdd leaves just the inverse in them and the two runs
    // can be compared exactly.
    std::vector<float> clean(n), dirty(n), dirtyAdd(n, 0.0f), cleanAdd(n, 0.0f);
    fft.ifft(clean.data(), X.re.data(), X.im.data());
    fft.ifftAdd(cleanAdd.data(), X.re.data(), X.im.data());
    // The clean results are taken before this point. Had either inverse read these values, they
    // would spread over the whole output and break the exact comparison below.
    X.im[0] = 1000.0f;
    X.im[n / 2] = -250.0f;
    fft.ifft(dirty.data(), X.re.data(), X.im.data());
    fft.ifftAdd(dirtyAdd.data(), X.re.data(), X.im.data());
    EXPECT_EQ(dirty, clean);
    EXPECT_EQ(dirtyAdd, cleanAdd);
}

TEST_P(AudioFftSize, InverseAddAddsTheExactInverseIntoTheDestination)
{
    const size_t n = GetParam();
    const auto x = noise(n, 41 + static_cast<uint32_t>(n));
    const auto y = noise(n, 43 + static_cast<uint32_t>(n), 3.0f);
    AudioFFT fft;
    fft.init(n);
    Spectrum X(n);
    fft.fft(x.data(), X.re.data(), X.im.data());

    std::vector<float> inverse(n);
    fft.ifft(inverse.data(), X.re.data(), X.im.data());
    // Starts from y rather than zero, so an ifftAdd that overwrote its destination would be
    // caught.
    std::vector<float> acc(y);
    acc.push_back(55.0f);  // guard
    fft.ifftAdd(acc.data(), X.re.data(), X.im.data());

    // The first term covers the transform's own error, the second the rounding of the sum, scaled
    // by the 3.0 passed to noise for y.
    const double tol = 2e-6 * log2Size(n) + 1e-6 * 3.0;
    for (size_t i = 0; i < n; ++i) {
        // The inverse is formed first and then added: exactly what ifft writes, plus y.
        ASSERT_EQ(acc[i], y[i] + inverse[i]) << "sample " << i;
        ASSERT_NEAR(acc[i], static_cast<double>(x[i]) + y[i], tol) << "sample " << i;
    }
    EXPECT_EQ(acc[n], 55.0f);
}

INSTANTIATE_TEST_SUITE_P(PowersOfTwo, AudioFftSize,
                         ::testing::Values(2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192),
                         [](const ::testing::TestParamInfo<size_t>& info) { return "N" + std::to_string(info.param); });

TEST(AudioFftBuffers, UnalignedPointersGiveTheSameResultsAsAlignedOnes)
{
    const size_t n = 1024;
    const auto x = noise(n, 5);
    AudioFFT fft;
    fft.init(n);
    Spectrum aligned(n);
    fft.fft(x.data(), aligned.re.data(), aligned.im.data());
    std::vector<float> alignedBack(n);
    fft.ifft(alignedBack.data(), aligned.re.data(), aligned.im.data());

    // Offsets of one float break every SIMD alignment.
    std::vector<float> xs(n + 1), re(n / 2 + 2), im(n / 2 + 2), back(n + 1, 0.0f);
    // Each buffer is one element longer than its data, which leaves room for the shift: n / 2 + 2
    // floats for n / 2 + 1 bins.
    std::copy(x.begin(), x.end(), xs.begin() + 1);
    fft.fft(xs.data() + 1, re.data() + 1, im.data() + 1);
    for (size_t k = 0; k <= n / 2; ++k) {
        ASSERT_EQ(re[k + 1], aligned.re[k]) << k;
        ASSERT_EQ(im[k + 1], aligned.im[k]) << k;
    }
    fft.ifft(back.data() + 1, re.data() + 1, im.data() + 1);
    EXPECT_TRUE(std::equal(alignedBack.begin(), alignedBack.end(), back.begin() + 1));
    std::vector<float> addBack(n + 1, 0.0f);
    fft.ifftAdd(addBack.data() + 1, re.data() + 1, im.data() + 1);
    // Adding into zeros gives the plain inverse, so the output of ifft serves as the expected
    // value here as well.
    EXPECT_TRUE(std::equal(alignedBack.begin(), alignedBack.end(), addBack.begin() + 1));
}

TEST(AudioFftLifecycle, ReinitialisingChangesSizeAndZeroReleases)
{
    AudioFFT fft;
    EXPECT_EQ(fft.size(), 0u);
    fft.init(64);
    EXPECT_EQ(fft.size(), 64u);
    fft.init(0);
    EXPECT_EQ(fft.size(), 0u);

    // After moving between sizes the object transforms at the new size correctly.
    fft.init(256);
    // Going from 256 down to 32 without a release in between would expose tables or buffers still
    // sized for the larger transform.
    fft.init(32);
    const auto x = noise(32, 8);
    Spectrum X(32);
    fft.fft(x.data(), X.re.data(), X.im.data());
    std::vector<double> re, im;
    naiveDft(x, binsToCheck(32), re, im);
    for (size_t k = 0; k <= 16; ++k) {
        EXPECT_NEAR(X.re[k], re[k], 1e-5) << k;
        EXPECT_NEAR(X.im[k], im[k], 1e-5) << k;
    }
}

TEST(AudioFftLifecycle, ObjectsOfOneSizeAgreeWhetherPreparedOrNot)
{
    audiofft::preparePlans({128, 0, 2048});  // 0 is skipped
    // 512 is not in the prepared list, so this size also covers objects initialised without
    // preparation.
    for (size_t n : {128u, 2048u, 512u}) {
        const auto x = noise(n, 3 + static_cast<uint32_t>(n));
        AudioFFT a, b;
        a.init(n);
        b.init(n);
        Spectrum A(n), B(n);
        a.fft(x.data(), A.re.data(), A.im.data());
        b.fft(x.data(), B.re.data(), B.im.data());
        // Equality is exact: two objects of one size must do the same arithmetic, not merely agree
        // within a tolerance.
        EXPECT_EQ(A.re, B.re) << n;
        EXPECT_EQ(A.im, B.im) << n;
        // One object inverts what the other transformed.
        std::vector<float> back(n);
        a.ifft(back.data(), B.re.data(), B.im.data());
        for (size_t i = 0; i < n; ++i)
            ASSERT_NEAR(back[i], x[i], 2e-6 * log2Size(n)) << n << " sample " << i;
    }
}

// Each thread owns transform objects of its own sizes, some planned only inside the threads,
// and runs them at the same time as the others; the results must be those of a lone run.
TEST(AudioFftThreads, ObjectsOfDifferentSizesOnSeveralThreadsGiveCorrectResults)
{
    const std::vector<size_t> sizes = {32, 256, 1024, 4096, 8192, 128, 2048, 512};
    audiofft::preparePlans({1024, 4096});  // the rest are planned concurrently
    const size_t threads = sizes.size();
    const int rounds = 20;

    struct Result {
        std::vector<float> re, im, inverse, added;
        bool stable = true;
    };
    // Sized before any thread starts and not resized afterwards, so each thread can hold a
    // reference to its own element and write it without a lock.
    std::vector<Result> results(threads);
    std::atomic<size_t> ready {0};
    std::vector<std::thread> pool;
    for (size_t t = 0; t < threads; ++t) {
        // t is captured by value because the loop goes on changing it while the threads run.
        pool.emplace_back([&, t] {
            const size_t n = sizes[t];
            const auto x = noise(n, 100 + static_cast<uint32_t>(t));
            ready.fetch_add(1);
            // Spins until every thread has arrived, so that the init calls, and the planning they
            // may trigger, overlap. The noise is made before the wait to keep the starts close
            // together.
            while (ready.load() < threads) { }
            AudioFFT fft;
            fft.init(n);
            Result& r = results[t];
            for (int round = 0; round < rounds; ++round) {
                Spectrum X(n);
                std::vector<float> inverse(n), added(n, 1.0f);
                fft.fft(x.data(), X.re.data(), X.im.data());
                fft.ifft(inverse.data(), X.re.data(), X.im.data());
                fft.ifftAdd(added.data(), X.re.data(), X.im.data());
                // The first round is kept as the thread's result and later rounds must equal it
                // exactly. A mismatch is recorded in stable and checked on the main thread.
                if (round == 0) {
                    r.re = X.re;
                    r.im = X.im;
                    r.inverse = inverse;
                    r.added = added;
                } else if (X.re != r.re || X.im != r.im || inverse != r.inverse || added != r.added) {
                    r.stable = false;
                }
            }
        });
    }
    // The results are read after every thread has been joined, which makes their writes visible
    // here.
    for (auto& th : pool)
        th.join();

    for (size_t t = 0; t < threads; ++t) {
        const size_t n = sizes[t];
        // The same seed, 100 + t, rebuilds the input that thread t used, so the lone run must
        // match it bit for bit.
        const auto x = noise(n, 100 + static_cast<uint32_t>(t));
        AudioFFT fft;
        fft.init(n);
        Spectrum X(n);
        fft.fft(x.data(), X.re.data(), X.im.data());
        std::vector<float> inverse(n), added(n, 1.0f);
        fft.ifft(inverse.data(), X.re.data(), X.im.data());
        fft.ifftAdd(added.data(), X.re.data(), X.im.data());
        const Result& r = results[t];
        EXPECT_TRUE(r.stable) << "size " << n;
        EXPECT_EQ(r.re, X.re) << "size " << n;
        EXPECT_EQ(r.im, X.im) << "size " << n;
        EXPECT_EQ(r.inverse, inverse) << "size " << n;
        EXPECT_EQ(r.added, added) << "size " << n;
        // And the lone run itself is right: the inverse gives x back.
        for (size_t i = 0; i < n; ++i)
            ASSERT_NEAR(inverse[i], x[i], 2e-6 * log2Size(n)) << "size " << n << " sample " << i;
    }
}

}  // namespace

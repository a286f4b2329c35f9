// Spectrum frames: sizing to the nearest power of two, and the noise burst recipe.
#include "acoustics/spectrum_frame.h"

#include "base/maths.h"
#include "base/random.h"

#include <algorithm>
#include <cmath>

// Sizes a block of samples with its half spectrum and builds noise into it by going back and forth
// between the two. The constructor and resize fix the lengths and initialise the FFT, which must
// happen before fillNoise transforms anything. fillNoise sets random phases, windows the samples,
// flattens the spectrum, then scales the samples, ending with both sides in agreement.
SpectrumFrame::SpectrumFrame(uint64_t size_, float sampleRate_) : sampleRate(sampleRate_)
{
    resize(size_);
}

// Doubles q to the first power not below n, then compares the distances to q and q / 2: 5 gives 4,
// 6 ties and gives 8.
uint64_t SpectrumFrame::nearestSize(uint64_t n)
{
    uint64_t q = 1;
    while (q < n)
        q *= 2;
    const uint64_t lower = q / 2;
    return q - n > n - lower ? lower : q;  // a tie goes to the larger power
}

void SpectrumFrame::resize(uint64_t n)
{
    // A size of 512 stays for any n from 256 to 1024, so 1000 keeps 512 although 1024 is nearer.
    // An empty frame takes any n above 0.
    if (!(n > 2 * size || n < size / 2))
        return;
    const uint64_t p = nearestSize(n);

    size = p;
    fftSize = 2 * p;
    binCount = p + 1;
    time.resize(fftSize, 0.0f);
    real.resize(binCount, 0.0f);
    imag.resize(binCount, 0.0f);
    fft->init(fftSize);
}

void SpectrumFrame::clear()
{
    std::fill(time.begin(), time.end(), 0.0f);
    std::fill(real.begin(), real.end(), 0.0f);
    std::fill(imag.begin(), imag.end(), 0.0f);
}

void fillNoise(SpectrumFrame& frame, float gain)
{
    frame.clear();
    if (frame.fftSize == 0)
        return;  // nothing to transform

    if (frame.binCount > 1) {
        const float m = gain / static_cast<float>(frame.binCount);
        for (uint64_t k = 1; k < frame.binCount; ++k) {
            const int32_t r = randomInt();
            // The draw maps to one turn: r = 2^30 gives 0.5, so phi is pi.
            const float phi = static_cast<float>(2.0f * (static_cast<float>(r) * 0x1p-31f) * kPi);
            frame.real[k] = m * std::cos(phi);
            frame.imag[k] = m * std::sin(phi);
        }
    }
    frame.fft->ifft(frame.time.data(), frame.real.data(), frame.imag.data());

    // Hann window: 0 at the first sample, 1 at the centre.
    for (uint64_t i = 0; i < frame.fftSize; ++i) {
        const float phase = static_cast<float>(i) / static_cast<float>(frame.fftSize);
        frame.time[i] = static_cast<float>(0.5 * (1.0 + std::cos(kTwoPi * phase + kPi)) * frame.time[i]);
    }
    frame.fft->fft(frame.time.data(), frame.real.data(), frame.imag.data());

    for (uint64_t k = 0; k < frame.binCount; ++k) {
        // Windowing has spread each bin into its neighbours, so magnitudes are levelled again
        // here, keeping the phase. A zero bin stays zero instead of becoming NaN.
        const float mag = std::sqrt(frame.real[k] * frame.real[k] + frame.imag[k] * frame.imag[k]);
        if (mag > 0) {
            frame.real[k] /= mag;
            frame.imag[k] /= mag;
        }
    }
    float energy = 0;
    for (uint64_t k = 0; k < frame.binCount; ++k)
        energy += frame.real[k] * frame.real[k] + frame.imag[k] * frame.imag[k];
    if (energy > 0) {
        const float scale = 1.0f / std::sqrt(energy);
        for (uint64_t k = 0; k < frame.binCount; ++k) {
            frame.real[k] *= scale;
            frame.imag[k] *= scale;
        }
    }
    // Levelling also raised any DC the window leaked; clearing it before the inverse transform
    // gives the samples zero mean.
    frame.real[0] = 0;
    frame.imag[0] = 0;
    frame.fft->ifft(frame.time.data(), frame.real.data(), frame.imag.data());

    energy = 0;
    for (float sample : frame.time)
        energy += sample * sample;
    if (energy > 0) {
        const float scale = 1.0f / std::sqrt(energy);
        for (float& sample : frame.time)
            sample *= scale;
    }
    // The samples were just rescaled, so the spectrum is taken anew to match them.
    frame.fft->fft(frame.time.data(), frame.real.data(), frame.imag.data());
}

SpectrumFrame makeNoiseFrame(uint64_t size, float sampleRate, float gain)
{
    SpectrumFrame frame(size, sampleRate);
    fillNoise(frame, gain);
    return frame;
}

// SpectrumFrame: a short block of samples with its spectrum and the FFT between them; and
// the noise bursts of the simulation: random phase, flat magnitude, unit energy, no DC.
#pragma once

#include "dsp/audio_fft.h"

#include <cstdint>
#include <memory>
#include <vector>

// Real-time contract: construction and `resize` past a factor of two allocate; `clear`,
// `fillNoise` and the transforms do not. Owned by one simulation, used on its audio thread.
struct SpectrumFrame {
    SpectrumFrame() = default;  // empty: no samples, FFT not initialised
    SpectrumFrame(uint64_t size, float sampleRate);

    // Re-sizes only when n is beyond a factor of two of `size`.
    void resize(uint64_t n);
    // The power of two nearest n that sizing picks (a tie goes to the larger; 0 for 0).
    static uint64_t nearestSize(uint64_t n);
    // Zeroes every sample and spectrum entry.
    void clear();
    float& centre() { return time[size]; }

    float sampleRate = -1;  // Hz
    uint64_t size = 0;  // p, the power of two nearest the requested size
    uint64_t fftSize = 0;  // 2p samples
    uint64_t binCount = 0;  // p + 1 complex bins
    std::vector<float> time;
    std::vector<float> real;
    std::vector<float> imag;
    std::unique_ptr<audiofft::AudioFFT> fft = std::make_unique<audiofft::AudioFFT>();
};

// A fresh noise burst of (size, sampleRate); `gain` cancels in the normalisations.
SpectrumFrame makeNoiseFrame(uint64_t size, float sampleRate, float gain);
// The same burst built into an existing frame of that size, without allocating.
void fillNoise(SpectrumFrame& frame, float gain);

// audiofft::AudioFFT: real FFTs of power-of-two size in split re/im form, N/2+1 bins,
// forward unscaled with the negative exponent, inverse exact with 1/N; on FFTW3 (float).
#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>

namespace audiofft {

namespace detail {
struct Plans;
}

// Real-time contract: `init` may plan (under a process-wide lock) when its size was not
// prepared; fft, ifft and ifftAdd neither allocate nor lock and may run on several threads
// at once on different objects.
class AudioFFT {
public:
    AudioFFT();
    ~AudioFFT();
    AudioFFT(const AudioFFT&) = delete;
    AudioFFT& operator=(const AudioFFT&) = delete;

    // Prepares size n (a power of two; 0 releases). [any; allocates]
    void init(size_t n);
    // n real samples -> n/2+1 bins; im[0] and im[n/2] are 0.
    void fft(const float* data, float* re, float* im);
    // The exact inverse of fft; im[0] and im[n/2] are not read.
    void ifft(float* data, const float* re, const float* im);
    // As ifft, but adds the result into data.
    void ifftAdd(float* data, const float* re, const float* im);

    static size_t ComplexSize(size_t n) { return n / 2 + 1; }
    size_t size() const { return n_; }

private:
    void inverseToScratch(const float* re, const float* im);

    size_t n_ = 0;
    const detail::Plans* plans_ = nullptr;  // shared, process-wide
    float* real_ = nullptr;  // aligned scratch, n floats
    float* complex_ = nullptr;  // aligned scratch, n/2+1 interleaved bins
};

// Plans the given sizes now, so no audio thread has to. The first call of a process (or the
// first after the cache directory changed) reads FFTW's wisdom from the user's cache directory
// (fft_wisdom.h) and, when it had to measure or the file was missing or broken, saves the
// wisdom there for the next process; a later call that finds every size planned touches no
// file. [main; thread-safe; file I/O, never throws on it]
void preparePlans(std::initializer_list<size_t> sizes);

}  // namespace audiofft

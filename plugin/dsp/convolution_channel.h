// ConvolutionChannel: one source's contribution to one microphone's output. It holds the
// impulse response, hands it to its two-stage convolver range by range and adds the result.
#pragma once

#include "dsp/two_stage_fft_convolver.h"

#include <cstdint>
#include <memory>
#include <vector>

// The samples an IR of `seconds` holds at `rate` (none for NaN or a negative product).
uint64_t irSampleCount(float seconds, float rate);

struct ConvolutionChannel;
// Whether the channel is laid out for an IR of `seconds` at `rate`, as one made for them is.
bool fitsResponse(const ConvolutionChannel& channel, float seconds, float rate);

// Real-time contract: the convolver is laid out (allocating) by `layOut`, or else at the
// first `process`, and again after the IR's sample count changed (`setIrSeconds`,
// `restart`, which then resize the IR); otherwise only the scratch vectors grow, when a
// block is longer than any before. Audio thread of the owning instance, under the scene's
// shared hold; `layOut` on any thread before the channel is handed over.
struct ConvolutionChannel {
    ConvolutionChannel(float irSeconds, float sampleRate);
    ~ConvolutionChannel();
    ConvolutionChannel(const ConvolutionChannel&) = delete;
    ConvolutionChannel& operator=(const ConvolutionChannel&) = delete;

    // Lays the convolver out for the IR's length and sizes the scratch for blocks of up to
    // `frames`, so a channel made ahead of its audio thread allocates nothing there.
    void layOut(uint64_t frames);
    // Sets the IR length at the channel's rate. When the sample count changes (other seconds
    // or another rate) the IR is resized and the convolver laid out again at the next block.
    void setIrSeconds(float seconds);
    // A new response begins: the rate and IR length are set, the IR zeroed, the convolver
    // crossfades out of the response it holds over crossfadeSamples, and nothing of the new
    // one is written or refreshed yet.
    void restart(float sampleRate, float irSeconds);
    // Convolves frames samples of input and adds them, times outputGain, into output.
    void process(const float* input, float* output, uint64_t frames, float inputGain, float outputGain);

    float sampleRate;  // Hz
    float irSeconds = -1;  // s
    uint64_t irSamples = 0;
    std::vector<float> ir;
    float writtenTime = 0;  // s: the IR is final up to here
    float refreshedTime = 0;  // s: the convolver has the IR up to here
    uint64_t headBlockSize = 512;
    uint64_t tailBlockSize = 4096;
    bool initialised = false;
    std::unique_ptr<fftconvolver::TwoStageFFTConvolver> convolver;
    uint64_t crossfadeSamples;
    std::vector<float> scaledInput;
    std::vector<float> convolved;
};

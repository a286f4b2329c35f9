// The convolution channel: lays out its convolver at the first block, hands the written
// impulse response over one block length per block, and adds the scaled result.
#include "dsp/convolution_channel.h"

#include "dsp/dsp_kernels.h"

#include <algorithm>

ConvolutionChannel::ConvolutionChannel(float irSeconds_, float sampleRate_)
    : sampleRate(sampleRate_), convolver(std::make_unique<fftconvolver::TwoStageFFTConvolver>()),
      crossfadeSamples(static_cast<uint64_t>(sampleRate_ * 0.2f))
{
    setIrSeconds(irSeconds_);
}

ConvolutionChannel::~ConvolutionChannel()
{
    convolver->reset();
}

void ConvolutionChannel::layOut(uint64_t frames)
{
    convolver->init(headBlockSize, tailBlockSize, ir.data(), ir.size());
    initialised = true;
    convolver->reserve(frames);
    if (scaledInput.size() < frames) {
        scaledInput.resize(frames);
        convolved.resize(frames);
    }
}

uint64_t irSampleCount(float seconds, float rate)
{
    const float samples = seconds * rate;
    return samples > 0.0f ? static_cast<uint64_t>(samples) : 0;  // also NaN: no samples
}

bool fitsResponse(const ConvolutionChannel& channel, float seconds, float rate)
{
    return channel.sampleRate == rate && channel.irSamples == irSampleCount(seconds, rate);
}

void ConvolutionChannel::setIrSeconds(float seconds)
{
    irSeconds = seconds;
    const uint64_t count = irSampleCount(irSeconds, sampleRate);
    if (count == irSamples && ir.size() == count)
        return;
    irSamples = count;
    ir.resize(irSamples, 0.0f);
    // The partitions were laid out for the old length: a longer IR would be cut short.
    initialised = false;
}

void ConvolutionChannel::restart(float rate, float seconds)
{
    sampleRate = rate;
    setIrSeconds(seconds);
    std::fill(ir.begin(), ir.end(), 0.0f);
    convolver->startCrossfade(static_cast<int32_t>(crossfadeSamples));
    writtenTime = 0;
    refreshedTime = 0;
}

void ConvolutionChannel::process(const float* input, float* output, uint64_t frames, float inputGain, float outputGain)
{
    if (!initialised) {
        convolver->init(headBlockSize, tailBlockSize, ir.data(), ir.size());
        initialised = true;  // also on failure: the layout is fixed by this first call
    }
    if (writtenTime > irSeconds)
        writtenTime = irSeconds;

    const float blockTime = static_cast<float>(frames) / sampleRate;
    const int32_t start = static_cast<int32_t>(sampleRate * refreshedTime);
    // A range the convolver cannot take during its crossfade is refused whole: the same
    // range is offered again at the next block.
    if (writtenTime - refreshedTime > blockTime) {
        if (convolver->updateIRRange(ir.data(), ir.size(), start, static_cast<int32_t>(frames)))
            refreshedTime += blockTime;
    } else if (writtenTime >= irSeconds && refreshedTime < irSeconds) {
        // The IR is final: the rest, shorter than a block, is taken in at once, or the
        // previous response's last part would stay in the convolver.
        if (convolver->updateIRRange(ir.data(), ir.size(), start, static_cast<int32_t>(irSamples) - start))
            refreshedTime = irSeconds;
    }

    if (scaledInput.size() < frames) {
        scaledInput.resize(frames);
        convolved.resize(frames);
    }
    if (frames == 0) {
        convolver->process(scaledInput.data(), convolved.data(), 0);
        return;
    }
    for (uint64_t i = 0; i < frames; ++i)
        scaledInput[i] = input[i] * inputGain;
    convolver->process(scaledInput.data(), convolved.data(), frames);
    fftconvolver::addScaled(output, convolved.data(), outputGain, frames);
}

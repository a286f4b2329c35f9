// The convolution channel: lays out its convolver at the first block, hands the written
// impulse response over one block length per block, and adds the scaled result.
#include "convolution_channel.h"

#include "dsp_kernels.h"

ConvolutionChannel::ConvolutionChannel(float irSeconds_, float sampleRate_)
    : sampleRate(sampleRate_),
      convolver(std::make_unique<fftconvolver::TwoStageFFTConvolver>()),
      crossfadeSamples(static_cast<uint64_t>(sampleRate_ * 0.2f))
{
    setIrSeconds(irSeconds_);
}

ConvolutionChannel::~ConvolutionChannel()
{
    convolver->reset();
}

void ConvolutionChannel::setIrSeconds(float seconds)
{
    if (seconds == irSeconds)
        return;
    irSeconds = seconds;
    const float samples = irSeconds * sampleRate;
    irSamples = samples > 0.0f ? static_cast<uint64_t>(samples) : 0;  // also NaN: no samples
    ir.resize(irSamples, 0.0f);
}

void ConvolutionChannel::process(const float* input, float* output, uint64_t frames, float inputGain,
                                 float outputGain)
{
    if (!initialised) {
        convolver->init(headBlockSize, tailBlockSize, ir.data(), ir.size());
        initialised = true;  // also on failure: the layout is fixed by this first call
    }
    if (writtenTime > irSeconds)
        writtenTime = irSeconds;

    const float blockTime = static_cast<float>(frames) / sampleRate;
    if (writtenTime - refreshedTime > blockTime) {
        const int32_t start = static_cast<int32_t>(sampleRate * refreshedTime);
        convolver->updateIRRange(ir.data(), ir.size(), start, static_cast<int32_t>(frames));
        refreshedTime += blockTime;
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

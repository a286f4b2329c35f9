// fftconvolver::TwoStageFFTConvolver: a long impulse response without latency, as a head
// of short partitions, a first tail of short partitions and a tail of long partitions.
#pragma once

#include "dsp/fft_convolver.h"

namespace fftconvolver {

// Real-time contract: `init` allocates everything; `process`, `updateIRRange` and the
// crossfade operations allocate nothing beyond the head's output scratch on longer calls. The tail runs inside `process`
// on the calling thread: its sums over older input blocks spread over the head blocks, the
// rest in the call that completes a tail block.
class TwoStageFFTConvolver {
public:
    TwoStageFFTConvolver();
    virtual ~TwoStageFFTConvolver();
    TwoStageFFTConvolver(const TwoStageFFTConvolver&) = delete;
    TwoStageFFTConvolver& operator=(const TwoStageFFTConvolver&) = delete;

    bool init(size_t headBlockSize, size_t tailBlockSize, const float* ir, size_t irLen);
    void reset();
    // Forwards the range to each part it concerns (FFTConvolver::updateIRRange). False when
    // a part refused it during a crossfade: the caller gives the same range again later.
    bool updateIRRange(const float* ir, size_t irLen, int32_t start, int32_t count);
    void process(const float* input, float* output, size_t len);
    // Sizes every part's output scratch for calls of up to len samples (the tails' calls
    // have fixed sizes), so none of them allocates. After `init`.
    void reserve(size_t len);
    // Starts a crossfade of `length` samples out of the current response in each part
    // (FFTConvolver::startCrossfade); each part counts it in its own output samples.
    void startCrossfade(int32_t length);
    // Ends the crossfade of every part.
    void endCrossfade();

    // Convolves backgroundProcessingInput with the tail into tailOutput; `process` never calls it.
    virtual void startBackgroundProcessing();
    virtual void waitForBackgroundProcessing() { }

    // The three parts, read by tests and benchmarks.
    const FFTConvolver& head() const { return headConvolver; }
    const FFTConvolver& firstTail() const { return tailConvolver0; }
    const FFTConvolver& tail() const { return tailConvolver; }
    // Bytes the three parts and the tail buffers hold on the heap.
    size_t heapBytes() const;

private:
    FFTConvolver headConvolver;  // IR [0, tail)
    FFTConvolver tailConvolver0;  // IR [tail, 2 tail), head-size partitions
    FFTConvolver tailConvolver;  // IR [2 tail, end), tail-size partitions
    size_t headBlockSize = 0;
    size_t tailBlockSize = 0;
    SampleBuffer tailOutput0;
    SampleBuffer tailPrecalculated0;
    SampleBuffer tailOutput;
    SampleBuffer tailPrecalculated;
    SampleBuffer tailInput;
    size_t tailInputFill = 0;
    size_t precalculatedPos = 0;
    SampleBuffer backgroundProcessingInput;
};

}  // namespace fftconvolver

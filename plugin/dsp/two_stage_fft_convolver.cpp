// The two-stage convolver: head every call, first tail once per head block, tail once per
// tail block, each heard after the delay that matches its place in the impulse response.
#include "dsp/two_stage_fft_convolver.h"

#include "dsp/dsp_kernels.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace fftconvolver {

namespace {

// Adds in place: out is both the first operand and the destination.
void addInto(float* out, const float* in, size_t n)
{
    sumArrays(out, out, in, n);
}

}  // namespace

TwoStageFFTConvolver::TwoStageFFTConvolver() = default;

TwoStageFFTConvolver::~TwoStageFFTConvolver()
{
    reset();
}

// Returns to the state before init. An empty tailInput also makes process stop after the head
// convolver.
void TwoStageFFTConvolver::reset()
{
    headBlockSize = 0;
    tailBlockSize = 0;
    tailInput.resize(0);
    tailOutput.resize(0);
    tailOutput0.resize(0);
    headConvolver.reset();
    tailConvolver.reset();
    tailConvolver0.reset();
    tailPrecalculated.resize(0);
    tailPrecalculated0.resize(0);
    tailInputFill = 0;
    precalculatedPos = 0;
    backgroundProcessingInput.resize(0);
}

// Splits the response by position: the head takes [0, T), tailConvolver0 [T, 2T) and tailConvolver
// the rest, T being tailBlockSize. With T = 1024 and irLen = 3000 they get 1024, 1024 and 952
// samples. A part the response does not reach keeps empty buffers, which is how process and
// reserve know to skip it. On false the object stays reset.
bool TwoStageFFTConvolver::init(size_t headBlock, size_t tailBlock, const float* ir, size_t irLen)
{
    reset();
    if (headBlock == 0 || tailBlock == 0 || irLen == 0)
        return false;

    // min and max let the two sizes come in either order. As powers of two, the smaller divides
    // the larger, so a tail block is a whole number of head blocks.
    headBlockSize = nextPowerOf2(std::min(headBlock, tailBlock));
    tailBlockSize = nextPowerOf2(std::max(headBlock, tailBlock));

    headConvolver.init(headBlockSize, ir, std::min(tailBlockSize, irLen));
    if (irLen > tailBlockSize) {
        tailConvolver0.init(headBlockSize, ir + tailBlockSize, std::min(tailBlockSize, irLen - tailBlockSize),
                            tailBlockSize);
        tailOutput0.resize(tailBlockSize);
        tailPrecalculated0.resize(tailBlockSize);
    }
    if (irLen > 2 * tailBlockSize) {
        tailConvolver.init(tailBlockSize, ir + 2 * tailBlockSize, irLen - 2 * tailBlockSize, 2 * tailBlockSize);
        tailOutput.resize(tailBlockSize);
        tailPrecalculated.resize(tailBlockSize);
        backgroundProcessingInput.resize(tailBlockSize);
    }
    if (tailPrecalculated0.size() > 0 || tailPrecalculated.size() > 0)
        tailInput.resize(tailBlockSize);

    tailInputFill = 0;
    precalculatedPos = 0;
    return true;
}

bool TwoStageFFTConvolver::updateIRRange(const float* ir, size_t irLen, int32_t start, int32_t count)
{
    const int32_t tail = static_cast<int32_t>(tailBlockSize);
    // Every part is given the range even after one refused it: taking it again on the retry
    // re-transforms the same spectra, which changes nothing.
    bool taken = headConvolver.updateIRRange(ir, std::min(tailBlockSize, irLen), start, count);
    // The range is shifted into the part's own coordinates, so start may go negative: with T =
    // 1024, start 1000 and count 200 reach this part as -24 and 200. The call stands left of && so
    // that an earlier refusal cannot skip it.
    if (tailBlockSize < irLen)
        taken = tailConvolver0.updateIRRange(ir + tailBlockSize, std::min(tailBlockSize, irLen - tailBlockSize),
                                             start - tail, count) &&
            taken;
    if (2 * tailBlockSize < irLen)
        taken =
            tailConvolver.updateIRRange(ir + 2 * tailBlockSize, irLen - 2 * tailBlockSize, start - 2 * tail, count) &&
            taken;
    return taken;
}

size_t TwoStageFFTConvolver::heapBytes() const
{
    size_t bytes = headConvolver.heapBytes() + tailConvolver0.heapBytes() + tailConvolver.heapBytes();
    for (const SampleBuffer* b :
         {&tailOutput0, &tailPrecalculated0, &tailOutput, &tailPrecalculated, &tailInput, &backgroundProcessingInput})
        bytes += sizeof(float) * b->size();
    return bytes;
}

// Call after init, whose buffer sizes decide which tail parts are reserved. Those parts run on
// fixed block lengths, whatever len is.
void TwoStageFFTConvolver::reserve(size_t len)
{
    headConvolver.reserve(len);
    if (tailPrecalculated0.size() > 0)
        tailConvolver0.reserve(headBlockSize);
    if (tailPrecalculated.size() > 0)
        tailConvolver.reserve(tailBlockSize);
}

// input must not overlap output: the head has already written output when input is copied for the
// tails.
void TwoStageFFTConvolver::process(const float* input, float* output, size_t len)
{
    headConvolver.process(input, output, len);
    if (tailInput.size() == 0 || len == 0)
        return;

    size_t processed = 0;
    while (processed < len) {
        // A piece never crosses a head block boundary: with head blocks of 128, a fill of 100 and
        // len 200, the pieces are 28, 128 and 44.
        const size_t processing = std::min(len - processed, headBlockSize - (tailInputFill % headBlockSize));

        if (tailPrecalculated0.size() > 0)
            addInto(output + processed, tailPrecalculated0.data() + precalculatedPos, processing);
        if (tailPrecalculated.size() > 0)
            addInto(output + processed, tailPrecalculated.data() + precalculatedPos, processing);
        precalculatedPos += processing;

        std::memcpy(tailInput.data() + tailInputFill, input + processed, sizeof(float) * processing);
        tailInputFill += processing;

        if (tailPrecalculated0.size() > 0 && tailInputFill % headBlockSize == 0) {
            const size_t blockOffset = tailInputFill - headBlockSize;
            tailConvolver0.process(tailInput.data() + blockOffset, tailOutput0.data() + blockOffset, headBlockSize);
            // The finished tail block is heard during the next one, giving the delay T this part
            // needs.
            if (tailInputFill == tailBlockSize)
                tailPrecalculated0.swap(tailOutput0);
        }

        if (tailPrecalculated.size() > 0 && tailInputFill == tailBlockSize &&
            backgroundProcessingInput.size() == tailBlockSize && tailOutput.size() == tailBlockSize) {
            // Swapping before processing holds the new result back one more tail block, giving the
            // delay 2T; the other order would play it a block early.
            tailPrecalculated.swap(tailOutput);
            tailConvolver.process(tailInput.data(), tailOutput.data(), tailBlockSize);
        }
        // The tail's sums for its next block depend only on input blocks already seen:
        // spread them over the head blocks, so no single call carries the whole tail.
        if (tailPrecalculated.size() > 0 && tailInputFill % headBlockSize == 0) {
            const size_t headBlocksPerTail = tailBlockSize / headBlockSize;
            // With four head blocks per tail block, the calls pass 4 right after the tail has run,
            // then 3, 2 and 1.
            tailConvolver.prepareNextBlock(headBlocksPerTail - (tailInputFill / headBlockSize) % headBlocksPerTail);
        }

        // The wrap comes last because the steps above recognise a full tail block by this fill.
        // Both positions restart together, keeping playback aligned with input.
        if (tailInputFill == tailBlockSize) {
            tailInputFill = 0;
            precalculatedPos = 0;
        }
        processed += processing;
    }
}

// Each part counts length in its own output samples. Tail blocks computed before this call still
// play unchanged.
void TwoStageFFTConvolver::startCrossfade(int32_t length)
{
    for (FFTConvolver* part : {&headConvolver, &tailConvolver, &tailConvolver0})
        part->startCrossfade(length);
}

// Tail output already computed keeps its crossfade mix until it has been played.
void TwoStageFFTConvolver::endCrossfade()
{
    for (FFTConvolver* part : {&headConvolver, &tailConvolver, &tailConvolver0})
        part->endCrossfade();
}

void TwoStageFFTConvolver::startBackgroundProcessing()
{
    if (tailOutput.size() == tailBlockSize && backgroundProcessingInput.size() == tailBlockSize)
        tailConvolver.process(backgroundProcessingInput.data(), tailOutput.data(), tailBlockSize);
}

}  // namespace fftconvolver

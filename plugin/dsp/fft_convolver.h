// fftconvolver::FFTConvolver: a uniformly partitioned, zero-latency FFT convolver whose
// impulse response enters range by range and is crossfaded in from the previous one.
#pragma once

#include "dsp/audio_fft.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace fftconvolver {

// An owned array of samples; resize always leaves it zeroed.
template <typename T>
class Buffer {
public:
    Buffer() = default;
    explicit Buffer(size_t n) { resize(n); }
    virtual ~Buffer() = default;
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    void resize(size_t n)
    {
        if (n != size_)
            data_.reset(n > 0 ? new T[n] : nullptr);
        size_ = n;
        clear();
    }
    void clear()
    {
        for (size_t i = 0; i < size_; ++i)
            data_[i] = T();
    }
    void swap(Buffer& other) noexcept
    {
        data_.swap(other.data_);
        std::swap(size_, other.size_);
    }
    size_t size() const { return size_; }
    T* data() { return data_.get(); }
    const T* data() const { return data_.get(); }
    T& operator[](size_t i) { return data_[i]; }
    const T& operator[](size_t i) const { return data_[i]; }

private:
    std::unique_ptr<T[]> data_;
    size_t size_ = 0;
};

using SampleBuffer = Buffer<float>;

struct SplitComplex {
    size_t size = 0;
    SampleBuffer re;
    SampleBuffer im;

    void resize(size_t n)
    {
        re.resize(n);
        im.resize(n);
        size = n;
    }
    void clear()
    {
        re.clear();
        im.clear();
    }
    void copyFrom(const SplitComplex& other);  // same size
};

// out[i] = a[i] + b[i]
void Sum(float* out, const float* a, const float* b, size_t len);
// acc += a x b over acc.size bins, each two-product sum fused before it is added.
void ComplexMultiplyAccumulate(SplitComplex& acc, const SplitComplex& a, const SplitComplex& b);

// Real-time contract: `init` allocates everything; `process`, `updateIRRange`,
// `prepareNextBlock` and the crossfade operations allocate nothing, except the two output
// scratch vectors, which grow when a call is longer than any before. One thread at a time.
class FFTConvolver {
public:
    FFTConvolver();
    virtual ~FFTConvolver();
    FFTConvolver(const FFTConvolver&) = delete;
    FFTConvolver& operator=(const FFTConvolver&) = delete;

    // Lays out partitions for irLen samples; the IR itself is not read (all spectra zero).
    // irOffset: samples of a longer response before this part's first one (0 when it stands
    // alone). Ranges are refreshed from the response's start, so fewer of them reach a later
    // part during a crossfade, and it lays out fewer spare partitions.
    bool init(size_t blockSize, const float* ir, size_t irLen, size_t irOffset = 0);
    void reset();
    // Re-transforms the partitions the closed range [start, start + count] touches into
    // the current set (and the previous one while no crossfade runs). True when the range
    // was taken. False, with nothing changed, when a crossfade runs and the spare partitions
    // cannot hold every touched partition that both sets still share. The spares cover the
    // engine's refreshes (one block's range per block from the response's start after each
    // restart, blocks up to 8192 frames), so only other callers meet this: they give the
    // same range again later, which succeeds at the latest once the crossfade has ended.
    bool updateIRRange(const float* ir, size_t irLen, int32_t start, int32_t count);
    // The current set becomes the previous one and is crossfaded out over `length` output
    // samples while the current set (refreshed range by range) fades in. A set that never
    // held a response is not faded from: the crossfade ends at once and the new response
    // starts at full level.
    void startCrossfade(int32_t length);
    // Ends a running crossfade: from the next call the current set alone is heard.
    void endCrossfade() { crossfadePosition_ = crossfadeLength_; }
    // Writes len output samples.
    void process(const float* input, float* output, size_t len);
    // Sizes the output scratch for calls of up to len samples, so none of them allocates.
    void reserve(size_t len);
    // Between whole blocks: adds the share of the coming block's sums of older input spectra
    // times IR partitions that is due when `callsLeft` such calls remain before that block
    // starts, so no single call carries them all. A partition refreshed after its term was
    // added corrects the sum by the difference, so the result stays that of the new IR.
    void prepareNextBlock(size_t callsLeft);

    bool crossfading() const { return crossfadePosition_ < crossfadeLength_; }
    int32_t crossfadePosition() const { return crossfadePosition_; }  // samples
    int32_t crossfadeLength() const { return crossfadeLength_; }  // samples
    size_t partitionCount() const { return segCount; }
    size_t partitionSize() const { return blockSize; }
    // IR partition buffers laid out (one per partition plus the spares), and spares free now.
    size_t irPartitionBuffers() const { return irPartitions.size(); }
    size_t freeSpares() const { return spares.size(); }
    // Bytes held on the heap: spectra, sample buffers, output scratch and the transform's
    // scratch.
    size_t heapBytes() const;

private:
    // Swaps the sets and their running sums and overlaps; the crossfade fields are set first.
    void swapIRSets();
    void applyCrossfade(float* output, size_t len);
    // A sum over the older input blocks is built in steps 1 .. stepCount() - 1: step p < segCount
    // adds input spectrum current + p times partition p (from p = 2 on), the last step adds
    // term 1. Every path so adds its terms in the order 2, 3, ..., segCount - 1, 1, which keeps
    // a sum built in pairs (below) bit for bit equal to one built alone.
    size_t stepCount() const { return segCount >= 2 ? segCount + 1 : 1; }
    // Whether the sum with steps [1, prepared) done holds the term of partition i.
    bool holdsTerm(size_t i, size_t prepared) const { return i >= 2 ? i < prepared : i == 1 && prepared > segCount; }
    // Runs steps [next, limit) of a set's sum for the coming block and, when nextSum is given,
    // adds partition p + 1 against each step's input spectrum p into the next block's sum.
    void accumulate(SplitComplex& sum, SplitComplex* nextSum, const std::vector<SplitComplex*>& set, size_t& next,
                    size_t limit);
    // The current set's share [preparedCurrent, limit) of the coming block's sum; the first
    // share of a sum decides whether it builds the following block's sum alongside.
    void accumulateCurrent(size_t limit);

    size_t blockSize = 0;
    size_t segSize = 0;
    size_t segCount = 0;
    size_t fftComplexSize = 0;
    size_t current = 0;
    size_t inputBufferFill = 0;
    audiofft::AudioFFT fft;  // also the range refresh's: it keeps nothing between transforms
    std::vector<std::unique_ptr<SplitComplex>> segments;
    // The IR sets share their partition buffers: a partition equal in both (as a refresh
    // outside a crossfade leaves it) is one buffer. A refresh during a crossfade gives the
    // current set a spare for a shared partition; the spare goes back when a refresh outside
    // a crossfade makes the two equal again. Until then the previous set keeps its old
    // spectrum, which the next restart fades in again.
    std::vector<std::unique_ptr<SplitComplex>> irPartitions;  // segCount, then the spares
    std::vector<SplitComplex*> segmentsIrPrevious;
    std::vector<SplitComplex*> segmentsIrCurrent;
    std::vector<SplitComplex*> spares;  // free ones; the capacity for all is reserved by init
    std::vector<float> outputPrevious;
    std::vector<float> outputCurrent;
    SampleBuffer inputBuffer;
    SampleBuffer fftBuffer;
    // A refreshed partition's samples; inside process, the previous path's inverse transform.
    SampleBuffer irFftBuffer;
    SampleBuffer overlapPrevious;
    SampleBuffer overlapCurrent;
    SplitComplex preMultipliedPrevious;
    SplitComplex preMultiplied;
    // The convolution spectrum of one path at a time inside process; in updateIRRange, the
    // new minus the old spectrum of a refreshed partition.
    SplitComplex conv;
    // While `pairing`: the current set's terms 2 .. preparedCurrent of the sum of the block
    // after the coming one, each partition p against input spectrum current + p - 1. Every input
    // spectrum is then read once for two blocks: on the block that follows, only term 1 is new.
    SplitComplex preMultipliedNext;
    bool pairing = false;
    bool previousRanAtLastBlockEnd = false;  // whether overlapPrevious is this block's tail
    // Whether each set was given a response range since the layout.
    bool currentHeld = false;
    bool previousHeld = false;
    // Between blocks, preMultiplied holds steps 1 .. preparedCurrent - 1 of the coming block's
    // sum, and preMultipliedPrevious those up to preparedPrevious when preparingPrevious.
    size_t preparedCurrent = 1;
    size_t preparedPrevious = 1;
    bool preparingPrevious = false;
    int32_t crossfadePosition_ = 0;  // output samples of the crossfade so far
    int32_t crossfadeLength_ = 10000;  // samples
};

}  // namespace fftconvolver

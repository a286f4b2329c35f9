// The partitioned convolver: layout, range refresh, IR-set swap and the audio path
// (fill, transform, multiply-accumulate, overlap-add, crossfade).
#include "dsp/fft_convolver.h"

#include "base/maths.h"
#include "dsp/dsp_kernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace fftconvolver {

namespace {

void cma(SplitComplex& acc, const SplitComplex& a, const SplitComplex& b)
{
    complexMultiplyAccumulate(acc.re.data(), acc.im.data(), a.re.data(), a.im.data(), b.re.data(), b.im.data(),
                              acc.size);
}

// delta := to - delta, bin by bin (delta holds the old spectrum on entry).
void subtractFrom(SplitComplex& delta, const SplitComplex& to)
{
    for (size_t k = 0; k < delta.size; ++k) {
        delta.re[k] = to.re[k] - delta.re[k];
        delta.im[k] = to.im[k] - delta.im[k];
    }
}

// out = base + a x b
void multiplyAdd(SplitComplex& out, const SplitComplex& base, const SplitComplex& a, const SplitComplex& b)
{
    complexMultiplyAdd(out.re.data(), out.im.data(), base.re.data(), base.im.data(), a.re.data(), a.im.data(),
                       b.re.data(), b.im.data(), out.size);
}

void copySpectrum(SplitComplex& to, const SplitComplex& from)
{
    std::memcpy(to.re.data(), from.re.data(), sizeof(float) * to.size);
    std::memcpy(to.im.data(), from.im.data(), sizeof(float) * to.size);
}

// Spare IR partitions for the refreshes during a crossfade. The engine refreshes one block's
// range per block from the response's start, and its crossfade (9600 samples) ends less
// than one partition later (a convolver given whole blocks counts them at block ends), so
// the ranges it gives while one runs end before 9600 + blockSize + 8192 (its longest block)
// samples of the response. Partitions changed in a crossfade and not refreshed since lie
// there too, as each restart walks that stretch again.
size_t spareCount(size_t blockSize, size_t segCount, size_t irOffset)
{
    constexpr size_t kCrossfade = 9600, kLongestBlock = 8192;
    const size_t reach = kCrossfade + blockSize + kLongestBlock;
    if (reach <= irOffset)
        return 0;
    return std::min(segCount, (reach - 1 - irOffset) / blockSize + 1);
}

size_t spectrumBytes(const SplitComplex& s)
{
    return sizeof(SplitComplex) + 2 * sizeof(float) * s.size;
}

}  // namespace

void SplitComplex::copyFrom(const SplitComplex& other)
{
    copySpectrum(*this, other);
}

void Sum(float* out, const float* a, const float* b, size_t len)
{
    sumArrays(out, a, b, len);
}

void ComplexMultiplyAccumulate(SplitComplex& acc, const SplitComplex& a, const SplitComplex& b)
{
    cma(acc, a, b);
}

FFTConvolver::FFTConvolver() = default;

FFTConvolver::~FFTConvolver()
{
    reset();
}

void FFTConvolver::reset()
{
    segments.clear();
    irPartitions.clear();
    segmentsIrPrevious.clear();
    segmentsIrCurrent.clear();
    spares.clear();
    inputBuffer.resize(0);
    fftBuffer.resize(0);
    irFftBuffer.resize(0);
    overlapPrevious.resize(0);
    overlapCurrent.resize(0);
    preMultipliedPrevious.resize(0);
    preMultiplied.resize(0);
    conv.resize(0);
    preMultipliedNext.resize(0);
    pairing = false;
    blockSize = segSize = segCount = fftComplexSize = 0;
    current = inputBufferFill = 0;
    previousRanAtLastBlockEnd = false;
    preparedCurrent = preparedPrevious = 1;
    preparingPrevious = false;
    // Nothing was played before a layout: no crossfade from it.
    currentHeld = previousHeld = false;
    crossfadePosition_ = crossfadeLength_;
    fft.init(0);
}

bool FFTConvolver::init(size_t blockSize_, const float* /*ir, read by updateIRRange*/, size_t irLen, size_t irOffset)
{
    reset();
    if (blockSize_ == 0 || irLen == 0)
        return blockSize_ != 0;

    blockSize = nextPowerOf2(blockSize_);
    segSize = 2 * blockSize;
    segCount = static_cast<size_t>(std::ceil(static_cast<float>(irLen) / static_cast<float>(blockSize)));
    fftComplexSize = audiofft::AudioFFT::ComplexSize(segSize);

    fft.init(segSize);
    irFftBuffer.resize(segSize);
    fftBuffer.resize(segSize);
    const size_t spareBuffers = spareCount(blockSize, segCount, irOffset);
    auto addSpectrum = [&](std::vector<std::unique_ptr<SplitComplex>>& store) {
        store.push_back(std::make_unique<SplitComplex>());
        store.back()->resize(fftComplexSize);
    };
    for (size_t i = 0; i < segCount; ++i) {
        addSpectrum(segments);
        addSpectrum(irPartitions);
    }
    for (size_t i = 0; i < spareBuffers; ++i)
        addSpectrum(irPartitions);
    for (size_t i = 0; i < segCount; ++i)
        segmentsIrCurrent.push_back(irPartitions[i].get());
    segmentsIrPrevious = segmentsIrCurrent;  // both zero: equal
    spares.reserve(spareBuffers);
    for (size_t i = segCount; i < irPartitions.size(); ++i)
        spares.push_back(irPartitions[i].get());
    preMultipliedPrevious.resize(fftComplexSize);
    preMultiplied.resize(fftComplexSize);
    conv.resize(fftComplexSize);
    preMultipliedNext.resize(fftComplexSize);
    overlapPrevious.resize(blockSize);
    overlapCurrent.resize(blockSize);
    inputBuffer.resize(blockSize);
    current = 0;
    inputBufferFill = 0;
    return true;
}

bool FFTConvolver::updateIRRange(const float* ir, size_t irLen, int32_t start, int32_t count)
{
    if (segCount == 0)
        return true;
    const int32_t end = start + count;
    auto touched = [&](size_t i) {
        const int32_t offset = static_cast<int32_t>(i * blockSize);
        return offset + static_cast<int32_t>(blockSize) >= start && offset <= end;
    };
    const bool running = crossfading();
    if (running) {
        // All of the range or none of it, so a refused range is simply given again.
        size_t needed = 0;
        for (size_t i = 0; i < segCount; ++i)
            needed += (touched(i) && segmentsIrCurrent[i] == segmentsIrPrevious[i]) ? 1 : 0;
        if (needed > spares.size())
            return false;
    }
    for (size_t i = 0; i < segCount; ++i) {
        if (!touched(i))
            continue;
        const size_t off = i * blockSize;
        const size_t n = off < irLen ? std::min(irLen - off, blockSize) : 0;
        currentHeld = true;
        irFftBuffer.clear();
        if (n > 0)
            std::memcpy(irFftBuffer.data(), ir + off, sizeof(float) * n);
        SplitComplex& irDelta = conv;  // free outside process
        SplitComplex* const old = segmentsIrCurrent[i];
        SplitComplex* const previous = segmentsIrPrevious[i];
        const bool shared = old == previous;
        // Between blocks a term of this partition may already be in a sum prepared for the
        // coming block: correct it by the change of the spectrum.
        const bool between = inputBufferFill == 0 && i >= 1;
        const bool inCurrentSum = between && holdsTerm(i, preparedCurrent);
        const bool inPreviousSum = between && !running && preparingPrevious && holdsTerm(i, preparedPrevious);
        // The sum of the block after the coming one, also inside a block.
        const bool inNextSum = pairing && i >= 2 && i <= preparedCurrent;
        // A shared spectrum is the previous set's old one too: one change serves both sums.
        const bool deltaFromOld = inCurrentSum || inNextSum || (inPreviousSum && shared);
        if (deltaFromOld)
            copySpectrum(irDelta, *old);
        SplitComplex* partition = old;
        if (running && shared) {
            // The previous set still plays the old spectrum.
            partition = spares.back();
            spares.pop_back();
            segmentsIrCurrent[i] = partition;
        }
        fft.fft(irFftBuffer.data(), partition->re.data(), partition->im.data());
        const SplitComplex& input = *segments[(current + i) % segCount];
        if (deltaFromOld)
            subtractFrom(irDelta, *partition);
        if (inCurrentSum)
            cma(preMultiplied, irDelta, input);
        if (inNextSum)
            cma(preMultipliedNext, irDelta, *segments[(current + i - 1) % segCount]);
        if (!running) {
            if (inPreviousSum) {
                if (!shared) {
                    copySpectrum(irDelta, *previous);
                    subtractFrom(irDelta, *partition);
                }
                cma(preMultipliedPrevious, irDelta, input);
            }
            if (!shared) {
                // Equal again: the previous set's own buffer is free.
                spares.push_back(previous);
                segmentsIrPrevious[i] = partition;
            }
            previousHeld = true;
        }
    }
    return true;
}

void FFTConvolver::startCrossfade(int32_t length)
{
    crossfadePosition_ = 0;
    crossfadeLength_ = length;
    swapIRSets();
}

void FFTConvolver::swapIRSets()
{
    pairing = false;  // the following block's sum belongs to the set that is now previous
    std::swap(currentHeld, previousHeld);
    if (!previousHeld)
        crossfadePosition_ = crossfadeLength_;  // fading from silence would only lower the start
    segmentsIrPrevious.swap(segmentsIrCurrent);
    if (segCount == 0)
        return;
    if (previousRanAtLastBlockEnd) {
        overlapPrevious.swap(overlapCurrent);
    } else {
        // The previous path's overlap is from some earlier crossfade: the new previous
        // path must continue what was just playing, and so must the current one.
        std::memcpy(overlapPrevious.data(), overlapCurrent.data(), sizeof(float) * blockSize);
    }
    if (inputBufferFill == 0) {
        // Between blocks the running sums belong to the coming block: they follow their sets.
        preMultiplied.re.swap(preMultipliedPrevious.re);
        preMultiplied.im.swap(preMultipliedPrevious.im);
        std::swap(preparedCurrent, preparedPrevious);
        if (!preparingPrevious) {
            preMultiplied.clear();
            preparedCurrent = 1;
        }
        preparingPrevious = true;
    } else {
        // Inside a block the previous path finishes it with the sum the current path built
        // at the block start, not one left from an older crossfade.
        copySpectrum(preMultipliedPrevious, preMultiplied);
    }
}

void FFTConvolver::accumulate(SplitComplex& sum, SplitComplex* nextSum, const std::vector<SplitComplex*>& set,
                              size_t& next, size_t limit)
{
    const size_t last = segCount;  // the step that adds term 1
    for (; next < limit; ++next) {
        if (next == last) {
            cma(sum, *set[1], *segments[(current + 1) % segCount]);
            continue;
        }
        // Step p: input spectrum current + p times partition p into this block's sum (from
        // p = 2 on) and times partition p + 1 into the next block's. Partition p + 1 is read
        // from the outer cache here and is still in the inner one when step p + 1 reads it.
        const size_t p = next;
        const SplitComplex& x = *segments[(current + p) % segCount];
        const bool intoSum = p >= 2;
        const bool intoNext = nextSum && p + 1 < segCount;
        if (intoSum && intoNext) {
            const SplitComplex& h = *set[p];
            const SplitComplex& h1 = *set[p + 1];
            complexMultiplyAccumulate2(sum.re.data(), sum.im.data(), nextSum->re.data(), nextSum->im.data(),
                                       h.re.data(), h.im.data(), h1.re.data(), h1.im.data(), x.re.data(), x.im.data(),
                                       fftComplexSize);
        } else if (intoSum) {
            cma(sum, *set[p], x);
        } else if (intoNext) {
            cma(*nextSum, *set[p + 1], x);
        }
    }
}

void FFTConvolver::accumulateCurrent(size_t limit)
{
    if (preparedCurrent >= limit)
        return;
    if (preparedCurrent == 1) {
        // A crossfade swaps the sets under the sums: no pairing while one runs.
        pairing = segCount >= 3 && !crossfading();
        if (pairing)
            preMultipliedNext.clear();
    }
    accumulate(preMultiplied, pairing ? &preMultipliedNext : nullptr, segmentsIrCurrent, preparedCurrent, limit);
}

void FFTConvolver::prepareNextBlock(size_t callsLeft)
{
    if (segCount == 0 || inputBufferFill != 0 || callsLeft == 0)
        return;
    // An even share of what is left, so a sum restarted by a swap still spreads out.
    const size_t end = stepCount();
    auto share = [&](size_t next) { return next + (end - std::min(end, next) + callsLeft - 1) / callsLeft; };
    accumulateCurrent(std::min(end, share(preparedCurrent)));
    if (crossfading()) {
        if (!preparingPrevious) {
            preMultipliedPrevious.clear();
            preparedPrevious = 1;
            preparingPrevious = true;
        }
        accumulate(preMultipliedPrevious, nullptr, segmentsIrPrevious, preparedPrevious,
                   std::min(end, share(preparedPrevious)));
    }
}

void FFTConvolver::reserve(size_t len)
{
    if (outputPrevious.size() < len) {
        outputPrevious.resize(len);
        outputCurrent.resize(len);
    }
}

void FFTConvolver::process(const float* input, float* output, size_t len)
{
    if (segCount == 0) {
        std::fill(output, output + len, 0.0f);
        return;
    }
    reserve(len);
    if (len == 0)
        return;

    const bool running = crossfading();
    SampleBuffer& fftBufferPrevious = irFftBuffer;  // a refresh's scratch, free inside process
    size_t processed = 0;
    while (processed < len) {
        const size_t fill = inputBufferFill;
        const size_t processing = std::min(blockSize - fill, len - processed);

        std::memcpy(inputBuffer.data() + fill, input + processed, sizeof(float) * processing);
        std::memcpy(fftBuffer.data(), inputBuffer.data(), sizeof(float) * blockSize);
        std::memset(fftBuffer.data() + blockSize, 0, sizeof(float) * blockSize);
        SplitComplex& spectrum = *segments[current];
        fft.fft(fftBuffer.data(), spectrum.re.data(), spectrum.im.data());

        if (fill == 0) {
            // A new block: finish its sums over the older input blocks (what was not
            // prepared ahead).
            accumulateCurrent(stepCount());
            if (running) {
                if (!preparingPrevious) {
                    preMultipliedPrevious.clear();
                    preparedPrevious = 1;
                    preparingPrevious = true;
                }
                accumulate(preMultipliedPrevious, nullptr, segmentsIrPrevious, preparedPrevious, stepCount());
            }
        }

        multiplyAdd(conv, preMultiplied, spectrum, *segmentsIrCurrent[0]);
        fft.ifft(fftBuffer.data(), conv.re.data(), conv.im.data());
        sumArrays(outputCurrent.data() + processed, fftBuffer.data() + fill, overlapCurrent.data() + fill, processing);
        if (running) {
            multiplyAdd(conv, preMultipliedPrevious, spectrum, *segmentsIrPrevious[0]);
            fft.ifft(fftBufferPrevious.data(), conv.re.data(), conv.im.data());
            sumArrays(outputPrevious.data() + processed, fftBufferPrevious.data() + fill, overlapPrevious.data() + fill,
                      processing);
        }

        inputBufferFill += processing;
        if (inputBufferFill == blockSize) {
            inputBuffer.clear();
            inputBufferFill = 0;
            std::memcpy(overlapCurrent.data(), fftBuffer.data() + blockSize, sizeof(float) * blockSize);
            if (running)
                std::memcpy(overlapPrevious.data(), fftBufferPrevious.data() + blockSize, sizeof(float) * blockSize);
            previousRanAtLastBlockEnd = running;
            current = (current == 0 ? segCount : current) - 1;
            if (pairing) {
                // The coming block's sum lacks only term 1: this block's spectrum.
                preMultiplied.re.swap(preMultipliedNext.re);
                preMultiplied.im.swap(preMultipliedNext.im);
                cma(preMultiplied, *segmentsIrCurrent[1], spectrum);
                preparedCurrent = stepCount();
                pairing = false;
            } else {
                preMultiplied.clear();  // the coming block's sum starts empty
                preparedCurrent = 1;
            }
            preparingPrevious = false;
        }
        processed += processing;
    }

    if (running)
        applyCrossfade(output, len);
    else
        std::memcpy(output, outputCurrent.data(), sizeof(float) * len);
}

size_t FFTConvolver::heapBytes() const
{
    size_t bytes = 0;
    for (const auto* store : {&segments, &irPartitions}) {
        bytes += store->capacity() * sizeof(std::unique_ptr<SplitComplex>);
        for (const auto& spectrum : *store)
            bytes += spectrumBytes(*spectrum);
    }
    for (const auto* set : {&segmentsIrPrevious, &segmentsIrCurrent, &spares})
        bytes += set->capacity() * sizeof(SplitComplex*);
    for (const SplitComplex* s : {&preMultipliedPrevious, &preMultiplied, &conv, &preMultipliedNext})
        bytes += spectrumBytes(*s) - sizeof(SplitComplex);
    for (const SampleBuffer* b : {&inputBuffer, &fftBuffer, &irFftBuffer, &overlapPrevious, &overlapCurrent})
        bytes += sizeof(float) * b->size();
    bytes += sizeof(float) * (outputPrevious.capacity() + outputCurrent.capacity());
    // The transform keeps n real samples and n / 2 + 1 complex bins of scratch.
    if (fft.size() > 0)
        bytes += sizeof(float) * (fft.size() + 2 * audiofft::AudioFFT::ComplexSize(fft.size()));
    return bytes;
}

void FFTConvolver::applyCrossfade(float* output, size_t len)
{
    const float length = static_cast<float>(crossfadeLength_);
    constexpr size_t kChunk = 64;
    float weights[kChunk];
    for (size_t start = 0; start < len; start += kChunk) {
        const size_t n = std::min(kChunk, len - start);
        for (size_t i = 0; i < n; ++i) {
            const float t = std::min(static_cast<float>(crossfadePosition_) / length, 1.0f);
            weights[i] = static_cast<float>(0.5 * (1.0 - std::cos(kPi * static_cast<double>(t))));
            ++crossfadePosition_;
        }
        crossfadeMix(output + start, outputPrevious.data() + start, outputCurrent.data() + start, weights, n);
    }
}

}  // namespace fftconvolver

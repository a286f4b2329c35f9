// The two-stage convolver (head, first tail, tail): equality with direct convolution, layout,
// each part's timing, refreshes and restarts while audio runs, and silence after a restart.
#include "dsp/two_stage_fft_convolver.h"

#include "dsp/convolution_reference.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace {

using convtest::CallPattern;
using convtest::noise;
using fftconvolver::FFTConvolver;
using fftconvolver::TwoStageFFTConvolver;

constexpr size_t kHead = 512;
constexpr size_t kTail = 4096;

// Laid out for h with 512/4096 and holding h in both sets of every part, no crossfade running.
void load(TwoStageFFTConvolver& c, const std::vector<float>& h)
{
    ASSERT_TRUE(c.init(kHead, kTail, h.data(), h.size()));
    c.endCrossfade();
    ASSERT_TRUE(c.updateIRRange(h.data(), h.size(), 0, static_cast<int32_t>(h.size())));
}

std::vector<float> run(TwoStageFFTConvolver& c, const std::vector<float>& input, const std::vector<size_t>& lengths)
{
    return convtest::runInCalls([&](const float* in, float* out, size_t n) { c.process(in, out, n); }, input, lengths);
}

std::vector<float> unitImpulse(size_t n, size_t at = 0)
{
    std::vector<float> v(n, 0.0f);
    v[at] = 1.0f;
    return v;
}

// --- Equality with direct convolution ---------------------------------------------------------

class TwoStageEquality : public ::testing::TestWithParam<std::tuple<size_t, CallPattern>> { };

TEST_P(TwoStageEquality, MatchesDirectConvolution)
{
    const size_t irLen = std::get<0>(GetParam());
    const CallPattern& calls = std::get<1>(GetParam());
    const bool longIr = irLen > 50000;
    size_t n = irLen + 2 * kTail + 2000;
    // The full-length IR gets sparse input; very short calls over it are checked on fewer
    // samples, which still pass through every part of the layout.
    if (longIr && calls.fixedLength != 0 && calls.fixedLength < 64)
        n = 40000;
    n = convtest::boundedLength(n, calls.fixedLength == 1 ? 12000 : 60000);
    const auto h = noise(irLen, 500 + static_cast<uint32_t>(irLen));
    const auto x = longIr ? convtest::denseThenSparse(n, 0, n / 40, 17)
                          : convtest::denseThenSparse(n, 2048, 40, 18 + static_cast<uint32_t>(irLen));
    TwoStageFFTConvolver c;
    load(c, h);
    const auto y = run(c, x, calls.lengths(n));
    const auto d = convtest::compare(y, convtest::directConvolution(x, h, n));
    EXPECT_LE(d.maxError, 1e-5 * convtest::l2Norm(h) * convtest::maxAbs(x)) << "at sample " << d.worstIndex;
}

INSTANTIATE_TEST_SUITE_P(Table, TwoStageEquality,
                         ::testing::Combine(::testing::Values(1, 511, 512, 513, 4096, 4097, 8193, 20000, 360000),
                                            ::testing::Values(CallPattern::fixed(1), CallPattern::fixed(7),
                                                              CallPattern::fixed(441), CallPattern::fixed(512),
                                                              CallPattern::fixed(5000), CallPattern::random(3000, 99))),
                         [](const ::testing::TestParamInfo<std::tuple<size_t, CallPattern>>& info) {
                             return "ir" + std::to_string(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
                         });

class TwoStageLatency : public ::testing::TestWithParam<size_t> { };

TEST_P(TwoStageLatency, FirstSampleOfAOneSampleCallIsH0TimesX0)
{
    const auto h = noise(GetParam(), 7);
    TwoStageFFTConvolver c;
    load(c, h);
    const float x0 = -0.75f;
    float y0 = 99.0f;
    c.process(&x0, &y0, 1);
    const std::vector<float> head(h.begin(), h.begin() + static_cast<std::ptrdiff_t>(std::min(h.size(), kHead)));
    EXPECT_NEAR(y0, static_cast<double>(h[0]) * x0, 1e-6 * convtest::l2Norm(head));
    EXPECT_NE(y0, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(IrLengths, TwoStageLatency, ::testing::Values(1, 512, 4097, 20000));

class TwoStageCallLengths : public ::testing::TestWithParam<CallPattern> { };

// No crossfade running: every way of cutting the input gives the output of 512-sample calls.
TEST_P(TwoStageCallLengths, AnyCallLengthsGiveTheOutputOf512SampleCalls)
{
    const auto h = noise(20000, 3);
    const auto x = noise(convtest::boundedLength(20000 + 3 * kTail, GetParam().fixedLength == 1 ? 12000 : 40000), 4);
    TwoStageFFTConvolver byBlock, split;
    load(byBlock, h);
    load(split, h);
    const auto expected = run(byBlock, x, CallPattern::fixed(kHead).lengths(x.size()));
    const auto y = run(split, x, GetParam().lengths(x.size()));
    const double tol = 1e-6 * convtest::l2Norm(h) * convtest::maxAbs(x);
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR(y[i], expected[i], tol) << "sample " << i;
}

INSTANTIATE_TEST_SUITE_P(Patterns, TwoStageCallLengths,
                         ::testing::Values(CallPattern::fixed(1), CallPattern::fixed(7), CallPattern::fixed(441),
                                           CallPattern::fixed(480), CallPattern::fixed(1000), CallPattern::fixed(4096),
                                           CallPattern::fixed(5000), CallPattern::fixed(40000),
                                           CallPattern::random(2500, 5)),
                         [](const ::testing::TestParamInfo<CallPattern>& info) { return info.param.name; });

// --- Layout -----------------------------------------------------------------------------------

struct LayoutCase {
    size_t irLen, headParts, firstTailParts, tailParts;
};
void PrintTo(const LayoutCase& c, std::ostream* os)
{
    *os << "ir " << c.irLen;
}

class TwoStageLayout : public ::testing::TestWithParam<LayoutCase> { };

TEST_P(TwoStageLayout, PartsExistAsTheIrLengthRequires)
{
    const auto& p = GetParam();
    const auto h = noise(p.irLen, 8);
    TwoStageFFTConvolver c;
    load(c, h);
    EXPECT_EQ(c.head().partitionCount(), p.headParts);
    EXPECT_EQ(c.firstTail().partitionCount(), p.firstTailParts);
    EXPECT_EQ(c.tail().partitionCount(), p.tailParts);
    EXPECT_EQ(c.head().partitionSize(), kHead);
    if (p.firstTailParts > 0) {
        EXPECT_EQ(c.firstTail().partitionSize(), kHead);
    }
    if (p.tailParts > 0) {
        EXPECT_EQ(c.tail().partitionSize(), kTail);
    }

    const auto x = noise(convtest::boundedLength(std::min<size_t>(p.irLen, 20000) + 3 * kTail, 16384), 9);
    const auto lengths = CallPattern::random(1500, 4).lengths(x.size());
    const auto y = run(c, x, lengths);

    // Block arguments in either order, or not powers of two, lay out the same.
    for (auto blocks : {std::pair<size_t, size_t> {kTail, kHead}, std::pair<size_t, size_t> {300, 2500}}) {
        TwoStageFFTConvolver other;
        ASSERT_TRUE(other.init(blocks.first, blocks.second, h.data(), h.size()));
        other.endCrossfade();
        other.updateIRRange(h.data(), h.size(), 0, static_cast<int32_t>(h.size()));
        EXPECT_EQ(other.head().partitionCount(), p.headParts);
        EXPECT_EQ(other.firstTail().partitionCount(), p.firstTailParts);
        EXPECT_EQ(other.tail().partitionCount(), p.tailParts);
        EXPECT_EQ(run(other, x, lengths), y) << blocks.first << "/" << blocks.second;
    }

    // Up to one tail block the head alone is the convolver.
    if (p.irLen <= kTail) {
        FFTConvolver head;
        ASSERT_TRUE(head.init(kHead, h.data(), h.size()));
        head.endCrossfade();
        head.updateIRRange(h.data(), h.size(), 0, static_cast<int32_t>(h.size()));
        const auto alone =
            convtest::runInCalls([&](const float* in, float* out, size_t n) { head.process(in, out, n); }, x, lengths);
        EXPECT_EQ(alone, y);
    }
}

INSTANTIATE_TEST_SUITE_P(
    IrLengths, TwoStageLayout,
    ::testing::Values(LayoutCase {1, 1, 0, 0}, LayoutCase {512, 1, 0, 0}, LayoutCase {513, 2, 0, 0},
                      LayoutCase {4096, 8, 0, 0}, LayoutCase {4097, 8, 1, 0}, LayoutCase {8192, 8, 8, 0},
                      LayoutCase {8193, 8, 8, 1}, LayoutCase {20000, 8, 8, 3}, LayoutCase {360000, 8, 8, 86}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return "ir" + std::to_string(info.param.irLen); });

struct EmptyCase {
    std::string name;
    std::function<bool(TwoStageFFTConvolver&, const std::vector<float>&)> make;
    bool initResult;
};
void PrintTo(const EmptyCase& c, std::ostream* os)
{
    *os << c.name;
}

class TwoStageEmpty : public ::testing::TestWithParam<EmptyCase> { };

TEST_P(TwoStageEmpty, OutputsZerosAndIgnoresRangeUpdates)
{
    const auto h = noise(10000, 10);
    TwoStageFFTConvolver c;
    EXPECT_EQ(GetParam().make(c, h), GetParam().initResult);
    c.endCrossfade();
    EXPECT_TRUE(c.updateIRRange(h.data(), h.size(), 0, 10000));
    EXPECT_EQ(c.head().partitionCount(), 0u);
    EXPECT_EQ(c.firstTail().partitionCount(), 0u);
    EXPECT_EQ(c.tail().partitionCount(), 0u);
    const auto x = noise(6000, 11);
    const auto y = run(c, x, CallPattern::random(1000, 12).lengths(x.size()));
    EXPECT_EQ(convtest::maxAbs(y), 0.0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TwoStageEmpty,
    ::testing::Values(EmptyCase {"NeverInitialised",
                                 [](TwoStageFFTConvolver&, const std::vector<float>&) { return true; }, true},
                      EmptyCase {"EmptyIr",
                                 [](TwoStageFFTConvolver& c, const std::vector<float>& h) {
                                     return c.init(kHead, kTail, h.data(), 0);
                                 },
                                 false},
                      EmptyCase {"ZeroHeadBlock",
                                 [](TwoStageFFTConvolver& c, const std::vector<float>& h) {
                                     return c.init(0, kTail, h.data(), h.size());
                                 },
                                 false},
                      EmptyCase {"ZeroTailBlock",
                                 [](TwoStageFFTConvolver& c, const std::vector<float>& h) {
                                     return c.init(kHead, 0, h.data(), h.size());
                                 },
                                 false},
                      EmptyCase {"ResetAfterUse",
                                 [](TwoStageFFTConvolver& c, const std::vector<float>& h) {
                                     load(c, h);
                                     run(c, noise(9000, 13), CallPattern::fixed(512).lengths(9000));
                                     c.reset();
                                     return true;
                                 },
                                 true}),
    [](const ::testing::TestParamInfo<EmptyCase>& info) { return info.param.name; });

// --- Timing of the parts ----------------------------------------------------------------------

struct ImpulseCase {
    size_t irAt, inputAt, callLength;
};
void PrintTo(const ImpulseCase& c, std::ostream* os)
{
    *os << "ir " << c.irAt << " input " << c.inputAt << " calls " << c.callLength;
}

class TwoStageImpulse : public ::testing::TestWithParam<ImpulseCase> { };

TEST_P(TwoStageImpulse, AnImpulseInTheIrComesOutAtItsOwnDelay)
{
    const auto& p = GetParam();
    const auto h = unitImpulse(20000, p.irAt);
    TwoStageFFTConvolver c;
    load(c, h);
    const size_t n = p.irAt + p.inputAt + 2 * kTail;
    const auto y = run(c, unitImpulse(n, p.inputAt), CallPattern::fixed(p.callLength).lengths(n));
    const size_t at = p.irAt + p.inputAt;
    EXPECT_NEAR(y[at], 1.0, 1e-5);
    for (size_t i = 0; i < n; ++i)
        if (i != at) {
            ASSERT_NEAR(y[i], 0.0, 1e-5) << "sample " << i;
        }
}

INSTANTIATE_TEST_SUITE_P(Cases, TwoStageImpulse,
                         ::testing::Values(ImpulseCase {100, 0, 7}, ImpulseCase {4095, 0, 512},
                                           ImpulseCase {4096, 0, 512}, ImpulseCase {5000, 0, 512},
                                           ImpulseCase {5000, 0, 441}, ImpulseCase {5000, 3000, 7},
                                           ImpulseCase {8191, 0, 480}, ImpulseCase {8192, 0, 512},
                                           ImpulseCase {9000, 0, 512}, ImpulseCase {9000, 0, 1000},
                                           ImpulseCase {9000, 4095, 480}, ImpulseCase {9000, 4096, 4096},
                                           ImpulseCase {19999, 5, 5000}),
                         [](const ::testing::TestParamInfo<ImpulseCase>& info) {
                             return "ir" + std::to_string(info.param.irAt) + "_in" +
                                 std::to_string(info.param.inputAt) + "_calls" + std::to_string(info.param.callLength);
                         });

// The tail runs inside process, on the caller's thread; the background hooks stay unused.
TEST(TwoStageBackground, ProcessComputesTheTailItselfWithoutTheBackgroundHooks)
{
    struct Counting : TwoStageFFTConvolver {
        int started = 0, waited = 0;
        void startBackgroundProcessing() override { ++started; }
        void waitForBackgroundProcessing() override { ++waited; }
    };
    Counting c;
    load(c, unitImpulse(20000, 15000));
    const auto y = run(c, unitImpulse(20000), CallPattern::fixed(512).lengths(20000));
    EXPECT_NEAR(y[15000], 1.0, 1e-5);
    EXPECT_EQ(c.started, 0);
    EXPECT_EQ(c.waited, 0);
}

// --- Memory -------------------------------------------------------------------------------------

size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// One convolution channel, a 7.5 s response at 48 kHz in a 512/4096 convolver plus the
// response itself, fits in 8 MB; and heapBytes is what laying out and filling allocated.
TEST(TwoStageMemory, AChannelSizedConvolverHoldingItsResponseStaysUnder8MB)
{
    constexpr size_t kIrLen = 360000;
    const auto h = noise(kIrLen, 80);
    TwoStageFFTConvolver warm;  // the transform plans are made once per process
    load(warm, h);

    const size_t before = heapInUse();
    auto c = std::make_unique<TwoStageFFTConvolver>();
    load(*c, h);
    const size_t allocated = heapInUse() - before;
    EXPECT_EQ(c->head().irPartitionBuffers(), 8u + 8u);
    EXPECT_EQ(c->firstTail().irPartitionBuffers(), 8u + 8u);
    EXPECT_EQ(c->tail().irPartitionBuffers(), 86u + 4u);
    EXPECT_LE(c->heapBytes() + sizeof(float) * kIrLen, 8000000u);
    // A sanitizer's allocator leaves mallinfo2 at zero.
    if (allocated > 0) {
        EXPECT_GE(allocated, c->heapBytes());
        EXPECT_LE(allocated, c->heapBytes() + c->heapBytes() / 100) << "heapBytes misses some of it";
    }
}

// --- Range forwarding -------------------------------------------------------------------------

struct ForwardCase {
    std::string name;
    int32_t start, count;
    size_t from, to;  // IR samples that come from the new IR
};
void PrintTo(const ForwardCase& c, std::ostream* os)
{
    *os << c.name;
}

class TwoStageRange : public ::testing::TestWithParam<ForwardCase> { };

TEST_P(TwoStageRange, RangeReachesEveryPartItTouchesWithRelativeStarts)
{
    const auto& p = GetParam();
    const size_t irLen = 20000;
    const auto oldIr = noise(irLen, 20), newIr = noise(irLen, 21);
    TwoStageFFTConvolver c;
    load(c, oldIr);
    EXPECT_TRUE(c.updateIRRange(newIr.data(), irLen, p.start, p.count));
    const auto y = run(c, unitImpulse(irLen), CallPattern::fixed(kHead).lengths(irLen));
    for (size_t i = 0; i < irLen; ++i) {
        const float expected = i >= p.from && i < p.to ? newIr[i] : oldIr[i];
        ASSERT_NEAR(y[i], expected, 1e-5) << "sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Ranges, TwoStageRange,
                         ::testing::Values(ForwardCase {"FirstHeadPartition", 0, 0, 0, 512},
                                           ForwardCase {"AcrossHeadAndFirstTail", 4000, 100, 3584, 4608},
                                           ForwardCase {"AcrossFirstTailAndTail", 8000, 300, 7680, 12288},
                                           ForwardCase {"EmptyRangeAtTheTailStart", 8192, 0, 7680, 12288},
                                           ForwardCase {"TailUpToItsEnd", 12288, 4096, 8192, 20000},
                                           ForwardCase {"NegativeStart", -4096, 4096, 0, 512},
                                           ForwardCase {"Whole", 0, 20000, 0, 20000}),
                         [](const ::testing::TestParamInfo<ForwardCase>& info) { return info.param.name; });

// --- Refreshes while audio runs ---------------------------------------------------------------

// What a refresh from IR a to IR b between two calls at time `at` does: each part takes the
// new spectra from its first block computed after the refresh on. A term (input block m,
// partition i) of a part is computed in that part's block m + i: head and first tail blocks
// of 512 (computed by time at if m + i < at / 512), tail blocks of 4096 (m + i < at / 4096).
std::vector<double> refreshedConvolution(const std::vector<float>& x, const std::vector<float>& a,
                                         const std::vector<float>& b, size_t from, size_t at, size_t n)
{
    std::vector<double> y(n, 0.0);
    for (size_t t = 0; t < x.size() && t < n; ++t) {
        if (x[t] == 0.0f)
            continue;
        for (size_t j = 0; j < a.size() && t + j < n; ++j) {
            bool late;
            if (j < 2 * kTail)
                late = t / kHead + (j % kTail) / kHead >= at / kHead;
            else
                late = t / kTail + (j - 2 * kTail) / kTail >= at / kTail;
            y[t + j] += static_cast<double>(x[t]) * ((late && j >= from) ? b[j] : a[j]);
        }
    }
    return y;
}

struct LiveRefreshCase {
    std::string name;
    size_t at;  // sample time of the refresh, between calls
    size_t callLength;
    int32_t start;  // refreshed range [start, irLen]
    size_t from;  // first IR sample whose partition the range touches
};
void PrintTo(const LiveRefreshCase& c, std::ostream* os)
{
    *os << c.name;
}

class TwoStageLiveRefresh : public ::testing::TestWithParam<LiveRefreshCase> { };

// No crossfade: the refresh writes both sets, and every part hears it from its next block.
TEST_P(TwoStageLiveRefresh, ARefreshBetweenCallsIsHeardFromEachPartsNextBlock)
{
    const auto& p = GetParam();
    const size_t irLen = 20000;
    const auto a = noise(irLen, 60), b = noise(irLen, 61);
    const size_t n = p.at + irLen + 3 * kTail;
    const auto x = convtest::denseThenSparse(n, 0, 250, 62);
    TwoStageFFTConvolver c;
    load(c, a);

    std::vector<float> y(n);
    bool refreshed = false;
    for (size_t pos = 0; pos < n; pos += p.callLength) {
        if (pos == p.at) {
            c.updateIRRange(b.data(), irLen, p.start, static_cast<int32_t>(irLen) - p.start);
            refreshed = true;
        }
        c.process(x.data() + pos, y.data() + pos, std::min(p.callLength, n - pos));
    }
    ASSERT_TRUE(refreshed);

    const auto expected = refreshedConvolution(x, a, b, p.from, p.at, n);
    const double tol = 1e-5 * convtest::l2Norm(a) * convtest::maxAbs(x);
    const auto d = convtest::compare(y, expected);
    EXPECT_LE(d.maxError, tol) << "at sample " << d.worstIndex;
    // The refresh is audible at all, so a late or early switch shows.
    const auto unchanged = convtest::directConvolution(x, a, n);
    double change = 0.0;
    for (size_t i = 0; i < n; ++i)
        change = std::max(change, std::fabs(expected[i] - unchanged[i]));
    EXPECT_GT(change, 100 * tol);
}

INSTANTIATE_TEST_SUITE_P(Cases, TwoStageLiveRefresh,
                         ::testing::Values(LiveRefreshCase {"WholeIrInsideATailBlock", 14336, 512, 0, 0},
                                           LiveRefreshCase {"WholeIrAtATailBlockStart", 16384, 512, 0, 0},
                                           LiveRefreshCase {"TailInsideATailBlock", 14336, 512, 8192, 7680},
                                           LiveRefreshCase {"TailAtATailBlockStart", 16384, 1024, 8192, 7680},
                                           LiveRefreshCase {"WholeIrLongCalls", 14336, 2048, 0, 0}),
                         [](const ::testing::TestParamInfo<LiveRefreshCase>& info) { return info.param.name; });

// --- Crossfades of the three parts ------------------------------------------------------------

class TwoStageCrossfadeCount : public ::testing::TestWithParam<size_t> { };

// Each part counts its crossfade in its own output: the head per host sample, the first tail
// per head block, the tail per tail block.
TEST_P(TwoStageCrossfadeCount, EachPartEndsItsCrossfadeInItsOwnOutputSamples)
{
    const size_t callLength = GetParam();
    TwoStageFFTConvolver c;
    load(c, noise(20000, 30));
    c.startCrossfade(9600);
    const auto x = noise(callLength, 31);
    std::vector<float> y(callLength);
    size_t done = 0;
    int32_t headEnd = -1;
    while (done < 20000) {
        if (headEnd < 0 && done >= 9600)
            headEnd = static_cast<int32_t>(done);
        c.process(x.data(), y.data(), callLength);
        done += callLength;
        const auto headBlocks = static_cast<int32_t>(done / kHead), tailBlocks = static_cast<int32_t>(done / kTail);
        EXPECT_EQ(c.head().crossfadePosition(), headEnd < 0 ? static_cast<int32_t>(done) : headEnd) << done;
        EXPECT_EQ(c.firstTail().crossfadePosition(), std::min(headBlocks * 512, 9728)) << done;
        EXPECT_EQ(c.tail().crossfadePosition(), std::min(tailBlocks * 4096, 12288)) << done;
    }
}

INSTANTIATE_TEST_SUITE_P(CallLengths, TwoStageCrossfadeCount, ::testing::Values(512, 441, 1000, 4096));

struct PartCase {
    std::string name;
    size_t from, to;  // the part's IR samples
    size_t fullFrom;  // first output sample that must be the new IR's alone
    size_t callLength;
};
void PrintTo(const PartCase& c, std::ostream* os)
{
    *os << c.name;
}

class TwoStageCrossfadePart : public ::testing::TestWithParam<PartCase> { };

// A 9600-sample crossfade from silence to an IR living in one part only: the output reaches
// the new IR's exactly when that part's own position reaches 9600, heard at the part's delay.
TEST_P(TwoStageCrossfadePart, OutputBecomesTheNewIrAtThePartsOwnCrossfadeEnd)
{
    const auto& p = GetParam();
    const size_t irLen = 20000;
    std::vector<float> b(irLen, 0.0f);
    const auto values = noise(irLen, 40);
    for (size_t i = p.from; i < p.to; ++i)
        b[i] = values[i];

    TwoStageFFTConvolver reference, c;
    load(reference, b);
    load(c, std::vector<float>(irLen, 0.0f));
    c.startCrossfade(9600);
    c.updateIRRange(b.data(), irLen, 0, static_cast<int32_t>(irLen));  // current sets only

    const auto x = noise(24000, 41);
    const auto lengths = CallPattern::fixed(p.callLength).lengths(x.size());
    const auto expected = run(reference, x, lengths);
    const auto y = run(c, x, lengths);
    for (size_t i = p.fullFrom; i < x.size(); ++i)
        ASSERT_EQ(y[i], expected[i]) << "sample " << i;
    double diff = 0.0, scale = 0.0;
    for (size_t i = p.fullFrom - 1200; i < p.fullFrom - 400; ++i) {
        diff = std::max(diff, std::fabs(static_cast<double>(y[i]) - expected[i]));
        scale = std::max(scale, std::fabs(static_cast<double>(expected[i])));
    }
    EXPECT_GT(diff, 1e-3 * scale) << "still crossfading shortly before " << p.fullFrom;
}

INSTANTIATE_TEST_SUITE_P(Parts, TwoStageCrossfadePart,
                         ::testing::Values(PartCase {"Head512", 0, 4096, 9600, 512},
                                           PartCase {"Head441", 0, 4096, 9600, 441},
                                           PartCase {"FirstTail512", 4096, 8192, 9600 + 4096, 512},
                                           PartCase {"FirstTail441", 4096, 8192, 9600 + 4096, 441},
                                           PartCase {"Tail512", 8192, 20000, 9600 + 8192, 512},
                                           PartCase {"Tail1000", 8192, 20000, 9600 + 8192, 1000}),
                         [](const ::testing::TestParamInfo<PartCase>& info) { return info.param.name; });

// --- Restarts between equal sets -----------------------------------------------------------------

struct EqualRestartCase {
    size_t callLength;
    size_t gap;  // samples between the two restarts
};
void PrintTo(const EqualRestartCase& c, std::ostream* os)
{
    *os << "calls " << c.callLength << " gap " << c.gap;
}

class TwoStageEqualRestart : public ::testing::TestWithParam<EqualRestartCase> { };

// With the same IR in both sets of every part, restarts while audio runs, inside head and
// tail blocks, after an idle previous path or during a running crossfade, change nothing.
TEST_P(TwoStageEqualRestart, RestartsBetweenEqualSetsDoNotChangeTheOutput)
{
    const auto& p = GetParam();
    const auto h = noise(20000, 70);
    const size_t total = 6000 + p.gap + 20000 + 2 * kTail;
    const auto x = noise(total, 71);
    TwoStageFFTConvolver steady, c;
    load(steady, h);
    load(c, h);
    const auto lengths = CallPattern::fixed(p.callLength).lengths(total);
    const auto expected = run(steady, x, lengths);

    std::vector<float> y(total);
    size_t pos = 0;
    int restarts = 0;
    for (size_t len : lengths) {
        if (restarts < 2 && pos >= (restarts == 0 ? 6000 : 6000 + p.gap)) {
            EXPECT_NE(pos % kTail, 0u);  // inside a tail block
            c.startCrossfade(9600);
            ++restarts;
        }
        c.process(x.data() + pos, y.data() + pos, len);
        pos += len;
    }
    ASSERT_EQ(restarts, 2);
    const double tol = 1e-6 * convtest::l2Norm(h) * convtest::maxAbs(x);  // rounding only
    const auto d = convtest::compare(y, std::vector<double>(expected.begin(), expected.end()));
    EXPECT_LE(d.maxError, tol) << "at sample " << d.worstIndex;
}

INSTANTIATE_TEST_SUITE_P(Cases, TwoStageEqualRestart,
                         ::testing::Values(EqualRestartCase {512, 20000}, EqualRestartCase {480, 20000},
                                           EqualRestartCase {441, 20000}, EqualRestartCase {1000, 20000},
                                           EqualRestartCase {512, 3000}, EqualRestartCase {480, 3000}),
                         [](const ::testing::TestParamInfo<EqualRestartCase>& info) {
                             return "calls" + std::to_string(info.param.callLength) + "_gap" +
                                 std::to_string(info.param.gap);
                         });

// --- Restarts that bring new responses in -------------------------------------------------------

struct WalkCase {
    std::string name;
    size_t callLength;
    std::vector<size_t> restarts;  // sample times, multiples of callLength
    size_t endAt;  // when endCrossfade is called (0: never)
    bool wholeAtOnce;  // each call gives the whole response, not one call's range
    bool refusals;  // whether some range is refused
};
void PrintTo(const WalkCase& c, std::ostream* os)
{
    *os << c.name;
}

class TwoStageWalk : public ::testing::TestWithParam<WalkCase> { };

// Driven as a convolution channel drives it, on silence: every restart brings a new
// response in from its start, one call's range per call, a refused range given again at the
// next call. Then both sets of every part are read out through the audio path and must hold
// what a model of each part's sets says (the head, the first tail and a tail of eight
// partitions with four spares).
TEST_P(TwoStageWalk, EachPartsSetsHoldWhatTheRefreshesGaveThem)
{
    const auto& p = GetParam();
    constexpr size_t kIrLen = 2 * kTail + 8 * kTail;
    std::vector<std::vector<float>> versions;
    for (uint32_t v = 0; v <= p.restarts.size(); ++v)
        versions.push_back(noise(kIrLen, 300 + v));
    TwoStageFFTConvolver c;
    load(c, versions[0]);
    ASSERT_EQ(c.tail().freeSpares(), 4u);
    const FFTConvolver* parts[] = {&c.head(), &c.firstTail(), &c.tail()};
    convtest::IrSetsModel models[] = {{8, kHead, c.head().freeSpares(), 0},
                                      {8, kHead, c.firstTail().freeSpares(), kTail},
                                      {8, kTail, c.tail().freeSpares(), 2 * kTail}};

    const std::vector<float> zeros(p.callLength, 0.0f);
    std::vector<float> out(p.callLength);
    size_t version = 0, walked = kIrLen, refused = 0;
    const size_t total = p.restarts.back() + (kIrLen / p.callLength + 4) * p.callLength;
    for (size_t pos = 0; pos < total; pos += p.callLength) {
        if (std::find(p.restarts.begin(), p.restarts.end(), pos) != p.restarts.end()) {
            c.startCrossfade(9600);
            for (auto& m : models)
                m.restart();
            ++version;
            walked = 0;
        }
        if (pos == p.endAt && p.endAt > 0)
            c.endCrossfade();
        if (walked < kIrLen) {
            const auto start = static_cast<int32_t>(walked);
            const auto count = static_cast<int32_t>(p.wholeAtOnce ? kIrLen : p.callLength);
            bool expected = true;
            for (size_t k = 0; k < 3; ++k)
                expected = models[k].refresh(start, count, version, parts[k]->crossfading()) && expected;
            const bool taken = c.updateIRRange(versions[version].data(), kIrLen, start, count);
            ASSERT_EQ(taken, expected) << "at " << pos;
            for (size_t k = 0; k < 3; ++k)
                ASSERT_EQ(parts[k]->freeSpares(), models[k].freeSpares) << "part " << k << " at " << pos;
            if (taken)
                walked += static_cast<size_t>(count);
            else
                ++refused;
        }
        c.process(zeros.data(), out.data(), p.callLength);
    }
    EXPECT_EQ(refused > 0, p.refusals) << refused << " ranges refused";

    // The current set, then after one more restart the previous one, heard alone.
    for (const bool previous : {false, true}) {
        SCOPED_TRACE(previous ? "previous set" : "current set");
        if (previous) {
            c.startCrossfade(9600);
            for (auto& m : models)
                m.restart();
        }
        c.endCrossfade();
        std::vector<float> expected(kIrLen + 3 * kTail, 0.0f);
        for (const auto& m : models)
            m.fill(m.current, versions, expected);
        const auto y = run(c, unitImpulse(expected.size()), CallPattern::fixed(p.callLength).lengths(expected.size()));
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_NEAR(y[i], expected[i], 1e-5) << "sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TwoStageWalk,
    ::testing::Values(WalkCase {"RestartsDuringCrossfades512", 512, {1024, 4096, 9216}, 0, false, false},
                      WalkCase {"BackToBack441", 441, {882, 882 + 22 * 441, 882 + 44 * 441}, 0, false, false},
                      WalkCase {"LongestBlocks8192", 8192, {8192, 16384, 40960}, 0, false, false},
                      WalkCase {"EndedEarly4096", 4096, {4096, 20480}, 8192, false, false},
                      WalkCase {"WholeResponseAtOnceWaitsForTheTail", 512, {1536, 3072}, 0, true, true}),
    [](const ::testing::TestParamInfo<WalkCase>& info) { return info.param.name; });

// --- Silence after a restart ------------------------------------------------------------------

struct RestartCase {
    size_t callLength;
    bool bringInZeroIr;
};
void PrintTo(const RestartCase& c, std::ostream* os)
{
    *os << "calls " << c.callLength << (c.bringInZeroIr ? " zero IR brought in" : " nothing brought in");
}

class TwoStageRestart : public ::testing::TestWithParam<RestartCase> { };

// Signal through an IR, a restart while it plays (so each previous path runs and then goes
// idle holding a spectrum and a block tail), silence longer than the IR and every part's
// delay, then a second restart. Both sets have then seen only silence within the IR's
// length, so every output sample after it must be exactly zero: a ghost here is a stale
// pre-multiplied spectrum (restart inside a block) or an old block tail handed over.
TEST_P(TwoStageRestart, SilenceAfterARestartStaysExactlyZero)
{
    const auto& p = GetParam();
    const size_t irLen = 20000;
    const auto h = noise(irLen, 50);
    const std::vector<float> zeros(irLen, 0.0f);
    TwoStageFFTConvolver c;
    load(c, h);

    const auto signal = noise(p.callLength, 51);
    const std::vector<float> silence(p.callLength, 0.0f);
    std::vector<float> out(p.callLength);
    size_t t = 0;
    auto call = [&](const std::vector<float>& in) {
        c.process(in.data(), out.data(), p.callLength);
        t += p.callLength;
    };

    while (t < 5000)
        call(signal);
    c.startCrossfade(9600);
    while (t < 5000 + 12288 + 4096)  // past the end of every part's crossfade, signal still on
        call(signal);
    const size_t silentFrom = t;
    const size_t settled = irLen + 4 * kTail;
    double lastNonzero = 0.0;
    while (t < silentFrom + settled || (p.callLength % kHead != 0 && t % kHead == 0)) {
        call(silence);
        if (t + 2 * p.callLength > silentFrom + settled)
            lastNonzero = std::max(lastNonzero, convtest::maxAbs(out));
    }
    ASSERT_EQ(lastNonzero, 0.0) << "the output should have settled to zero before the restart";
    ASSERT_EQ(t % kHead != 0, p.callLength % kHead != 0) << "the restart should fall inside a block";

    c.startCrossfade(9600);
    size_t nonzero = 0, first = 0;
    double worst = 0.0;
    const size_t restartAt = t;
    int32_t refreshed = 0;
    while (t < restartAt + 3 * kTail + irLen) {
        if (p.bringInZeroIr && refreshed < static_cast<int32_t>(irLen)) {
            c.updateIRRange(zeros.data(), irLen, refreshed, static_cast<int32_t>(p.callLength));
            refreshed += static_cast<int32_t>(p.callLength);
        }
        const size_t start = t;
        call(silence);
        for (size_t i = 0; i < p.callLength; ++i) {
            if (out[i] != 0.0f) {
                if (nonzero++ == 0)
                    first = start + i - restartAt;
                worst = std::max(worst, static_cast<double>(std::fabs(out[i])));
            }
        }
    }
    EXPECT_EQ(nonzero, 0u) << "first nonzero " << first << " samples after the restart, largest " << worst;
}

INSTANTIATE_TEST_SUITE_P(Cases, TwoStageRestart,
                         ::testing::Values(RestartCase {480, false}, RestartCase {480, true}, RestartCase {512, false},
                                           RestartCase {512, true}, RestartCase {441, false}, RestartCase {1000, true}),
                         [](const ::testing::TestParamInfo<RestartCase>& info) {
                             return "calls" + std::to_string(info.param.callLength) +
                                 (info.param.bringInZeroIr ? "_zeroIrBroughtIn" : "_nothingBroughtIn");
                         });

}  // namespace

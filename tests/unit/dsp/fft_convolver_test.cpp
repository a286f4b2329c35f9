// The uniformly partitioned convolver: layout, equality with direct convolution, zero latency,
// the raised-cosine crossfade between IR sets, range refreshes and restarts between equal sets.
#include "dsp/fft_convolver.h"

#include "base/maths.h"
#include "dsp/convolution_reference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using convtest::CallPattern;
using convtest::noise;
using fftconvolver::FFTConvolver;

// Laid out for h and holding it in both sets, with no crossfade running.
void load(FFTConvolver& c, size_t blockSize, const std::vector<float>& h)
{
    ASSERT_TRUE(c.init(blockSize, h.data(), h.size()));
    c.endCrossfade();
    ASSERT_TRUE(c.updateIRRange(h.data(), h.size(), 0, static_cast<int32_t>(h.size())));
}

std::vector<float> run(FFTConvolver& c, const std::vector<float>& input, const std::vector<size_t>& lengths)
{
    return convtest::runInCalls([&](const float* in, float* out, size_t n) { c.process(in, out, n); }, input, lengths);
}

std::vector<float> unitImpulse(size_t n, size_t at = 0)
{
    std::vector<float> v(n, 0.0f);
    v[at] = 1.0f;
    return v;
}

// The crossfade weight: position over length in single precision, the cosine in double.
float raisedCosine(int32_t position, int32_t length)
{
    const float t = std::min(static_cast<float>(position) / static_cast<float>(length), 1.0f);
    return static_cast<float>(0.5 * (1.0 - std::cos(kPi * static_cast<double>(t))));
}

// --- Layout ---------------------------------------------------------------------------------

struct LayoutCase {
    size_t blockArg, irLen, irOffset, partitionSize, partitionCount;
    size_t irBuffers;  // one per partition and the spares for a crossfade
};
void PrintTo(const LayoutCase& c, std::ostream* os)
{
    *os << "block " << c.blockArg << " ir " << c.irLen << " offset " << c.irOffset;
}

class FFTConvolverLayout : public ::testing::TestWithParam<LayoutCase> { };

TEST_P(FFTConvolverLayout, BlockRoundsUpToAPowerOfTwoAndPartitionsCoverTheIr)
{
    const auto& p = GetParam();
    const std::vector<float> h(p.irLen, 0.5f);
    FFTConvolver c;
    ASSERT_TRUE(c.init(p.blockArg, h.data(), h.size(), p.irOffset));
    EXPECT_EQ(c.partitionSize(), p.partitionSize);
    EXPECT_EQ(c.partitionCount(), p.partitionCount);
    EXPECT_EQ(c.irPartitionBuffers(), p.irBuffers);
    EXPECT_EQ(c.freeSpares(), p.irBuffers - p.partitionCount);
    // init does not read the IR, and ends any crossfade: nothing played before it.
    EXPECT_FALSE(c.crossfading());
    std::vector<float> out(700, 1.0f);
    c.process(unitImpulse(700).data(), out.data(), out.size());
    EXPECT_EQ(convtest::maxAbs(out), 0.0);
}

INSTANTIATE_TEST_SUITE_P(Cases, FFTConvolverLayout,
                         // Spares: every partition when the refreshes of one crossfade (9600 samples, blocks up
                         // to 8192) may reach them all, else those partitions that start before 9600 + 8192 +
                         // the partition size samples of the whole response.
                         ::testing::Values(LayoutCase {512, 4096, 0, 512, 8, 16}, LayoutCase {512, 4097, 0, 512, 9, 18},
                                           LayoutCase {512, 1, 0, 512, 1, 2}, LayoutCase {1000, 3000, 0, 1024, 3, 6},
                                           LayoutCase {1, 5, 0, 1, 5, 10}, LayoutCase {3, 10, 0, 4, 3, 6},
                                           LayoutCase {4096, 351808, 0, 4096, 86, 86 + 6},
                                           LayoutCase {4096, 351808, 8192, 4096, 86, 86 + 4},
                                           LayoutCase {4096, 351808, 21887, 4096, 86, 86 + 1},
                                           LayoutCase {4096, 351808, 21888, 4096, 86, 86},
                                           LayoutCase {512, 4096, 4096, 512, 8, 16},
                                           LayoutCase {513, 1024, 0, 1024, 1, 2}));

// --- Convolvers that hold nothing -------------------------------------------------------------

struct EmptyCase {
    std::string name;
    std::function<void(FFTConvolver&)> make;
};
void PrintTo(const EmptyCase& c, std::ostream* os)
{
    *os << c.name;
}

class FFTConvolverEmpty : public ::testing::TestWithParam<EmptyCase> { };

TEST_P(FFTConvolverEmpty, OutputsZerosAndIgnoresRangeUpdates)
{
    FFTConvolver c;
    GetParam().make(c);
    EXPECT_EQ(c.partitionCount(), 0u);
    const auto h = noise(2000, 3);
    EXPECT_TRUE(c.updateIRRange(h.data(), h.size(), 0, 2000));
    c.startCrossfade(1000);
    c.endCrossfade();
    const auto x = noise(1500, 4);
    const auto y = run(c, x, CallPattern::random(600, 9).lengths(x.size()));
    EXPECT_EQ(convtest::maxAbs(y), 0.0);  // also overwrites the 12345 sentinels
}

const std::vector<float> kSomeIr = noise(1000, 77);

INSTANTIATE_TEST_SUITE_P(
    Cases, FFTConvolverEmpty,
    ::testing::Values(EmptyCase {"NeverInitialised", [](FFTConvolver&) {}},
                      EmptyCase {"EmptyIr", [](FFTConvolver& c) { EXPECT_TRUE(c.init(512, kSomeIr.data(), 0)); }},
                      EmptyCase {"ZeroBlockSize",
                                 [](FFTConvolver& c) { EXPECT_FALSE(c.init(0, kSomeIr.data(), kSomeIr.size())); }},
                      EmptyCase {"Reset",
                                 [](FFTConvolver& c) {
                                     load(c, 256, kSomeIr);
                                     std::vector<float> out(300);
                                     c.process(noise(300, 1).data(), out.data(), out.size());
                                     c.reset();
                                 }}),
    [](const ::testing::TestParamInfo<EmptyCase>& info) { return info.param.name; });

TEST(FFTConvolverLifecycle, InitAgainAfterUseStartsFromAClearState)
{
    const auto h1 = noise(3000, 1), h2 = noise(700, 2);
    const auto x = noise(4000, 3);
    FFTConvolver c;
    load(c, 256, h1);
    run(c, x, CallPattern::fixed(300).lengths(x.size()));
    load(c, 128, h2);  // re-laid out: no input history, no overlap of the old IR
    const auto y = run(c, x, CallPattern::fixed(300).lengths(x.size()));
    const auto d = convtest::compare(y, convtest::directConvolution(x, h2, x.size()));
    EXPECT_LE(d.maxError, 1e-5 * convtest::l2Norm(h2) * convtest::maxAbs(x)) << "at " << d.worstIndex;
}

// --- Equality with direct convolution ---------------------------------------------------------

struct EqualityCase {
    size_t blockSize, irLen;
    CallPattern calls;
};
void PrintTo(const EqualityCase& c, std::ostream* os)
{
    *os << "block " << c.blockSize << " ir " << c.irLen << " " << c.calls.name;
}

class FFTConvolverEquality : public ::testing::TestWithParam<EqualityCase> { };

TEST_P(FFTConvolverEquality, MatchesDirectConvolution)
{
    const auto& p = GetParam();
    const auto h = noise(p.irLen, 1000 + static_cast<uint32_t>(p.irLen));
    const size_t n = p.irLen + 2 * p.blockSize + 700;
    // Dense over the first blocks, sparse later: the direct sum stays cheap under sanitizers.
    const auto x = convtest::denseThenSparse(n, 3000, 20, 2000 + static_cast<uint32_t>(p.blockSize));
    FFTConvolver c;
    load(c, p.blockSize, h);
    const auto y = run(c, x, p.calls.lengths(n));
    const auto d = convtest::compare(y, convtest::directConvolution(x, h, n));
    EXPECT_LE(d.maxError, 1e-5 * convtest::l2Norm(h) * convtest::maxAbs(x)) << "at sample " << d.worstIndex;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FFTConvolverEquality,
    ::testing::Values(
        EqualityCase {1, 1, CallPattern::fixed(1)}, EqualityCase {1, 40, CallPattern::fixed(7)},
        EqualityCase {64, 1, CallPattern::fixed(7)}, EqualityCase {64, 63, CallPattern::fixed(1)},
        EqualityCase {64, 64, CallPattern::fixed(441)}, EqualityCase {64, 65, CallPattern::random(200, 5)},
        EqualityCase {100, 777, CallPattern::fixed(7)}, EqualityCase {128, 3000, CallPattern::fixed(5000)},
        EqualityCase {512, 4096, CallPattern::fixed(512)}, EqualityCase {512, 5000, CallPattern::random(1500, 6)},
        EqualityCase {1000, 3000, CallPattern::fixed(441)}, EqualityCase {4096, 12000, CallPattern::random(5000, 7)}),
    [](const ::testing::TestParamInfo<EqualityCase>& info) {
        return "block" + std::to_string(info.param.blockSize) + "_ir" + std::to_string(info.param.irLen) + "_" +
            info.param.calls.name;
    });

class FFTConvolverLatency : public ::testing::TestWithParam<size_t> { };

TEST_P(FFTConvolverLatency, FirstSampleOfAOneSampleCallIsH0TimesX0)
{
    const size_t block = GetParam();
    const auto h = noise(3 * block + 5, 12);
    FFTConvolver c;
    load(c, block, h);
    const float x0 = 0.625f;
    float y0 = 99.0f;
    c.process(&x0, &y0, 1);
    EXPECT_NEAR(y0, static_cast<double>(h[0]) * x0, 1e-6 * convtest::l2Norm(h));
    EXPECT_GT(std::fabs(y0), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(BlockSizes, FFTConvolverLatency, ::testing::Values(1, 2, 64, 512, 4096));

// --- Crossfade --------------------------------------------------------------------------------

// A first response must not fade in from the all-zero set a layout starts with: an impulse
// at the very start would come out tens of dB low.
TEST(FFTConvolverCrossfade, AFreshLayoutPlaysItsFirstResponseAtFullLevel)
{
    const auto h = noise(1000, 21);
    const auto x = noise(12000, 22);
    for (const bool restartFirst : {false, true}) {
        SCOPED_TRACE(restartFirst ? "restarted before the first range" : "no restart");
        FFTConvolver c;
        ASSERT_TRUE(c.init(256, h.data(), h.size()));
        EXPECT_FALSE(c.crossfading()) << "no crossfade pending after a layout";
        if (restartFirst)
            c.startCrossfade(10000);  // from a set that never held a response
        EXPECT_FALSE(c.crossfading());
        c.updateIRRange(h.data(), h.size(), 0, 1000);
        const auto y = run(c, x, CallPattern::fixed(500).lengths(x.size()));

        FFTConvolver reference;
        load(reference, 256, h);
        const auto full = run(reference, x, CallPattern::fixed(500).lengths(x.size()));
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_EQ(y[i], full[i]) << "sample " << i;

        // The set that held this response is faded from at the next restart.
        c.startCrossfade(10000);
        EXPECT_TRUE(c.crossfading());
        EXPECT_EQ(c.crossfadePosition(), 0);
    }
}

struct CrossfadeCase {
    int32_t length;
    size_t callLength;
};
void PrintTo(const CrossfadeCase& c, std::ostream* os)
{
    *os << "length " << c.length << " calls " << c.callLength;
}

class FFTConvolverCrossfadeWeights : public ::testing::TestWithParam<CrossfadeCase> { };

// From IR set A (previous) to B (current): previous-only at position 0, equal halves at L/2,
// exactly the current set once the weight has reached 1.
TEST_P(FFTConvolverCrossfadeWeights, OutputMixesBothSetsWithTheRaisedCosine)
{
    const auto& p = GetParam();
    const size_t block = 256;
    const auto a = noise(1500, 31), b = noise(1500, 32);
    const size_t total = static_cast<size_t>(p.length) + 3 * p.callLength + 1000;
    const auto x = noise(total, 33);
    const auto lengths = CallPattern::fixed(p.callLength).lengths(total);

    FFTConvolver ca, cb, c;
    load(ca, block, a);
    load(cb, block, b);
    load(c, block, a);
    c.startCrossfade(p.length);
    c.updateIRRange(b.data(), b.size(), 0, static_cast<int32_t>(b.size()));  // current set only

    const auto ya = run(ca, x, lengths), yb = run(cb, x, lengths);
    std::vector<float> y(total);
    size_t pos = 0;
    size_t firstCallAfterEnd = total;
    for (size_t len : lengths) {
        const int32_t before = c.crossfadePosition();
        if (before >= p.length && firstCallAfterEnd == total)
            firstCallAfterEnd = pos;
        c.process(x.data() + pos, y.data() + pos, len);
        // One position per output sample while running, none after.
        EXPECT_EQ(c.crossfadePosition(), before < p.length ? before + static_cast<int32_t>(len) : before);
        pos += len;
    }
    ASSERT_LT(firstCallAfterEnd, total);

    EXPECT_EQ(y[0], ya[0]);
    const size_t mid = static_cast<size_t>(p.length / 2);
    const double scale = std::max(convtest::maxAbs(ya), convtest::maxAbs(yb));
    EXPECT_NEAR(y[mid], 0.5 * ya[mid] + 0.5 * yb[mid], 1e-6 * scale);
    for (size_t i = 0; i < total; ++i) {
        // The two paths compute exactly what lone convolvers with their sets compute, so
        // the mix can be checked bit for bit: w x current rounded, the other product fused.
        const float w = raisedCosine(static_cast<int32_t>(i), p.length);
        ASSERT_EQ(y[i], std::fma(1.0f - w, ya[i], w * yb[i])) << "sample " << i;
        if (i >= static_cast<size_t>(p.length)) {
            ASSERT_EQ(y[i], yb[i]) << "sample " << i;  // weight exactly 1
        }
    }
    // The sets really differ where the test looks.
    EXPECT_GT(std::fabs(ya[mid] - yb[mid]), 1e-3 * scale);
}

INSTANTIATE_TEST_SUITE_P(Cases, FFTConvolverCrossfadeWeights,
                         ::testing::Values(CrossfadeCase {1000, 512}, CrossfadeCase {9600, 512},
                                           CrossfadeCase {9600, 441}, CrossfadeCase {4000, 4000},
                                           CrossfadeCase {2000, 37}, CrossfadeCase {10000, 2048}),
                         [](const ::testing::TestParamInfo<CrossfadeCase>& info) {
                             return "length" + std::to_string(info.param.length) + "_calls" +
                                 std::to_string(info.param.callLength);
                         });

TEST(FFTConvolverCrossfade, ZeroLengthCallLeavesPositionAndOutputAlone)
{
    const auto h = noise(600, 41);
    FFTConvolver c;
    load(c, 128, h);
    c.startCrossfade(5000);
    float in = 1.0f, out = 77.0f;
    c.process(&in, &out, 0);
    EXPECT_EQ(c.crossfadePosition(), 0);
    EXPECT_EQ(out, 77.0f);
    c.process(&in, &out, 1);
    EXPECT_EQ(c.crossfadePosition(), 1);
    c.process(&in, &out, 0);
    EXPECT_EQ(c.crossfadePosition(), 1);
}

class FFTConvolverCrossfadeSplits : public ::testing::TestWithParam<CallPattern> { };

// With the swap on a block boundary, how the input is cut into calls does not matter.
TEST_P(FFTConvolverCrossfadeSplits, AnyCallLengthsGiveTheOutputOfBlockCalls)
{
    const size_t block = 512;
    const auto a = noise(3000, 51), b = noise(3000, 52);
    const auto x = noise(7000, 53);
    auto make = [&](FFTConvolver& c) {
        load(c, block, a);
        c.startCrossfade(4000);
        c.updateIRRange(b.data(), b.size(), 0, 3000);
    };
    FFTConvolver byBlock, split;
    make(byBlock);
    make(split);
    const auto expected = run(byBlock, x, CallPattern::fixed(block).lengths(x.size()));
    const auto y = run(split, x, GetParam().lengths(x.size()));
    const double tol = 1e-6 * convtest::l2Norm(a) * convtest::maxAbs(x);
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR(y[i], expected[i], tol) << "sample " << i;
    // Both have finished: each stops counting at the end of the call that reached the length.
    EXPECT_GE(split.crossfadePosition(), 4000);
    EXPECT_GE(byBlock.crossfadePosition(), 4000);
}

INSTANTIATE_TEST_SUITE_P(Patterns, FFTConvolverCrossfadeSplits,
                         ::testing::Values(CallPattern::fixed(1), CallPattern::fixed(7), CallPattern::fixed(441),
                                           CallPattern::fixed(5000), CallPattern::fixed(7000),
                                           CallPattern::random(1200, 3)),
                         [](const ::testing::TestParamInfo<CallPattern>& info) { return info.param.name; });

// --- Range refresh ----------------------------------------------------------------------------

struct RangeCase {
    std::string name;
    int32_t start, count;
    std::vector<size_t> touched;  // partition indices, blockSize 512
};
void PrintTo(const RangeCase& c, std::ostream* os)
{
    *os << c.name;
}

class FFTConvolverRange : public ::testing::TestWithParam<RangeCase> {
protected:
    static constexpr size_t kBlock = 512;
    static constexpr size_t kIrLen = 4000;  // 8 partitions, the last one partial
    const std::vector<float> oldIr = noise(kIrLen, 61);
    const std::vector<float> newIr = noise(kIrLen, 62);

    // What the impulse response reads as when the touched partitions hold newIr.
    std::vector<float> expectedIr() const
    {
        std::vector<float> e(oldIr);
        for (size_t p : GetParam().touched)
            for (size_t i = p * kBlock; i < std::min(kIrLen, (p + 1) * kBlock); ++i)
                e[i] = newIr[i];
        return e;
    }

    void update(FFTConvolver& c) const
    {
        EXPECT_TRUE(c.updateIRRange(newIr.data(), kIrLen, GetParam().start, GetParam().count));
    }

    // The current set read out through the audio path: a unit impulse in, kIrLen samples out.
    static void expectCurrentSetIs(FFTConvolver& c, const std::vector<float>& ir)
    {
        c.endCrossfade();
        const auto y = run(c, unitImpulse(kIrLen), CallPattern::fixed(kBlock).lengths(kIrLen));
        for (size_t i = 0; i < kIrLen; ++i)
            ASSERT_NEAR(y[i], ir[i], 1e-5) << "sample " << i << " (partition " << i / kBlock << ")";
    }
};

TEST_P(FFTConvolverRange, RefreshRetransformsExactlyThePartitionsTheClosedRangeTouches)
{
    FFTConvolver c;
    load(c, kBlock, oldIr);
    update(c);
    expectCurrentSetIs(c, expectedIr());
}

TEST_P(FFTConvolverRange, AfterAFinishedCrossfadeARefreshWritesBothSets)
{
    FFTConvolver c;
    load(c, kBlock, oldIr);
    update(c);
    c.startCrossfade(1000);  // the former previous set becomes current: it must match as well
    expectCurrentSetIs(c, expectedIr());
}

TEST_P(FFTConvolverRange, DuringACrossfadeARefreshLeavesThePreviousSetUnchanged)
{
    FFTConvolver c;
    load(c, kBlock, oldIr);
    c.startCrossfade(1000);
    update(c);
    c.startCrossfade(1000);  // bring the previous set back as current
    expectCurrentSetIs(c, oldIr);
}

INSTANTIATE_TEST_SUITE_P(Ranges, FFTConvolverRange,
                         ::testing::Values(RangeCase {"MiddleRangeTouchesThreePartitions", 1024, 512, {1, 2, 3}},
                                           RangeCase {"NegativeStartTouchesPartitionZeroOnly", -512, 512, {0}},
                                           RangeCase {"EmptyRangeAtZero", 0, 0, {0}},
                                           RangeCase {"EmptyRangeOnABoundaryTouchesBothSides", 512, 0, {0, 1}},
                                           RangeCase {"InsideOnePartition", 600, 100, {1}},
                                           RangeCase {"RangePastTheEnd", 3584, 10000, {6, 7}},
                                           RangeCase {"EndOfTheIr", 4096, 512, {7}},
                                           RangeCase {"WhollyBeforeTheIr", -2000, 100, {}},
                                           RangeCase {"WholeIr", 0, 4000, {0, 1, 2, 3, 4, 5, 6, 7}}),
                         [](const ::testing::TestParamInfo<RangeCase>& info) { return info.param.name; });

// --- Refreshes while audio runs ------------------------------------------------------------------

// What a refresh from IR a to IR b at time `at` (a call boundary) does without a crossfade:
// a term of partition i >= 1 and input block m belongs to the sum of block m + i, which takes
// the new spectrum when that block starts at or after the refresh, however far ahead it was
// built; partition 0 is multiplied in every call, so it is new in every call after the refresh
// (the overlap into block m + 1 comes from the last call of block m).
std::vector<double> refreshedConvolution(const std::vector<float>& x, const std::vector<float>& a,
                                         const std::vector<float>& b, size_t block, size_t from, size_t at, size_t n)
{
    std::vector<double> y(n, 0.0);
    for (size_t s = 0; s < x.size() && s < n; ++s) {
        const size_t m = s / block;
        for (size_t j = 0; j < a.size() && s + j < n; ++j) {
            const size_t i = j / block, t = s + j;
            bool late;
            if (i >= 1)
                late = (m + i) * block >= at;
            else if (t < (m + 1) * block)
                late = t >= at;
            else
                late = (m + 1) * block > at;
            y[t] += static_cast<double>(x[s]) * ((late && j >= from) ? b[j] : a[j]);
        }
    }
    return y;
}

struct LiveRefreshCase {
    std::string name;
    size_t at;  // sample time of the refresh, a call boundary
    size_t callLength;
    size_t prepareCalls;  // prepareNextBlock calls before each block (0: none)
    size_t prepareBefore;  // of those, how many come before the refresh
    int32_t start;  // refreshed range [start, irLen]
    size_t from;  // first IR sample whose partition the range touches
};
void PrintTo(const LiveRefreshCase& c, std::ostream* os)
{
    *os << c.name;
}

class FFTConvolverLiveRefresh : public ::testing::TestWithParam<LiveRefreshCase> { };

// Sums for coming blocks are built ahead, in shares and for two blocks at once on alternate
// blocks: a refresh at any point of that must be heard exactly from the blocks that follow it.
TEST_P(FFTConvolverLiveRefresh, ARefreshIsHeardFromTheBlocksThatStartAfterIt)
{
    const auto& p = GetParam();
    const size_t block = 64, irLen = 10 * block;
    const auto a = noise(irLen, 70), b = noise(irLen, 71);
    const size_t n = p.at + irLen + 3 * block;
    const auto x = noise(n, 72);
    FFTConvolver c;
    load(c, block, a);

    std::vector<float> y(n);
    bool refreshed = false;
    auto refresh = [&] {
        c.updateIRRange(b.data(), irLen, p.start, static_cast<int32_t>(irLen) - p.start);
        refreshed = true;
    };
    for (size_t pos = 0; pos < n; pos += p.callLength) {
        if (pos % block == 0) {
            for (size_t q = 0; q < p.prepareCalls; ++q) {
                if (pos == p.at && q == p.prepareBefore)
                    refresh();
                c.prepareNextBlock(p.prepareCalls - q);
            }
        }
        if (pos == p.at && !refreshed)
            refresh();
        c.process(x.data() + pos, y.data() + pos, std::min(p.callLength, n - pos));
    }
    ASSERT_TRUE(refreshed);

    const auto expected = refreshedConvolution(x, a, b, block, p.from, p.at, n);
    const double tol = 1e-5 * convtest::l2Norm(a) * convtest::maxAbs(x);
    const auto d = convtest::compare(y, expected);
    EXPECT_LE(d.maxError, tol) << "at sample " << d.worstIndex;
    const auto unchanged = convtest::directConvolution(x, a, n);
    double change = 0.0;
    for (size_t i = 0; i < n; ++i)
        change = std::max(change, std::fabs(expected[i] - unchanged[i]));
    EXPECT_GT(change, 100 * tol);
}

// Blocks 6 and 7 fall on either phase of the alternation between a block whose sum is built
// together with its successor's and one that finds its sum ready.
INSTANTIATE_TEST_SUITE_P(
    Cases, FFTConvolverLiveRefresh,
    ::testing::Values(LiveRefreshCase {"EvenBlockStart", 6 * 64, 64, 0, 0, 0, 0},
                      LiveRefreshCase {"OddBlockStart", 7 * 64, 64, 0, 0, 0, 0},
                      LiveRefreshCase {"EvenBlockInside", 6 * 64 + 24, 24, 0, 0, 0, 0},
                      LiveRefreshCase {"OddBlockInside", 7 * 64 + 16, 16, 0, 0, 0, 0},
                      LiveRefreshCase {"EvenBlockPartOfTheIr", 6 * 64, 64, 0, 0, 5 * 64, 4 * 64},
                      LiveRefreshCase {"OddBlockInsidePartOfTheIr", 7 * 64 + 16, 16, 0, 0, 5 * 64, 4 * 64},
                      LiveRefreshCase {"EvenBlockBeforeItsShares", 6 * 64, 64, 4, 0, 0, 0},
                      LiveRefreshCase {"EvenBlockBetweenShares", 6 * 64, 64, 4, 2, 0, 0},
                      LiveRefreshCase {"EvenBlockAfterAllShares", 6 * 64, 64, 4, 4, 0, 0},
                      LiveRefreshCase {"OddBlockBetweenShares", 7 * 64, 64, 4, 2, 0, 0},
                      LiveRefreshCase {"OddBlockAfterAllShares", 7 * 64, 64, 3, 3, 0, 0},
                      LiveRefreshCase {"EvenBlockBetweenSharesPartOfTheIr", 6 * 64, 64, 3, 1, 7 * 64, 6 * 64},
                      LiveRefreshCase {"OddBlockBetweenSharesPartOfTheIr", 7 * 64, 64, 3, 1, 7 * 64, 6 * 64},
                      LiveRefreshCase {"SharesInsideABlockCall", 6 * 64 + 32, 32, 5, 0, 0, 0}),
    [](const ::testing::TestParamInfo<LiveRefreshCase>& info) { return info.param.name; });

// --- Restarts between equal sets ----------------------------------------------------------------

struct RestartCase {
    size_t callLength;
    size_t gap;  // samples between the two restarts
};
void PrintTo(const RestartCase& c, std::ostream* os)
{
    *os << "calls " << c.callLength << " gap " << c.gap;
}

class FFTConvolverRestart : public ::testing::TestWithParam<RestartCase> { };

// When both sets hold the same IR, a crossfade mixes two equal signals, so restarts, also
// inside a block and after the previous path has been idle, must leave the output as it is.
TEST_P(FFTConvolverRestart, RestartsBetweenEqualSetsDoNotChangeTheOutput)
{
    const auto& p = GetParam();
    const size_t block = 512;
    const auto h = noise(2500, 71);
    const size_t total = 3000 + p.gap + 15000;
    const auto x = noise(total, 72);
    FFTConvolver steady, c;
    load(steady, block, h);
    load(c, block, h);

    const auto lengths = CallPattern::fixed(p.callLength).lengths(total);
    const auto expected = run(steady, x, lengths);
    std::vector<float> y(total);
    size_t pos = 0;
    int restarts = 0;
    bool sawMidBlockRestart = false;
    for (size_t len : lengths) {
        const size_t due = restarts == 0 ? 3000 : 3000 + p.gap;
        if (restarts < 2 && pos >= due) {
            c.startCrossfade(9600);
            sawMidBlockRestart = sawMidBlockRestart || pos % block != 0;
            ++restarts;
        }
        c.process(x.data() + pos, y.data() + pos, len);
        pos += len;
    }
    ASSERT_EQ(restarts, 2);
    EXPECT_EQ(sawMidBlockRestart, p.callLength % block != 0);
    const double tol = 1e-6 * convtest::l2Norm(h) * convtest::maxAbs(x);
    for (size_t i = 0; i < total; ++i)
        ASSERT_NEAR(y[i], expected[i], tol) << "sample " << i;
}

INSTANTIATE_TEST_SUITE_P(Cases, FFTConvolverRestart,
                         ::testing::Values(RestartCase {512, 20000}, RestartCase {441, 20000}, RestartCase {480, 20000},
                                           RestartCase {1000, 20000}, RestartCase {512, 3000}, RestartCase {480, 3000}),
                         [](const ::testing::TestParamInfo<RestartCase>& info) {
                             return "calls" + std::to_string(info.param.callLength) + "_gap" +
                                 std::to_string(info.param.gap);
                         });

// --- IR sets sharing their partitions through crossfades --------------------------------------

struct SpareStep {
    enum Kind { Refresh, Walk, Restart, Silence, End } kind;
    int32_t start = 0, count = 0;  // Refresh: the range; Walk: blocks of `count` samples, `start` of them
    size_t version = 0;  // the response version brought in
    bool taken = true;  // Refresh: what updateIRRange answers
};
SpareStep refresh(int32_t start, int32_t count, size_t version, bool taken = true)
{
    return {SpareStep::Refresh, start, count, version, taken};
}
// The refresh of partition i of 4096 samples alone.
SpareStep refreshPartition(int32_t i, size_t version, bool taken = true)
{
    return refresh(i * 4096 + 1, 4094, version, taken);
}
// As the engine brings a response in: one block's range per block from the start, silence
// played in between.
SpareStep walk(size_t version, int32_t blocks, int32_t blockLength)
{
    return {SpareStep::Walk, blocks, blockLength, version, true};
}
SpareStep silence(int32_t samples)
{
    return {SpareStep::Silence, 0, samples, 0, true};
}
const SpareStep kRestart {SpareStep::Restart};
const SpareStep kEnd {SpareStep::End};

struct SpareCase {
    std::string name;
    std::vector<SpareStep> steps;
};
void PrintTo(const SpareCase& c, std::ostream* os)
{
    *os << c.name;
}

class FFTConvolverSpares : public ::testing::TestWithParam<SpareCase> { };

// A tail-sized convolver (partitions of 4096, six spares for 20 partitions) runs the steps on
// silence, so its input history stays zero, beside a twin that is never given the ranges it
// refuses. What both sets hold is then read out exactly: a last restart fades from the
// current set to the previous one, which must mix the outputs of lone convolvers holding
// what each set should hold, bit for bit, with the twin's output the same.
TEST_P(FFTConvolverSpares, EachSetKeepsWhatItsRefreshesGaveItAndARefusedRangeChangesNothing)
{
    constexpr size_t kBlock = 4096, kPartitions = 20, kIrLen = kBlock * kPartitions;
    std::vector<std::vector<float>> versions;
    for (uint32_t v = 0; v < 4; ++v)
        versions.push_back(noise(kIrLen, 90 + v));
    FFTConvolver c, twin;
    load(c, kBlock, versions[0]);
    load(twin, kBlock, versions[0]);
    ASSERT_EQ(c.freeSpares(), 6u);
    convtest::IrSetsModel model(kPartitions, kBlock, c.freeSpares());

    const std::vector<float> zeros(8192, 0.0f);  // the longest call of a walk
    std::vector<float> out(zeros.size());
    size_t played = 0;
    auto play = [&](size_t samples, size_t callLength) {
        ASSERT_LE(callLength, zeros.size());
        for (size_t done = 0; done < samples; done += callLength) {
            const size_t n = std::min(callLength, samples - done);
            c.process(zeros.data(), out.data(), n);
            twin.process(zeros.data(), out.data(), n);
        }
        played += samples;
    };
    size_t stepIndex = 0;
    auto bringIn = [&](int32_t start, int32_t count, size_t version, bool taken) {
        const bool running = c.crossfading();
        ASSERT_EQ(twin.crossfading(), running);
        EXPECT_EQ(c.updateIRRange(versions[version].data(), kIrLen, start, count), taken)
            << "step " << stepIndex << ", range " << start << " + " << count;
        ASSERT_EQ(model.refresh(start, count, version, running), taken) << "step " << stepIndex;
        if (taken) {
            EXPECT_TRUE(twin.updateIRRange(versions[version].data(), kIrLen, start, count));
        }
        EXPECT_EQ(c.freeSpares(), model.freeSpares) << "step " << stepIndex;
    };
    for (const SpareStep& step : GetParam().steps) {
        switch (step.kind) {
        case SpareStep::Refresh:
            bringIn(step.start, step.count, step.version, step.taken);
            break;
        case SpareStep::Walk:
            for (int32_t k = 0; k < step.start; ++k) {
                bringIn(k * step.count, step.count, step.version, true);
                play(static_cast<size_t>(step.count), static_cast<size_t>(step.count));
            }
            break;
        case SpareStep::Restart:
            c.startCrossfade(9600);
            twin.startCrossfade(9600);
            model.restart();
            break;
        case SpareStep::Silence:
            play(static_cast<size_t>(step.count), kBlock);
            break;
        case SpareStep::End:
            c.endCrossfade();
            twin.endCrossfade();
            break;
        }
        ++stepIndex;
    }

    // On a block boundary, as the lone convolvers start: the same rounding.
    play((kBlock - played % kBlock) % kBlock, kBlock);
    std::vector<float> outgoing(kIrLen), incoming(kIrLen);
    model.fill(model.current, versions, outgoing);
    model.fill(model.previous, versions, incoming);
    c.startCrossfade(9600);
    twin.startCrossfade(9600);
    FFTConvolver lone0, lone1;
    load(lone0, kBlock, outgoing);
    load(lone1, kBlock, incoming);
    const auto x = noise(kIrLen + 9600 + kBlock, 97);
    const auto lengths = CallPattern::fixed(kBlock).lengths(x.size());
    const auto y = run(c, x, lengths), yTwin = run(twin, x, lengths);
    const auto y0 = run(lone0, x, lengths), y1 = run(lone1, x, lengths);
    for (size_t i = 0; i < x.size(); ++i) {
        const float w = raisedCosine(static_cast<int32_t>(i), 9600);
        ASSERT_EQ(y[i], std::fma(1.0f - w, y0[i], w * y1[i])) << "sample " << i;
        ASSERT_EQ(yTwin[i], y[i]) << "sample " << i;
    }
}

// Partitions 0 .. 2 are the ones a walk in blocks of 512 reaches while a crossfade runs.
INSTANTIATE_TEST_SUITE_P(
    Cases, FFTConvolverSpares,
    ::testing::Values(
        SpareCase {"RestartsDuringARunningCrossfade",
                   {kRestart, walk(1, 10, 512), kRestart, walk(2, 8, 512), kRestart, refreshPartition(5, 3), kRestart,
                    refreshPartition(5, 1), kRestart, walk(3, 30, 512)}},
        SpareCase {"ManyRefreshesExhaustTheSpares",
                   {kRestart, refreshPartition(0, 1), refreshPartition(1, 1), refreshPartition(2, 1),
                    refreshPartition(3, 1), refreshPartition(4, 1), refreshPartition(5, 1),
                    refreshPartition(6, 1, false), refreshPartition(2, 2),  // holds its own spare already
                    refresh(7 * 4096 + 1, 2 * 4096 - 2, 1, false), refresh(0, 4096 * 4, 3),
                    silence(3 * 4096),  // the crossfade ends
                    refreshPartition(6, 1), refresh(7 * 4096 + 1, 2 * 4096 - 2, 1), refreshPartition(1, 3)}},
        SpareCase {"WholeResponseDuringACrossfadeIsRefused",
                   {kRestart, refresh(0, static_cast<int32_t>(4096 * 20), 1, false), silence(3 * 4096),
                    refresh(0, static_cast<int32_t>(4096 * 20), 1), kRestart, refresh(0, 3 * 4096, 2)}},
        SpareCase {"ACrossfadeEndedEarly",
                   {kRestart, walk(1, 6, 512), kEnd, walk(2, 6, 512), kRestart, walk(3, 3, 512), kEnd,
                    refreshPartition(9, 1)}},
        SpareCase {"BackToBackCrossfades",
                   {kRestart, walk(1, 19, 512), kRestart, walk(2, 19, 512), kRestart, walk(3, 19, 512), silence(4096)}},
        SpareCase {"LongBlocksThroughRestarts",
                   {kRestart, walk(1, 3, 8192), kRestart, walk(2, 1, 8192), kRestart, walk(3, 3, 8192)}}),
    [](const ::testing::TestParamInfo<SpareCase>& info) { return info.param.name; });

// --- Vector helpers -----------------------------------------------------------------------------

TEST(FFTConvolverKernels, SumAndFusedComplexMultiplyAccumulate)
{
    const auto a = noise(37, 81), b = noise(37, 82);
    std::vector<float> out(37);
    fftconvolver::Sum(out.data(), a.data(), b.data(), out.size());
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_EQ(out[i], a[i] + b[i]);

    fftconvolver::SplitComplex acc, x, y;
    acc.resize(37);
    x.resize(37);
    y.resize(37);
    const auto r = noise(37 * 6, 83, 3.0f);
    bool fusedDiffers = false;
    for (size_t k = 0; k < 37; ++k) {
        acc.re[k] = r[k];
        acc.im[k] = r[37 + k];
        x.re[k] = r[74 + k];
        x.im[k] = r[111 + k];
        y.re[k] = r[148 + k];
        y.im[k] = r[185 + k];
    }
    fftconvolver::SplitComplex before;
    before.resize(37);
    before.copyFrom(acc);
    fftconvolver::ComplexMultiplyAccumulate(acc, x, y);
    for (size_t k = 0; k < 37; ++k) {
        const float re = before.re[k] + std::fma(x.re[k], y.re[k], -(x.im[k] * y.im[k]));
        const float im = before.im[k] + std::fma(x.re[k], y.im[k], x.im[k] * y.re[k]);
        EXPECT_EQ(acc.re[k], re) << k;
        EXPECT_EQ(acc.im[k], im) << k;
        volatile float p1 = x.re[k] * y.re[k], p2 = x.im[k] * y.im[k];
        fusedDiffers = fusedDiffers || before.re[k] + (p1 - p2) != re;
    }
    EXPECT_TRUE(fusedDiffers) << "the data should tell a fused sum from a plain one";
}

}  // namespace

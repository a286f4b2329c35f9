// The convolution channel: IR sizing, restarts, the refresh rule that hands the IR to the
// convolver one block per call, exact gain arithmetic, adding into the output, an empty IR.
#include "dsp/convolution_channel.h"

#include "dsp/convolution_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace {

using convtest::noise;

// Feeds input through the channel in calls of callLength with unit gains into zeros.
std::vector<float> run(ConvolutionChannel& ch, const std::vector<float>& input, size_t callLength)
{
    std::vector<float> out(input.size(), 0.0f);
    for (size_t pos = 0; pos < input.size(); pos += callLength) {
        const size_t n = std::min(callLength, input.size() - pos);
        ch.process(input.data() + pos, out.data() + pos, n, 1.0f, 1.0f);
    }
    return out;
}

// --- Construction and IR length ---------------------------------------------------------------

struct SizeCase {
    float seconds, rate;
    uint64_t samples, crossfade;
};
void PrintTo(const SizeCase& c, std::ostream* os)
{
    *os << c.seconds << " s at " << c.rate << " Hz";
}

class ChannelSize : public ::testing::TestWithParam<SizeCase> { };

TEST_P(ChannelSize, ConstructorSizesTheIrAndTheCrossfadeFromItsArguments)
{
    const auto& p = GetParam();
    ConvolutionChannel ch(p.seconds, p.rate);
    EXPECT_EQ(ch.sampleRate, p.rate);
    EXPECT_EQ(ch.irSeconds, p.seconds);
    EXPECT_EQ(ch.irSamples, p.samples);
    ASSERT_EQ(ch.ir.size(), p.samples);
    EXPECT_EQ(convtest::maxAbs(ch.ir), 0.0);
    EXPECT_EQ(ch.crossfadeSamples, p.crossfade);
    EXPECT_EQ(ch.writtenTime, 0.0f);
    EXPECT_EQ(ch.refreshedTime, 0.0f);
    EXPECT_EQ(ch.headBlockSize, 512u);
    EXPECT_EQ(ch.tailBlockSize, 4096u);
    EXPECT_FALSE(ch.initialised);
    ASSERT_NE(ch.convolver, nullptr);
    EXPECT_EQ(ch.convolver->head().partitionCount(), 0u);  // laid out at the first call
    EXPECT_TRUE(ch.scaledInput.empty());
    EXPECT_TRUE(ch.convolved.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, ChannelSize,
                         ::testing::Values(SizeCase {10.0f, 48000.0f, 480000, 9600},
                                           SizeCase {7.5f, 44100.0f, 330750, 8820},
                                           SizeCase {10.0f, 96000.0f, 960000, 19200},
                                           SizeCase {0.5f, 22050.0f, 11025, 4410}, SizeCase {1.0f, 0.0f, 0, 0}));

TEST(ChannelIrLength, SampleCountFollowsSecondsAndRate)
{
    ConvolutionChannel ch(10.0f, 48000.0f);
    ch.ir[1000] = 0.25f;
    ch.ir[359999] = -0.5f;
    ch.ir[400000] = 0.75f;
    ch.setIrSeconds(7.5f);
    EXPECT_EQ(ch.irSeconds, 7.5f);
    EXPECT_EQ(ch.irSamples, 360000u);
    ASSERT_EQ(ch.ir.size(), 360000u);
    EXPECT_EQ(ch.ir[1000], 0.25f);  // kept up to the new length
    EXPECT_EQ(ch.ir[359999], -0.5f);

    // Laid out for 7.5 s at 48 kHz; the same seconds at the same rate change nothing.
    float in = 0, out = 0;
    ch.process(&in, &out, 1, 1.0f, 1.0f);
    ASSERT_TRUE(ch.initialised);
    ch.setIrSeconds(7.5f);
    EXPECT_TRUE(ch.initialised);
    EXPECT_EQ(ch.ir.size(), 360000u);

    // The same seconds at a new rate are more samples: the IR grows silent and the
    // convolver is laid out again at the next block.
    ch.sampleRate = 96000.0f;
    ch.setIrSeconds(7.5f);
    EXPECT_EQ(ch.irSamples, 720000u);
    ASSERT_EQ(ch.ir.size(), 720000u);
    EXPECT_EQ(ch.ir[1000], 0.25f);
    EXPECT_EQ(ch.ir[400000], 0.0f);
    EXPECT_FALSE(ch.initialised);
    EXPECT_EQ(ch.crossfadeSamples, 9600u);
    ch.process(&in, &out, 1, 1.0f, 1.0f);
    EXPECT_EQ(ch.convolver->head().partitionCount() * 512 + ch.convolver->firstTail().partitionCount() * 512 +
                  ch.convolver->tail().partitionCount() * 4096,
              720896u)
        << "partitions cover the whole new length";
}

// --- Restart -----------------------------------------------------------------------------------

// A restart zeroes the response and crossfades every part out of the one the convolver holds;
// once the silent new response is refreshed and the crossfade is over, the channel is silent.
TEST(ChannelRestart, ZeroesTheResponseAndFadesOutTheOneTheConvolverHolds)
{
    ConvolutionChannel ch(0.1f, 48000.0f);  // 4800 samples: head and first tail
    ch.ir = noise(4800, 17);
    ch.writtenTime = 0.1f;
    run(ch, std::vector<float>(6000, 0.0f), 480);
    ASSERT_EQ(ch.refreshedTime, 0.1f) << "the whole response taken in";

    ch.restart(48000.0f, 0.1f);
    EXPECT_EQ(ch.irSamples, 4800u);
    EXPECT_EQ(convtest::maxAbs(ch.ir), 0.0);
    EXPECT_EQ(ch.writtenTime, 0.0f);
    EXPECT_EQ(ch.refreshedTime, 0.0f);
    EXPECT_TRUE(ch.initialised) << "the same sample count keeps the layout";
    for (const fftconvolver::FFTConvolver* part : {&ch.convolver->head(), &ch.convolver->firstTail()}) {
        EXPECT_EQ(part->crossfadePosition(), 0);
        EXPECT_EQ(part->crossfadeLength(), 9600);
    }

    ch.writtenTime = 0.1f;  // the silent response is final
    const auto y = run(ch, noise(20000, 18), 480);
    double fading = 0.0;
    for (size_t i = 8000; i < 9000; ++i)
        fading = std::max(fading, static_cast<double>(std::fabs(y[i])));
    EXPECT_GT(fading, 0.0) << "the old response is still fading out";
    // The first tail ends its crossfade with its block at 9728; its last input block leaves
    // 4800 + 512 samples later.
    for (size_t i = 9728 + 4800 + 512; i < y.size(); ++i)
        ASSERT_EQ(y[i], 0.0f) << "sample " << i;
}

TEST(ChannelRestart, AnotherRateResizesTheResponseAndLaysTheConvolverOutAgain)
{
    ConvolutionChannel ch(0.1f, 48000.0f);
    float in = 0, out = 0;
    ch.process(&in, &out, 1, 1.0f, 1.0f);
    ASSERT_TRUE(ch.initialised);
    ch.restart(96000.0f, 0.1f);
    EXPECT_EQ(ch.sampleRate, 96000.0f);
    EXPECT_EQ(ch.irSamples, 9600u);
    ASSERT_EQ(ch.ir.size(), 9600u);
    EXPECT_EQ(convtest::maxAbs(ch.ir), 0.0);
    EXPECT_FALSE(ch.initialised);
}

// --- The refresh rule -------------------------------------------------------------------------

struct ZeroFrameCase {
    std::string name;
    float written, refreshed;
    size_t irAt;  // a unit impulse here, in the partition the 0-sample range touches
    bool refreshes;
};
void PrintTo(const ZeroFrameCase& c, std::ostream* os)
{
    *os << c.name;
}

class ChannelZeroFrames : public ::testing::TestWithParam<ZeroFrameCase> { };

// A 0-frame call adds nothing, keeps refreshedTime and still refreshes the 0-sample range at
// the refresh position when anything is written beyond it.
TEST_P(ChannelZeroFrames, AddNothingAndRefreshAnEmptyRangeOnlyWhenWrittenBeyond)
{
    const auto& p = GetParam();
    ConvolutionChannel ch(0.1f, 48000.0f);  // 4800 samples
    ch.ir[p.irAt] = 1.0f;
    ch.writtenTime = p.written;
    ch.refreshedTime = p.refreshed;
    const float input[1] = {1.0f};
    float output[1] = {3.0f};
    ch.process(input, output, 0, 1.0f, 1.0f);
    EXPECT_TRUE(ch.initialised);
    EXPECT_EQ(output[0], 3.0f);
    EXPECT_EQ(ch.refreshedTime, p.refreshed);

    // Freeze the refresh and read what the convolver holds with an impulse.
    ch.writtenTime = ch.refreshedTime;
    std::vector<float> impulse(4800, 0.0f);
    impulse[0] = 1.0f;
    const auto y = run(ch, impulse, 512);
    EXPECT_EQ(ch.refreshedTime, p.refreshed);
    EXPECT_NEAR(y[p.irAt], p.refreshes ? 1.0 : 0.0, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(Cases, ChannelZeroFrames,
                         ::testing::Values(ZeroFrameCase {"WrittenAheadAtZero", 0.05f, 0.0f, 300, true},
                                           ZeroFrameCase {"NothingWrittenAtZero", 0.0f, 0.0f, 300, false},
                                           ZeroFrameCase {"WrittenAheadLater", 0.06f, 0.05f, 2400, true},
                                           ZeroFrameCase {"WrittenUpToRefreshed", 0.05f, 0.05f, 2400, false}),
                         [](const ::testing::TestParamInfo<ZeroFrameCase>& info) { return info.param.name; });

struct ThresholdCase {
    std::string name;
    float written;
    bool refreshes;
};
void PrintTo(const ThresholdCase& c, std::ostream* os)
{
    *os << c.name;
}

class ChannelRefreshThreshold : public ::testing::TestWithParam<ThresholdCase> { };

// At 65536 Hz a 512-frame block lasts 2^-7 s exactly, so the comparison has no rounding.
TEST_P(ChannelRefreshThreshold, RefreshesOnlyWhenWrittenReachesMoreThanOneBlockAhead)
{
    const auto& p = GetParam();
    ConvolutionChannel ch(0.5f, 65536.0f);  // 32768 samples
    const size_t irAt = 16384 + 100;  // in the tail partition the range [16384, 16896] touches
    ch.ir[irAt] = 1.0f;
    ch.refreshedTime = 0.25f;
    ch.writtenTime = p.written;
    const std::vector<float> silence(512, 0.0f);
    std::vector<float> out(512, 0.0f);
    ch.process(silence.data(), out.data(), 512, 1.0f, 1.0f);
    EXPECT_EQ(ch.refreshedTime, p.refreshes ? 0.25f + 0.0078125f : 0.25f);

    ch.writtenTime = ch.refreshedTime;
    std::vector<float> impulse(irAt + 1024, 0.0f);
    impulse[0] = 1.0f;
    const auto y = run(ch, impulse, 512);
    EXPECT_NEAR(y[irAt], p.refreshes ? 1.0 : 0.0, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(Cases, ChannelRefreshThreshold,
                         ::testing::Values(ThresholdCase {"NothingAhead", 0.25f, false},
                                           ThresholdCase {"LessThanOneBlockAhead", 0.25f + 0.004f, false},
                                           ThresholdCase {"ExactlyOneBlockAhead", 0.25f + 0.0078125f, false},
                                           ThresholdCase {"JustMoreThanOneBlockAhead", 0.2578126f, true},
                                           ThresholdCase {"FarAhead", 0.4f, true}),
                         [](const ::testing::TestParamInfo<ThresholdCase>& info) { return info.param.name; });

TEST(ChannelRefresh, TheIrEntersOneBlockPerCall)
{
    ConvolutionChannel ch(0.5f, 48000.0f);  // 24000 samples
    ch.ir = noise(24000, 5);
    ch.writtenTime = 0.5f;
    const std::vector<float> silence(480, 0.0f);
    std::vector<float> out(480, 0.0f);
    float expectedTime = 0.0f;
    for (int call = 0; call < 5; ++call) {
        ch.process(silence.data(), out.data(), 480, 1.0f, 1.0f);
        expectedTime += 480.0f / 48000.0f;
        EXPECT_EQ(ch.refreshedTime, expectedTime) << "call " << call;
    }
    // Ranges [0, 480] ... [1920, 2400] reach partitions 0 to 4 of 512 samples: [0, 2560).
    ch.writtenTime = ch.refreshedTime;
    std::vector<float> impulse(24000, 0.0f);
    impulse[0] = 1.0f;
    const auto y = run(ch, impulse, 480);
    for (size_t i = 0; i < y.size(); ++i)
        ASSERT_NEAR(y[i], i < 2560 ? ch.ir[i] : 0.0f, 1e-5) << "sample " << i;
}

TEST(ChannelRefresh, WrittenTimeIsClampedSoNoRangePassesTheIrEnd)
{
    ConvolutionChannel ch(0.2f, 48000.0f);  // 9600 samples
    ch.ir = noise(9600, 6);
    ch.writtenTime = 5.0f;
    const std::vector<float> silence(512, 0.0f);
    std::vector<float> out(512, 0.0f);
    ch.process(silence.data(), out.data(), 512, 1.0f, 1.0f);
    EXPECT_EQ(ch.writtenTime, 0.2f);
    for (int call = 0; call < 40; ++call)
        ch.process(silence.data(), out.data(), 512, 1.0f, 1.0f);
    // Once the IR is final, the rest shorter than a block is taken in too.
    EXPECT_EQ(ch.refreshedTime, 0.2f);
    // The last ranges reached the tail's one partition, which holds the IR's end: the
    // convolver now plays the whole IR.
    ch.writtenTime = ch.refreshedTime;
    std::vector<float> impulse(9600, 0.0f);
    impulse[0] = 1.0f;
    const auto y = run(ch, impulse, 512);
    for (size_t i = 0; i < 9600; ++i)
        ASSERT_NEAR(y[i], ch.ir[i], 1e-5) << "sample " << i;
}

// --- Gains and output -------------------------------------------------------------------------

TEST(ChannelGain, InputScaledExactlyAndOutputAddedWithOneFusedStep)
{
    ConvolutionChannel ch(0.1f, 48000.0f);
    ch.ir = noise(4800, 7);
    ch.writtenTime = 0.1f;
    const float inputGain = 0.3f, outputGain = 1.7f;
    const auto input = noise(4000, 8);
    auto output = noise(4000, 9, 2.0f);
    size_t fusedDiffers = 0, nonzero = 0;
    for (size_t pos = 0; pos < input.size(); pos += 500) {
        const std::vector<float> before(output.begin() + static_cast<std::ptrdiff_t>(pos),
                                        output.begin() + static_cast<std::ptrdiff_t>(pos + 500));
        ch.process(input.data() + pos, output.data() + pos, 500, inputGain, outputGain);
        ASSERT_GE(ch.scaledInput.size(), 500u);
        ASSERT_GE(ch.convolved.size(), 500u);
        for (size_t i = 0; i < 500; ++i) {
            ASSERT_EQ(ch.scaledInput[i], input[pos + i] * inputGain) << pos + i;
            const float c = ch.convolved[i];
            ASSERT_EQ(output[pos + i], std::fma(c, outputGain, before[i])) << pos + i;
            volatile float product = c * outputGain;
            fusedDiffers += product + before[i] != output[pos + i];
            nonzero += c != 0.0f;
        }
    }
    EXPECT_GT(nonzero, 3000u);
    EXPECT_GT(fusedDiffers, 0u) << "the data should tell a fused add from a plain one";
}

TEST(ChannelGain, ConvolvedIsTheScaledInputThroughTheIr)
{
    ConvolutionChannel ch(0.1f, 48000.0f);
    const auto h = noise(4800, 10);
    ch.ir = h;
    ch.writtenTime = 0.1f;
    ch.refreshedTime = 0.0f;
    // Bring the whole IR in before the signal starts: ten silent blocks of 480.
    const std::vector<float> silence(480, 0.0f);
    std::vector<float> out(480, 0.0f);
    for (int i = 0; i < 10; ++i)
        ch.process(silence.data(), out.data(), 480, 1.0f, 1.0f);
    const auto x = noise(6000, 11);
    std::vector<float> y(6000, 0.0f);
    for (size_t pos = 0; pos < x.size(); pos += 480) {
        const size_t n = std::min<size_t>(480, x.size() - pos);
        ch.process(x.data() + pos, y.data() + pos, n, 0.5f, 2.0f);
    }
    const auto expected = convtest::directConvolution(x, h, x.size());
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR(y[i], expected[i], 1e-5 * convtest::l2Norm(h)) << "sample " << i;  // gains 0.5 x 2
}

TEST(ChannelGain, TwoChannelsOnOneOutputAddUp)
{
    ConvolutionChannel a(0.1f, 48000.0f), b(0.1f, 48000.0f);
    a.ir = noise(4800, 12);
    b.ir = noise(4800, 13);
    a.writtenTime = b.writtenTime = 0.1f;
    const auto x = noise(3000, 14);
    std::vector<float> both(3000, 0.0f);
    for (size_t pos = 0; pos < x.size(); pos += 500) {
        a.process(x.data() + pos, both.data() + pos, 500, 1.0f, 0.5f);
        const std::vector<float> afterA(both.begin() + static_cast<std::ptrdiff_t>(pos),
                                        both.begin() + static_cast<std::ptrdiff_t>(pos + 500));
        b.process(x.data() + pos, both.data() + pos, 500, 2.0f, 0.25f);
        for (size_t i = 0; i < 500; ++i) {
            ASSERT_EQ(afterA[i], std::fma(a.convolved[i], 0.5f, 0.0f)) << pos + i;
            ASSERT_EQ(both[pos + i], std::fma(b.convolved[i], 0.25f, afterA[i])) << pos + i;
        }
    }
    EXPECT_GT(convtest::maxAbs(both), 0.1);
}

TEST(ChannelEmpty, AnIrOfZeroSamplesFailsTheLayoutAndAddsNothing)
{
    ConvolutionChannel ch(10.0f, 0.0f);
    ASSERT_EQ(ch.irSamples, 0u);
    ch.writtenTime = 1.0f;
    const auto input = noise(512, 15);
    auto output = noise(512, 16);
    const auto before = output;
    ch.process(input.data(), output.data(), 512, 1.0f, 1.0f);
    EXPECT_TRUE(ch.initialised);
    EXPECT_EQ(ch.convolver->head().partitionCount(), 0u);
    EXPECT_EQ(output, before);
    ch.process(input.data(), output.data(), 0, 1.0f, 1.0f);
    ch.process(input.data(), output.data(), 300, 1.0f, 1.0f);
    EXPECT_EQ(output, before);
}

}  // namespace

namespace {

// --- Laid out ahead, and ranges the convolver refuses -----------------------------------------

TEST(ChannelLayOut, LaysOutAndSizesTheScratchWithoutChangingWhatIsHeard)
{
    const std::vector<float> input = noise(20000, 5);
    std::vector<float> heard[2];
    for (int ahead = 0; ahead < 2; ++ahead) {
        ConvolutionChannel ch(1.0f, 48000.0f);
        if (ahead == 1) {
            ch.layOut(5000);
            EXPECT_TRUE(ch.initialised);
            EXPECT_EQ(ch.convolver->head().partitionCount(), 8u);
            EXPECT_EQ(ch.scaledInput.size(), 5000u);
            EXPECT_EQ(ch.convolved.size(), 5000u);
        }
        ch.restart(48000.0f, 1.0f);
        const std::vector<float> h = noise(ch.ir.size(), 6);
        std::copy(h.begin(), h.end(), ch.ir.begin());
        ch.writtenTime = 1.0f;
        heard[ahead] = run(ch, input, 512);
    }
    EXPECT_EQ(heard[0], heard[1]);
}

TEST(ChannelRefresh, ARangeRefusedDuringTheCrossfadeIsOfferedAgainAtTheNextBlock)
{
    ConvolutionChannel ch(2.0f, 48000.0f);
    const std::vector<float> first = noise(ch.ir.size(), 7);
    std::copy(first.begin(), first.end(), ch.ir.begin());
    ch.writtenTime = 2.0f;
    std::vector<float> in(65536, 0.0f), out(65536, 0.0f);
    for (int i = 0; i < 2; ++i)  // one block's range per call, then the rest at once
        ch.process(in.data(), out.data(), 65536, 1, 1);
    ASSERT_EQ(ch.refreshedTime, 2.0f);

    ch.restart(48000.0f, 2.0f);
    const std::vector<float> second = noise(ch.ir.size(), 8);
    std::copy(second.begin(), second.end(), ch.ir.begin());
    ch.writtenTime = 2.0f;
    // A host block far longer than the crossfade: its range reaches more of the tail's
    // partitions than its spares can hold while the old response still fades out.
    ch.process(in.data(), out.data(), 65536, 1, 1);
    EXPECT_EQ(ch.refreshedTime, 0.0f) << "the refused range must not count as refreshed";
    ASSERT_FALSE(ch.convolver->tail().crossfading());
    ch.process(in.data(), out.data(), 65536, 1, 1);
    EXPECT_EQ(ch.refreshedTime, 65536.0f / 48000.0f);
    ch.process(in.data(), out.data(), 65536, 1, 1);
    ASSERT_EQ(ch.refreshedTime, 2.0f);

    // Now it plays the second response alone: an impulse comes out as it.
    std::vector<float> impulse(96000, 0.0f);
    impulse[0] = 1.0f;
    const std::vector<float> response = run(ch, impulse, 512);
    double worst = 0;
    for (size_t i = 0; i < response.size(); ++i)
        worst = std::max(worst, static_cast<double>(std::fabs(response[i] - second[i])));
    EXPECT_LT(worst, 1e-4);
}

}  // namespace

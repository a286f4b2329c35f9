// The source simulation's restart and step control (look-ahead, step limit, end test, burst
// placement and skipping, pattern bounds) and how the audio block sets it up and advances it.
#include "acoustics/baked_table.h"
#include "acoustics/simulation_budget.h"
#include "acoustics/simulation_kernels.h"
#include "acoustics/source_simulation.h"
#include "base/maths.h"
#include "base/random.h"
#include "dsp/audio_fft.h"
#include "dsp/convolution_channel.h"
#include "engine/controller.h"
#include "patterns/pfr.h"
#include "test_block.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

bool allZero(const std::vector<float>& v)
{
    return std::all_of(v.begin(), v.end(), [](float x) { return x == 0.0f; });
}

size_t peakIndex(const std::vector<float>& v)
{
    size_t best = 0;
    for (size_t i = 1; i < v.size(); ++i)
        if (std::fabs(v[i]) > std::fabs(v[best]))
            best = i;
    return best;
}

bool sameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// A pattern table made by hand: `rows` rows of `rowLength` entries, row r holding 0.5 / (r + 1)
// in every bin, so which row was read and how many bins it scaled both show.
Pfr handPattern(int32_t bakedBins, size_t rows, size_t rowLength, float angleScale)
{
    Pfr p;
    p.bakedBins = bakedBins;
    p.angleScale = angleScale;
    for (size_t r = 0; r < rows; ++r)
        p.gains.emplace_back(rowLength, 0.5f / static_cast<float>(r + 1));
    return p;
}

// A room, its air and one source, with channels owned here, driving one simulation directly.
// The air table is left empty and the speed of sound fixed, so levels and times follow from
// the geometry alone.
struct Scene {
    explicit Scene(int32_t bins_ = 128, float rate_ = 48000) : bins(bins_), rate(rate_)
    {
        atmosphere.speedOfSound = 343.0f;
        atmosphere.distanceSteps = 0;
        source.pos = Pos(0, 0);
        source.orientation = Pos(0, 1);
        source.pattern = nullptr;
    }
    ~Scene()
    {
        for (MicModel& m : room.mics)
            for (ConvolutionChannel* ch : m.channels)
                delete ch;
    }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    void addBox(float x0, float y0, float x1, float y1)
    {
        const Pos corners[4] = {Pos(x0, y0), Pos(x1, y0), Pos(x1, y1), Pos(x0, y1)};
        for (int i = 0; i < 4; ++i)
            room.addWall({corners[i], 0}, {corners[(i + 1) % 4], 0});
        for (WallModel& w : room.walls)
            w.prepare(bins, rate);
    }
    // A microphone with `channels` channels (source indices 0 .. channels - 1), no pattern.
    void addMic(Pos p, size_t channels = 1)
    {
        MicModel m;
        m.pos = p;
        m.pattern = nullptr;
        for (size_t i = 0; i < channels; ++i)
            m.channels.push_back(new ConvolutionChannel(10.0f, 48000.0f));
        room.mics.push_back(std::move(m));
    }
    ConvolutionChannel& channel(size_t mic, size_t index = 0) { return *room.mics[mic].channels[index]; }

    void setup(int32_t index = 0) { sim.setup(source, room, bins, index, rate); }
    void advance(float lookahead = 0.1f, int32_t index = 0) { sim.advance(atmosphere, index, lookahead, rate); }
    // Exactly one more step: every channel lags and the limit is one step away. The limit
    // then lifts short written times to the IR's length; the IR itself is untouched by that.
    void step(int32_t index = 0)
    {
        sim.maxSteps = sim.stepCount + 1;
        for (MicModel& m : room.mics)
            m.channels[static_cast<size_t>(index)]->refreshedTime = m.channels[static_cast<size_t>(index)]->writtenTime;
        advance(0.1f, index);
    }

    int32_t bins;
    float rate;
    RoomModel room;
    Atmosphere atmosphere;
    SourceModel source;
    SourceSimulation sim;
};

// The spectrum of the fftSize samples of `ir` from `start` on.
void windowSpectrum(const std::vector<float>& ir, size_t start, size_t fftSize, std::vector<float>& re,
                    std::vector<float>& im)
{
    audiofft::AudioFFT fft;
    fft.init(fftSize);
    re.assign(fftSize / 2 + 1, 0.0f);
    im.assign(fftSize / 2 + 1, 0.0f);
    fft.fft(ir.data() + start, re.data(), im.data());
}

// ---------------------------------------------------------------------------------------
// setup

TEST(SourceSimulationSetup, RestartsEveryResponseAndItsCrossfade)
{
    Scene s;
    s.addBox(-5, -5, 5, 5);
    s.addMic(Pos(1, 1));
    s.addMic(Pos(-2, 3));
    for (size_t m = 0; m < 2; ++m) {
        ConvolutionChannel& ch = s.channel(m);
        ASSERT_EQ(ch.ir.size(), 480000u) << "built with 10 s at 48 kHz";
        std::fill(ch.ir.begin(), ch.ir.end(), 1.0f);
        // Laid out and holding a response, so the restart has one to fade from.
        float in = 0, out = 0;
        ch.process(&in, &out, 1, 1.0f, 1.0f);
        ch.convolver->updateIRRange(ch.ir.data(), ch.ir.size(), 0, static_cast<int32_t>(ch.ir.size()));
        // A short crossfade run past its end, so the restart's own one shows.
        ch.convolver->startCrossfade(1);
        const std::vector<float> silence(4096, 0.0f);
        std::vector<float> scratch(4096);
        ch.convolver->process(silence.data(), scratch.data(), silence.size());
        ch.writtenTime = 3;
        ch.refreshedTime = 2;
        ch.sampleRate = 96000;
    }
    s.setup();

    EXPECT_EQ(s.sim.active, 1);
    EXPECT_EQ(s.sim.bins, 128);
    EXPECT_EQ(s.sim.stepCount, 0);
    EXPECT_EQ(s.sim.binScratch.size(), 128u);
    for (size_t m = 0; m < 2; ++m) {
        const ConvolutionChannel& ch = s.channel(m);
        EXPECT_EQ(ch.sampleRate, 48000.0f);
        EXPECT_EQ(ch.irSeconds, 7.5f);
        EXPECT_EQ(ch.irSamples, 360000u) << "7.5 s x 48000 Hz";
        ASSERT_EQ(ch.ir.size(), 360000u);
        EXPECT_TRUE(allZero(ch.ir));
        EXPECT_EQ(ch.writtenTime, 0.0f);
        EXPECT_EQ(ch.refreshedTime, 0.0f);
        EXPECT_EQ(ch.crossfadeSamples, 9600u);
        for (const fftconvolver::FFTConvolver* inner :
             {&ch.convolver->head(), &ch.convolver->tail(), &ch.convolver->firstTail()}) {
            EXPECT_EQ(inner->crossfadePosition(), 0);
            EXPECT_EQ(inner->crossfadeLength(), 9600) << "0.2 s at the 48 kHz the channel was built with";
        }
    }
}

TEST(SourceSimulationSetup, PutsARingOfParticlesAtTheSource)
{
    Scene s;
    s.addBox(-5, -5, 5, 5);
    s.addMic(Pos(1, 1));
    s.source.pos = Pos(0.75f, -1.25f);
    s.setup();

    ASSERT_EQ(s.sim.particles.size(), 360u);
    for (size_t i = 0; i < 360; ++i) {
        const Particle& p = s.sim.particles[i];
        const double theta = static_cast<double>(i + 1) * kTwoPi / 360.0;
        EXPECT_EQ(p.current.position.x, 0.75f) << i;
        EXPECT_EQ(p.current.position.y, -1.25f) << i;
        // A running single-precision sum of 360 steps stays well within 2e-4 rad.
        EXPECT_NEAR(p.current.direction.x, std::cos(theta), 2e-4) << i;
        EXPECT_NEAR(p.current.direction.y, std::sin(theta), 2e-4) << i;
        EXPECT_EQ(p.previous, &s.sim.particles[(i + 359) % 360]) << i;
        EXPECT_EQ(p.next, &s.sim.particles[(i + 1) % 360]) << i;
        EXPECT_EQ(p.alive, 1);
        EXPECT_EQ(p.stepCount, 0);
        ASSERT_EQ(p.gains.size(), 128u);
        ASSERT_EQ(p.diffusion.size(), 128u);
        for (size_t b = 0; b < 128; ++b) {
            EXPECT_EQ(p.gains[b], 1.0f) << "no source pattern";
            EXPECT_NEAR(p.diffusion[b], 1.0 / 180.0, 1e-8);
        }
    }
}

TEST(SourceSimulationSetup, SourcePatternGainsFollowTheAngleFromTheOrientation)
{
    Scene s;
    s.addBox(-5, -5, 5, 5);
    s.addMic(Pos(1, 1));
    // Four rows, one per quarter turn; the orientation half a degree past the x axis keeps
    // every particle half a degree away from a row boundary.
    Pfr pattern;
    pattern.bakedBins = 128;
    pattern.angleScale = static_cast<float>(4.0 / kTwoPi);
    for (int r = 0; r < 4; ++r) {
        pattern.gains.emplace_back(128);
        for (int b = 0; b < 128; ++b)
            pattern.gains.back()[static_cast<size_t>(b)] = static_cast<float>(r + 1) + static_cast<float>(b) / 1000.0f;
    }
    const double half = 0.5 * kTwoPi / 360.0;
    s.source.orientation = Pos(static_cast<float>(std::cos(half)), static_cast<float>(std::sin(half)));
    s.source.pattern = &pattern;
    s.setup();

    for (size_t i = 0; i < 360; ++i) {
        // Particle i points at (i + 1) degrees: (i + 0.5) degrees counter-clockwise from the orientation.
        const size_t quarter = static_cast<size_t>((static_cast<double>(i) + 0.5) / 90.0);
        const Particle& p = s.sim.particles[i];
        for (size_t b = 0; b < 128; ++b)
            ASSERT_EQ(p.gains[b], pattern.gains[quarter][b]) << "particle " << i << " bin " << b;
    }
}

// Pattern tables of any shape: the loops stop at the smallest of the pattern's baked bin
// count, its row length and the simulation's bins; the row index stops at the last row.
struct PatternBoundsCase {
    const char* name;
    int32_t bakedBins;
    size_t rows;
    size_t rowLength;
    float angleScale;
    size_t expectedRow;  // the row whose value scales the bins
    size_t expectedBins;  // bins scaled; the rest keep factor 1
};

const PatternBoundsCase kPatternBounds[] = {
    {"whole table", 128, 4, 128, 0.0f, 0, 128},
    {"half the bins baked", 64, 4, 64, 0.0f, 0, 64},
    {"rows longer than the baked bins", 64, 4, 128, 0.0f, 0, 64},
    {"rows shorter than the baked bins", 128, 4, 64, 0.0f, 0, 64},
    {"more bins baked than simulated", 256, 4, 256, 0.0f, 0, 128},
    {"nothing baked", 0, 4, 128, 0.0f, 0, 0},
    {"never baked", -1, 4, 128, 0.0f, 0, 0},
    {"no rows", 128, 0, 128, 0.0f, 0, 0},
    {"angle beyond the last row", 128, 4, 128, 1e6f, 3, 128},
};

TEST(SourceSimulationPatterns, SourcePatternLoopsStayInsideTheirTables)
{
    for (const PatternBoundsCase& c : kPatternBounds) {
        SCOPED_TRACE(c.name);
        Scene s;
        s.addBox(-5, -5, 5, 5);
        s.addMic(Pos(1, 1));
        Pfr pattern = handPattern(c.bakedBins, c.rows, c.rowLength, c.angleScale);
        s.source.pattern = &pattern;
        s.setup();
        const float value = 0.5f / static_cast<float>(c.expectedRow + 1);
        for (size_t i = 0; i < 360; i += 7) {
            const Particle& p = s.sim.particles[i];
            ASSERT_EQ(p.gains.size(), 128u);
            for (size_t b = 0; b < 128; ++b)
                ASSERT_EQ(p.gains[b], b < c.expectedBins ? value : 1.0f) << "particle " << i << " bin " << b;
        }
    }
}

TEST(SourceSimulationPatterns, MicrophonePatternLoopsStayInsideTheirTables)
{
    // Step 1 in free field: every burst lands in one window whose spectrum is the sum of the
    // bursts' gains times the impulse's (-1)^k; the pattern scales that bin by bin.
    auto firstStepSpectrum = [](Pfr* pattern, std::vector<float>& re) {
        Scene s;
        s.addMic(Pos(3, 0));
        s.room.mics[0].pattern = pattern;
        s.setup();
        s.advance(1e-6f);  // one step: the written time then leads by 3 m / c
        EXPECT_EQ(s.sim.stepCount, 1);
        const std::vector<float>& ir = s.channel(0).ir;
        const size_t peak = peakIndex(ir);
        EXPECT_GE(peak, 128u);
        std::vector<float> im;
        windowSpectrum(ir, peak - 128, 256, re, im);
    };
    std::vector<float> base;
    firstStepSpectrum(nullptr, base);
    for (size_t k = 1; k < 128; ++k)
        ASSERT_GT(std::fabs(base[k]), 0.0f) << k;

    for (const PatternBoundsCase& c : kPatternBounds) {
        SCOPED_TRACE(c.name);
        Pfr pattern = handPattern(c.bakedBins, c.rows, c.rowLength, c.angleScale);
        std::vector<float> re;
        firstStepSpectrum(&pattern, re);
        const float value = 0.5f / static_cast<float>(c.expectedRow + 1);
        for (size_t k = 1; k < 128; ++k)
            EXPECT_NEAR(re[k] / base[k], k < c.expectedBins ? value : 1.0f, 1e-4) << "bin " << k;
    }
}

// ---------------------------------------------------------------------------------------
// the first steps in free field

TEST(SourceSimulationSteps, StepOneWritesTheImpulseAtTheArrivalAndLaterStepsUseNoise)
{
    Scene s;
    s.addMic(Pos(3, 0));
    s.setup();
    s.advance(1e-6f);
    ASSERT_EQ(s.sim.stepCount, 1);
    EXPECT_EQ(s.sim.sourceFrame, &s.sim.impulseFrame);

    const ConvolutionChannel& ch = s.channel(0);
    EXPECT_NEAR(ch.writtenTime, 3.0 / 343.0, 1e-9) << "the direct arrival";
    // 3 m at 343 m/s and 48 kHz arrive at sample 419.83: the window starts at 418 and the
    // impulse sits at its centre, 128 samples on.
    const double arrivalSamples = 3.0 / 343.0 * 48000.0;
    const size_t start = static_cast<size_t>(std::floor(arrivalSamples)) - 1;
    EXPECT_EQ(peakIndex(ch.ir), start + 128);
    for (size_t i = 0; i < ch.ir.size(); ++i) {
        if (i < start || i >= start + 256) {
            ASSERT_EQ(ch.ir[i], 0.0f) << "outside the window at " << i;
        }
    }

    // Every bin carries the same sum of gains (the diffusion is the same in all of them)
    // times the centred impulse's (-1)^k; DC and the top bin stay empty.
    std::vector<float> re, im;
    windowSpectrum(ch.ir, start, 256, re, im);
    const float level = re[1] * -1.0f;
    ASSERT_GT(level, 0.0f);
    for (size_t k = 1; k < 128; ++k) {
        EXPECT_NEAR(re[k] * (k % 2 ? -1.0f : 1.0f), level, 1e-4f * level) << k;
        EXPECT_NEAR(im[k], 0.0f, 1e-4f * level) << k;
    }
    EXPECT_NEAR(re[0], 0.0f, 1e-4f * level);
    EXPECT_NEAR(re[128], 0.0f, 1e-4f * level);

    // Later steps take a fresh noise burst each.
    s.step();
    EXPECT_EQ(s.sim.sourceFrame, &s.sim.noiseFrame);
    const std::vector<float> second = s.sim.noiseFrame.real;
    s.step();
    EXPECT_EQ(s.sim.sourceFrame, &s.sim.noiseFrame);
    EXPECT_FALSE(sameBits(second, s.sim.noiseFrame.real));
}

TEST(SourceSimulationSteps, AnOpenRoomEndsAtTheSecondStep)
{
    Scene s;
    s.addMic(Pos(2, 1));
    s.setup();
    s.advance();
    EXPECT_EQ(s.sim.stepCount, 2);
    for (const Particle& p : s.sim.particles)
        ASSERT_EQ(p.alive, 0);
    EXPECT_EQ(s.channel(0).writtenTime, 100.0f) << "no particle reached the microphone";
    EXPECT_EQ(s.sim.active, 0);
    EXPECT_FALSE(allZero(s.channel(0).ir)) << "the direct sound was written";
}

TEST(SourceSimulationSteps, NoMicrophonesEndsTheSimulation)
{
    Scene s;
    s.addBox(-5, -5, 5, 5);
    s.setup();
    s.advance();
    EXPECT_EQ(s.sim.active, 0);

    // One never set up has no room to read.
    SourceSimulation idle;
    idle.advance(s.atmosphere, 0, 0.1f, 48000);
    EXPECT_EQ(idle.active, 0);
}

TEST(SourceSimulationSteps, WritesOnlyTheChannelsAtItsIndex)
{
    Scene s;
    s.addBox(-5, -5, 5, 5);
    s.addMic(Pos(1, 1), 2);
    s.addMic(Pos(-2, 2), 2);
    for (size_t m = 0; m < 2; ++m) {
        ConvolutionChannel& other = s.channel(m, 0);
        std::fill(other.ir.begin(), other.ir.end(), 0.25f);
        other.writtenTime = 3;
        other.refreshedTime = 2;
    }
    s.setup(1);
    s.advance(0.1f, 1);
    EXPECT_GE(s.sim.stepCount, 1);
    for (size_t m = 0; m < 2; ++m) {
        const ConvolutionChannel& other = s.channel(m, 0);
        EXPECT_EQ(other.ir.size(), 480000u);
        EXPECT_TRUE(std::all_of(other.ir.begin(), other.ir.end(), [](float x) { return x == 0.25f; }));
        EXPECT_EQ(other.writtenTime, 3.0f);
        EXPECT_EQ(other.refreshedTime, 2.0f);
        EXPECT_FALSE(allZero(s.channel(m, 1).ir));
        EXPECT_GE(s.channel(m, 1).writtenTime, 0.1f);
    }
}

// ---------------------------------------------------------------------------------------
// where bursts go

struct BurstPlacementCase {
    const char* name;
    float rate;
    int32_t bins;
    float distance;  // m, along +x from the source
    bool written;
};

// Hand-computed at 343 m/s, start = floor(distance / 343 x rate) - 1, window 2 x bins:
const BurstPlacementCase kPlacements[] = {
    {"on the source", 48000, 128, 0.0f, false},  // start -1
    {"a tenth of a millimetre away", 48000, 128, 0.0001f, false},  // 0.014 -> -1
    {"7 mm away", 48000, 128, 0.007f, false},  // 0.98 -> -1
    {"1 cm away: the first sample", 48000, 128, 0.01f, true},  // 1.40 -> 0
    {"ends well before the margin", 48000, 128, 2560.0f, true},  // 358251 -> 358507 <= 359900
    {"ends just before the margin", 48000, 128, 2569.0f, true},  // 359509 + 256 = 359765
    {"ends inside the last 100 samples", 48000, 128, 2570.3f, false},  // 359691 + 256 = 359947
    {"ends past the response", 48000, 128, 2571.0f, false},  // 359789 + 256 = 360045
    {"starts past the response", 48000, 128, 2575.0f, false},  // 360349 > 360000
    {"a response shorter than 100 samples", 10, 8, 100.0f, false},  // 75 samples, start 1
    {"a short response that has room", 20, 8, 100.0f, true},  // 150 samples, 4 + 16 <= 50
};

TEST(SourceSimulationBursts, AWindowOutsideTheResponseOrItsLastHundredSamplesIsSkipped)
{
    for (const BurstPlacementCase& c : kPlacements) {
        SCOPED_TRACE(c.name);
        Scene s(c.bins, c.rate);
        s.addMic(Pos(c.distance, 0));
        s.sim.maxSteps = 2;  // the direct sound only: no walls, so step 2 adds nothing
        s.setup();
        s.advance(1e-9f);
        const ConvolutionChannel& ch = s.channel(0);
        ASSERT_EQ(ch.ir.size(), static_cast<size_t>(7.5f * c.rate));
        if (c.distance > 0) {
            EXPECT_EQ(s.sim.stepCount, 1);
            EXPECT_NEAR(ch.writtenTime, c.distance / 343.0, 1e-6 * c.distance / 343.0)
                << "the arrival counts whether or not the burst fits";
        }
        EXPECT_EQ(!allZero(ch.ir), c.written);
        if (c.written) {
            const size_t start = static_cast<size_t>(std::floor(c.distance / 343.0 * c.rate)) - 1;
            const size_t window = 2 * static_cast<size_t>(c.bins);
            for (size_t i = 0; i < ch.ir.size(); ++i) {
                if (i < start || i >= start + window) {
                    ASSERT_EQ(ch.ir[i], 0.0f) << "outside the window at " << i;
                }
            }
        }
    }
}

TEST(SourceSimulationBursts, SpreadingIsBoundedAtOneDecimetre)
{
    // Along one ray from the source every burst has the same lobe; only the spreading
    // differs: 1 / L^2 with L no shorter than 0.1 m.
    auto peak = [](float distance) {
        Scene s;
        s.addMic(Pos(distance, 0));
        s.setup();
        s.advance(1e-9f);
        EXPECT_EQ(s.sim.stepCount, 1);
        const std::vector<float>& ir = s.channel(0).ir;
        return std::fabs(ir[peakIndex(ir)]);
    };
    const float reference = peak(0.1f);
    ASSERT_GT(reference, 0.0f);
    const struct {
        float distance;
        double ratio;
    } cases[] = {{0.01f, 1.0}, {0.02f, 1.0}, {0.05f, 1.0}, {0.2f, 0.25}, {0.4f, 0.0625}};
    for (const auto& c : cases)
        EXPECT_NEAR(peak(c.distance) / reference, c.ratio, 1e-4 * c.ratio) << c.distance << " m";
}

TEST(SourceSimulationBursts, NonFiniteBurstsAreSkipped)
{
    // Walls that make every particle's gains non-finite once it leaves them: step 2 must
    // leave the response as step 1 wrote it and the written time at its start value. The
    // near-full diffusion keeps every lobe factor above 0, so an infinite gain gives an
    // infinite (not NaN) sum.
    const struct {
        float reflectivity;
        bool skipped;
    } cases[] = {{kNaN, true}, {kInf, true}, {-kInf, true}, {0.5f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reflectivity);
        Scene s;
        s.addBox(-4, -3, 4, 3);
        s.addMic(Pos(1.5f, 0.5f));
        s.addMic(Pos(-2, -1));
        for (WallModel& w : s.room.walls) {
            std::fill(w.reflectivityBins.begin(), w.reflectivityBins.end(), c.reflectivity);
            std::fill(w.diffusivityBins.begin(), w.diffusivityBins.end(), 63.66f);
        }
        s.setup();
        s.step();
        ASSERT_EQ(s.sim.stepCount, 1);
        const std::vector<float> first0 = s.channel(0).ir;
        const std::vector<float> first1 = s.channel(1).ir;
        ASSERT_FALSE(allZero(first0));
        s.step();
        ASSERT_EQ(s.sim.stepCount, 2);
        for (size_t m = 0; m < 2; ++m) {
            const ConvolutionChannel& ch = s.channel(m);
            EXPECT_EQ(sameBits(ch.ir, m == 0 ? first0 : first1), c.skipped) << "mic " << m;
            // Skipped bursts leave minArrival at 100; real arrivals (then lifted to the
            // IR's length by the step limit) bring it below.
            EXPECT_EQ(ch.writtenTime, c.skipped ? 100.0f : 7.5f) << "mic " << m;
        }
    }
}

TEST(SourceSimulationBursts, ASumThatOverflowsIsSkippedThoughEveryTermIsFinite)
{
    // Three particles; the source pattern silences the two that do not point at the
    // microphone. In step 1 every bin of the third one's burst carries the same factor, so
    // its gains alone set each term g, and the sum is g times the bins that have gain.
    auto run = [](float gain, size_t gainBins, std::vector<float>& ir, float& level) {
        Scene s;
        s.addMic(Pos(1, 0));
        s.sim.particleCount = 3;  // at 120, 240 and 360 degrees
        const double tilt = -10.0 * kTwoPi / 360.0;
        s.source.orientation = Pos(static_cast<float>(std::cos(tilt)), static_cast<float>(std::sin(tilt)));
        // Rows of a third of a turn each: the particles sit at 130, 250 and 10 degrees from
        // the orientation, in rows 1, 2 and 0.
        Pfr pattern = handPattern(128, 3, 128, static_cast<float>(3.0 / kTwoPi));
        for (std::vector<float>& row : pattern.gains)
            std::fill(row.begin(), row.end(), 0.0f);
        std::fill(pattern.gains[0].begin(), pattern.gains[0].begin() + static_cast<std::ptrdiff_t>(gainBins), gain);
        s.source.pattern = &pattern;
        s.setup();
        s.advance(1e-9f);
        EXPECT_EQ(s.sim.stepCount, 1);
        ir = s.channel(0).ir;
        level = 0;
        if (!allZero(ir)) {
            std::vector<float> re, im;
            windowSpectrum(ir, peakIndex(ir) - 128, 256, re, im);
            level = -re[1];  // bin 1 of the centred impulse is -1
        }
    };
    std::vector<float> ir;
    float g1 = 0;
    run(1.0f, 128, ir, g1);
    ASSERT_GT(g1, 0.0f);

    const struct {
        const char* name;
        double g;  // each gained bin's term
        size_t gainBins;
        bool written;
    } cases[] = {
        {"128 terms of max / 64 overflow", FLT_MAX / 64.0, 128, false},
        {"128 terms of -max / 64 overflow", -FLT_MAX / 64.0, 128, false},
        {"128 terms of max / 1024 do not", FLT_MAX / 1024.0, 128, true},
        {"3 terms of max / 8 do not", FLT_MAX / 8.0, 3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        float level = 0;
        run(static_cast<float>(c.g / g1), c.gainBins, ir, level);
        EXPECT_EQ(!allZero(ir), c.written);
        EXPECT_TRUE(std::all_of(ir.begin(), ir.end(), [](float x) { return std::isfinite(x); }));
        if (c.written) {
            EXPECT_NEAR(level / c.g, 1.0, 1e-3);
        }
    }
}

// ---------------------------------------------------------------------------------------
// look-ahead, step limit and the end test

TEST(SourceSimulationLookAhead, IsTestedBeforeEveryStep)
{
    seedRandom(11);
    Scene s;
    s.addBox(-4, -3, 4, 3);
    s.addMic(Pos(2, 1));
    s.addMic(Pos(-1.5f, -2));
    s.source.pos = Pos(0.3f, 0.2f);
    s.setup();
    s.advance();
    const int32_t first = s.sim.stepCount;
    ASSERT_GE(first, 1);
    for (size_t m = 0; m < 2; ++m)
        EXPECT_GE(s.channel(m).writtenTime - s.channel(m).refreshedTime, 0.1f);

    // Far enough ahead: no step at all.
    s.advance();
    EXPECT_EQ(s.sim.stepCount, first);

    // A lead equal to the look-ahead is enough; a hair more is not.
    const float lead = std::min(s.channel(0).writtenTime - s.channel(0).refreshedTime,
                                s.channel(1).writtenTime - s.channel(1).refreshedTime);
    s.advance(lead);
    EXPECT_EQ(s.sim.stepCount, first);
    const float more = std::nextafter(lead, 1.0f);
    s.advance(more);
    EXPECT_GT(s.sim.stepCount, first);
    for (size_t m = 0; m < 2; ++m)
        EXPECT_GE(s.channel(m).writtenTime - s.channel(m).refreshedTime, more);

    // The convolver catches up on one microphone: steps run until neither lags.
    const int32_t before = s.sim.stepCount;
    s.channel(1).refreshedTime = s.channel(1).writtenTime - 0.05f;
    s.advance();
    EXPECT_GT(s.sim.stepCount, before);
    for (size_t m = 0; m < 2; ++m)
        EXPECT_GE(s.channel(m).writtenTime - s.channel(m).refreshedTime, 0.1f) << m;
    EXPECT_EQ(s.sim.active, 1);
}

TEST(SourceSimulationLookAhead, EachMicrophoneHasItsOwnWrittenTimeAndEitherOneLaggingSteps)
{
    const struct {
        bool lag0, lag1;
    } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lag0 << c.lag1);
        seedRandom(5);
        Scene s;
        s.addBox(-10, -10, 10, 10);
        s.addMic(Pos(1, 0));
        s.addMic(Pos(0, -3));
        s.setup();
        s.advance(1e-6f);
        ASSERT_EQ(s.sim.stepCount, 1);
        // Step 1's written time is the direct arrival at each microphone.
        EXPECT_NEAR(s.channel(0).writtenTime, 1.0 / 343.0, 1e-9);
        EXPECT_NEAR(s.channel(1).writtenTime, 3.0 / 343.0, 1e-9);

        s.channel(0).refreshedTime = c.lag0 ? s.channel(0).writtenTime : s.channel(0).writtenTime - 1;
        s.channel(1).refreshedTime = c.lag1 ? s.channel(1).writtenTime : s.channel(1).writtenTime - 1;
        s.advance(1e-6f);
        // Reflections in a 20 m room arrive far later than the direct sound: one step does.
        EXPECT_EQ(s.sim.stepCount, c.lag0 || c.lag1 ? 2 : 1);
    }
}

TEST(SourceSimulationLimit, ReachingTheStepLimitCompletesEveryResponse)
{
    seedRandom(3);
    Scene s;
    s.addBox(-2, -2, 2, 2);
    s.addMic(Pos(1, 0.5f));
    s.addMic(Pos(-1, -1));
    s.sim.maxSteps = 3;
    s.setup();
    s.advance();
    // Three segments in a 4 m room stay well under 0.1 s: the limit, not the look-ahead, stops.
    EXPECT_EQ(s.sim.stepCount, 3);
    EXPECT_EQ(s.sim.active, 0);
    for (size_t m = 0; m < 2; ++m) {
        const ConvolutionChannel& ch = s.channel(m);
        EXPECT_EQ(ch.writtenTime, ch.irSeconds);
        EXPECT_FALSE(allZero(ch.ir));
        // What three segments (at most 3 x 5.7 m x 1.1 plus the way to the microphone) could
        // reach is far before 6000 samples; the rest stays silent.
        EXPECT_TRUE(std::all_of(ch.ir.begin() + 6000, ch.ir.end(), [](float x) { return x == 0.0f; }));
    }

    for (size_t m = 0; m < 2; ++m)
        s.channel(m).refreshedTime = 7.5f;
    s.advance();
    EXPECT_EQ(s.sim.stepCount, 3) << "no step past the limit";
}

TEST(SourceSimulationLimit, EndTestWithoutSteps)
{
    // At the step limit an advance only looks at the written times; NaN counts as reached.
    const float below = std::nextafter(7.5f, 0.0f);
    const struct {
        float written0, written1;
        bool active;
    } cases[] = {
        {7.5f, 7.5f, false}, {100.0f, 7.5f, false}, {kNaN, kNaN, false}, {kNaN, 7.5f, false},
        {below, 7.5f, true}, {7.5f, below, true},   {kNaN, 1.0f, true},  {0.0f, 0.0f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.written0 << " " << c.written1);
        Scene s;
        s.addBox(-4, -3, 4, 3);
        s.addMic(Pos(1, 1));
        s.addMic(Pos(-1, 1));
        s.setup();
        s.sim.maxSteps = 0;
        s.channel(0).writtenTime = c.written0;
        s.channel(1).writtenTime = c.written1;
        s.advance();
        EXPECT_EQ(s.sim.stepCount, 0);
        EXPECT_EQ(s.sim.active, c.active ? 1 : 0);
        EXPECT_TRUE(allZero(s.channel(0).ir));
    }
}

// ---------------------------------------------------------------------------------------
// restarts and repeatability

TEST(SourceSimulationRestart, ASecondSetupMidRunStartsAgainAtStepOne)
{
    seedRandom(21);
    Scene s;
    s.addBox(-4, -3, 4, 3);
    s.addMic(Pos(2, 1));
    s.setup();
    s.step();
    const std::vector<float> direct = s.channel(0).ir;
    for (int i = 0; i < 5; ++i)
        s.step();
    ASSERT_EQ(s.sim.stepCount, 6);
    ASSERT_FALSE(sameBits(direct, s.channel(0).ir)) << "reflections were added";

    s.setup();
    EXPECT_EQ(s.sim.stepCount, 0);
    EXPECT_EQ(s.sim.active, 1);
    EXPECT_TRUE(allZero(s.channel(0).ir));
    EXPECT_EQ(s.channel(0).writtenTime, 0.0f);
    EXPECT_EQ(s.channel(0).refreshedTime, 0.0f);
    for (const Particle& p : s.sim.particles) {
        ASSERT_EQ(p.alive, 1);
        ASSERT_EQ(p.current.position.x, 0.0f);
        ASSERT_EQ(p.current.position.y, 0.0f);
        ASSERT_EQ(p.current.time, 0.0f);
    }
    // Step 1 depends on the geometry alone, so it repeats bit for bit.
    s.step();
    EXPECT_TRUE(sameBits(direct, s.channel(0).ir));
}

TEST(SourceSimulationRestart, TheSameSeedGivesTheSameResponses)
{
    auto run = [](uint64_t seed, std::vector<float>& ir0, std::vector<float>& ir1) {
        seedRandom(seed);
        Scene s;
        s.addBox(-4, -3, 4, 3);
        s.addMic(Pos(2, 1));
        s.addMic(Pos(-1, -2));
        s.setup();
        for (int i = 0; i < 8; ++i)
            s.step();
        EXPECT_EQ(s.sim.stepCount, 8);
        ir0 = s.channel(0).ir;
        ir1 = s.channel(1).ir;
    };
    std::vector<float> a0, a1, b0, b1, c0, c1;
    run(99, a0, a1);
    run(99, b0, b1);
    run(100, c0, c1);
    EXPECT_TRUE(sameBits(a0, b0));
    EXPECT_TRUE(sameBits(a1, b1));
    EXPECT_FALSE(sameBits(a0, c0)) << "the draws shape the reflections";
}

TEST(SourceSimulationBursts, EachMicrophonesResponseIsTheOneItGetsAlone)
{
    // What a step works out once per particle for all microphones must leave every
    // microphone's bursts as they are when it is the only one.
    const Pos positions[3] = {Pos(2, 1), Pos(-1, -2), Pos(3.5f, -2.5f)};
    auto run = [&](std::vector<size_t> mics) {
        seedRandom(7);
        Scene s;
        s.addBox(-4, -3, 4, 3);
        for (size_t m : mics)
            s.addMic(positions[m]);
        s.setup();
        for (int i = 0; i < 12; ++i)
            s.step();
        std::vector<std::vector<float>> irs;
        for (size_t m = 0; m < mics.size(); ++m)
            irs.push_back(s.channel(m).ir);
        return irs;
    };
    const std::vector<std::vector<float>> together = run({0, 1, 2});
    for (size_t m = 0; m < 3; ++m) {
        const std::vector<std::vector<float>> alone = run({m});
        EXPECT_FALSE(allZero(alone[0])) << m;
        EXPECT_TRUE(sameBits(together[m], alone[0])) << m;
    }
}

TEST(SimulationKernels, ShapingFromLobeColumnsMatchesTheTableReadBinByBin)
{
    // The reference: the lobe table read at each bin's own column, and the product in the
    // order the shaping defines, for diffusions inside, at and beyond the table's edges.
    const BakedIntensityGaussian& table = intensityTable();
    const std::vector<float> diffusions = {0.0f,  1.0f / 180, 0.25f, 0.5f,  0.999f,     1.0f,      1.5f,
                                           -0.2f, kNaN,       kInf,  -kInf, table.ymin, table.ymax};
    const size_t n = diffusions.size();
    std::vector<float> gains(n), air0(n), air1(n), pattern(n), sourceRe(n), sourceIm(n);
    for (size_t b = 0; b < n; ++b) {
        gains[b] = 0.3f + 0.05f * static_cast<float>(b);
        air0[b] = 0.9f - 0.01f * static_cast<float>(b);
        air1[b] = 0.8f - 0.02f * static_cast<float>(b);
        pattern[b] = 0.7f + 0.01f * static_cast<float>(b);
        sourceRe[b] = std::cos(static_cast<float>(b));
        sourceIm[b] = std::sin(static_cast<float>(b));
    }
    const std::vector<float>& lo = table.integralX[table.xIndex(-0.3f)];
    const std::vector<float>& hi = table.integralX[table.xIndex(0.4f)];

    std::vector<int32_t> columns(n);
    lobeColumns(columns.data(), diffusions.data(), table.ymin, table.yScale, table.ny, n);
    BurstShape shape {};
    shape.count = n;
    shape.spreading = 0.37f;
    shape.columns = columns.data();
    shape.lobeLo = lo.data();
    shape.lobeHi = hi.data();
    shape.air0 = air0.data();
    shape.air1 = air1.data();
    shape.airMix = 0.25f;
    shape.airBins = n;
    shape.pattern = pattern.data();
    shape.patternBins = n;
    shape.gains = gains.data();
    shape.sourceRe = sourceRe.data();
    shape.sourceIm = sourceIm.data();
    std::vector<float> scratch(n), re(n), im(n);
    bool audible = false;
    EXPECT_TRUE(shapeBurst(shape, scratch.data(), re.data(), im.data(), audible));
    EXPECT_TRUE(audible);

    const float lastRow = static_cast<float>(table.ny - 1);
    for (size_t b = 0; b < n; ++b) {
        float column = (diffusions[b] - table.ymin) * table.yScale;
        if (!(column > 0))
            column = 0;
        if (column > lastRow)
            column = lastRow;
        const size_t j = static_cast<size_t>(column);
        EXPECT_EQ(columns[b], static_cast<int32_t>(j)) << b;
        float factor = shape.spreading;
        factor *= hi[j] - lo[j];
        factor *= (1 - shape.airMix) * air0[b] + shape.airMix * air1[b];
        factor *= pattern[b];
        const float g = gains[b] * factor;
        EXPECT_EQ(scratch[b], factor) << b;
        EXPECT_EQ(re[b], g * sourceRe[b]) << b;
        EXPECT_EQ(im[b], g * sourceIm[b]) << b;
    }
    EXPECT_EQ(columns[0], 0);
    EXPECT_EQ(columns[n - 1], static_cast<int32_t>(table.ny - 1));
}

TEST(SimulationKernels, ColumnOffsetsIntoAColumnMajorTableShapeAsTheRowsDo)
{
    // The simulation reads the lobe integrals stored column by column: offsets of column x nx
    // from the two rows' starts must give the very floats of the row-major rows.
    const BakedIntensityGaussian& table = intensityTable();
    std::vector<float> byColumn(table.nx * table.ny);
    for (size_t i = 0; i < table.nx; ++i)
        for (size_t j = 0; j < table.ny; ++j)
            byColumn[j * table.nx + i] = table.integralX[i][j];
    const std::vector<float> diffusions = {0.0f, 1.0f / 180, 0.3f, 0.77f, 1.0f, 2.0f, -1.0f, kNaN, table.ymax};
    const size_t n = diffusions.size();
    const std::vector<float> gains(n, 0.8f), sourceRe(n, 0.6f), sourceIm(n, -0.4f);
    const struct {
        float lo, hi;
    } intervals[] = {{-1.0f, 1.0f}, {-0.3f, 0.4f}, {0.2f, 0.21f}, {0.999f, 1.0f}};
    for (const auto& interval : intervals) {
        const size_t xLo = table.xIndex(interval.lo);
        const size_t xHi = table.xIndex(interval.hi);
        std::vector<int32_t> columns(n), offsets(n);
        lobeColumns(columns.data(), diffusions.data(), table.ymin, table.yScale, table.ny, n);
        lobeColumns(offsets.data(), diffusions.data(), table.ymin, table.yScale, table.ny, n,
                    static_cast<int32_t>(table.nx));
        BurstShape rows {};
        rows.count = n;
        rows.spreading = 0.5f;
        rows.gains = gains.data();
        rows.sourceRe = sourceRe.data();
        rows.sourceIm = sourceIm.data();
        BurstShape cols = rows;
        rows.columns = columns.data();
        rows.lobeLo = table.integralX[xLo].data();
        rows.lobeHi = table.integralX[xHi].data();
        cols.columns = offsets.data();
        cols.lobeLo = byColumn.data() + xLo;
        cols.lobeHi = byColumn.data() + xHi;
        std::vector<float> scratchRows(n), reRows(n), imRows(n), scratchCols(n), reCols(n), imCols(n);
        bool audible = false;
        shapeBurst(rows, scratchRows.data(), reRows.data(), imRows.data(), audible);
        shapeBurst(cols, scratchCols.data(), reCols.data(), imCols.data(), audible);
        for (size_t b = 0; b < n; ++b) {
            EXPECT_EQ(offsets[b], columns[b] * static_cast<int32_t>(table.nx)) << interval.lo << " bin " << b;
            EXPECT_EQ(scratchCols[b], scratchRows[b]) << interval.lo << " bin " << b;
            EXPECT_EQ(reCols[b], reRows[b]) << interval.lo << " bin " << b;
            EXPECT_EQ(imCols[b], imRows[b]) << interval.lo << " bin " << b;
        }
    }
}

// ---------------------------------------------------------------------------------------
// the audio block

constexpr uint32_t kOwner = 42;

void forceLag(Controller& c)
{
    for (MicModel& m : c.room.mics)
        m.channels[0]->refreshedTime = m.channels[0]->writtenTime;
}

// The look-ahead these tests check is what every block builds while the simulation budget
// allows it; on the stopped clock it always does, however loaded the machine running them.
struct UnboundedController : Controller {
    UnboundedController() { simulationBudget.setClock(stoppedClock); }
};

TEST(ControllerSimulation, TheFirstBlockSetsUpAndAdvancesTheNewSourceAndLaterBlocksStayAhead)
{
    UnboundedController c;
    c.registerOwner(kOwner);
    Block block(256);
    block.run(c, 256, kOwner);

    ASSERT_EQ(c.room.sources.size(), 1u);
    ASSERT_EQ(c.simulations.size(), 1u);
    const SourceSimulation* sim = c.simulations[0];
    ASSERT_NE(sim, nullptr);
    EXPECT_EQ(c.room.sources[0].dirty, 0);
    EXPECT_GE(sim->stepCount, 1);
    EXPECT_EQ(sim->active, 1);
    EXPECT_EQ(sim->bins, 128);
    const float blockTime = 256.0f / 48000.0f;
    for (const MicModel& m : c.room.mics) {
        ASSERT_EQ(m.channels.size(), 1u);
        const ConvolutionChannel* ch = m.channels[0];
        ASSERT_NE(ch, nullptr);
        EXPECT_EQ(ch->irSamples, 360000u);
        EXPECT_FALSE(allZero(ch->ir));
        // Advanced before the convolution took in its first block.
        EXPECT_GE(ch->writtenTime, 0.1f);
        EXPECT_EQ(ch->refreshedTime, blockTime);
    }

    bool heard[2] = {false, false};
    for (int i = 0; i < 60; ++i) {
        block.run(c, 256, kOwner);
        ASSERT_EQ(sim->active, 1);
        for (const MicModel& m : c.room.mics) {
            const ConvolutionChannel* ch = m.channels[0];
            // The block's advance left 0.1 s beyond the block, then the convolution took the block.
            ASSERT_GE(ch->writtenTime - ch->refreshedTime, 0.1f - 1e-5f) << "block " << i;
        }
        for (size_t out = 0; out < 8; ++out) {
            const bool nonZero = std::any_of(block.storage[out].begin(), block.storage[out].begin() + 256,
                                             [](float x) { return x != 0.0f; });
            if (out < 2)
                heard[out] = heard[out] || nonZero;
            else
                ASSERT_FALSE(nonZero) << "output " << out;
        }
    }
    EXPECT_TRUE(heard[0]) << "microphone 1 plays the simulated response";
    EXPECT_TRUE(heard[1]) << "microphone 2 plays the simulated response";
}

// Offline renders use blocks longer than the 0.1 s look-ahead: the response must still stay
// ahead of every block, or the convolver never takes a range and the outputs stay silent.
TEST(ControllerSimulation, BlocksLongerThanTheLookAheadStillHearTheResponse)
{
    for (const uint32_t frames : {4800u, 6000u, 8192u, 16384u}) {
        SCOPED_TRACE(testing::Message() << frames << "-frame blocks");
        UnboundedController c;
        c.registerOwner(kOwner);
        Block block(frames);
        const float blockTime = static_cast<float>(frames) / 48000.0f;
        bool heard = false;
        for (int i = 0; i < 4; ++i) {
            block.run(c, frames, kOwner);
            for (const MicModel& m : c.room.mics) {
                const ConvolutionChannel* ch = m.channels[0];
                ASSERT_NE(ch, nullptr);
                EXPECT_NEAR(ch->refreshedTime, (i + 1) * blockTime, 1e-5) << "block " << i;
                EXPECT_GE(ch->writtenTime - ch->refreshedTime, 0.1f - 1e-5f) << "block " << i;
            }
            heard = heard || std::any_of(block.storage[0].begin(), block.storage[0].begin() + frames, [](float x) {
                        return x != 0.0f;
                    });
        }
        EXPECT_TRUE(heard);
    }
}

TEST(ControllerSimulation, OnlyCleanActiveSimulationsAreAdvanced)
{
    Controller c;
    c.registerOwner(kOwner);
    Block block(256);
    block.run(c, 256, kOwner);
    SourceSimulation* sim = c.simulations[0];
    ASSERT_NE(sim, nullptr);

    const struct {
        uint8_t dirty;
        uint8_t active;
        bool advanced;
    } cases[] = {{1, 1, false}, {0, 0, false}, {1, 0, false}, {0, 1, true}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << "dirty " << int(k.dirty) << " active " << int(k.active));
        const int32_t steps = sim->stepCount;
        c.room.sources[0].dirty = k.dirty;
        c.room.sources[0].setupTimer = 0;  // no timer tick in the next block
        sim->active = k.active;
        forceLag(c);
        block.run(c, 256, kOwner);
        EXPECT_EQ(sim->stepCount > steps, k.advanced);
        EXPECT_EQ(c.room.sources[0].dirty, k.dirty) << "no set-up between ticks";
        c.room.sources[0].dirty = 0;
        sim->active = 1;
    }
}

TEST(ControllerSimulation, ACompletedSimulationGoesIdleAndTheConvolverTakesInTheRest)
{
    const struct {
        const char* name;
        bool openRoom;
    } cases[] = {{"open room", true}, {"step limit", false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        UnboundedController c;
        if (k.openRoom) {
            ExclusiveHold hold(c.room.queue);
            for (WallModel& w : c.room.walls)
                w.deleteMark = 1;
            c.room.removeMarked(c.simulations);
            c.markEdit(SceneChange::recordsDeleted);
        }
        c.registerOwner(kOwner);
        Block block(256);
        block.run(c, 256, kOwner);
        SourceSimulation* sim = c.simulations[0];
        ASSERT_NE(sim, nullptr);
        if (k.openRoom) {
            EXPECT_EQ(sim->stepCount, 2) << "every particle left at its second step";
        } else {
            sim->maxSteps = sim->stepCount + 2;
            for (int i = 0; i < 200 && sim->active; ++i)
                block.run(c, 256, kOwner);
            EXPECT_EQ(sim->stepCount, sim->maxSteps);
        }
        ASSERT_EQ(sim->active, 0);
        const int32_t steps = sim->stepCount;
        const float blockTime = 256.0f / 48000.0f;
        std::vector<float> refreshed;
        for (const MicModel& m : c.room.mics) {
            EXPECT_EQ(m.channels[0]->writtenTime, 7.5f);
            refreshed.push_back(m.channels[0]->refreshedTime);
        }

        // Past the next timer tick (0.27 s): a clean source is not set up again.
        for (int i = 0; i < 50; ++i)
            block.run(c, 256, kOwner);
        EXPECT_EQ(sim->active, 0) << "stays idle";
        EXPECT_EQ(sim->stepCount, steps);
        for (size_t m = 0; m < c.room.mics.size(); ++m)
            EXPECT_NEAR(c.room.mics[m].channels[0]->refreshedTime, refreshed[m] + 50 * blockTime, 1e-4)
                << "one block of the response taken in per block";
    }
}

TEST(ControllerSimulation, AnEditRestartsTheSimulationAtTheNextTimerTick)
{
    UnboundedController c;
    c.registerOwner(kOwner);
    Block block(480);
    block.run(c, 480, kOwner);
    SourceSimulation* sim = c.simulations[0];
    ASSERT_NE(sim, nullptr);
    sim->maxSteps = sim->stepCount + 1;
    for (int i = 0; i < 200 && sim->active; ++i)
        block.run(c, 480, kOwner);
    ASSERT_EQ(sim->active, 0);
    const int32_t steps = sim->stepCount;

    {
        ExclusiveHold hold(c.room.queue);
        c.room.mics[0].pos = Pos(-0.5f, -6);
        c.markEdit(SceneChange::micsMoved);
    }
    ASSERT_EQ(c.room.sources[0].dirty, 1);
    sim->maxSteps = 1000;

    // The timer ticks every 0.25 s of the owner's blocks: within 26 blocks of 10 ms.
    int blocks = 0;
    while (c.room.sources[0].dirty && blocks < 30) {
        const float refreshedBefore = c.room.mics[0].channels[0]->refreshedTime;
        block.run(c, 480, kOwner);
        ++blocks;
        if (c.room.sources[0].dirty) {
            ASSERT_EQ(sim->stepCount, steps) << "a dirty source is not advanced";
            ASSERT_EQ(sim->active, 0);
            ASSERT_GT(c.room.mics[0].channels[0]->refreshedTime, refreshedBefore);
        }
    }
    EXPECT_LE(blocks, 26);
    ASSERT_EQ(c.room.sources[0].dirty, 0);
    EXPECT_EQ(c.simulations[0], sim) << "the simulation object is reused";
    EXPECT_EQ(sim->active, 1) << "restarted, and advanced in the same block";
    EXPECT_GE(sim->stepCount, 1);
    for (const MicModel& m : c.room.mics) {
        EXPECT_EQ(m.channels[0]->refreshedTime, 480.0f / 48000.0f) << "the refresh starts again at 0";
        EXPECT_GE(m.channels[0]->writtenTime, 0.1f);
    }
}

TEST(ControllerSimulation, AnAddedWallIsPreparedBeforeTheRestartThatUsesIt)
{
    seedRandom(17);
    UnboundedController c;  // the restart does not wait for the budget
    c.registerOwner(kOwner);
    Block block(256);
    block.run(c, 256, kOwner);
    {
        ExclusiveHold hold(c.room.queue);
        c.room.addWall({Pos(-1, 2), 0}, {Pos(1, 2), 0});  // just above the source
        c.markEdit(SceneChange::wallAdded);
    }
    block.run(c, 256, kOwner);

    ASSERT_EQ(c.room.walls.size(), 5u);
    const WallModel& added = c.room.walls[4];
    EXPECT_EQ(added.dirty, 0);
    EXPECT_EQ(added.reflectivityBins.size(), 128u);
    EXPECT_EQ(added.diffusivityBins.size(), 128u);
    EXPECT_NEAR(added.normal.y * added.normal.y + added.normal.x * added.normal.x, 1.0f, 1e-6f);
    EXPECT_EQ(c.room.sources[0].dirty, 0) << "an added wall restarts at once";
    EXPECT_EQ(c.room.mics[0].channels[0]->refreshedTime, 256.0f / 48000.0f);

    // Every particle's walls are records of the room as it is now.
    const SourceSimulation* sim = c.simulations[0];
    auto inRoom = [&c](const WallModel* w) {
        for (const WallModel& wall : c.room.walls)
            if (w == &wall)
                return true;
        return false;
    };
    bool metAdded = false;
    for (const Particle& p : sim->particles) {
        for (const WallModel* w : {p.start.wall, p.current.wall}) {
            if (w == nullptr)
                continue;
            ASSERT_TRUE(inRoom(w));
            metAdded = metAdded || w == &added;
        }
    }
    EXPECT_TRUE(metAdded) << "particles leaving upwards bounce on the new wall";
}

}  // namespace

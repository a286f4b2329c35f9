// Physics of the simulated impulse responses: direct-sound delay and level, image-source
// delays, late decay against the Eyring law, air absorption, reflectivity scaling, free path.
#include "acoustics/atmosphere.h"
#include "acoustics/source_simulation.h"
#include "base/maths.h"
#include "base/random.h"
#include "dsp/convolution_channel.h"
#include "patterns/pfr.h"
#include "scene/scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

namespace {

constexpr int32_t kBins = 128;
constexpr float kRate = 48000.0f;
constexpr double kBinHz = 48000.0 / 256;  // bin b stands for b x 187.5 Hz
constexpr size_t kFrame = 256;  // burst window of 128 bins
constexpr size_t kBurstCentre = 128;  // a burst's centre lies this far after its first sample
constexpr int32_t kRing = 360;  // particles per source
constexpr float kEndlessLookAhead = 1e6f;  // no written time reaches it: steps run to the limit

// A polygon given counter-clockwise.
struct Polygon {
    std::vector<Pos> corners;

    double area() const
    {
        double sum = 0;
        for (size_t i = 0; i < corners.size(); ++i) {
            const Pos a = corners[i];
            const Pos b = corners[(i + 1) % corners.size()];
            sum += 0.5 * (static_cast<double>(a.x) * b.y - static_cast<double>(a.y) * b.x);
        }
        return sum;
    }
    double perimeter() const
    {
        double sum = 0;
        for (size_t i = 0; i < corners.size(); ++i) {
            const Pos a = corners[i];
            const Pos b = corners[(i + 1) % corners.size()];
            sum += std::hypot(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y);
        }
        return sum;
    }
    // The 2-D mean free path of a diffuse field.
    double meanFreePath() const { return kPi * area() / perimeter(); }
};

Polygon rectangle(float width, float height)
{
    return {{Pos(0, 0), Pos(width, 0), Pos(width, height), Pos(0, height)}};
}

// Convex, no two walls parallel: rays scatter over every direction within a few walls.
const Polygon kPentagon {{Pos(0, 0), Pos(3.1f, 0.3f), Pos(3.6f, 2.2f), Pos(1.9f, 3.4f), Pos(0.2f, 2.5f)}};
const Polygon kLargePentagon {{Pos(0, 0), Pos(6.1f, 0), Pos(7.3f, 3.2f), Pos(4.4f, 5.9f), Pos(0.9f, 4.7f)}};
const Polygon kQuadrilateral {{Pos(0, 0), Pos(5.2f, 0.4f), Pos(4.6f, 3.9f), Pos(1.1f, 3.3f)}};

double distance(Pos a, Pos b)
{
    return std::hypot(static_cast<double>(a.x) - b.x, static_cast<double>(a.y) - b.y);
}

// One omni source and omni microphones (one channel each) in a room of walls with flat
// curves and the default air, driving one simulation directly.
struct PhysicsScene {
    PhysicsScene()
    {
        air.update(kBins, kRate);
        omni.bake(kBins, 100, kRate);
        source.pattern = &omni;
    }
    ~PhysicsScene()
    {
        for (MicModel& m : room.mics)
            for (ConvolutionChannel* ch : m.channels)
                delete ch;
    }
    PhysicsScene(const PhysicsScene&) = delete;
    PhysicsScene& operator=(const PhysicsScene&) = delete;

    void addRoom(const Polygon& shape, float reflectivity, float diffusivity)
    {
        const size_t n = shape.corners.size();
        for (size_t i = 0; i < n; ++i)
            room.addWall({shape.corners[i], 0}, {shape.corners[(i + 1) % n], 0});
        for (WallModel& w : room.walls) {
            w.reflectivity.resample({Pos(0, reflectivity), Pos(24000, reflectivity)});
            w.diffusivity.resample({Pos(0, diffusivity), Pos(24000, diffusivity)});
            w.prepare(kBins, kRate);
        }
    }
    void addMic(Pos p)
    {
        MicModel m;
        m.pos = p;
        m.pattern = &omni;
        m.channels.push_back(new ConvolutionChannel(10.0f, 48000.0f));
        room.mics.push_back(std::move(m));
    }
    void setup(uint64_t seed)
    {
        seedRandom(seed);
        sim.setup(source, room, kBins, 0, kRate);
    }
    // Runs further simulation steps until `steps` have run since the set-up.
    void runSteps(int32_t steps)
    {
        sim.maxSteps = steps;
        sim.advance(air, 0, kEndlessLookAhead, kRate);
    }
    // Runs until every response is final up to `seconds`, within the step limit.
    void runUntil(float seconds)
    {
        sim.advance(air, 0, seconds, kRate);
        ASSERT_LT(sim.stepCount, sim.maxSteps) << "the limit cut the response short";
        for (const MicModel& m : room.mics)
            ASSERT_GE(m.channels[0]->writtenTime, seconds);
    }
    const std::vector<float>& ir(size_t mic) const { return room.mics[mic].channels[0]->ir; }
    double c() const { return air.speedOfSound; }

    RoomModel room;
    Atmosphere air;
    SourceModel source;
    Pfr omni = makeOmniPfr();
    SourceSimulation sim;
};

// ---------------------------------------------------------------------------------------
// independent references

// The diffuse-reflection lobe at x (angle off the beam axis in units of pi) for diffusion y:
// a Gaussian in tan space of width t, scaled by 1 + 1/t and a normalisation in y.
double lobe(double x, double y)
{
    const double t = std::tan((0.99 * y + 0.01) * kPi / 2);
    const double u = std::tan(x * kPi / 2) / t;
    const double norm = 1 / (1.33 - 0.53 * (y - 0.6) * (y - 0.6));
    return (t + 1) / t * norm / std::sqrt(2 * kPi) * std::exp(-u * u / 2);
}

// Over [lo, hi] within |x| <= reach: the caller's lobes are below e^-200 beyond it.
double lobeIntegral(double lo, double hi, double y, double reach)
{
    lo = std::max(lo, -reach);
    hi = std::min(hi, reach);
    if (!(lo < hi))
        return 0;
    constexpr int panels = 200;  // midpoint rule; the interval is 0.0175 wide
    const double h = (hi - lo) / panels;
    double sum = 0;
    for (int i = 0; i < panels; ++i)
        sum += lobe(lo + (i + 0.5) * h, y);
    return sum * h;
}

// Amplitude factor of the air over a path of `metres` at `frequency`: 10^(-alpha d / 20) at
// rows 100 m apart, mixed linearly between the two rows around the path, times the level
// factor T / 273.15 x p / p0 (p = p0 at sea level).
double airGain(const Atmosphere& air, double metres, double frequency)
{
    const double rowMetres = 100;
    const double lastRow = 99;
    const double level = (static_cast<double>(air.temperature) + 273.15) / 273.15;
    const double alpha = air.absorptionDbPerMetre(static_cast<float>(frequency));
    auto row = [&](double i) { return level * std::pow(10.0, -alpha * i * rowMetres / 20); };
    const double s = metres / rowMetres;
    const double i0 = std::min(lastRow, std::floor(s));
    const double i1 = std::min(lastRow, i0 + 1);
    const double w = std::min(s - i0, 1.0);
    return (1 - w) * row(i0) + w * row(i1);
}

// Energies at the given analysis lines (line l: l x rate / size Hz) of Hann-windowed frames
// of `size` samples, `hop` apart, up to sample `end` of `ir`: result[f][i] is line lines[i] of
// frame f, which is centred on sample f x hop + size / 2. A direct transform at those lines.
std::vector<std::vector<double>> frameEnergies(const std::vector<float>& ir, size_t end, size_t size, size_t hop,
                                               const std::vector<size_t>& lines)
{
    std::vector<std::vector<double>> cosine(lines.size(), std::vector<double>(size));
    std::vector<std::vector<double>> sine(lines.size(), std::vector<double>(size));
    for (size_t l = 0; l < lines.size(); ++l)
        for (size_t i = 0; i < size; ++i) {
            const double x = static_cast<double>(i) / static_cast<double>(size);
            const double window = 0.5 - 0.5 * std::cos(2 * kPi * x);
            const double phase = 2 * kPi * static_cast<double>(lines[l]) * x;
            cosine[l][i] = window * std::cos(phase);
            sine[l][i] = window * std::sin(phase);
        }
    std::vector<std::vector<double>> energies;
    for (size_t start = 0; start + size <= std::min(end, ir.size()); start += hop) {
        std::vector<double> e(lines.size());
        for (size_t l = 0; l < lines.size(); ++l) {
            double re = 0, im = 0;
            for (size_t i = 0; i < size; ++i) {
                re += cosine[l][i] * ir[start + i];
                im += sine[l][i] * ir[start + i];
            }
            e[l] = re * re + im * im;
        }
        energies.push_back(std::move(e));
    }
    return energies;
}

// Least-squares slope of y over x.
double slope(const std::vector<double>& x, const std::vector<double>& y)
{
    const double n = static_cast<double>(x.size());
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        sx += x[i];
        sy += y[i];
        sxx += x[i] * x[i];
        sxy += x[i] * y[i];
    }
    return (n * sxy - sx * sy) / (n * sxx - sx * sx);
}

// The time of arrival a frame centre stands for: bursts are centred kBurstCentre - 1 samples
// after their arrival sample.
double frameArrival(size_t frame, size_t size, size_t hop)
{
    const double centre = static_cast<double>(frame * hop + size / 2);
    return (centre - static_cast<double>(kBurstCentre - 1)) / kRate;
}

double energy(const std::vector<float>& v, size_t begin, size_t end)
{
    double sum = 0;
    for (size_t i = begin; i < std::min(end, v.size()); ++i)
        sum += static_cast<double>(v[i]) * v[i];
    return sum;
}

size_t peakIndex(const std::vector<float>& v)
{
    size_t best = 0;
    for (size_t i = 1; i < v.size(); ++i)
        if (std::fabs(v[i]) > std::fabs(v[best]))
            best = i;
    return best;
}

// ---------------------------------------------------------------------------------------
// direct sound

struct DirectCase {
    const char* name;
    float distance;  // m
    float angle;  // rad, of the microphone around the source
};

// Arrivals all well inside a sample (checked below), the microphone at angles on and off
// the ring's particle directions.
const DirectCase kDirectCases[] = {
    {"0.55 m", 0.55f, 3.0f}, {"1.3 m", 1.3f, 0.3f}, {"2.7 m", 2.7f, 2.0f},
    {"5.9 m", 5.9f, -1.1f},  {"11 m", 11.0f, 1.0f},
};

// In free field only step 1 adds anything, one impulse per particle at the same arrival d / c.
// Its spectrum is g_k (-1)^k for k = 1 .. 127 (DC cleared, bin 128 unwritten), so the inverse
// transform at the frame centre is (2 / 256) sum of g_k (-1)^k (-1)^k = sum of g_k / 128.
// With omni patterns g_k is, summed over particles, 1 / d^2 x (the lobe integral over the
// interval centred on the microphone) x the air gain of bin k over d.
TEST(SimulationPhysicsDirectSound, PeakLiesAtTheArrivalWithTheSpreadingLobeAndAirLevel)
{
    const Pos source(0.2f, -0.4f);
    for (const DirectCase& dc : kDirectCases) {
        SCOPED_TRACE(dc.name);
        PhysicsScene s;
        s.source.pos = source;
        const Pos mic(source.x + dc.distance * std::cos(dc.angle), source.y + dc.distance * std::sin(dc.angle));
        s.addMic(mic);
        s.setup(1);
        s.runSteps(1);

        const double d = distance(mic, source);
        const double arrivalSamples = d / s.c() * kRate;
        const double fraction = arrivalSamples - std::floor(arrivalSamples);
        ASSERT_GT(fraction, 1e-3) << "arrival too close to a sample boundary";
        ASSERT_LT(fraction, 1 - 1e-3) << "arrival too close to a sample boundary";
        const std::vector<float>& ir = s.ir(0);
        const size_t peak = peakIndex(ir);
        EXPECT_EQ(peak, static_cast<size_t>(std::floor(arrivalSamples)) - 1 + kBurstCentre);

        // Particle i points at (i + 1) degrees; its interval reaches k = pi / 360 (on the axis
        // of angles in units of pi) to either side of the microphone's direction a, plus the
        // beam's width, 0 at the source. The lobe table is read at the diffusion column at or
        // below 1/180, y = 0.005.
        const double ux = (mic.x - source.x) / d;
        const double uy = (mic.y - source.y) / d;
        const double y = std::floor(1000.0 / 180) / 1000;
        const double h = kPi / kRing;
        double lobeSum = 0;
        for (int i = 0; i < kRing; ++i) {
            const double theta = (i + 1) * 2 * kPi / kRing;
            const double a =
                std::atan2(ux * std::sin(theta) - uy * std::cos(theta), ux * std::cos(theta) + uy * std::sin(theta)) /
                kPi;
            lobeSum += lobeIntegral(std::max(a - h, -1.0), std::min(a + h, 1.0), y, 0.3);
        }
        double airSum = 0;
        for (int k = 1; k < kBins; ++k)
            airSum += airGain(s.air, d, k * kBinHz);
        const double expected = lobeSum / (d * d) * airSum / kBins;
        EXPECT_NEAR(ir[peak], expected, 0.02 * expected);
    }
}

// ---------------------------------------------------------------------------------------
// image sources

// A rectangle with specular walls: the first reflections come from the source's four mirror
// images. A segment's duration carries a random factor in [0.9, 1.1), so a burst leaving wall
// point P arrives at (j |source - P| + |P - mic|) / c with j in that range.
TEST(SimulationPhysicsImageSources, FirstReflectionsArriveAtTheImageDelaysAndNothingBefore)
{
    const float width = 9.7f, height = 7.3f;
    const Pos source(3.1f, 2.4f);
    const Pos mic(5.2f, 3.3f);
    PhysicsScene s;
    s.addRoom(rectangle(width, height), 0.7f, 0.0f);
    s.source.pos = source;
    s.addMic(mic);
    s.setup(11);
    s.runSteps(1);
    const std::vector<float> direct = s.ir(0);
    s.runSteps(2);
    std::vector<float> first(direct.size());
    for (size_t i = 0; i < first.size(); ++i)
        first[i] = s.ir(0)[i] - direct[i];
    const double totalFirst = energy(first, 0, first.size());
    ASSERT_GT(totalFirst, 0.0);

    const double c = s.c();
    // The first sample of a burst arriving at `seconds`.
    auto startSample = [](double seconds) { return static_cast<size_t>(std::floor(seconds * kRate)) - 1; };

    // Walls bottom, right, top, left: the source's image in each, and the distances of the
    // source and the microphone from it.
    const Pos mirrored[4] = {Pos(source.x, -source.y), Pos(2 * width - source.x, source.y),
                             Pos(source.x, 2 * height - source.y), Pos(-source.x, source.y)};
    const double sourceToWall[4] = {source.y, width - source.x, height - source.y, source.x};
    const double micToWall[4] = {mic.y, width - mic.x, height - mic.y, mic.x};
    std::vector<std::pair<size_t, size_t>> windows;  // [begin, end) samples
    for (int w = 0; w < 4; ++w) {
        const double path = distance(mirrored[w], mic);
        const double toWall = path * sourceToWall[w] / (sourceToWall[w] + micToWall[w]);  // first leg
        // Near-specular particles differ from the mirror path only to second order; one sample
        // of slack covers them.
        const size_t begin = startSample((path - 0.1 * toWall) / c) - 1;
        const size_t end = startSample((path + 0.1 * toWall) / c) + 1 + kFrame;
        windows.emplace_back(begin, end);
        const double e = energy(first, begin, end);
        EXPECT_GT(e, 0.05 * totalFirst) << "wall " << w << ": window [" << begin << ", " << end << ")";
    }
    // Union of the windows (they may overlap).
    double inWindows = 0;
    std::vector<uint8_t> covered(first.size(), 0);
    for (const auto& [begin, end] : windows)
        std::fill(covered.begin() + static_cast<long>(begin), covered.begin() + static_cast<long>(end), 1);
    for (size_t i = 0; i < first.size(); ++i)
        if (covered[i])
            inWindows += static_cast<double>(first[i]) * first[i];
    EXPECT_GT(inWindows, 0.99 * totalFirst) << "first-order energy outside the image windows";

    // Nothing at all between the direct sound's window and the earliest a burst from any wall
    // can start, also after later steps: every later path is at least as long as one that
    // leaves a wall point for the microphone.
    s.runSteps(6);
    double earliest = 1e9;
    for (int w = 0; w < 4; ++w) {
        const Pos a = s.room.walls[static_cast<size_t>(w)].start.pos;
        const Pos b = s.room.walls[static_cast<size_t>(w)].end.pos;
        for (int i = 0; i <= 10000; ++i) {
            const double f = i / 10000.0;
            const Pos p(static_cast<float>(a.x + f * (b.x - a.x)), static_cast<float>(a.y + f * (b.y - a.y)));
            earliest = std::min(earliest, 0.9 * distance(source, p) + distance(p, mic));
        }
    }
    const std::vector<float>& ir = s.ir(0);
    const size_t directEnd = startSample(distance(source, mic) / c) + kFrame;
    const size_t gapEnd = startSample(earliest / c) - 1;  // a sample of slack: segments start 1 mm off the wall
    ASSERT_LT(directEnd, gapEnd);
    for (size_t i = directEnd; i < gapEnd; ++i)
        ASSERT_EQ(ir[i], 0.0f) << "sample " << i << " before the first reflection";
    size_t firstAfter = gapEnd;
    while (firstAfter < ir.size() && ir[firstAfter] == 0.0f)
        ++firstAfter;
    const size_t nearestEnd = std::min_element(windows.begin(), windows.end())->second;
    EXPECT_LT(firstAfter, nearestEnd) << "the first reflection starts inside the nearest image's window";
}

// ---------------------------------------------------------------------------------------
// late decay

struct DecayCase {
    const char* name;
    const Polygon* room;
    float reflectivity;
    float diffusivity;
    Pos source;
    Pos mic;
    float fitStart;  // s
    float fitEnd;  // s
};

// Fitted from about ten reflections on, over about 50 dB.
const DecayCase kDecayCases[] = {
    {"pentagon", &kPentagon, 0.8f, 1.0f, Pos(1.1f, 0.9f), Pos(2.4f, 2.1f), 0.08f, 0.30f},
    {"pentagon, specular walls", &kPentagon, 0.8f, 0.0f, Pos(1.1f, 0.9f), Pos(2.4f, 2.1f), 0.08f, 0.30f},
    {"quadrilateral", &kQuadrilateral, 0.75f, 1.0f, Pos(1.7f, 1.3f), Pos(3.3f, 2.6f), 0.08f, 0.30f},
};

// A diffuse field in a room of area A and perimeter P meets c P / (pi A) walls per second
// and loses 20 log10(r) dB at each; on top, the air takes alpha c dB per second. Fully
// diffusing walls make the field diffuse; with specular ones the walls of the pentagon,
// none parallel to another, mix the directions within the first reflections. The band
// below 1.5 kHz keeps the air's share small.
TEST(SimulationPhysicsLateDecay, FollowsTheTwoDimensionalEyringLaw)
{
    const int firstBin = 1, lastBin = 8;
    const size_t hop = 128;
    for (const DecayCase& dc : kDecayCases) {
        SCOPED_TRACE(dc.name);
        PhysicsScene s;
        s.addRoom(*dc.room, dc.reflectivity, dc.diffusivity);
        s.source.pos = dc.source;
        s.addMic(dc.mic);
        s.setup(5);
        s.runUntil(dc.fitEnd + 0.02f);

        std::vector<size_t> band;
        for (int k = firstBin; k <= lastBin; ++k)
            band.push_back(static_cast<size_t>(k));
        const std::vector<std::vector<double>> frames =
            frameEnergies(s.ir(0), static_cast<size_t>((dc.fitEnd + 0.01) * kRate), kFrame, hop, band);
        std::vector<double> t, level;
        for (size_t f = 0; f < frames.size(); ++f) {
            const double at = frameArrival(f, kFrame, hop);
            if (at < dc.fitStart || at > dc.fitEnd)
                continue;
            double e = 0;
            for (double line : frames[f])
                e += line;
            ASSERT_GT(e, 0.0) << "silent frame at " << at << " s";
            t.push_back(at);
            level.push_back(10 * std::log10(e));
        }
        double alpha = 0;
        for (int k = firstBin; k <= lastBin; ++k)
            alpha += s.air.absorptionDbPerMetre(static_cast<float>(k * kBinHz)) / (lastBin - firstBin + 1);
        const double eyring = 20 * std::log10(dc.reflectivity) * s.c() * dc.room->perimeter() / (kPi * dc.room->area());
        const double expected = eyring - alpha * s.c();
        const double measured = slope(t, level);
        EXPECT_NEAR(measured, expected, 0.10 * std::fabs(expected)) << "dB/s";
    }
}

// ---------------------------------------------------------------------------------------
// air absorption

// The air steepens the decay of bin k by alpha(f_k) c dB per second: every burst arriving at
// t has travelled c t. Overlapping bursts interfere, so one response's bin energies fluctuate
// by several dB from frame to frame. A second run of the same seed through air without
// absorption (the table's first row at every distance, the same speed of sound) has the same
// bursts at the same times; the ratio of the two runs' energies in a bin leaves the air alone.
// Frames of 2048 samples hold most bursts whole and are read at the bins' own frequencies
// (every 8th line), where a whole burst's spectrum is that bin's value alone. The
// fit spans two row intervals of the table (200 m), over which its linear mix between rows
// follows 10^(-alpha d / 20) on average.
TEST(SimulationPhysicsAir, SlopesOfTwoBinsDifferByTheirAbsorption)
{
    const size_t size = 2048, hop = 256;
    const size_t line = size / kFrame;  // analysis lines per bin
    PhysicsScene real;
    PhysicsScene still;
    for (PhysicsScene* s : {&real, &still}) {
        s->addRoom(kLargePentagon, 0.9f, 1.0f);
        s->source.pos = Pos(1.7f, 1.3f);
        s->addMic(Pos(4.9f, 3.1f));
        s->addMic(Pos(2.2f, 3.9f));
    }
    for (std::vector<float>& row : still.air.airGains)
        row = still.air.airGains[0];
    ASSERT_EQ(real.air.speedOfSound, still.air.speedOfSound);
    const double c = real.c();
    const double fitStart = 0.03;
    const double fitEnd = 200.0 / c;
    const double written = fitEnd + static_cast<double>(size) / kRate;
    for (PhysicsScene* s : {&real, &still}) {
        s->setup(3);
        s->runUntil(static_cast<float>(written));
    }

    const int pairs[][2] = {{2, 24}, {4, 40}, {16, 32}};
    std::vector<size_t> lines;
    for (const auto& pair : pairs)
        for (int bin : pair)
            lines.push_back(static_cast<size_t>(bin) * line);
    const size_t end = static_cast<size_t>(written * kRate);
    std::vector<std::vector<std::vector<double>>> withAir, without;
    for (size_t m = 0; m < 2; ++m) {
        withAir.push_back(frameEnergies(real.ir(m), end, size, hop, lines));
        without.push_back(frameEnergies(still.ir(m), end, size, hop, lines));
    }
    // Fitted slope of 10 log10(real / still) in dB/s at lines[i], both microphones' energies pooled.
    auto airSlope = [&](size_t i) {
        std::vector<double> t, level;
        for (size_t f = 0; f < withAir[0].size(); ++f) {
            const double at = frameArrival(f, size, hop);
            if (at < fitStart || at > fitEnd)
                continue;
            double a = 0, b = 0;
            for (size_t m = 0; m < 2; ++m) {
                a += withAir[m][f][i];
                b += without[m][f][i];
            }
            EXPECT_GT(b, 0.0) << "silent frame at " << at << " s";
            t.push_back(at);
            level.push_back(10 * std::log10(a / b));
        }
        return slope(t, level);
    };

    for (size_t p = 0; p < std::size(pairs); ++p) {
        const int b1 = pairs[p][0], b2 = pairs[p][1];
        SCOPED_TRACE(testing::Message() << "bins " << b1 << " and " << b2);
        const double expected = -(real.air.absorptionDbPerMetre(static_cast<float>(b2 * kBinHz)) -
                                  real.air.absorptionDbPerMetre(static_cast<float>(b1 * kBinHz))) *
            c;
        const double measured = airSlope(2 * p + 1) - airSlope(2 * p);
        EXPECT_NEAR(measured, expected, 0.05 * std::fabs(expected)) << "dB/s";
    }
}

// ---------------------------------------------------------------------------------------
// reflectivity

// Paths, times and noise bursts do not depend on the walls' reflectivity: with the same seed,
// the bursts of step n, which have left n - 1 walls, scale by (r2 / r1)^(n - 1) exactly.
TEST(SimulationPhysicsReflectivity, ScalesTheBurstsOfStepNByTheRatioToThePowerNMinusOne)
{
    const float r1 = 0.5f, r2 = 0.8f;
    const int32_t lastStep = 5;
    // contributions[r][n]: what step n added to the response.
    std::vector<std::vector<float>> contributions[2];
    const float reflectivities[2] = {r1, r2};
    for (int r = 0; r < 2; ++r) {
        PhysicsScene s;
        s.addRoom(kQuadrilateral, reflectivities[r], 0.3f);
        s.source.pos = Pos(1.7f, 1.3f);
        s.addMic(Pos(3.3f, 2.6f));
        s.setup(42);
        std::vector<float> before(s.ir(0).size(), 0.0f);
        contributions[r].resize(static_cast<size_t>(lastStep) + 1);
        for (int32_t n = 1; n <= lastStep; ++n) {
            s.runSteps(n);
            ASSERT_EQ(s.sim.stepCount, n);
            const std::vector<float>& ir = s.ir(0);
            std::vector<float>& added = contributions[r][static_cast<size_t>(n)];
            added.resize(ir.size());
            for (size_t i = 0; i < ir.size(); ++i)
                added[i] = ir[i] - before[i];
            before = ir;
        }
    }
    for (int32_t n = 1; n <= lastStep; ++n) {
        SCOPED_TRACE(testing::Message() << "step " << n);
        const double scale = std::pow(static_cast<double>(r2) / r1, n - 1);
        const std::vector<float>& a = contributions[0][static_cast<size_t>(n)];
        const std::vector<float>& b = contributions[1][static_cast<size_t>(n)];
        double error = 0, norm = 0;
        for (size_t i = 0; i < a.size(); ++i) {
            const double want = scale * a[i];
            error += (b[i] - want) * (b[i] - want);
            norm += want * want;
        }
        ASSERT_GT(norm, 0.0);
        EXPECT_LT(std::sqrt(error / norm), 1e-5);
    }
}

// ---------------------------------------------------------------------------------------
// mean free path

struct FreePathCase {
    const char* name;
    Polygon room;
    Pos source;
};

const FreePathCase kFreePathCases[] = {
    {"rectangle", rectangle(4.3f, 3.1f), Pos(1.7f, 1.3f)},
    {"pentagon", kLargePentagon, Pos(1.7f, 1.3f)},
    {"quadrilateral", kQuadrilateral, Pos(1.7f, 1.3f)},
};

// The mean length of the particles' wall-to-wall segments is the 2-D mean free path pi A / P,
// and their mean duration (each jittered by a factor of mean 1) that path over c: the walls
// are met c P / (pi A) times a second. A particle that slips out through a corner flies on
// for a ray that meets no wall: that is no free path in the room and is left out. The
// microphone stands outside the room, so every pair is hidden and the steps add no bursts.
TEST(SimulationPhysicsParticles, MeanSegmentLengthIsTheMeanFreePath)
{
    const int32_t steps = 60;
    for (const FreePathCase& fc : kFreePathCases) {
        SCOPED_TRACE(fc.name);
        PhysicsScene s;
        s.addRoom(fc.room, 0.8f, 0.0f);
        s.source.pos = fc.source;
        s.addMic(Pos(100, 100));
        s.setup(7);
        double length = 0, duration = 0;
        long count = 0;
        long escaped = 0;
        for (int32_t n = 1; n <= steps; ++n) {
            s.runSteps(n);
            ASSERT_EQ(s.sim.stepCount, n);
            for (const Particle& p : s.sim.particles) {
                if (!p.alive)
                    continue;
                if (p.current.wall == nullptr) {
                    ++escaped;
                    continue;
                }
                // The step ends 1 mm past the hit point, along the new direction.
                const Pos hit(p.current.position.x - 0.001f * p.current.direction.x,
                              p.current.position.y - 0.001f * p.current.direction.y);
                length += distance(hit, p.start.position);
                duration += static_cast<double>(p.current.time) - p.start.time;
                ++count;
            }
        }
        EXPECT_LT(escaped, kRing / 10) << "particles lost through corners";
        const double path = fc.room.meanFreePath();
        EXPECT_NEAR(length / static_cast<double>(count), path, 0.03 * path) << "m";
        EXPECT_NEAR(duration / static_cast<double>(count), path / s.c(), 0.03 * path / s.c()) << "s";
    }
}

}  // namespace

// The source simulation: set-up of the particle ring and the simulation steps that add one
// shaped burst per visible (particle, microphone) pair into the impulse responses.
#include "acoustics/source_simulation.h"

#include "acoustics/atmosphere.h"
#include "acoustics/baked_table.h"
#include "acoustics/simulation_budget.h"
#include "acoustics/simulation_kernels.h"
#include "base/denormals.h"
#include "base/maths.h"
#include "dsp/convolution_channel.h"
#include "patterns/pfr.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float invPi = static_cast<float>(1.0 / kPi);
constexpr float twoPi = static_cast<float>(kTwoPi);
constexpr float twoOverPi = static_cast<float>(2.0 / kPi);
// The float nearest each: the double quotients round to the same floats.
static_assert(invPi == 0.31830987f && twoPi == 6.2831855f && twoOverPi == 0.63661977f, "float constants of pi");

// Every simulated impulse response is this long.
constexpr float responseSeconds = kResponseSeconds;

// Spreading weights use distances no shorter than this: a microphone dragged onto the
// source would otherwise be boosted without bound.
constexpr float minSpreadingDistance = 0.1f;

// The spreading weight of step n mixes a point source's and the beam's spreading with
// q = (2/3)^(n - 1): the first bursts spread like a point source, later ones like the beam
// that carries them.
constexpr float spreadingMixRatio = 0.6666667f;

// Samples a burst's window opens before its arrival sample, so the window's centre (where
// the first step's impulse sits) lies half the window minus one sample after the arrival.
constexpr int64_t burstLead = 1;

// A burst must end at least this many samples before the response's end.
constexpr int64_t burstEndMargin = 100;

// A channel's written time when no pair reaches it: later than any response ends, so it
// counts as written in full.
constexpr float noArrival = 100.0f;  // s

// Angle from d to e in units of pi.
float angleBetween(Pos d, Pos e)
{
    return invPi * std::atan2(cross(d, e), dot(d, e));
}

// Counter-clockwise angle from o to v in [0, 2 pi).
float turnFrom(Pos o, Pos v)
{
    float angle = std::atan2(cross(o, v), dot(o, v));
    if (angle < 0)
        angle += twoPi;
    return angle;
}

bool sameStrictSide(float a, float b)
{
    return (a > 0 && b > 0) || (a < 0 && b < 0);
}

// Whether the sight line a1-a2 meets the wall w1-w2. A wall lying along the sight line, or
// a sight line lying along the wall, does not count; touching counts.
bool segmentsMeet(Pos a1, Pos a2, Pos w1, Pos w2)
{
    const Pos a = minus(a2, a1);
    const float d1 = cross(a, minus(w1, a1));
    const float d2 = cross(a, minus(w2, a1));
    if ((d1 == 0 && d2 == 0) || sameStrictSide(d1, d2))
        return false;
    const Pos w = minus(w2, w1);
    const float e1 = cross(w, minus(a1, w1));
    const float e2 = cross(w, minus(a2, w1));
    return !((e1 == 0 && e2 == 0) || sameStrictSide(e1, e2));
}

// The lobe table's running integrals stored column by column, [y sample][x sample]: a burst
// reads two x rows at its bins' columns, and the rows of neighbouring particles lie a few
// samples apart, so here their reads share cache lines where the row-major table puts them
// a row (4 KB) apart. Built once per process, read-only afterwards. [thread-safe]
const std::vector<float>& lobeIntegralsByColumn()
{
    static const std::vector<float> byColumn = [] {
        const BakedIntensityGaussian& table = intensityTable();
        std::vector<float> t(table.nx * table.ny);
        for (size_t i = 0; i < table.nx; ++i)
            for (size_t j = 0; j < table.ny; ++j)
                t[j * table.nx + i] = table.integralX[i][j];
        return t;
    }();
    return byColumn;
}

// The baked gain row of a pattern at an angle, or null when the pattern has no table.
// The row is capped: an angle a rounding step below 2 pi would index one row past the end.
const std::vector<float>* patternRow(const Pfr* pattern, float angle, size_t& count, size_t bins)
{
    if (pattern == nullptr || pattern->bakedBins < 1 || pattern->gains.empty())
        return nullptr;
    const float position = angle * pattern->angleScale;
    const size_t last = pattern->gains.size() - 1;
    const size_t row =
        position > 0 ? std::min(last, static_cast<size_t>(std::min(position, static_cast<float>(last)))) : 0;
    const std::vector<float>& gains = pattern->gains[row];
    count = std::min({static_cast<size_t>(pattern->bakedBins), bins, gains.size()});
    return &gains;
}

// Re-sizes a frame to what a fresh one of (size, sampleRate) would be, cleared; keeps its
// buffers when they already are.
void prepareFrame(SpectrumFrame& frame, uint64_t size, float sampleRate)
{
    if (frame.size != SpectrumFrame::nearestSize(size))
        frame = SpectrumFrame(size, sampleRate);
    frame.sampleRate = sampleRate;
    frame.clear();
}

void buildImpulse(SpectrumFrame& frame, uint64_t size, float sampleRate)
{
    prepareFrame(frame, size, sampleRate);
    if (frame.fftSize == 0)
        return;
    frame.centre() = 1.0f;
    frame.fft->fft(frame.time.data(), frame.real.data(), frame.imag.data());
    frame.real[0] = 0;
    frame.imag[0] = 0;
}

// Whether the sight lines from a segment's two ends to the microphone are blocked.
struct Sight {
    bool startHidden = false;
    bool endHidden = false;
};

Sight sightOfMic(const std::vector<WallModel>& walls, Pos start, Pos end, Pos mic)
{
    Sight sight;
    for (const WallModel& wall : walls) {
        if (!sight.startHidden)
            sight.startHidden = segmentsMeet(start, mic, wall.start.pos, wall.end.pos);
        if (!sight.endHidden)
            sight.endHidden = segmentsMeet(end, mic, wall.start.pos, wall.end.pos);
        if (sight.startHidden && sight.endHidden)
            break;
    }
    return sight;
}

// A pair's spreading weight: a point source's inverse square over the path travelled,
// weighted q, and the inverse of the beam's width at the microphone, weighted 1 - q. Both
// distances are taken no shorter than minSpreadingDistance.
float spreadingWeight(float q, float k, float travelled, float dist, float width, float widthGrowth, float c)
{
    const float spreadLength = std::max(travelled, minSpreadingDistance);
    const float spreadDist = std::max(dist, minSpreadingDistance);
    return q / (spreadLength * spreadLength) + (1 - q) * k / (width + widthGrowth * spreadDist / c);
}

// The lobe table's running integrals (column by column) at the two ends of the angles the microphone
// covers, seen from the segment's start, in units of pi: the angle from u (the unit vector
// to the microphone) to the segment's direction, plus and minus a half-width (the segment's
// width seen from dist away, plus k), clamped to [-1, 1].
void setLobeInterval(BurstShape& shape, const BakedIntensityGaussian& lobeTable, const float* byColumn,
                     const ParticleState& s, Pos u, float dist, float k)
{
    const float a = angleBetween(u, s.direction);
    const float h = twoOverPi * std::atan(s.width / dist) + k;
    const float lo = std::max(a - h, -1.0f);
    const float hi = std::min(a + h, 1.0f);
    shape.lobeLo = byColumn + lobeTable.xIndex(std::min(lo, hi));
    shape.lobeHi = byColumn + lobeTable.xIndex(std::max(lo, hi));
}

// The air table's two rows around the distance travelled and the mix between them; the last
// of airRows (at least 1) rows serves every longer path.
void setAirRows(BurstShape& shape, const Atmosphere& atmosphere, size_t airRows, float travelled, size_t count)
{
    const float steps = travelled * atmosphere.stepsPerMetre;
    const size_t last = airRows - 1;
    const size_t i0 = steps > 0 ? static_cast<size_t>(std::min(steps, static_cast<float>(last))) : 0;
    const size_t i1 = std::min(last, i0 + 1);
    const std::vector<float>& g0 = atmosphere.airGains[i0];
    const std::vector<float>& g1 = atmosphere.airGains[i1];
    shape.air0 = g0.data();
    shape.air1 = g1.data();
    shape.airMix = std::min(steps - static_cast<float>(i0), 1.0f);
    shape.airBins = std::min({count, g0.size(), g1.size()});
}

// Adds the burst of `frame` (its spectrum, transformed back) into the response at `arrival`
// seconds. Its window opens burstLead samples before the arrival sample; a window that would
// open before the response or reach into its last burstEndMargin samples is left out.
void placeBurst(std::vector<float>& ir, SpectrumFrame& frame, float arrival)
{
    const int64_t irLength = static_cast<int64_t>(ir.size());
    // Signed: a burst under one sample from the source has no room before the IR.
    const float position = arrival * frame.sampleRate;
    if (position >= 0 && position < static_cast<float>(irLength)) {
        const int64_t start = static_cast<int64_t>(position) - burstLead;
        if (start >= 0 && start + static_cast<int64_t>(frame.fftSize) <= irLength - burstEndMargin)
            frame.fft->ifftAdd(ir.data() + start, frame.real.data(), frame.imag.data());
    }
}

ConvolutionChannel* channelAt(const MicModel& mic, int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= mic.channels.size())
        return nullptr;
    return mic.channels[static_cast<size_t>(index)];
}

}  // namespace

SourceSimulation::SourceSimulation() : intensity(&intensityTable()), lobeByColumn(&lobeIntegralsByColumn())
{
}

void SourceSimulation::prepare(int32_t bins_, float sampleRate)
{
    bins = bins_;
    const uint64_t binCount = bins > 0 ? static_cast<uint64_t>(bins) : 0;
    prepareFrame(impulseFrame, binCount, sampleRate);
    prepareFrame(noiseFrame, binCount, sampleRate);
    prepareFrame(workFrame, binCount, sampleRate);
    binScratch.resize(binCount, 0.0f);
    shadowDiffusion.resize(binCount);
    particles.resize(particleCount > 0 ? static_cast<size_t>(particleCount) : 0);
    lobeColumnScratch.resize(particles.size() * binScratch.size());
    for (Particle& particle : particles)
        particle.reset(Pos(0, 0), Pos(1, 0), bins, 1.0f, 0.0f);
}

void SourceSimulation::setup(const SourceModel& source, RoomModel& room_, int32_t bins_, int32_t index,
                             float sampleRate)
{
    active = 1;
    bins = bins_;
    const uint64_t binCount = bins > 0 ? static_cast<uint64_t>(bins) : 0;

    buildImpulse(impulseFrame, binCount, sampleRate);
    prepareFrame(noiseFrame, binCount, sampleRate);
    fillNoise(noiseFrame, 1.0f);
    prepareFrame(workFrame, binCount, sampleRate);
    binScratch.resize(binCount, 0.0f);
    // A segment that comes out of a shadow is diffracted: wide at low frequencies, narrow at
    // high ones.
    shadowDiffusion.resize(binCount);
    for (size_t b = 0; b < binCount; ++b)
        shadowDiffusion[b] = std::exp2(-10.0f * static_cast<float>(b) / static_cast<float>(bins));
    room = &room_;

    for (MicModel& mic : room->mics) {
        ConvolutionChannel* channel = channelAt(mic, index);
        if (channel == nullptr)
            continue;
        heardBefore = heardBefore || channel->refreshedTime > 0;
        channel->restart(sampleRate, responseSeconds);
    }

    stepCount = 0;
    part = Part::none;
    partFrom = 0;
    burstMic = -1;
    particles.resize(particleCount > 0 ? static_cast<size_t>(particleCount) : 0);
    lobeColumnScratch.resize(particles.size() * binScratch.size());
    if (particleCount < 1)
        return;

    const float angleStep = twoPi / static_cast<float>(particleCount);
    const float initialDiffusion = static_cast<float>(angleStep / kPi);
    const size_t count = particles.size();
    float theta = 0;
    for (size_t i = 0; i < count; ++i) {
        Particle& particle = particles[i];
        theta += angleStep;
        const Pos direction(std::cos(theta), std::sin(theta));
        particle.reset(source.pos, direction, bins, 1.0f, initialDiffusion);
        particle.previous = &particles[(i + count - 1) % count];
        particle.next = &particles[(i + 1) % count];

        size_t patternBins = 0;
        if (const std::vector<float>* row =
                patternRow(source.pattern, turnFrom(source.orientation, direction), patternBins, particle.gains.size()))
            for (size_t b = 0; b < patternBins; ++b)
                particle.gains[b] *= (*row)[b];
    }
}

bool SourceSimulation::lagging(int32_t index, float lookahead) const
{
    for (const MicModel& mic : room->mics) {
        const ConvolutionChannel* channel = channelAt(mic, index);
        if (channel != nullptr && channel->writtenTime - channel->refreshedTime < lookahead)
            return true;
    }
    return false;
}

void SourceSimulation::advance(const Atmosphere& atmosphere, int32_t index, float lookahead, float sampleRate,
                               BlockShare* share)
{
    if (room == nullptr) {
        active = 0;  // never set up
        return;
    }
    if (stepCount < maxSteps || stepRunning()) {
        const ScopedFlushDenormals flush;
        if (room->mics.empty()) {
            active = 0;
            return;
        }
        // The look-ahead is tested before every step, so blocks far enough ahead run none; a
        // step begun runs to its end over as many blocks as its share allows. Critical is
        // the work without which this block's refresh range (and one sample) is not written.
        const float urgent = share != nullptr ? share->blockSeconds + 1.0f / sampleRate : 0.0f;
        while (stepRunning() || (stepCount < maxSteps && lagging(index, lookahead))) {
            if (share != nullptr && !share->mayRun(lagging(index, urgent), !heardBefore))
                break;
            runPart(atmosphere, index, sampleRate);
            if (share != nullptr)
                share->charge();
        }
        if (stepRunning())
            return;  // its microphones' written times are the last step's
        if (stepCount >= maxSteps)
            finishAtLimit(index);
    }
    endTest(index);
}

void SourceSimulation::runPart(const Atmosphere& atmosphere, int32_t index, float sampleRate)
{
    const size_t count = particles.size();
    if (part == Part::none) {
        traceParticles(index, sampleRate, atmosphere.speedOfSound);
        part = Part::walls;
        partFrom = 0;
        return;
    }
    const size_t to = std::min(count, partFrom + kParticlesPerPart);
    if (part == Part::walls) {
        leaveWalls(partFrom, to);
        partFrom = to;
        if (partFrom < count)
            return;
        part = Part::bursts;
        partFrom = 0;
        burstMic = firstMicFrom(0, index);
        if (burstMic < 0)
            part = Part::none;  // no microphone to write
        return;
    }
    const size_t mic = static_cast<size_t>(burstMic);
    addBursts(atmosphere, index, mic, partFrom, to);
    partFrom = to;
    if (partFrom < count)
        return;
    if (ConvolutionChannel* channel = mic < room->mics.size() ? channelAt(room->mics[mic], index) : nullptr)
        channel->writtenTime = minArrival;
    partFrom = 0;
    burstMic = firstMicFrom(mic + 1, index);
    if (burstMic < 0)
        part = Part::none;
}

int32_t SourceSimulation::firstMicFrom(size_t first, int32_t index)
{
    minArrival = noArrival;
    for (size_t m = first; m < room->mics.size(); ++m)
        if (channelAt(room->mics[m], index) != nullptr)
            return static_cast<int32_t>(m);
    return -1;
}

void SourceSimulation::traceParticles(int32_t index, float sampleRate, float speedOfSound)
{
    anyMic = std::any_of(room->mics.begin(), room->mics.end(),
                         [index](const MicModel& mic) { return channelAt(mic, index) != nullptr; });
    for (Particle& particle : particles)
        particle.step(room->walls, speedOfSound);
    ++stepCount;

    const uint64_t binCount = bins > 0 ? static_cast<uint64_t>(bins) : 0;
    if (stepCount == 1) {
        buildImpulse(impulseFrame, binCount, sampleRate);
        sourceFrame = &impulseFrame;
    } else {
        // Rebuilt in place: the same burst as a fresh frame, without allocating.
        prepareFrame(noiseFrame, binCount, sampleRate);
        fillNoise(noiseFrame, 1.0f);
        sourceFrame = &noiseFrame;
    }
    updateBeams();
}

void SourceSimulation::updateBeams()
{
    for (Particle& particle : particles) {
        const Particle& p = *particle.previous;
        const Particle& n = *particle.next;
        const ParticleState& s = particle.start;
        particle.start.width =
            0.5f * (length(minus(s.position, p.start.position)) + length(minus(s.position, n.start.position)));
        particle.start.spread = 0.5f *
            (std::fabs(angleBetween(s.direction, p.start.direction)) +
             std::fabs(angleBetween(s.direction, n.start.direction)));
        ParticleState& c = particle.current;
        c.width =
            0.5f * (length(minus(c.position, p.current.position)) + length(minus(c.position, n.current.position)));
        c.spread = 0.5f *
            (std::fabs(angleBetween(c.direction, p.current.direction)) +
             std::fabs(angleBetween(c.direction, n.current.direction)));
        if (c.width < s.width)
            c.width = s.width;
        if (c.spread < s.spread)
            c.spread = s.spread;
        const float growth = c.width - s.width;
        particle.widthGrowth = growth == 0 ? 0.0f : growth / (c.time - s.time);
    }
}

void SourceSimulation::leaveWalls(size_t from, size_t to)
{
    const size_t binCount = burstBins();
    for (size_t i = from; i < to; ++i) {
        Particle& particle = particles[i];
        if (const WallModel* wall = particle.start.wall) {
            const size_t count =
                std::min({particle.gains.size(), wall->reflectivityBins.size(), wall->diffusivityBins.size()});
            const float spread = particle.start.spread;
            for (size_t b = 0; b < count; ++b) {
                particle.gains[b] *= wall->reflectivityBins[b];
                particle.diffusionSum[b] += wall->diffusivityBins[b];
            }
            widenDiffusion(particle.diffusion.data(), particle.diffusionSum.data(), spread, count);
        }
        // The columns depend on the particle's diffusion only: once here for every
        // microphone, and again where a shadow's diffusion replaces it.
        if (anyMic && particle.alive && particle.previous->alive && particle.next->alive)
            updateLobeColumns(particle, std::min({binCount, particle.gains.size(), particle.diffusion.size()}));
    }
}

size_t SourceSimulation::burstBins() const
{
    return std::min({binScratch.size(), static_cast<size_t>(workFrame.binCount > 0 ? workFrame.binCount - 1 : 0),
                     sourceFrame->real.size()});
}

// A burst's bins (at most binScratch.size()) of the particle's lobe table columns.
void SourceSimulation::updateLobeColumns(const Particle& particle, size_t count)
{
    const size_t i = static_cast<size_t>(&particle - particles.data());
    lobeColumns(lobeColumnScratch.data() + i * binScratch.size(), particle.diffusion.data(), intensity->ymin,
                intensity->yScale, intensity->ny, count, static_cast<int32_t>(intensity->nx));
}

void SourceSimulation::addBursts(const Atmosphere& atmosphere, int32_t index, size_t micIndex, size_t from, size_t to)
{
    if (micIndex >= room->mics.size())
        return;
    MicModel& mic = room->mics[micIndex];
    ConvolutionChannel* channel = channelAt(mic, index);
    if (channel == nullptr)
        return;
    const float c = atmosphere.speedOfSound;
    const size_t binCount = burstBins();
    const float q = static_cast<float>(std::pow(static_cast<double>(spreadingMixRatio), stepCount - 1));
    const float k = static_cast<float>(kPi / particleCount);  // half the angle between neighbours
    const size_t airRows =
        std::min(static_cast<size_t>(std::max(atmosphere.distanceSteps, 0)), atmosphere.airGains.size());

    for (size_t i = from; i < to; ++i) {
        Particle& particle = particles[i];
        if (!particle.alive || !particle.previous->alive || !particle.next->alive)
            continue;
        const ParticleState& s = particle.start;
        const size_t count = std::min({binCount, particle.gains.size(), particle.diffusion.size()});

        const Pos toMic = minus(mic.pos, s.position);
        const float dist = length(toMic);
        const float arrival = s.time + dist / c;

        const Sight sight = sightOfMic(room->walls, s.position, particle.current.position, mic.pos);
        if (sight.startHidden && sight.endHidden) {
            minArrival = std::min(minArrival, arrival);
            continue;
        }
        if (sight.startHidden) {
            // The segment comes out of the shadow.
            std::copy_n(shadowDiffusion.begin(), std::min(shadowDiffusion.size(), particle.diffusion.size()),
                        particle.diffusion.begin());
            updateLobeColumns(particle, count);
        }

        const float travelled = arrival * c;
        BurstShape shape {};
        shape.count = count;
        shape.spreading = spreadingWeight(q, k, travelled, dist, s.width, particle.widthGrowth, c);
        const Pos u(toMic.x / dist, toMic.y / dist);  // unit(toMic), its length known
        shape.columns = lobeColumnScratch.data() + i * binScratch.size();
        setLobeInterval(shape, *intensity, lobeByColumn->data(), s, u, dist, k);
        if (airRows > 0)
            setAirRows(shape, atmosphere, airRows, travelled, count);
        if (const std::vector<float>* row =
                patternRow(mic.pattern, turnFrom(mic.orientation, Pos(-u.x, -u.y)), shape.patternBins, count))
            shape.pattern = row->data();
        shape.gains = particle.gains.data();
        shape.sourceRe = sourceFrame->real.data();
        shape.sourceIm = sourceFrame->imag.data();

        bool audible = false;
        const bool finite = shapeBurst(shape, binScratch.data(), workFrame.real.data(), workFrame.imag.data(), audible);
        // A NaN or infinite sum would poison the response until the next restart.
        if (!finite || !std::isfinite(arrival))
            continue;
        if (audible)
            placeBurst(channel->ir, workFrame, arrival);
        minArrival = std::min(minArrival, arrival);
    }
}

void SourceSimulation::finishAtLimit(int32_t index)
{
    // Out of steps: what is not written stays silent, and the convolver must take it all
    // in, or it keeps the previous response's tail in the parts it never reaches.
    for (MicModel& mic : room->mics)
        if (ConvolutionChannel* channel = channelAt(mic, index))
            if (channel->writtenTime < channel->irSeconds)
                channel->writtenTime = channel->irSeconds;
}

void SourceSimulation::endTest(int32_t index)
{
    if (room->mics.empty()) {
        active = 0;
        return;
    }
    for (const MicModel& mic : room->mics) {
        const ConvolutionChannel* channel = channelAt(mic, index);
        if (channel != nullptr && channel->writtenTime < channel->irSeconds)
            return;  // a NaN comparison counts as reached
    }
    active = 0;
}

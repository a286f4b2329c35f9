// SourceSimulation: traces one source's ring of particles through the room and writes its
// impulse response to every microphone, staying a look-ahead in front of the convolution.
#pragma once

#include "acoustics/particle.h"
#include "acoustics/spectrum_frame.h"

#include <cstdint>
#include <vector>

struct Atmosphere;
struct BakedIntensityGaussian;
struct BlockShare;
struct ConvolutionChannel;
struct RoomModel;
struct SourceModel;

// The length of every response a simulation writes.
constexpr float kResponseSeconds = 7.5f;  // s

// Real-time contract: the first `setup` allocates the particles and frames; later set-ups
// of the same bin count and `advance` allocate nothing. Audio thread of the source's owner,
// under the scene's shared hold; writes only its own members and the channels at its index.
struct SourceSimulation {
    SourceSimulation();

    // Allocates what a set-up for `bins` needs (frames, particles, scratch), so that set-up
    // allocates nothing. [any thread, before the simulation is handed to its audio thread]
    void prepare(int32_t bins, float sampleRate);
    // The bin count `prepare` or the last set-up sized the simulation for; -1 before either.
    int32_t preparedBins() const { return bins; }
    // Restarts for the source at `index` of the room's sources: IRs zeroed, crossfades
    // started, particles at the source. Walls, patterns and atmosphere must be prepared.
    void setup(const SourceModel& source, RoomModel& room, int32_t bins, int32_t index, float sampleRate);
    // Runs the simulation steps this block needs: while some channel's written part is less
    // than `lookahead` seconds ahead of its refreshed part, up to `maxSteps` in all. A step
    // runs in parts (the particles' trace, their walls, each microphone's bursts, a chunk of
    // particles at a time); with a `share`, each part asks it first (BlockShare::mayRun) and
    // is charged to it, and a step left unfinished goes on at the next block. Without one,
    // no time bound. The response written is the same either way.
    void advance(const Atmosphere& atmosphere, int32_t index, float lookahead, float sampleRate,
                 BlockShare* share = nullptr);

    int32_t bins = -1;
    int32_t particleCount = 360;
    int32_t maxSteps = 1000;
    uint8_t active = 1;
    const BakedIntensityGaussian* intensity;
    RoomModel* room = nullptr;
    int32_t stepCount = 0;
    // Seconds of its owner's audio a due restart has waited for the process's budget; the
    // Controller counts it and clears it at the set-up.
    float setupWait = 0;
    std::vector<Particle> particles;
    SpectrumFrame impulseFrame;
    SpectrumFrame noiseFrame;
    SpectrumFrame workFrame;
    const SpectrumFrame* sourceFrame = nullptr;  // the impulse or noise frame of this step
    // Whether a channel of the source has taken in a response at some set-up before the
    // last: its convolver then plays that while the new one comes in. Set by the set-ups;
    // whoever replaces the channels with empty ones clears it.
    bool heardBefore = false;
    std::vector<float> binScratch;
    std::vector<float> shadowDiffusion;  // per bin: the diffusion of a segment leaving a shadow

private:
    // Per particle, binScratch.size() apart: the lobe table's columns of its diffusion this
    // step as offsets into lobeByColumn, shared by every microphone.
    std::vector<int32_t> lobeColumnScratch;
    // The integrals of the process-wide lobe table (`intensity` at construction), stored
    // column by column, [y][x].
    const std::vector<float>* lobeByColumn;

    // The part of the running step that comes next.
    enum class Part : uint8_t { none, walls, bursts };
    static constexpr size_t kParticlesPerPart = 120;
    Part part = Part::none;
    size_t partFrom = 0;  // the first particle of the next part
    int32_t burstMic = -1;  // the microphone whose bursts come next
    float minArrival = 0;  // s: the earliest arrival of burstMic's bursts so far
    bool anyMic = false;  // this step writes some channel

    bool stepRunning() const { return part != Part::none; }
    bool lagging(int32_t index, float lookahead) const;
    void runPart(const Atmosphere& atmosphere, int32_t index, float sampleRate);
    void traceParticles(int32_t index, float sampleRate, float speedOfSound);
    // The next microphone from `first` on with a channel at `index`, or -1; starts its
    // earliest arrival afresh.
    int32_t firstMicFrom(size_t first, int32_t index);
    size_t burstBins() const;
    void updateBeams();
    void leaveWalls(size_t from, size_t to);
    void addBursts(const Atmosphere& atmosphere, int32_t index, size_t mic, size_t from, size_t to);
    void updateLobeColumns(const Particle& particle, size_t count);
    void finishAtLimit(int32_t index);
    void endTest(int32_t index);
};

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
    // than `lookahead` seconds ahead of its refreshed part, up to `maxSteps` in all. With a
    // `share`, the steps beyond those this block's refresh needs (its range written) and
    // beyond the first also stop when the block's share or the process's budget is spent;
    // every step is charged to it. Without one, no time bound.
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
    std::vector<float> binScratch;
    std::vector<float> shadowDiffusion;  // per bin: the diffusion of a segment leaving a shadow

private:
    // Per particle, binScratch.size() apart: the lobe table's columns of its diffusion this
    // step as offsets into lobeByColumn, shared by every microphone.
    std::vector<int32_t> lobeColumnScratch;
    // The integrals of the process-wide lobe table (`intensity` at construction), stored
    // column by column, [y][x].
    const std::vector<float>* lobeByColumn;

    bool lagging(int32_t index, float lookahead) const;
    void runStep(const Atmosphere& atmosphere, int32_t index, float sampleRate);
    void updateBeams();
    void leaveWalls();
    void addBursts(const Atmosphere& atmosphere, int32_t index);
    void updateLobeColumns(const Particle& particle, size_t count);
    void finishAtLimit(int32_t index);
    void endTest(int32_t index);
};

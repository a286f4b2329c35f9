// Particle: one sound particle of a source's ring. It carries position, direction, travel
// time and beam shape, with per-bin gains and diffusion, and steps from wall to wall.
#pragma once

#include "scene/scene.h"

#include <cstdint>
#include <limits>
#include <vector>

// Where a particle is: at the end of its last step, or (as a copy) at the start of it.
struct ParticleState {
    Pos position = unsetPos();
    Pos direction = unsetPos();
    const WallModel* wall = nullptr;  // the wall this state sits on; null when none
    float time = 0;  // s from the source
    float width = 0;  // m, beam width
    float spread = 0;  // angular spread in units of pi

    static Pos unsetPos()
    {
        Pos p;
        p.x = p.y = std::numeric_limits<float>::quiet_NaN();
        return p;
    }
};

// Real-time contract: `reset` allocates only when `bins` grows; `step` never allocates.
// Audio thread of the source's owner, under the scene's shared hold.
struct Particle {
    Particle* previous = nullptr;  // ring neighbours in the same simulation
    Particle* next = nullptr;
    ParticleState current;  // the end of the last step
    ParticleState start;  // the start of the current segment
    float widthGrowth = 0;  // m/s along the current segment
    int32_t stepCount = 0;
    uint8_t alive = 1;  // cleared once the particle has left the room
    std::vector<float> gains;  // per bin: pattern gain times reflectivities met
    std::vector<float> diffusionSum;  // per bin: diffusivities met (tan space)
    std::vector<float> diffusion;  // per bin: lobe width in [0, 1]

    // Puts the particle at a source, moving along `direction`.
    void reset(Pos position, Pos direction, int32_t bins, float gain, float initialDiffusion);
    // Moves along a straight ray to the nearest wall (skipping the one it sits on), mirrors
    // the direction there and advances the time by the segment's jittered duration.
    void step(const std::vector<WallModel>& walls, const float& speedOfSound);
};

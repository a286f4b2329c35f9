// The particle's reset at a source and its wall-to-wall step.
#include "acoustics/particle.h"

#include "base/maths.h"
#include "base/random.h"

#include <cmath>

// Starts a particle at a source and moves it one straight segment per step call. Each step copies
// current into start and then overwrites current, so the two describe the ends of the segment just
// travelled. Gains, diffusion and beam width pass through step unchanged.
void Particle::reset(Pos position, Pos direction, int32_t bins, float gain, float initialDiffusion)
{
    alive = 1;
    widthGrowth = 0;
    stepCount = 0;
    previous = next = nullptr;

    const size_t count = bins > 0 ? static_cast<size_t>(bins) : 0;
    // The cap keeps the tangent moderate: 0.99 gives about 63.7, while 1 would sit at its pole.
    // diffusion itself keeps the uncapped value.
    const float limited = 0.99f < initialDiffusion ? 0.99f : initialDiffusion;
    const float sum = static_cast<float>(std::tan(static_cast<double>(limited) * kHalfPi));
    gains.assign(count, gain);
    diffusionSum.assign(count, sum);
    diffusion.assign(count, initialDiffusion);

    start = ParticleState();
    current = ParticleState();
    current.position = position;
    current.direction = direction;
}

void Particle::step(const std::vector<WallModel>& walls, const float& speedOfSound)
{
    start = current;
    const Pos p = start.position;
    const float c = speedOfSound;

    const float reach = c * 100.0f;
    const Pos rayEnd(p.x + current.direction.x * reach, p.y + current.direction.y * reach);
    current.position = rayEnd;
    current.wall = nullptr;
    const Pos d = minus(rayEnd, p);
    float best = length(d);

    for (const WallModel& w : walls) {
        // Compared by address, so the walls must stay in place in memory between steps.
        if (&w == start.wall)
            continue;  // the wall the particle sits on
        const Pos s = w.start.pos;
        const Pos e = w.end.pos;
        const double den = std::fma(d.x, e.y - s.y, -(d.y * (e.x - s.x)));
        if (std::fabs(den) < 1e-8)
            continue;  // parallel, or a wall of no length
        // t is the fraction along the ray, u the fraction along the wall; both ends count as hits.
        const double t = ((s.x - p.x) * (e.y - s.y) - (e.x - s.x) * (s.y - p.y)) / den;
        if (t < 0 || t > 1)
            continue;
        const double u = ((s.x - p.x) * d.y - (s.y - p.y) * d.x) / den;
        if (u < 0 || u > 1)
            continue;
        const float tf = static_cast<float>(t);
        const Pos hit(p.x + d.x * tf, p.y + d.y * tf);
        const float distance = length(minus(hit, p));
        if (distance <= best) {  // a tie goes to the later wall
            current.wall = &w;
            current.position = hit;
            best = distance;
        }
    }

    // A second miss in a row: the particle has left the room.
    if (stepCount >= 1 && current.wall == nullptr && start.wall == nullptr)
        alive = 0;
    ++stepCount;

    const int32_t r = randomInt();
    if (current.wall != nullptr) {
        // Mirroring needs a unit normal, but its sign does not matter: (0.6, -0.8) against (0, 1)
        // becomes (0.6, 0.8).
        const Pos n = current.wall->normal;
        const float twice = 2.0f * dot(start.direction, n);
        current.direction = Pos(start.direction.x - twice * n.x, start.direction.y - twice * n.y);
    }
    // The factor is 0.9 for r = 0 and 1.0 for r = 2^30. After a miss, best is still the ray's full
    // length.
    const float jitter = std::fma(0.2f, static_cast<float>(r) * 0x1p-31f, 0.9f);
    current.time = current.time + jitter * best / c;
    // The nudge along the new direction starts the next segment just off the wall.
    current.position =
        Pos(current.position.x + current.direction.x * 0.001f, current.position.y + current.direction.y * 0.001f);
}

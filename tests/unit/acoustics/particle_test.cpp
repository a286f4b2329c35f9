// Particle tracing: the reset state at a source, and the step to the nearest wall with its
// mirror reflection, 1 mm offset, jittered travel time and the rule for leaving the room.
#include "acoustics/particle.h"

#include "base/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

const float kC = 343.0f;  // m/s

WallModel wallBetween(Pos a, Pos b)
{
    WallModel wall(WallPoint {a, 0}, WallPoint {b, 0});
    wall.prepare(4, 48000);
    return wall;
}

// The 4 m square around the origin, counter-clockwise: bottom, right, top, left.
std::vector<WallModel> box()
{
    return {wallBetween(Pos(-2, -2), Pos(2, -2)), wallBetween(Pos(2, -2), Pos(2, 2)),
            wallBetween(Pos(2, 2), Pos(-2, 2)), wallBetween(Pos(-2, 2), Pos(-2, -2))};
}

Particle particleAt(Pos position, Pos direction)
{
    Particle p;
    p.reset(position, direction, 4, 1.0f, 1.0f / 180);
    return p;
}

// The factor of the segment's duration that the next draw gives.
double jitterOf(int32_t r)
{
    return 0.9 + 0.2 * (static_cast<double>(r) / 2147483648.0);
}

// Seeds the generator, steps once and checks that the step took exactly one draw; returns the
// jitter factor that draw stands for.
double stepOnce(Particle& p, const std::vector<WallModel>& walls, float c, uint64_t seed)
{
    seedRandom(seed);
    const int32_t first = randomInt();
    const int32_t second = randomInt();
    seedRandom(seed);
    p.step(walls, c);
    EXPECT_EQ(randomInt(), second) << "a step takes exactly one draw";
    return jitterOf(first);
}

// --- reset ---

struct ResetCase {
    int32_t bins;
    float gain;
    float initialDiffusion;
    double diffusionSum;  // tan(min(initialDiffusion, 0.99) pi/2), by hand
};

TEST(ParticleReset, PutsTheParticleAtTheSourceWithFreshPerBinState)
{
    const ResetCase cases[] = {
        {128, 1.0f, 1.0f / 180, 0.0087268677},  // tan(pi/360)
        {3, 0.25f, 0.5f, 1.0},
        {5, 2.0f, 1.0f, 63.656741},  // capped at 0.99
        {1, 1.0f, 0.0f, 0.0},
    };
    for (const ResetCase& c : cases) {
        Particle p;
        p.reset(Pos(1.5f, -2.0f), Pos(0.6f, 0.8f), c.bins, c.gain, c.initialDiffusion);
        EXPECT_EQ(p.alive, 1);
        EXPECT_EQ(p.stepCount, 0);
        EXPECT_EQ(p.widthGrowth, 0.0f);
        EXPECT_EQ(p.previous, nullptr);
        EXPECT_EQ(p.next, nullptr);
        ASSERT_EQ(p.gains.size(), static_cast<size_t>(c.bins));
        ASSERT_EQ(p.diffusionSum.size(), static_cast<size_t>(c.bins));
        ASSERT_EQ(p.diffusion.size(), static_cast<size_t>(c.bins));
        for (int32_t b = 0; b < c.bins; ++b) {
            EXPECT_EQ(p.gains[b], c.gain);
            EXPECT_EQ(p.diffusion[b], c.initialDiffusion);
            EXPECT_NEAR(p.diffusionSum[b], c.diffusionSum, 1e-6 + 1e-5 * c.diffusionSum) << c.initialDiffusion;
        }
        EXPECT_EQ(p.current.position.x, 1.5f);
        EXPECT_EQ(p.current.position.y, -2.0f);
        EXPECT_EQ(p.current.direction.x, 0.6f);
        EXPECT_EQ(p.current.direction.y, 0.8f);
        EXPECT_EQ(p.current.wall, nullptr);
        EXPECT_EQ(p.current.time, 0.0f);
        EXPECT_EQ(p.current.width, 0.0f);
        EXPECT_EQ(p.current.spread, 0.0f);
        EXPECT_TRUE(std::isnan(p.start.position.x) && std::isnan(p.start.position.y));
        EXPECT_TRUE(std::isnan(p.start.direction.x) && std::isnan(p.start.direction.y));
        EXPECT_EQ(p.start.position.isSet, 0);
        EXPECT_EQ(p.start.direction.isSet, 0);
        EXPECT_EQ(p.start.wall, nullptr);
        EXPECT_EQ(p.start.time, 0.0f);
    }
}

TEST(ParticleReset, RevivesAUsedParticleAndResizesItsBins)
{
    const std::vector<WallModel> none;
    Particle a, b;
    Particle p = particleAt(Pos(0, 0), Pos(1, 0));
    p.previous = &a;
    p.next = &b;
    p.widthGrowth = 3;
    p.gains.assign(4, 0.1f);
    p.step(none, kC);
    p.step(none, kC);
    ASSERT_EQ(p.alive, 0);

    p.reset(Pos(2, 3), Pos(0, -1), 2, 0.5f, 0.25f);
    EXPECT_EQ(p.alive, 1);
    EXPECT_EQ(p.stepCount, 0);
    EXPECT_EQ(p.widthGrowth, 0.0f);
    EXPECT_EQ(p.previous, nullptr);
    EXPECT_EQ(p.next, nullptr);
    EXPECT_EQ(p.current.time, 0.0f);
    EXPECT_EQ(p.current.position.x, 2.0f);
    EXPECT_TRUE(std::isnan(p.start.position.x));
    ASSERT_EQ(p.gains.size(), 2u);
    EXPECT_EQ(p.gains[0], 0.5f);
    EXPECT_EQ(p.gains[1], 0.5f);
}

// --- step: where the ray ends ---

struct HitCase {
    const char* name;
    std::vector<WallModel> walls;
    Pos position, direction;
    int wall;  // index of the wall hit
    Pos hit;  // the wall point hit
    Pos reflected;  // the mirrored direction
    float distance;  // m from the start to the hit
};

std::vector<HitCase> hitCases()
{
    const std::vector<WallModel> room = box();
    return {
        {"right", room, Pos(0.5f, 0.25f), Pos(1, 0), 1, Pos(2, 0.25f), Pos(-1, 0), 1.5f},
        {"top", room, Pos(0.5f, 0.25f), Pos(0, 1), 2, Pos(0.5f, 2), Pos(0, -1), 1.75f},
        {"left", room, Pos(0.5f, 0.25f), Pos(-1, 0), 3, Pos(-2, 0.25f), Pos(1, 0), 2.5f},
        {"bottom", room, Pos(0.5f, 0.25f), Pos(0, -1), 0, Pos(0.5f, -2), Pos(0, 1), 2.25f},
        // (0.5, 0.25) + s (0.6, 0.8) meets y = 2 at s = 2.1875, x = 1.8125
        {"oblique top", room, Pos(0.5f, 0.25f), Pos(0.6f, 0.8f), 2, Pos(1.8125f, 2), Pos(0.6f, -0.8f), 2.1875f},
        // meets x = -2 at s = 3.125 (y = -1.625) before y = -2 at s = 3.75
        {"oblique left", room, Pos(0.5f, 0.25f), Pos(-0.8f, -0.6f), 3, Pos(-2, -1.625f), Pos(0.8f, -0.6f), 3.125f},
        // x + y = 2 with normal (1, 1)/sqrt 2: (0, 1) mirrors to (-1, 0)
        {"slanted wall",
         {wallBetween(Pos(0, 2), Pos(2, 0))},
         Pos(0.5f, 0),
         Pos(0, 1),
         0,
         Pos(0.5f, 1.5f),
         Pos(-1, 0),
         1.5f},
        // the wall's direction does not matter to the mirror
        {"slanted reversed",
         {wallBetween(Pos(2, 0), Pos(0, 2))},
         Pos(0.5f, 0),
         Pos(0, 1),
         0,
         Pos(0.5f, 1.5f),
         Pos(-1, 0),
         1.5f},
        // nearest of several in the ray's path, listed out of order; one behind, one beside
        {"nearest",
         {wallBetween(Pos(8, -1), Pos(8, 1)), wallBetween(Pos(-3, -1), Pos(-3, 1)), wallBetween(Pos(3, -1), Pos(3, 1)),
          wallBetween(Pos(5, -1), Pos(5, 1)), wallBetween(Pos(1, 0.5f), Pos(1, 4))},
         Pos(0, 0),
         Pos(1, 0),
         2,
         Pos(3, 0),
         Pos(-1, 0),
         3.0f},
        // a ray through a wall's start point or end point hits it
        {"through start point",
         {wallBetween(Pos(4, 0), Pos(4, 3))},
         Pos(0, 0),
         Pos(1, 0),
         0,
         Pos(4, 0),
         Pos(-1, 0),
         4.0f},
        {"through end point",
         {wallBetween(Pos(4, -3), Pos(4, 0))},
         Pos(0, 0),
         Pos(1, 0),
         0,
         Pos(4, 0),
         Pos(-1, 0),
         4.0f},
        // two walls meeting at the corner the ray hits: the same distance, the later wall wins
        {"corner, later second",
         {wallBetween(Pos(4, -3), Pos(4, 0)), wallBetween(Pos(4, 0), Pos(6, 3))},
         Pos(0, 0),
         Pos(1, 0),
         1,
         Pos(4, 0),
         Pos(-5.0f / 13, 12.0f / 13),
         4.0f},
        {"corner, later first",
         {wallBetween(Pos(4, 0), Pos(6, 3)), wallBetween(Pos(4, -3), Pos(4, 0))},
         Pos(0, 0),
         Pos(1, 0),
         1,
         Pos(4, 0),
         Pos(-1, 0),
         4.0f},
    };
}

TEST(ParticleStep, HitsTheNearestWallAndMirrorsTheDirection)
{
    uint64_t seed = 100;
    for (const HitCase& c : hitCases()) {
        Particle p = particleAt(c.position, c.direction);
        const double jitter = stepOnce(p, c.walls, kC, ++seed);
        ASSERT_EQ(p.current.wall, &c.walls[c.wall]) << c.name;
        EXPECT_NEAR(p.current.direction.x, c.reflected.x, 1e-6f) << c.name;
        EXPECT_NEAR(p.current.direction.y, c.reflected.y, 1e-6f) << c.name;
        EXPECT_EQ(p.current.direction.isSet, 1) << c.name;
        // 1 mm off the wall along the new direction
        EXPECT_NEAR(p.current.position.x, c.hit.x + 0.001f * c.reflected.x, 1e-5f) << c.name;
        EXPECT_NEAR(p.current.position.y, c.hit.y + 0.001f * c.reflected.y, 1e-5f) << c.name;
        EXPECT_NEAR(p.current.time, jitter * c.distance / kC, 1e-6 * c.distance / kC) << c.name;
        EXPECT_EQ(p.alive, 1) << c.name;
        EXPECT_EQ(p.stepCount, 1) << c.name;
    }
}

// (1, 0) off the wall from (4, 0) to (6, 3), whose normal is (-3, 2)/sqrt 13, mirrors to
// (1, 0) - 2 (-3/sqrt 13)(-3, 2)/sqrt 13 = (-5, 12)/13 (also the corner case above).
TEST(ParticleStep, MirrorsOffAnInclinedWallByItsNormal)
{
    const std::vector<WallModel> walls = {wallBetween(Pos(4, 0), Pos(6, 3))};
    Particle p = particleAt(Pos(0, 1), Pos(1, 0));  // meets the wall at x = 4 + 2/3
    p.step(walls, kC);
    ASSERT_EQ(p.current.wall, &walls[0]);
    EXPECT_NEAR(p.current.direction.x, -5.0f / 13, 1e-6f);
    EXPECT_NEAR(p.current.direction.y, 12.0f / 13, 1e-6f);
    EXPECT_NEAR(p.current.position.x, 4 + 2.0f / 3 - 0.005f / 13, 1e-5f);
    EXPECT_NEAR(p.current.position.y, 1 + 0.012f / 13, 1e-5f);
}

struct MissCase {
    const char* name;
    std::vector<WallModel> walls;
    Pos direction;
};

TEST(ParticleStep, RayPastEveryWallRunsOneHundredSecondsOfTravel)
{
    const MissCase cases[] = {
        {"no walls", {}, Pos(1, 0)},
        {"no walls, oblique", {}, Pos(0.6f, -0.8f)},
        {"just short of the wall's end", {wallBetween(Pos(4, 0.001f), Pos(4, 3))}, Pos(1, 0)},
        {"wall behind", {wallBetween(Pos(-4, -1), Pos(-4, 1))}, Pos(1, 0)},
        {"collinear wall", {wallBetween(Pos(2, 0), Pos(5, 0))}, Pos(1, 0)},
        {"zero-length wall on the ray", {wallBetween(Pos(3, 0), Pos(3, 0))}, Pos(1, 0)},
    };
    uint64_t seed = 7;
    for (const MissCase& c : cases) {
        Particle p = particleAt(Pos(0, 0), c.direction);
        const double jitter = stepOnce(p, c.walls, kC, ++seed);
        EXPECT_EQ(p.current.wall, nullptr) << c.name;
        EXPECT_EQ(p.current.direction.x, c.direction.x) << c.name;
        EXPECT_EQ(p.current.direction.y, c.direction.y) << c.name;
        // the ray's end: the distance sound travels in 100 s
        EXPECT_NEAR(p.current.position.x, c.direction.x * kC * 100, 0.01f) << c.name;
        EXPECT_NEAR(p.current.position.y, c.direction.y * kC * 100, 0.01f) << c.name;
        EXPECT_EQ(p.current.position.isSet, 1) << c.name;
        EXPECT_NEAR(p.current.time, jitter * 100, 1e-4) << c.name;
        EXPECT_GE(p.current.time, 90.0f) << c.name;
        EXPECT_LT(p.current.time, 110.0f) << c.name;
        EXPECT_EQ(p.alive, 1) << c.name << ": a first miss leaves it alive";
    }
}

TEST(ParticleStep, JitterFactorCoversNinetyToOneHundredTenPercent)
{
    const std::vector<WallModel> none;
    seedRandom(2024);
    float lowest = 2, highest = 0;
    for (int i = 0; i < 2000; ++i) {
        Particle p = particleAt(Pos(0, 0), Pos(0, 1));
        p.step(none, kC);
        const float factor = p.current.time / 100;
        ASSERT_GE(factor, 0.9f - 1e-6f);
        ASSERT_LT(factor, 1.1f + 1e-6f);
        lowest = std::min(lowest, factor);
        highest = std::max(highest, factor);
    }
    EXPECT_LT(lowest, 0.905f);
    EXPECT_GT(highest, 1.095f);
}

TEST(ParticleStep, SpeedOfSoundScalesTheRayAndTheTime)
{
    const std::vector<WallModel> walls = {wallBetween(Pos(6, -1), Pos(6, 1))};
    for (float c : {100.0f, 343.0f, 1500.0f}) {
        Particle hit = particleAt(Pos(0, 0), Pos(1, 0));
        const double hitJitter = stepOnce(hit, walls, c, 55);
        EXPECT_NEAR(hit.current.time, hitJitter * 6 / c, 1e-6 * 6 / c) << c;
        Particle miss = particleAt(Pos(0, 0), Pos(-1, 0));
        stepOnce(miss, walls, c, 56);
        EXPECT_NEAR(miss.current.position.x, -c * 100, 1e-6f * c * 100) << c;
    }
}

// --- step: state carried along ---

TEST(ParticleStep, CopiesTheCurrentStateIntoTheStartAndAddsToTheTime)
{
    const std::vector<WallModel> walls = {wallBetween(Pos(2, -1), Pos(2, 1)), wallBetween(Pos(-1, 1), Pos(-1, -1))};
    Particle p = particleAt(Pos(0, 0), Pos(1, 0));
    p.current.width = 0.7f;
    p.current.spread = 0.2f;
    const double first = stepOnce(p, walls, kC, 3);
    EXPECT_EQ(p.start.position.x, 0.0f);
    EXPECT_EQ(p.start.direction.x, 1.0f);
    EXPECT_EQ(p.start.wall, nullptr);
    EXPECT_EQ(p.start.width, 0.7f);
    EXPECT_EQ(p.start.spread, 0.2f);
    EXPECT_EQ(p.start.time, 0.0f);
    EXPECT_EQ(p.current.width, 0.7f);  // the simulation, not the step, writes the width

    const float timeAtWall = p.current.time;
    const double second = stepOnce(p, walls, kC, 4);
    EXPECT_EQ(p.start.wall, &walls[0]);
    EXPECT_EQ(p.start.time, timeAtWall);
    EXPECT_NEAR(p.start.position.x, 1.999f, 1e-5f);
    EXPECT_EQ(p.start.direction.x, -1.0f);
    ASSERT_EQ(p.current.wall, &walls[1]);
    // from 1 mm off x = 2 back to x = -1
    EXPECT_NEAR(p.current.time, first * 2 / kC + second * 2.999 / kC, 1e-6 * 5 / kC);
    EXPECT_EQ(p.stepCount, 2);
}

struct SkipCase {
    const char* name;
    int sittingOn;  // index of the wall the particle sits on, -1 for none
    int expectedWall;
    float expectedX;  // of the hit point
};

// Walls A (x = 0), a copy of A, and B (x = 3); the particle sits exactly on x = 0.
TEST(ParticleStep, SkipsOnlyTheWallItSitsOn)
{
    const WallModel a = wallBetween(Pos(0, -1), Pos(0, 1));
    const std::vector<WallModel> walls = {a, a, wallBetween(Pos(3, -1), Pos(3, 1))};
    const SkipCase cases[] = {
        {"on the first copy: the second copy is still hit at distance 0", 0, 1, 0.0f},
        {"on the second copy: the first copy is hit at distance 0", 1, 0, 0.0f},
        {"on the far wall: the touching one is hit", 2, 1, 0.0f},
        {"on no wall: the later of the touching copies is hit", -1, 1, 0.0f},
    };
    for (const SkipCase& c : cases) {
        Particle p = particleAt(Pos(0, 0), Pos(1, 0));
        p.current.wall = c.sittingOn < 0 ? nullptr : &walls[c.sittingOn];
        p.step(walls, kC);
        EXPECT_EQ(p.current.wall, &walls[c.expectedWall]) << c.name;
        EXPECT_NEAR(p.current.position.x, c.expectedX - 0.001f, 1e-6f) << c.name;
        EXPECT_LT(p.current.time, 1e-6f) << c.name;
    }
    // Without its copies, a particle on A reaches B.
    const std::vector<WallModel> pair = {a, walls[2]};
    Particle p = particleAt(Pos(0, 0), Pos(1, 0));
    p.current.wall = &pair[0];
    p.step(pair, kC);
    EXPECT_EQ(p.current.wall, &pair[1]);
    EXPECT_NEAR(p.current.position.x, 2.999f, 1e-5f);
}

// --- step: leaving the room ---

TEST(ParticleStep, SecondMissInARowKillsTheParticle)
{
    const std::vector<WallModel> none;
    Particle p = particleAt(Pos(0, 0), Pos(1, 0));
    p.step(none, kC);
    EXPECT_EQ(p.alive, 1);
    p.step(none, kC);
    EXPECT_EQ(p.alive, 0);
    EXPECT_EQ(p.stepCount, 2);
    p.step(none, kC);  // dead particles keep being stepped and stay dead
    EXPECT_EQ(p.alive, 0);
    EXPECT_EQ(p.stepCount, 3);
}

TEST(ParticleStep, MissAfterAHitLeavesItAliveUntilTheNextMiss)
{
    const std::vector<WallModel> walls = {wallBetween(Pos(2, -1), Pos(2, 1))};
    Particle p = particleAt(Pos(0, 0), Pos(1, 0));
    p.step(walls, kC);
    ASSERT_EQ(p.current.wall, &walls[0]);
    p.step(walls, kC);  // back out of the open side
    EXPECT_EQ(p.current.wall, nullptr);
    EXPECT_EQ(p.alive, 1);
    p.step(walls, kC);
    EXPECT_EQ(p.alive, 0);
}

TEST(ParticleStep, InsideAClosedRoomItStaysAlive)
{
    const std::vector<WallModel> room = box();
    Particle p = particleAt(Pos(0.3f, -0.1f), Pos(0.6f, 0.8f));
    float previousTime = 0;
    for (int i = 0; i < 50; ++i) {
        p.step(room, kC);
        ASSERT_NE(p.current.wall, nullptr) << "step " << i;
        EXPECT_GT(p.current.time, previousTime);
        previousTime = p.current.time;
        // reflections keep the direction a unit vector and the particle inside
        EXPECT_NEAR(dot(p.current.direction, p.current.direction), 1.0f, 1e-5f);
        EXPECT_LT(std::fabs(p.current.position.x), 2.0f);
        EXPECT_LT(std::fabs(p.current.position.y), 2.0f);
    }
    EXPECT_EQ(p.alive, 1);
    EXPECT_EQ(p.stepCount, 50);
}

}  // namespace

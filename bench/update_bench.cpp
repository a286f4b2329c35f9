// What one scene update costs the audio thread that runs it: a pattern bake and an
// atmosphere update, both done under the scene's exclusive lock.
#include "acoustics/atmosphere.h"
#include "patterns/pattern_library.h"

#include <benchmark/benchmark.h>

namespace {

void bakePattern(benchmark::State& state, Pfr* (*lookup)(int), int type)
{
    Pfr pattern = *lookup(type);
    for (auto _ : state) {
        pattern.bake(128, 100, 48000);
        benchmark::DoNotOptimize(pattern.gains.data());
    }
    state.SetLabel(pattern.name);
}

void BM_BakeOmni(benchmark::State& state)
{
    bakePattern(state, sourcePattern, 0);
}
void BM_BakeVoice(benchmark::State& state)
{
    bakePattern(state, sourcePattern, 1);
}
void BM_BakeSm57(benchmark::State& state)
{
    bakePattern(state, micPattern, 1);
}

void BM_AtmosphereUpdate(benchmark::State& state)
{
    Atmosphere air;
    for (auto _ : state) {
        air.dirty = 1;
        air.update(128, 48000);
        benchmark::DoNotOptimize(air.airGains.data());
    }
}

}  // namespace

BENCHMARK(BM_BakeOmni)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BakeVoice)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BakeSm57)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AtmosphereUpdate)->Unit(benchmark::kMicrosecond);

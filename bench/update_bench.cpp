// What one scene update costs the audio thread that runs it: a pattern bake and an
// atmosphere update, both done under the scene's exclusive lock; and the first instance's load.
#include "acoustics/atmosphere.h"
#include "dsp/audio_fft.h"
#include "engine/controller.h"
#include "patterns/pattern_library.h"

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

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

struct FirstLoad {
    double plansMs = -1.0;  // preparePlans of the Controller's sizes
    double controllerMs = -1.0;  // then the Controller itself (its own planning finds them made)
};

// The first load of a fresh process with the FFTW wisdom cache at cacheHome, in a child
// process because the plans are process-wide; -1 when the child failed.
FirstLoad firstLoad(const std::string& cacheHome)
{
    FirstLoad load;
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return load;
    const pid_t child = fork();
    if (child == 0) {
        setenv("XDG_CACHE_HOME", cacheHome.c_str(), 1);
        using Clock = std::chrono::steady_clock;
        const auto start = Clock::now();
        audiofft::preparePlans({256, 1024, 8192});
        const auto planned = Clock::now();
        {
            Controller controller;
        }
        FirstLoad times;
        times.plansMs = std::chrono::duration<double, std::milli>(planned - start).count();
        times.controllerMs = std::chrono::duration<double, std::milli>(Clock::now() - planned).count();
        const bool sent = write(pipeFds[1], &times, sizeof times) == static_cast<ssize_t>(sizeof times);
        _exit(sent ? 0 : 1);
    }
    close(pipeFds[1]);
    if (child < 0 || read(pipeFds[0], &load, sizeof load) != static_cast<ssize_t>(sizeof load))
        load = FirstLoad();
    close(pipeFds[0]);
    int status = 0;
    if (child > 0)
        waitpid(child, &status, 0);
    return load;
}

// The first instance of a process without the wisdom file (it measures and writes the file)
// and with it. Run before any other benchmark plans, so the forked children start with no plans.
void BM_FirstControllerWithoutAndWithWisdom(benchmark::State& state)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "velmor-bench-cache-XXXXXX").string();
    if (mkdtemp(&pattern[0]) == nullptr) {
        state.SkipWithError("no temporary directory");
        return;
    }
    const std::string cacheHome = pattern;
    FirstLoad without, with;
    for (auto _ : state) {
        std::filesystem::remove_all(std::filesystem::path(cacheHome) / "velmor");
        without = firstLoad(cacheHome);
        with = firstLoad(cacheHome);
    }
    std::filesystem::remove_all(cacheHome);
    state.counters["without_wisdom_ms"] = without.plansMs + without.controllerMs;
    state.counters["with_wisdom_ms"] = with.plansMs + with.controllerMs;
    std::printf("first_controller_ms: without_wisdom %.1f (plans %.1f) with_wisdom %.1f (plans %.1f)\n",
                without.plansMs + without.controllerMs, without.plansMs, with.plansMs + with.controllerMs,
                with.plansMs);
}

}  // namespace

BENCHMARK(BM_FirstControllerWithoutAndWithWisdom)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BakeOmni)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BakeVoice)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BakeSm57)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AtmosphereUpdate)->Unit(benchmark::kMicrosecond);

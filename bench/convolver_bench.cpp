// Convolution benchmark: the project's two-stage convolver against zita-convolver on one
// pinned core, steady and with the engine's restarts; prints costs, cross-checks and goals.
#include "dsp/audio_fft.h"
#include "dsp/two_stage_fft_convolver.h"
#include "pin_cpu.h"

#include <zita-convolver.h>

#include <dirent.h>
#include <malloc.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Runs a 360000-sample noise response over noise input through two convolvers, timing block by
// block, and ends with a table, accuracy checks and PASS or MISS lines. main pins the thread first
// and makes the signals once, then for each block size builds a list of cases and runs them in
// turn. A run fills a Result, and the cheapest run of a case is kept with its output. Those kept
// outputs are compared with one another and with an exact sum, so the checks cover the very runs
// whose times are shown. Pinning has to come before the first zita setup, because threads take
// their mask from their creator.
constexpr double kRate = 48000.0;
constexpr size_t kIrLen = 360000;
constexpr size_t kHeadBlock = 512;  // the engine's layout
constexpr size_t kTailBlock = 4096;
// Counted in samples: 12000 / 48000 is 0.25 s. It also sets the least length of the warm-up.
constexpr size_t kRestartPeriod = 12000;  // 0.25 s, as the engine restarts
constexpr int32_t kRestartCrossfade = 9600;
constexpr size_t kCompareFrom = 4800;  // skip the first 0.1 s of each output in comparisons
constexpr double kGoalRatio = 0.8;
constexpr double kGoalRestart = 2.5;
constexpr double kGoalWorstMs = 0.5;

struct Options {
    double seconds = 10.0;
    bool quick = false;
    int cpu = -1;
    int repeat = 5;
    size_t onlyBlock = 0;  // 0: all
    bool zita = true;
    bool steady = true;  // the project's steady cases
    bool restart = true;  // the project's restart cases
};

// A fixed generator, so every run and every library version sees the same signals.
struct Noise {
    uint64_t s;
    explicit Noise(uint64_t seed) : s(seed) { }
    float next()  // uniform in [-1, 1)
    {
        // The state is a plain counter with an odd step, so it passes through all 2^64 values
        // before repeating and a seed of 0 works too. The mixing below touches only the copy z.
        s += 0x9E3779B97F4A7C15ull;
        uint64_t z = s;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        // The top 24 bits give 0 to 16777215. Divided by 2^23 and less 1, that is -1 to 1 - 2^-23
        // in steps a float holds exactly, so the cast cannot round up to 1.
        return static_cast<float>(static_cast<double>(z >> 40) / 8388608.0 - 1.0);
    }
};

struct Memory {
    double heap = 0;  // bytes allocated through malloc, mapped chunks included
    double rss = 0;  // resident bytes
};

// A snapshot of the whole process, meaningful as the difference of two calls around a setup. If
// statm cannot be opened or read, rss stays 0.
Memory memoryNow()
{
    Memory m;
    const struct mallinfo2 info = mallinfo2();
    m.heap = static_cast<double>(info.uordblks + info.hblkhd);
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        // The first two fields of statm are total and resident size in pages, hence the product
        // with the page size.
        unsigned long size = 0, resident = 0;
        if (std::fscanf(f, "%lu %lu", &size, &resident) == 2)
            m.rss = static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
        std::fclose(f);
    }
    return m;
}

// CPU of every thread of the process, so zita's workers count as well.
double processCpuSeconds()
{
    timespec ts {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

// A run that returns early leaves ok false but has its name and block, so it can still be printed
// as failed. The two rates below divide by audio and are meant for results with ok set.
struct Result {
    std::string name;
    size_t block = 0;
    bool ok = false;
    double cpu = 0;  // CPU seconds of the timed run
    double audio = 0;  // audio seconds of the timed run
    double worstMs = 0;
    double p999Ms = 0;
    double medianMs = 0;
    double heapBytes = 0;
    double rssBytes = 0;
    // Not set by the run itself: keepCheaper in main carries it from run to run.
    double cpuMax = 0;  // the dearest of the repeated runs
    std::vector<float> out;

    double cpuPerAudio() const { return cpu / audio; }
    // For example 0.01 CPU seconds per audio second is 1e9 * 0.01 / 48000, about 208 ns per
    // sample.
    double nsPerSample() const { return 1e9 * cpu / (audio * kRate); }
};

// Sorts the caller's vector in place, so the order in time is gone afterwards. With no blocks the
// figures stay 0.
void summariseBlocks(Result& r, std::vector<double>& blockSeconds)
{
    if (blockSeconds.empty())
        return;
    std::sort(blockSeconds.begin(), blockSeconds.end());
    const size_t n = blockSeconds.size();
    // The nearest-rank percentile, less 1 for the index. 7500 blocks give ceil(7492.5) - 1 = 7492,
    // with seven dearer blocks above it. Below 1000 blocks the rank equals n, so p99.9 is the
    // worst block: 938 blocks give index 937.
    const size_t i999 = std::min(n - 1, static_cast<size_t>(std::ceil(0.999 * static_cast<double>(n))) - 1);
    r.worstMs = 1e3 * blockSeconds.back();
    r.p999Ms = 1e3 * blockSeconds[i999];
    // With an even count this is the upper of the two middle values, not their mean.
    r.medianMs = 1e3 * blockSeconds[n / 2];
}

// The next multiple of block, which must not be 0: 480000 becomes 480256 for 512 and 480249 for
// 441. The run loops rely on it, as they step by whole blocks and would otherwise write past the
// output.
size_t roundUp(size_t n, size_t block)
{
    return (n + block - 1) / block * block;
}

// The warm-up feeds silence, which leaves a convolver's state as it was: outputs still
// start from a clean history, but caches, pages and plans are warm for the timed run.
size_t warmupSamples(size_t block)
{
    // For 512 this is 24 blocks or 12288 samples, three times the tail block; for 441 it is 28
    // blocks or 12348 samples.
    return roundUp(kRestartPeriod, block);
}

// What the laid-out convolver holds: input spectra, the IR partition buffers with their
// spares, running sums, sample buffers and scratch.
double layoutBytes(const fftconvolver::TwoStageFFTConvolver& c)
{
    return static_cast<double>(c.heapBytes());
}

// Builds a fresh convolver, so no state passes from one run to the next. With restart set, the
// crossfades and response updates are timed together with the processing. layout may be null.
Result runVelmor(size_t block, bool restart, std::vector<float>& ir, const std::vector<float>& x, double seconds,
                 double* layout)
{
    Result r;
    r.block = block;
    r.name = restart ? "velmor restart/0.25s" : "velmor steady";
    const size_t samples = roundUp(static_cast<size_t>(seconds * kRate), block);
    // The output and the helper buffers are allocated before the first memory snapshot, so the
    // heap difference leaves them out. Filling the output also touches its pages before the timed
    // loop.
    r.out.assign(samples, 0.0f);
    std::vector<float> zeros(block, 0.0f), scratch(block, 0.0f);
    std::vector<double> blockSeconds;
    blockSeconds.reserve(samples / block);

    const Memory before = memoryNow();
    auto c = std::make_unique<fftconvolver::TwoStageFFTConvolver>();
    if (!c->init(kHeadBlock, kTailBlock, ir.data(), ir.size())) {
        std::printf("velmor init failed for block %zu\n", block);
        return r;
    }
    // The whole response goes in as one range and the crossfade is ended before anything is timed,
    // so both kinds of run start from the same settled state.
    c->updateIRRange(ir.data(), ir.size(), 0, static_cast<int32_t>(ir.size()));
    c->endCrossfade();
    const Memory after = memoryNow();
    r.heapBytes = after.heap - before.heap;
    r.rssBytes = after.rss - before.rss;
    if (layout)
        *layout = layoutBytes(*c);

    for (size_t i = 0; i < warmupSamples(block); i += block)
        c->process(zeros.data(), scratch.data(), block);

    // The first restart falls one period into the run, not at its start, so a run of less than
    // 0.25 s has none.
    size_t nextRestart = kRestartPeriod;
    size_t irPos = ir.size();  // nothing to bring in until the first restart
    const double cpu0 = processCpuSeconds();
    for (size_t pos = 0; pos < samples; pos += block) {
        const auto t0 = std::chrono::steady_clock::now();
        if (restart) {
            // Restarts happen at the first block boundary at or after the due time. With 441 that
            // is position 12348 for the one due at 12000, and 24255 for 24000.
            if (pos >= nextRestart) {
                c->startCrossfade(kRestartCrossfade);  // what the engine does every 0.25 s
                irPos = 0;
                // Advances from the due time, not from pos, so the rounding to blocks does not add
                // up over the run.
                nextRestart += kRestartPeriod;
            }
            // After a restart the response comes in one block per block processed, starting in the
            // same block. With 512, restarts at 12288 and 24064 are 23 blocks apart, so 11776
            // samples come in before irPos returns to 0. The end of the response is not reached,
            // and the range passed stays inside it.
            if (irPos < ir.size()) {
                c->updateIRRange(ir.data(), ir.size(), static_cast<int32_t>(irPos), static_cast<int32_t>(block));
                irPos += block;
            }
        }
        c->process(x.data() + pos, r.out.data() + pos, block);
        const auto t1 = std::chrono::steady_clock::now();
        // Outside the span from t0 to t1, and the vector was reserved for the full count, so
        // storing a time does not allocate.
        blockSeconds.push_back(std::chrono::duration<double>(t1 - t0).count());
    }
    r.cpu = processCpuSeconds() - cpu0;
    r.audio = static_cast<double>(samples) / kRate;
    summariseBlocks(r, blockSeconds);
    r.ok = true;
    return r;
}

// Every thread of the process, zita's workers among them, must share the single-core mask.
void reportThreadPinning(const char* what)
{
    // Reports once per process, for the first zita case whose setup succeeds. It is called after
    // start_process, when the workers exist.
    static bool reported = false;
    if (reported)
        return;
    reported = true;
    int threads = 0, pinned = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        // The task directory has an entry per thread, named by its thread id, which
        // sched_getaffinity accepts. The entries starting with a dot are the directory links.
        while (dirent* entry = readdir(dir)) {
            if (entry->d_name[0] == '.')
                continue;
            ++threads;
            cpu_set_t set;
            CPU_ZERO(&set);
            if (sched_getaffinity(static_cast<pid_t>(std::atoi(entry->d_name)), sizeof(set), &set) == 0 &&
                CPU_COUNT(&set) == 1)
                ++pinned;
        }
        closedir(dir);
    }
    std::printf("(%s: %d threads in the process, %d of them on one core)\n", what, threads, pinned);
}

// Follows the same course as runVelmor, with buffers first, then setup between the snapshots,
// warm-up and timed loop, so that the figures of both can be set side by side.
Result runZita(size_t block, uint32_t maxPart, std::vector<float>& ir, const std::vector<float>& x, double seconds)
{
    Result r;
    r.block = block;
    r.name = "zita " + std::to_string(block) + "/" + std::to_string(maxPart);
    const size_t samples = roundUp(static_cast<size_t>(seconds * kRate), block);
    r.out.assign(samples, 0.0f);
    std::vector<double> blockSeconds;
    blockSeconds.reserve(samples / block);

    const Memory before = memoryNow();
    auto z = std::make_unique<Convproc>();
    // FFTW's measuring mode times candidate plans to choose one, which is slow; that cost falls in
    // the setup and not in the timed loop.
    z->set_options(Convproc::OPT_FFTW_MEASURE | Convproc::OPT_VECTOR_MODE);
    const uint32_t b = static_cast<uint32_t>(block);
    // One input, one output and room for the whole response. The processing quantum and the
    // smallest partition are both the block size, and maxPart limits the largest partition.
    int rc = z->configure(1, 1, static_cast<uint32_t>(ir.size()), b, b, maxPart, 1.0f);
    if (rc == 0)
        rc = z->impdata_create(0, 0, 1, ir.data(), 0, static_cast<int32_t>(ir.size()));
    // Its worker threads are created here and inherit the process's single-core mask.
    if (rc == 0)
        rc = z->start_process(0, SCHED_OTHER);
    // The setup steps form a chain: after the first nonzero code the later ones are skipped, and
    // that code is printed.
    if (rc != 0) {
        std::printf("%s: zita setup failed (%d)\n", r.name.c_str(), rc);
        return r;
    }
    const Memory after = memoryNow();
    r.heapBytes = after.heap - before.heap;
    r.rssBytes = after.rss - before.rss;
    reportThreadPinning(r.name.c_str());

    // Sync mode: each cycle waits for the workers, so running faster than real time
    // never counts as late, and the workers' share is in the block that waits for it.
    bool failed = false;
    for (size_t i = 0; i < warmupSamples(block); i += block) {
        std::memset(z->inpdata(0), 0, sizeof(float) * block);
        z->process(true);
    }
    const double cpu0 = processCpuSeconds();
    for (size_t pos = 0; pos < samples; pos += block) {
        const auto t0 = std::chrono::steady_clock::now();
        // The copies into and out of zita's own buffers are timed too, since its interface takes
        // and gives samples that way, while the project's convolver works on the caller's arrays.
        std::memcpy(z->inpdata(0), x.data() + pos, sizeof(float) * block);
        const int flags = z->process(true);
        std::memcpy(r.out.data() + pos, z->outdata(0), sizeof(float) * block);
        const auto t1 = std::chrono::steady_clock::now();
        blockSeconds.push_back(std::chrono::duration<double>(t1 - t0).count());
        // One bad cycle marks the whole run as failed, but the loop goes on to the end so that the
        // shutdown below is the same in both cases.
        if (flags != 0 || z->state() != Convproc::ST_PROC)
            failed = true;
    }
    r.cpu = processCpuSeconds() - cpu0;
    r.audio = static_cast<double>(samples) / kRate;
    summariseBlocks(r, blockSeconds);

    // This asks the workers to stop; check_stop is then polled every millisecond until they have,
    // because cleanup releases what they work on.
    z->stop_process();
    while (!z->check_stop())
        usleep(1000);
    z->cleanup();
    if (failed)
        std::printf("%s: zita reported late cycles or stopped\n", r.name.c_str());
    // A failed run is ignored by keepCheaper, so its times cannot become the best of the case.
    r.ok = !failed;
    return r;
}

// The range end may lie past the vector, which also bounds the loop. An empty range gives 0.
double peakAbs(const std::vector<float>& v, size_t from, size_t to)
{
    double p = 0;
    for (size_t i = from; i < to && i < v.size(); ++i)
        p = std::max(p, std::fabs(static_cast<double>(v[i])));
    return p;
}

// max |b[n + lag] - a[n]| over [from, to)
double maxDiff(const std::vector<float>& a, const std::vector<float>& b, size_t lag, size_t from, size_t to)
{
    double d = 0;
    for (size_t n = from; n < to && n + lag < b.size() && n < a.size(); ++n)
        d = std::max(d, std::fabs(static_cast<double>(b[n + lag]) - static_cast<double>(a[n])));
    return d;
}

// zita delays its output; the lag that makes a short window match best is its latency.
size_t findLag(const std::vector<float>& reference, const std::vector<float>& delayed, size_t maxLag)
{
    const size_t window = 8192;
    size_t best = 0;
    double bestDiff = INFINITY;
    for (size_t lag = 0; lag <= maxLag; ++lag) {
        const double d = maxDiff(reference, delayed, lag, kCompareFrom, kCompareFrom + window);
        if (d < bestDiff) {
            bestDiff = d;
            best = lag;
        }
    }
    return best;
}

// Exact output samples, summed in double from the signals, at a few places.
double directCheck(const std::vector<float>& out, size_t lag, const std::vector<float>& ir, const std::vector<float>& x,
                   double peak)
{
    // The count of undelayed samples that still have a partner in out once the lag is added.
    const size_t usable = out.size() > lag ? out.size() - lag : 0;
    if (usable <= kCompareFrom || peak <= 0)
        return NAN;
    double worst = 0;
    const int points = 12;
    for (int p = 0; p < points; ++p) {
        // Spreads the points evenly with both ends included: p = 0 gives 4800 and p = 11 gives
        // usable - 1. Multiplying before dividing keeps the integer rounding below one sample.
        const size_t n = kCompareFrom + (usable - kCompareFrom - 1) * static_cast<size_t>(p) / (points - 1);
        double y = 0;
        // The input before sample 0 is silence, so early sums are shorter: n = 4800 adds 4801
        // products, while from n = 359999 on all 360000 count.
        const size_t kMax = std::min(n, ir.size() - 1);
        for (size_t k = 0; k <= kMax; ++k)
            y += static_cast<double>(ir[k]) * static_cast<double>(x[n - k]);
        worst = std::max(worst, std::fabs(static_cast<double>(out[n + lag]) - y));
    }
    return worst / peak;
}

void printRow(const Result& r)
{
    if (!r.ok) {
        std::printf("%-22s %5zu  (failed)\n", r.name.c_str(), r.block);
        return;
    }
    // The spread compares the dearest run with the cheapest: 0.23 s against 0.20 s prints 15%.
    // Megabytes here are 2^20 bytes.
    std::printf("%-22s %5zu  %9.5f  %6.0f%%  %9.1f  %8.3f  %8.3f  %8.3f  %8.2f  %8.2f\n", r.name.c_str(), r.block,
                r.cpuPerAudio(), 100.0 * (r.cpuMax / r.cpu - 1.0), r.nsPerSample(), r.worstMs, r.p999Ms, r.medianMs,
                r.heapBytes / 1048576.0, r.rssBytes / 1048576.0);
}

const char* verdict(bool pass)
{
    return pass ? "PASS" : "MISS";
}

// A negative number means the core the thread is on now, or core 0 if that cannot be found out.
// The line is printed only after pinning succeeded.
bool pinToCore(int cpu)
{
    if (cpu < 0)
        cpu = sched_getcpu();
    if (cpu < 0)
        cpu = 0;
    if (!pinThreadToCpu(cpu))
        return false;
    std::printf("pinned to cpu %d\n", cpu);
    return true;
}

void usage(const char* argv0)
{
    std::printf("usage: %s [--quick] [--seconds S] [--repeat N] [--cpu N] [--block B] [--no-zita]\n"
                "       [--mode steady|restart]\n"
                "  --quick      1 s of audio per case, one run each (smoke run)\n"
                "  --seconds S  audio seconds per case (default 10)\n"
                "  --repeat N   runs per case, the one with the least CPU is kept (default 5)\n"
                "  --cpu N      core to pin to (default: the current one)\n"
                "  --block B    only this block size (for profiling)\n"
                "  --no-zita    only the project's convolver (for profiling)\n"
                "  --mode M     only the project's steady or restart cases (for profiling)\n",
                argv0);
}

}  // namespace

int main(int argc, char** argv)
{
    Options opt;
    // Options apply in the order given, so "--quick --seconds 3" runs 3 s once, while "--seconds 3
    // --quick" runs 1 s. An option whose value is missing falls through to the usage text.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--quick") {
            opt.quick = true;
            opt.seconds = 1.0;
            opt.repeat = 1;
        } else if (a == "--repeat" && i + 1 < argc) {
            opt.repeat = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--block" && i + 1 < argc) {
            opt.onlyBlock = static_cast<size_t>(std::atoi(argv[++i]));
        } else if (a == "--no-zita") {
            opt.zita = false;
        } else if (a == "--mode" && i + 1 < argc) {
            const std::string m = argv[++i];
            // Both flags are assigned from the word, so the last --mode given decides. zita's
            // cases are not affected.
            opt.steady = m == "steady";
            opt.restart = m == "restart";
        } else if (a == "--seconds" && i + 1 < argc) {
            opt.seconds = std::max(0.1, std::atof(argv[++i]));
        } else if (a == "--cpu" && i + 1 < argc) {
            opt.cpu = std::atoi(argv[++i]);
        } else {
            usage(argv[0]);
            // Asking for help exits with 0, an unknown or incomplete option with 2.
            return a == "--help" || a == "-h" ? 0 : 2;
        }
    }

    // Before any thread exists: zita's workers inherit this mask.
    pinToCore(opt.cpu);

    // One generator serves both signals, the response first, so a change of kIrLen also changes
    // the input. A longer --seconds only appends to the same input.
    Noise noise(0x5EEDu);
    std::vector<float> ir(kIrLen);
    // ln 1000 is about 6.908, so tau is about 52115 samples: the envelope is 0.0316 (-30 dB)
    // halfway and reaches 0.001 at the end.
    const double tau = static_cast<double>(kIrLen) / std::log(1000.0);  // -60 dB at the end
    for (size_t k = 0; k < kIrLen; ++k)
        ir[k] = 0.5f * noise.next() * static_cast<float>(std::exp(-static_cast<double>(k) / tau));
    // Set after the loop, so sample 0 still uses up its noise value and the rest of the sequence
    // stays as it is.
    ir[0] = 1.0f;
    // The runs round their length up to a whole block, at most 1023 samples more than asked for;
    // the extra 2048 keep those reads inside the vector.
    std::vector<float> x(static_cast<size_t>(opt.seconds * kRate) + 2048);
    for (float& v : x)
        v = 0.25f * noise.next();

    std::printf("IR %zu samples, %.1f s of noise per case at %.0f Hz, project layout %zu/%zu\n", kIrLen, opt.seconds,
                kRate, kHeadBlock, kTailBlock);
    // Called ahead of the first case so that this work is not charged to it. 1024 and 8192 are
    // twice the head and tail blocks.
    audiofft::preparePlans({256, 1024, 8192});

    const size_t zitaBlocks[] = {64, 128, 256, 512, 1024};  // zita needs a power of two
    std::vector<Result> steady;  // velmor steady, by block
    std::vector<Result> restart;  // velmor restart, by block
    double layout = 0;

    std::printf("runs per case: %d, the one with the least CPU shown (spread: how much dearer the dearest was)\n"
                "cpu/audio and ns/sample: process CPU, all threads; worst, p99.9, p50: wall time per block\n"
                "heap: bytes the setup allocated (mallinfo2); rss: resident growth, low when freed pages are reused\n",
                opt.repeat);
    std::printf("\n%-22s %5s  %9s  %7s  %9s  %8s  %8s  %8s  %8s  %8s\n", "case", "block", "cpu/audio", "spread",
                "ns/sample", "worst ms", "p99.9 ms", "p50 ms", "heap MB", "rss MB");
    // A busy machine only ever adds time, so the cheapest run is the closest to the code's cost.
    auto keepCheaper = [](Result& best, Result r) {
        if (!r.ok)
            return;
        // Taken before best is replaced, because the new result arrives with cpuMax 0. Runs of
        // 0.23, 0.20 and 0.22 s end with cpu 0.20 and cpuMax 0.23.
        const double dearest = std::max(best.cpuMax, r.cpu);
        if (!best.ok || r.cpu < best.cpu)
            best = std::move(r);
        best.cpuMax = dearest;
    };
    auto wanted = [&](size_t block) { return opt.onlyBlock == 0 || opt.onlyBlock == block; };
    std::vector<Result> zita;
    // 441 is no power of two, so it gets no zita case and shows the project's convolver alone at
    // such a size.
    for (size_t block : {size_t(64), size_t(128), size_t(256), size_t(512), size_t(1024), size_t(441)}) {
        if (!wanted(block))
            continue;
        // One block size's cases take turns, so their ratios see the same machine load.
        struct Case {
            // Starts out with just a name and a block, so a case whose runs all fail still prints
            // its row as failed.
            Result best;
            std::function<Result()> run;
        };
        std::vector<Case> cases;
        auto add = [&](std::string name, std::function<Result()> run) {
            Case c;
            c.best.name = std::move(name);
            c.best.block = block;
            c.run = std::move(run);
            cases.push_back(std::move(c));
        };
        if (opt.steady)
            add("velmor steady", [&, block] { return runVelmor(block, false, ir, x, opt.seconds, &layout); });
        if (opt.restart)
            add("velmor restart/0.25s", [&, block] { return runVelmor(block, true, ir, x, opt.seconds, &layout); });
        // Decides whether the two zita cases, one for each largest partition size, are added for
        // this block.
        const bool zitaBlock = std::find(std::begin(zitaBlocks), std::end(zitaBlocks), block) != std::end(zitaBlocks);
        for (uint32_t maxPart : {4096u, 8192u})
            if (opt.zita && zitaBlock)
                add("zita " + std::to_string(block) + "/" + std::to_string(maxPart),
                    [&, block, maxPart] { return runZita(block, maxPart, ir, x, opt.seconds); });
        for (int i = 0; i < opt.repeat; ++i)
            for (Case& c : cases)
                keepCheaper(c.best, c.run());
        // Placeholders with ok false: if --mode leaves a kind out, they take its place in the
        // lists and the later loops skip them.
        Result s, r;
        s.block = r.block = block;
        for (Case& c : cases) {
            printRow(c.best);
            // Successful results carry the name set in runVelmor, not the one passed to add, so
            // the strings in all three places must agree. Printing comes first, since the move
            // empties the result.
            if (c.best.name == "velmor steady")
                s = std::move(c.best);
            else if (c.best.name == "velmor restart/0.25s")
                r = std::move(c.best);
            else
                zita.push_back(std::move(c.best));
        }
        std::fflush(stdout);
        // Both lists grow together, so steady[i] and restart[i] belong to the same block size; the
        // restart goal depends on that.
        steady.push_back(std::move(s));
        restart.push_back(std::move(r));
    }
    std::printf("velmor layout: %.2f MB per convolver (spectra, IR partitions and spares, buffers)\n",
                layout / 1048576.0);

    // Cross-checks: the same linear convolution from silence, zita shifted by the latency found.
    std::printf("\ncross-checks (max abs difference / peak output, from %.2f s):\n", kCompareFrom / kRate);
    // Points into steady, which must not grow from here on. It stays null when 512 was not among
    // the blocks run.
    const Result* v512 = nullptr;
    for (const Result& s : steady)
        if (s.block == 512)
            v512 = &s;
    for (size_t i = 0; i < steady.size(); ++i) {
        const Result& s = steady[i];
        if (!s.ok)
            continue;
        // Restart outputs are not compared: each 0.25 s brings only the IR's start in again.
        const double peak = peakAbs(s.out, kCompareFrom, s.out.size());
        std::printf("  velmor %4zu vs direct sum: %.2e\n", s.block, directCheck(s.out, 0, ir, x, peak));
        if (v512 && &s != v512) {
            // Rounding makes the lengths differ, 480000 samples for 64 and 480256 for 512 at 10 s,
            // so the shorter one sets the end.
            const size_t to = std::min(s.out.size(), v512->out.size());
            std::printf("  velmor %4zu vs velmor 512: %.2e\n", s.block,
                        maxDiff(v512->out, s.out, 0, kCompareFrom, to) / peak);
        }
    }
    for (const Result& z : zita) {
        // zita's output needs the steady result of the same block as its reference, so with --mode
        // restart these lines are left out.
        const Result* s = nullptr;
        for (const Result& c : steady)
            if (c.block == z.block)
                s = &c;
        if (!z.ok || !s || !s->ok)
            continue;
        const size_t lag = findLag(s->out, z.out, 4 * z.block);
        // Ends the range where the shifted output ends: 480256 samples with a lag of 512 would
        // give 479744.
        const size_t to = z.out.size() > lag ? z.out.size() - lag : 0;
        const double peak = peakAbs(s->out, kCompareFrom, to);
        std::printf("  %-14s latency %4zu, vs velmor %4zu: %.2e, vs direct sum: %.2e\n", z.name.c_str(), lag, z.block,
                    maxDiff(s->out, z.out, lag, kCompareFrom, to) / peak, directCheck(z.out, lag, ir, x, peak));
    }

    // Goals.
    double ratio = NAN;
    // The ratio stays NaN unless both 512 cases succeeded, for instance with --no-zita. A
    // comparison with NaN is false, so the goal then prints MISS.
    for (const Result& z : zita)
        if (z.block == 512 && z.name == "zita 512/4096" && z.ok && v512 && v512->ok)
            ratio = v512->cpu / z.cpu * (z.audio / v512->audio);
    std::printf("\ngoals:\n");
    std::printf("  velmor/zita CPU at 512 (zita 512/4096) <= %.2f: %.3f %s\n", kGoalRatio, ratio,
                verdict(ratio <= kGoalRatio));
    for (size_t i = 0; i < steady.size(); ++i) {
        if (!steady[i].ok || !restart[i].ok)
            continue;
        // CPU of the restart case relative to the steady one: 0.009 against 0.004 gives 2.25,
        // within the limit of 2.5.
        const double f = restart[i].cpuPerAudio() / steady[i].cpuPerAudio();
        std::printf("  restart every 0.25 s <= %.1f x steady, block %4zu: %.2f %s\n", kGoalRestart, steady[i].block, f,
                    verdict(f <= kGoalRestart));
    }
    // Pointers, because a braced list of the vectors themselves would copy the stored outputs.
    for (const std::vector<Result>* set : {&steady, &restart})
        for (const Result& r : *set)
            if (r.ok)
                std::printf("  worst block <= %.1f ms, %-20s %4zu: %.3f ms %s\n", kGoalWorstMs, r.name.c_str(), r.block,
                            r.worstMs, verdict(r.worstMs <= kGoalWorstMs));
    // One channel: a 360000-sample convolver at 512/4096 holding its response, and the response.
    double channel = layout;
    // Still 0 when no run of the project's convolver got through its setup, as when --block names
    // a size not in the list. A convolver is then built with the same sizes just to be measured.
    if (channel == 0) {
        fftconvolver::TwoStageFFTConvolver c;
        c.init(kHeadBlock, kTailBlock, ir.data(), ir.size());
        c.updateIRRange(ir.data(), ir.size(), 0, static_cast<int32_t>(ir.size()));
        channel = layoutBytes(c);
    }
    // The response adds 4 * 360000 = 1440000 bytes, 1.44 in the unit printed below.
    channel += static_cast<double>(sizeof(float) * kIrLen);
    std::printf("channel_mb: %.2f\n", channel / 1e6);  // 10^6 bytes, the unit of the 8 MB budget
    std::printf("ratio_vs_zita_512: %.3f\n", ratio);
    // Missed goals show in the printed text alone; the exit status does not depend on them.
    return 0;
}

// The FFT layer on FFTW3 single precision: one plan pair per size, made once and shared by
// every transform object (from the wisdom file when there is one); each object owns aligned
// scratch so callers' pointers may be unaligned.
#include "dsp/audio_fft.h"

#include "dsp/fft_wisdom.h"

#include <fftw3.h>

#include <map>
#include <mutex>
#include <string>

namespace audiofft {

namespace detail {

struct Plans {
    fftwf_plan forward = nullptr;  // r2c
    fftwf_plan inverse = nullptr;  // c2r
};

namespace {

// Plans live until the process ends: objects on any thread may hold them. The cache is
// built before any object that uses it (the Controller plans in its constructor), so it
// is destroyed after them.
struct PlanCache {
    std::map<size_t, Plans> plans;
    // The wisdom directory this process last read and wrote; the same one is not read again.
    std::string wisdomDir;
    ~PlanCache()
    {
        for (auto& entry : plans) {
            fftwf_destroy_plan(entry.second.forward);
            fftwf_destroy_plan(entry.second.inverse);
        }
    }
};

PlanCache& planCache()
{
    static PlanCache cache;
    return cache;
}

// FFTW's planner is not thread-safe; executing a plan on new arrays is. Other plug-ins in
// the host process may plan with the same libfftw3f at the same moment; our mutex guards
// only our own calls. (No fftwf_cleanup at unload: it would free their plans.)
std::unique_lock<std::mutex> lockPlanner()
{
    static const bool plannerThreadSafe = (fftwf_make_planner_thread_safe(), true);
    (void)plannerThreadSafe;
    return std::unique_lock<std::mutex>(fftwPlannerMutex());
}

// The plans of size n, made now if they are new; *measured tells whether FFTW had no wisdom
// for them and measured. [under the planner lock]
const Plans* plansForLocked(size_t n, bool* measured)
{
    auto it = planCache().plans.find(n);
    if (it != planCache().plans.end())
        return &it->second;
    // Plan on aligned scratch of the same shape the objects use. Wisdom gives the very plan
    // FFTW_MEASURE would measure; only without it does FFTW measure.
    float* real = fftwf_alloc_real(n);
    fftwf_complex* complex = fftwf_alloc_complex(n / 2 + 1);
    Plans plans;
    const int size = static_cast<int>(n);
    plans.forward = fftwf_plan_dft_r2c_1d(size, real, complex, FFTW_MEASURE | FFTW_WISDOM_ONLY);
    plans.inverse = fftwf_plan_dft_c2r_1d(size, complex, real, FFTW_MEASURE | FFTW_WISDOM_ONLY);
    if (!plans.forward || !plans.inverse) {
        *measured = true;
        if (!plans.forward)
            plans.forward = fftwf_plan_dft_r2c_1d(size, real, complex, FFTW_MEASURE);
        if (!plans.inverse)
            plans.inverse = fftwf_plan_dft_c2r_1d(size, complex, real, FFTW_MEASURE);
    }
    fftwf_free(real);
    fftwf_free(complex);
    return &planCache().plans.emplace(n, plans).first->second;
}

const Plans* plansFor(size_t n)
{
    const auto lock = lockPlanner();
    bool measured = false;
    return plansForLocked(n, &measured);
}

}  // namespace
}  // namespace detail

void preparePlans(std::initializer_list<size_t> sizes)
{
    using namespace detail;
    const auto lock = lockPlanner();
    const std::string dir = wisdomDirectoryFromEnvironment();
    bool missing = false;
    for (size_t n : sizes)
        missing = missing || (n > 0 && planCache().plans.count(n) == 0);
    const bool synced = dir == planCache().wisdomDir;
    if (!missing && synced)
        return;  // every later instance: no planning, no file
    // A missing, unreadable or foreign file only means measuring.
    const bool imported = synced || importWisdom(dir);
    bool measured = false;
    for (size_t n : sizes)
        if (n > 0)
            plansForLocked(n, &measured);
    // Saved when something was measured, or when the file could not give these plans (it is
    // then missing or broken, and the next process should find it whole).
    if (!dir.empty() && (measured || !imported))
        exportWisdom(dir);
    planCache().wisdomDir = dir;
}

AudioFFT::AudioFFT() = default;

AudioFFT::~AudioFFT()
{
    init(0);
}

void AudioFFT::init(size_t n)
{
    if (n == n_)
        return;
    fftwf_free(real_);
    fftwf_free(complex_);
    real_ = nullptr;
    complex_ = nullptr;
    plans_ = nullptr;
    n_ = n;
    if (n == 0)
        return;
    plans_ = detail::plansFor(n);
    real_ = fftwf_alloc_real(n);
    complex_ = reinterpret_cast<float*>(fftwf_alloc_complex(n / 2 + 1));
}

void AudioFFT::fft(const float* data, float* re, float* im)
{
    for (size_t i = 0; i < n_; ++i)
        real_[i] = data[i];
    fftwf_execute_dft_r2c(plans_->forward, real_, reinterpret_cast<fftwf_complex*>(complex_));
    const size_t bins = n_ / 2 + 1;
    for (size_t k = 0; k < bins; ++k) {
        re[k] = complex_[2 * k];
        im[k] = complex_[2 * k + 1];
    }
    im[0] = 0.0f;
    im[bins - 1] = 0.0f;
}

void AudioFFT::inverseToScratch(const float* re, const float* im)
{
    const size_t bins = n_ / 2 + 1;
    for (size_t k = 0; k < bins; ++k) {
        complex_[2 * k] = re[k];
        complex_[2 * k + 1] = im[k];
    }
    complex_[1] = 0.0f;  // im[0] is not read
    complex_[2 * (bins - 1) + 1] = 0.0f;  // nor im[n/2]
    fftwf_execute_dft_c2r(plans_->inverse, reinterpret_cast<fftwf_complex*>(complex_), real_);
}

void AudioFFT::ifft(float* data, const float* re, const float* im)
{
    inverseToScratch(re, im);
    const float scale = 1.0f / static_cast<float>(n_);
    for (size_t i = 0; i < n_; ++i)
        data[i] = real_[i] * scale;
}

void AudioFFT::ifftAdd(float* data, const float* re, const float* im)
{
    inverseToScratch(re, im);
    const float scale = 1.0f / static_cast<float>(n_);
    for (size_t i = 0; i < n_; ++i)
        data[i] += real_[i] * scale;
}

}  // namespace audiofft

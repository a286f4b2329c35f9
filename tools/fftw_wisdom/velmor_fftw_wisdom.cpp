// Plans the engine's FFT sizes once and saves FFTW's wisdom to a file, so that test
// processes import those plans instead of measuring them again (about a second each).
// It plans exactly as plugin/dsp/audio_fft.cpp does (sizes, kinds, flags, aligned
// out-of-place arrays): wisdom only answers the very same problems.
#include <fftw3.h>

#include <chrono>
#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s WISDOM_FILE\n", argv[0]);
        return 2;
    }
    const std::string path = argv[1];
    const auto start = std::chrono::steady_clock::now();

    fftwf_make_planner_thread_safe();  // as the engine does before its first plan
    // The file of an earlier run makes planning immediate; one FFTW cannot read (another
    // version, damaged) is dropped and the sizes are measured afresh.
    const bool reused = fftwf_import_wisdom_from_filename(path.c_str()) != 0;
    if (!reused)
        fftwf_forget_wisdom();

    for (const int n : {256, 1024, 8192}) {
        float* real = fftwf_alloc_real(static_cast<size_t>(n));
        fftwf_complex* complex = fftwf_alloc_complex(static_cast<size_t>(n / 2 + 1));
        fftwf_plan forward = fftwf_plan_dft_r2c_1d(n, real, complex, FFTW_MEASURE);
        fftwf_plan inverse = fftwf_plan_dft_c2r_1d(n, complex, real, FFTW_MEASURE);
        fftwf_free(real);
        fftwf_free(complex);
        if (!forward || !inverse) {
            std::fprintf(stderr, "FFTW could not plan size %d\n", n);
            return 1;
        }
        fftwf_destroy_plan(forward);
        fftwf_destroy_plan(inverse);
    }

    // Written beside the target and renamed: a test process never reads half a file.
    const std::string partial = path + ".partial";
    if (!fftwf_export_wisdom_to_filename(partial.c_str()) || std::rename(partial.c_str(), path.c_str()) != 0) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::remove(partial.c_str());
        return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("FFTW wisdom for sizes 256, 1024, 8192 %s %s (%.2f s)\n", reused ? "reused in" : "measured into",
                path.c_str(), seconds);
    return 0;
}

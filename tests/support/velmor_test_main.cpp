// The main of the engine's test programs. It imports the FFT plans the fftw_wisdom fixture
// measured before any test runs, so the engine's FFTW_MEASURE planning takes them instead
// of measuring again in each process (every process then also runs the same plans).
// Without the file the tests plan as usual, only slower.
#include <fftw3.h>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    // The engine keeps FFTW wisdom under XDG_CACHE_HOME: the tests, and the hosts they start,
    // use one in the build tree, never the user's.
    setenv("XDG_CACHE_HOME", VELMOR_TEST_CACHE_HOME, 1);
    // Single-threaded here, before any test: the engine still makes the planner
    // thread-safe itself, as it must in a host.
    fftwf_import_wisdom_from_filename(VELMOR_FFTW_WISDOM_FILE);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

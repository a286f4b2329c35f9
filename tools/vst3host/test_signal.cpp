// Test signal generation.
#include "test_signal.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace {

// Turns a signal's name into an enum value and renders that signal as one channel of float
// samples. An unknown name gives nullopt, leaving the caller to report it. Rendering starts from a
// silent buffer of the full length, and each case overwrites just the samples it needs.
constexpr double kPi = 3.14159265358979323846;

}  // namespace

std::optional<TestSignal> parseTestSignal(const std::string& name)
{
    if (name == "impulse")
        return TestSignal::impulse;
    if (name == "clicks")
        return TestSignal::clicks;
    if (name == "sine")
        return TestSignal::sine;
    if (name == "noise")
        return TestSignal::noise;
    return std::nullopt;
}

std::vector<float> makeTestSignal(TestSignal signal, double sampleRate, size_t frames, double frequency)
{
    std::vector<float> out(frames, 0.0f);
    switch (signal) {
    case TestSignal::impulse:
        if (!out.empty())
            out[0] = 1.0f;
        break;
    case TestSignal::clicks: {
        // Rounded once, so every click is the same whole number of frames after the last.
        const auto spacing = std::max<size_t>(1, static_cast<size_t>(std::lround(kClickInterval * sampleRate)));
        // At 48000 Hz the spacing is 24000, so frames 0, 24000, 48000 and so on are set. The lower
        // bound of 1 keeps the loop advancing when the product rounds to 0.
        for (size_t i = 0; i < frames; i += spacing)
            out[i] = 1.0f;
        break;
    }
    case TestSignal::sine: {
        const double step = 2.0 * kPi * frequency / sampleRate;
        for (size_t i = 0; i < frames; ++i)
            out[i] = static_cast<float>(0.5 * std::sin(step * static_cast<double>(i)));
        break;
    }
    case TestSignal::noise: {
        std::mt19937 generator(12345);
        std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
        // Capped at `frames` so a buffer shorter than the burst is not overrun.
        const auto burst = std::min(frames, static_cast<size_t>(0.1 * sampleRate));
        for (size_t i = 0; i < burst; ++i)
            out[i] = uniform(generator);
        break;
    }
    }
    return out;
}

// The simulated default room heard through the built plug-in and the velmor-host tool: an
// impulse comes out of the two microphones' outputs with the direct sound on time and a
// decaying tail, and the six unused outputs stay silent.
#include "temp_file.h"
#include "wav_file.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#ifndef VELMOR_HOST_TOOL
#error "VELMOR_HOST_TOOL must name the velmor-host executable"
#endif

namespace {

constexpr uint32_t kRate = 48000;
constexpr size_t kRenderFrames = 96000;  // 2 s: the latest impulse, the direct sound and 1.5 s
// A burst is centred in its transform window: fftSize / 2 = bins = 128 samples late.
constexpr int64_t kBurstCentre = 128;

// The tool's exit code.
int runTool(const std::string& arguments)
{
    const std::string command = std::string("'") + VELMOR_HOST_TOOL + "' " + arguments + " > /dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Speed of sound of the default air (22 C, 75 % relative humidity, sea level) from the ideal
// gas: c = sqrt(gamma R T / M), M the molar mass of the moist air.
double defaultSpeedOfSound()
{
    const double t = 22.0 + 273.15;
    const double pressure = 101325.0;
    // Clausius-Clapeyron with L / Rv = 5423 K about the triple point.
    const double saturation = 611.0 * std::exp(5423.0 * (1.0 / 273.15 - 1.0 / t));
    const double water = 0.75 * saturation / pressure;  // mole fraction
    const double molarMass = (1.0 - water) * 0.02897 + water * 0.018015;
    return std::sqrt(1.4 * 8.314 * t / molarMass);
}

// Source at (0, 0), microphones at (-0.5, -5) and (0.5, -5): both 5.0249 m away. The
// arrival is truncated to a sample and the IR starts one sample before it.
int64_t directSoundIndex(int64_t impulseAt)
{
    const double distance = std::hypot(0.5, 5.0);
    const auto arrival = static_cast<int64_t>(distance / defaultSpeedOfSound() * kRate);
    return impulseAt + arrival - 1 + kBurstCentre;
}

double energy(const std::vector<float>& samples, int64_t from, int64_t to)
{
    double sum = 0;
    for (int64_t i = from; i < to && i < static_cast<int64_t>(samples.size()); ++i)
        sum += static_cast<double>(samples[static_cast<size_t>(i)]) * samples[static_cast<size_t>(i)];
    return sum;
}

size_t peakIndex(const std::vector<float>& samples)
{
    size_t best = 0;
    for (size_t i = 1; i < samples.size(); ++i)
        if (std::fabs(samples[i]) > std::fabs(samples[best]))
            best = i;
    return best;
}

struct ImpulseCase {
    int32_t block;  // frames per block
    int64_t impulseAt;  // frame of the unit impulse
};

void PrintTo(const ImpulseCase& c, std::ostream* out)
{
    *out << "impulse at frame " << c.impulseAt << ", blocks of " << c.block;
}

class SimulatedRoom : public ::testing::TestWithParam<ImpulseCase> { };

// The impulse comes well after the first block's restart: the convolver takes the new
// response in one block per block from time 0, so an input right at the restart would meet
// only the head of it.
TEST_P(SimulatedRoom, ImpulseGivesTheDirectSoundOnTimeAndADecayingTailOnOutputsOneAndTwo)
{
    const ImpulseCase c = GetParam();
    const std::string in = tempPath("impulse.wav");
    const std::string out = tempPath("room.wav");
    WavAudio input;
    input.sampleRate = kRate;
    input.channels.emplace_back(kRenderFrames, 0.0f);
    input.channels[0][static_cast<size_t>(c.impulseAt)] = 1.0f;
    writeFloatWav(in, input);

    const int status = runTool("--input '" + in + "' --block " + std::to_string(c.block) + " --out '" + out + "'");
    std::remove(in.c_str());
    ASSERT_EQ(status, 0);
    const WavAudio audio = readWav(out);
    std::remove(out.c_str());
    ASSERT_EQ(audio.channels.size(), 8u);

    const int64_t direct = directSoundIndex(c.impulseAt);
    const auto at = [direct](double seconds) { return direct + static_cast<int64_t>(seconds * kRate); };
    for (size_t ch = 0; ch < 2; ++ch) {
        SCOPED_TRACE("output " + std::to_string(ch + 1));
        const std::vector<float>& y = audio.channels[ch];
        ASSERT_EQ(y.size(), kRenderFrames);
        const size_t peak = peakIndex(y);
        EXPECT_NEAR(static_cast<double>(peak), static_cast<double>(direct), 1.0);
        EXPECT_GT(y[peak], 0.0f);  // a unit impulse through positive gains
        EXPECT_EQ(energy(y, 0, c.impulseAt), 0.0) << "sound before the impulse";

        const double early = energy(y, at(0.2), at(0.5));
        const double late = energy(y, at(1.0), at(1.5));
        EXPECT_GT(late, 0.0) << "no tail a second after the direct sound";
        EXPECT_GT(early, late) << "the tail does not decay";
    }
    for (size_t ch = 2; ch < 8; ++ch) {
        const std::vector<float>& y = audio.channels[ch];
        ASSERT_EQ(y.size(), kRenderFrames);
        for (size_t i = 0; i < y.size(); ++i)
            ASSERT_EQ(y[i], 0.0f) << "output " << ch + 1 << ", frame " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Impulses, SimulatedRoom, ::testing::Values(ImpulseCase {512, 14400}, ImpulseCase {160, 19201}),
                         [](const ::testing::TestParamInfo<ImpulseCase>& info) {
                             return "Block" + std::to_string(info.param.block) + "At" +
                                 std::to_string(info.param.impulseAt);
                         });

}  // namespace

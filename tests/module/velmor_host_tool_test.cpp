// The velmor-host command: renders generated or file input into eight float channels at the
// chosen rate and length, and refuses a bad command line.
#include "temp_file.h"
#include "test_signal.h"
#include "wav_file.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#ifndef VELMOR_HOST_TOOL
#error "VELMOR_HOST_TOOL must name the velmor-host executable"
#endif

namespace {

// The tool's exit code.
int runTool(const std::string& arguments)
{
    // The tool's path is quoted here, but the arguments go in as they are, so a caller quotes its
    // own paths and may append a redirection such as 2> /dev/null.
    const std::string command = std::string("'") + VELMOR_HOST_TOOL + "' " + arguments + " > /dev/null";
    const int status = std::system(command.c_str());
    // std::system returns a wait status, from which the exit code has to be extracted. The -1 for
    // a shell that did not exit normally matches no code a test expects.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A failed ASSERT in here leaves this helper only; the calling test runs on.
void expectFiniteChannels(const WavAudio& audio, size_t channels, size_t frames)
{
    ASSERT_EQ(audio.channels.size(), channels);
    for (const auto& channel : audio.channels) {
        ASSERT_EQ(channel.size(), frames);
        for (float v : channel)
            ASSERT_TRUE(std::isfinite(v));
    }
}

}  // namespace

TEST(VelmorHostTool, RendersAGeneratedSignalIntoEightFloatChannels)
{
    const std::string out = tempPath("generated.wav");
    ASSERT_EQ(runTool("--signal noise --rate 44100 --block 100 --seconds 0.25 --out '" + out + "'"), 0);
    const WavAudio audio = readWav(out);
    std::remove(out.c_str());
    EXPECT_EQ(audio.sampleRate, 44100u);
    // 0.25 s at 44100 Hz is 11025 frames: 110 blocks of 100 and a rest of 25, so a length rounded
    // to whole blocks would fail.
    expectFiniteChannels(audio, 8, 11025);
}

TEST(VelmorHostTool, RendersAMonoFileAtItsRateAndLength)
{
    const std::string in = tempPath("input.wav");
    const std::string out = tempPath("rendered.wav");
    WavAudio input;
    input.sampleRate = 32000;
    // 9600 frames are 37.5 blocks of 256, so the last block is a partial one here too.
    input.channels.push_back(makeTestSignal(TestSignal::sine, 32000, 9600));
    writeFloatWav(in, input);

    ASSERT_EQ(runTool("--input '" + in + "' --in-place --block 256 --output '" + out + "'"), 0);
    const WavAudio audio = readWav(out);
    std::remove(in.c_str());
    std::remove(out.c_str());
    EXPECT_EQ(audio.sampleRate, 32000u);
    expectFiniteChannels(audio, 8, 9600);
}

TEST(VelmorHostTool, RefusesABadCommandLine)
{
    EXPECT_EQ(runTool("--block 0 2> /dev/null"), 2);
    EXPECT_EQ(runTool("--signal chirp 2> /dev/null"), 2);
    EXPECT_EQ(runTool("--no-such-option 2> /dev/null"), 2);
    // This command line is well formed but its bundle does not exist, which gives 1 instead of the
    // 2 for bad usage.
    EXPECT_EQ(runTool("--bundle /nonexistent/Nothing.vst3 --seconds 0.01 2> /dev/null"), 1);
}

// The outputs the plug-in hands back: one mono input, eight outputs, and every block clears
// all eight (exact zeros for a silent input, whatever the responses), in place or not.
#include "module_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

TEST(Buses, OneMonoInputAndEightOutputs)
{
    auto instance = newInstance();
    EXPECT_EQ(instance->buses().inputChannels(), 1);
    EXPECT_EQ(instance->buses().outputChannels(), static_cast<int32_t>(kOutputChannels));
}

struct ClearingCase {
    int32_t frames;
    bool inPlace;
};

void PrintTo(const ClearingCase& c, std::ostream* out)
{
    *out << c.frames << " frames, " << (c.inPlace ? "in place" : "separate buffers");
}

class OutputClearing : public ::testing::TestWithParam<ClearingCase> { };

TEST_P(OutputClearing, EveryBlockLeavesExactZerosOnAllEightOutputs)
{
    const auto frames = static_cast<size_t>(GetParam().frames);
    const bool inPlace = GetParam().inPlace;
    constexpr size_t kGuard = 16;  // samples past the block, which must stay as they were
    constexpr float kGarbage = 1.0f;

    auto instance = newInstance();
    BlockBuffers buffers(frames, kGuard);
    std::fill(buffers.input.begin(), buffers.input.end(), 0.0f);
    for (int block = 0; block < 3; ++block) {
        SCOPED_TRACE("block " + std::to_string(block));
        buffers.fillOutputs(kGarbage);
        // In place the first output is also the block's input: silence in, silence out.
        if (inPlace)
            std::fill(buffers.outputs[0].begin(), buffers.outputs[0].begin() + frames, 0.0f);
        instance->process(buffers.inputPointers(inPlace).data(), buffers.outputPointers().data(), GetParam().frames);
        for (size_t c = 0; c < kOutputChannels; ++c) {
            const std::vector<float>& out = buffers.outputs[c];
            for (size_t i = 0; i < frames; ++i)
                ASSERT_EQ(out[i], 0.0f) << "output " << c + 1 << ", frame " << i;
            for (size_t i = frames; i < frames + kGuard; ++i)
                ASSERT_EQ(out[i], kGarbage) << "output " << c + 1 << " written past the block at " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BlockSizes, OutputClearing,
                         ::testing::Values(ClearingCase {64, false}, ClearingCase {64, true}, ClearingCase {37, false},
                                           ClearingCase {37, true}, ClearingCase {kMaxBlock, false},
                                           ClearingCase {kMaxBlock, true}),
                         [](const ::testing::TestParamInfo<ClearingCase>& info) {
                             return std::to_string(info.param.frames) +
                                 (info.param.inPlace ? "FramesInPlace" : "FramesSeparate");
                         });

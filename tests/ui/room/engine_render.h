// Audio blocks of one owner for the room-view tests that listen through the engine: a stretch
// of silence or one impulse rendered into all eight outputs.
#pragma once

#include "engine/controller.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace room_view_testing {

using Outputs = std::array<std::vector<float>, 8>;

// Runs `seconds` of `owner`'s blocks of `frames` with an impulse `impulseAt` frames in (none
// when negative); every output, whole.
inline Outputs render(Controller& c, uint32_t owner, double seconds, long impulseAt = -1, uint32_t frames = 512)
{
    const auto total = static_cast<size_t>(seconds * c.sampleRate);
    Outputs heard;
    std::vector<float> input(frames);
    Outputs storage;
    std::array<float*, 8> outputs {};
    for (size_t i = 0; i < 8; ++i) {
        storage[i].assign(frames, 0.0f);
        outputs[i] = storage[i].data();
    }
    for (size_t at = 0; at < total; at += frames) {
        std::fill(input.begin(), input.end(), 0.0f);
        if (impulseAt >= 0 && static_cast<size_t>(impulseAt) >= at && static_cast<size_t>(impulseAt) < at + frames)
            input[static_cast<size_t>(impulseAt) - at] = 1.0f;
        const float* in = input.data();
        c.restock();  // as the stock's worker would, but at the same block on every run
        c.process(&in, outputs.data(), frames, owner);
        for (size_t i = 0; i < 8; ++i)
            heard[i].insert(heard[i].end(), storage[i].begin(), storage[i].end());
    }
    return heard;
}

}  // namespace room_view_testing

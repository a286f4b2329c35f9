// One audio block's buffers for driving Controller::process in tests: a mono input and
// eight outputs pre-filled with 1.0 so a missing clear shows.
#pragma once

#include "engine/controller.h"

#include <array>
#include <vector>

struct Block {
    explicit Block(uint32_t capacity) : input(capacity, 0.5f)
    {
        for (auto& c : storage)
            c.assign(capacity, 1.0f);
        for (size_t i = 0; i < 8; ++i)
            outputs[i] = storage[i].data();
    }
    // The test stands in for the object stock's worker: what the scene lacks is built
    // before the block, so set-ups happen at the same blocks on every run.
    void run(Controller& c, uint32_t frames, uint32_t owner)
    {
        c.restock();
        process(c, frames, owner);
    }
    // The block alone: the stock has only what its worker or the test built.
    void process(Controller& c, uint32_t frames, uint32_t owner)
    {
        const float* in = input.data();
        c.process(&in, outputs.data(), frames, owner);
    }
    std::vector<float> input;
    std::array<std::vector<float>, 8> storage;
    std::array<float*, 8> outputs {};
};

// Block-by-block rendering through one instance.
#include "render.h"

#include <algorithm>
#include <stdexcept>

// Cuts the signal into blocks, sends each through the instance's process and joins the results
// into one vector per output channel. The same buffers and pointer lists serve every block, so
// only the samples change between calls. An empty signal makes no process call and gives empty
// channels.
std::vector<std::vector<float>> renderMono(PluginInstance& instance, const std::vector<float>& signal,
                                           int32_t blockSize, bool inPlace)
{
    const BusLayout& layout = instance.buses();
    const auto inputCount = static_cast<size_t>(layout.inputChannels());
    const auto outputCount = static_cast<size_t>(layout.outputChannels());
    if (inputCount == 0 || outputCount == 0 || blockSize <= 0)
        throw std::invalid_argument("rendering needs an input, an output and a block size");

    const auto block = static_cast<size_t>(blockSize);
    std::vector<std::vector<float>> inputs(inputCount, std::vector<float>(block, 0.0f));
    std::vector<std::vector<float>> outputs(outputCount, std::vector<float>(block, 0.0f));
    std::vector<const float*> inputPointers;
    for (auto& in : inputs)
        inputPointers.push_back(in.data());
    // In place, both pointer lists start with the same buffer, and inputs[0] goes unused.
    if (inPlace)
        inputPointers[0] = outputs[0].data();
    std::vector<float*> outputPointers;
    for (auto& out : outputs)
        outputPointers.push_back(out.data());

    std::vector<std::vector<float>> rendered(outputCount, std::vector<float>(signal.size()));
    for (size_t start = 0; start < signal.size(); start += block) {
        // The last block may be shorter: 1000 samples in blocks of 256 give three full blocks and
        // one of 232.
        const size_t frames = std::min(block, signal.size() - start);
        float* firstInput = inPlace ? outputs[0].data() : inputs[0].data();
        // Refilled before every call, since in place the previous block's output has overwritten
        // it.
        std::copy_n(signal.begin() + static_cast<std::ptrdiff_t>(start), frames, firstInput);
        instance.process(inputPointers.data(), outputPointers.data(), static_cast<int32_t>(frames));
        for (size_t c = 0; c < outputCount; ++c)
            std::copy_n(outputs[c].begin(), frames, rendered[c].begin() + static_cast<std::ptrdiff_t>(start));
    }
    return rendered;
}

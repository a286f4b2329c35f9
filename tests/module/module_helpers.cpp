// The module tests' shared set-up.
#include "module_helpers.h"

#include <algorithm>
#include <stdexcept>

#ifndef VELMOR_VST3_BUNDLE
#error "VELMOR_VST3_BUNDLE must name the built plug-in bundle"
#endif

// Sets up instances and buffers for the tests and converts plug-in state between blobs, JSON and
// ids. Reading goes from saveState through decodeDpfState to parsed JSON, which ownerIdOf and
// sceneOf build on; stateBlobWith goes the other way. Owner ids are signed in PluginState but
// unsigned in the scene's sources, so each reader checks its own range before casting.
std::shared_ptr<Vst3Module> velmorModule()
{
    static const std::shared_ptr<Vst3Module> module = Vst3Module::load(VELMOR_VST3_BUNDLE);
    return module;
}

std::unique_ptr<PluginInstance> newInstance()
{
    auto instance = std::make_unique<PluginInstance>(velmorModule());
    instance->startProcessing(kSampleRate, kMaxBlock);
    return instance;
}

BlockBuffers::BlockBuffers(size_t frames, size_t guard)
    : input(frames + guard, 0.25f), outputs(kOutputChannels, std::vector<float>(frames + guard, 0.0f))
{
}

void BlockBuffers::fillOutputs(float value)
{
    for (auto& channel : outputs)
        std::fill(channel.begin(), channel.end(), value);
}

std::vector<const float*> BlockBuffers::inputPointers(bool inPlace)
{
    return {inPlace ? outputs[0].data() : input.data()};
}

// The pointers refer to this object's own vectors, so they hold only while it lives and the
// channels are not resized.
std::vector<float*> BlockBuffers::outputPointers()
{
    std::vector<float*> pointers;
    for (auto& channel : outputs)
        pointers.push_back(channel.data());
    return pointers;
}

void processBlock(PluginInstance& instance, int32_t frames)
{
    BlockBuffers buffers(static_cast<size_t>(frames));
    // Both temporary pointer lists last until the end of this statement, so they outlive the call.
    instance.process(buffers.inputPointers(false).data(), buffers.outputPointers().data(), frames);
}

nlohmann::json stateValue(PluginInstance& instance, const std::string& key)
{
    return nlohmann::json::parse(decodeDpfState(instance.saveState()).state(key));
}

uint32_t ownerIdOf(PluginInstance& instance)
{
    const nlohmann::json state = stateValue(instance, "PluginState");
    // The order matters: operator[] on a const json needs an object that has the key. Before the
    // first block the value is JSON null and ends here.
    if (!state.is_object() || !state.contains("ownerId") || !state["ownerId"].is_number_integer())
        throw std::runtime_error("no owner id in PluginState " + state.dump());
    const auto id = state["ownerId"].get<int64_t>();
    if (id < INT32_MIN || id > INT32_MAX)
        throw std::runtime_error("PluginState's ownerId is not a signed 32-bit value");
    // The signed step keeps the bit pattern: -2147483643 becomes 0x80000005.
    return static_cast<uint32_t>(static_cast<int32_t>(id));
}

nlohmann::json sceneOf(PluginInstance& instance)
{
    return stateValue(instance, "ControllerState");
}

uint32_t sourceOwner(const nlohmann::json& source)
{
    const auto owner = source.at("owner").get<int64_t>();
    if (owner < 0 || owner > UINT32_MAX)
        throw std::runtime_error("a source's owner is not an unsigned 32-bit value");
    return static_cast<uint32_t>(owner);
}

std::vector<uint8_t> stateBlobWith(const std::string& key, const nlohmann::json& value)
{
    DpfState state;
    state.setState(key, value.dump());
    return encodeDpfState(state);
}

int32_t signedId(uint32_t id)
{
    return static_cast<int32_t>(id);
}

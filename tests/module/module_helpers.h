// Shared set-up of the module tests: the plug-in module of the test process, instances
// ready to process, one block's buffers, and the plug-in's state values read back as JSON.
#pragma once

#include "dpf_state.h"
#include "plugin_instance.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

constexpr double kSampleRate = 48000;
constexpr int32_t kMaxBlock = 512;
constexpr size_t kOutputChannels = 8;

// Loaded on first use and kept until the process ends, as a host keeps a module: the scene
// every instance shares lives in it.
std::shared_ptr<Vst3Module> velmorModule();

// An instance processing at kSampleRate with blocks of up to kMaxBlock frames.
std::unique_ptr<PluginInstance> newInstance();

// A mono input and kOutputChannels outputs of `frames` samples, each followed by `guard`
// samples a block of `frames` must leave alone.
struct BlockBuffers {
    BlockBuffers(size_t frames, size_t guard = 0);

    void fillOutputs(float value);
    // Input pointers for a block: the input buffer, or the first output's when in place.
    std::vector<const float*> inputPointers(bool inPlace);
    std::vector<float*> outputPointers();

    std::vector<float> input;
    std::vector<std::vector<float>> outputs;
};

// One block of a steady non-zero input, separate buffers.
void processBlock(PluginInstance& instance, int32_t frames = 256);

// A state value parsed as JSON.
nlohmann::json stateValue(PluginInstance& instance, const std::string& key);
// "PluginState"'s ownerId as the unsigned id; throws std::runtime_error when there is none.
uint32_t ownerIdOf(PluginInstance& instance);
// "ControllerState": the scene document.
nlohmann::json sceneOf(PluginInstance& instance);
// A source's "owner" as the unsigned id it is written as.
uint32_t sourceOwner(const nlohmann::json& source);

// A state carrying only the one value, as a host would restore it.
std::vector<uint8_t> stateBlobWith(const std::string& key, const nlohmann::json& value);

// The signed 32-bit form "PluginState" writes an id in.
int32_t signedId(uint32_t id);

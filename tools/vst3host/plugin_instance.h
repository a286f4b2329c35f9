// PluginInstance: one plug-in instance driven the way a host drives it, from creation
// through set-up, blocks, state and parameters to termination and release.
#pragma once

#include "component_handler.h"
#include "parameter_changes.h"
#include "vst3_module.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct AudioBus {
    std::string name;
    int32_t channels = 0;
    uint64_t arrangement = 0;  // speaker bits the plug-in reports for the bus
};

struct BusLayout {
    std::vector<AudioBus> inputs;
    std::vector<AudioBus> outputs;

    int32_t inputChannels() const;
    int32_t outputChannels() const;
};

struct ParameterInfo {
    v3_param_id id = 0;
    std::string title;
    std::string shortTitle;
    std::string units;
    int32_t stepCount = 0;
    double defaultNormalized = 0;
    int32_t flags = 0;  // V3_PARAM_* bits
};

// Component, audio processor and edit controller of one instance. Single-threaded: the
// host calls every interface from the caller's thread.
class PluginInstance {
public:
    // Creates the module's audio-module class, initializes it with the module's host
    // context and finds its processor and edit controller. Throws std::runtime_error.
    explicit PluginInstance(std::shared_ptr<Vst3Module> module);
    ~PluginInstance();  // destroy()
    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    const BusLayout& buses() const { return layout; }

    // setup_processing, every audio bus on, set_active and set_processing. Stops first when
    // already processing, so a new rate or block size can be set at any time.
    void startProcessing(double sampleRate, int32_t maxBlockSize);
    void stopProcessing();
    bool isProcessing() const { return processing; }

    // One block of `frames` (at most the maximum block size): one pointer per input channel
    // and per output channel over all buses, in bus order. An input pointer may equal an
    // output pointer (in-place processing). Parameter edits made since the last block
    // arrive at its first frame.
    void process(const float* const* inputs, float* const* outputs, int32_t frames);

    // The component state through the stream interface; restoring hands the same bytes to
    // the edit controller as set_component_state, as hosts do.
    std::vector<uint8_t> saveState();
    void restoreState(const std::vector<uint8_t>& blob);

    std::vector<ParameterInfo> parameters();
    std::optional<ParameterInfo> parameterByTitle(const std::string& title);
    double parameterNormalized(v3_param_id id);
    // Tells the edit controller and queues the value for the processor's next block: with
    // the controller inside the component, only the block's parameter queue reaches the
    // plug-in's value.
    void setParameterNormalized(v3_param_id id, double normalized);

    // A value for the processor's next block alone, for an edit the controller already
    // knows of (one its editor made).
    void queueProcessorParameter(v3_param_id id, double normalized);

    // The edit controller's "editor" view with one reference for the caller, or null when
    // the plug-in has none. The instance must outlive the view.
    v3_plugin_view** createEditorView();

    // What the plug-in reported: restarts and edits, and the last block's output queues.
    const ComponentHandler& handler() const { return componentHandler; }
    const ParameterChanges& lastOutputChanges() const { return outputChanges; }

    // Stops processing, terminates and releases every interface. Idempotent.
    void destroy();
    bool isDestroyed() const { return component == nullptr; }

private:
    void requireAlive() const;
    v3_edit_controller** requireController() const;
    void readBusLayout();
    void connectHalves();
    void disconnectHalves();

    std::shared_ptr<Vst3Module> module;  // keeps the code of the objects below loaded
    v3_component** component = nullptr;
    v3_audio_processor** processor = nullptr;
    v3_edit_controller** controller = nullptr;
    bool componentInitialized = false;
    bool controllerInitialized = false;  // only a controller made from its own class
    // The two halves' message channels, when the controller is an object of its own.
    v3_connection_point** componentPoint = nullptr;
    v3_connection_point** controllerPoint = nullptr;
    ComponentHandler componentHandler;
    ParameterChanges pendingChanges;
    ParameterChanges outputChanges;
    BusLayout layout;
    v3_process_context context {};
    int32_t maxBlock = 0;
    bool active = false;
    bool processing = false;
};

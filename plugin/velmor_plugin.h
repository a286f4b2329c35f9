// DISTRHO::VelmorPlugin: one plug-in instance in the host. It answers the framework's
// questions, joins the shared Controller, registers its owner id and hands blocks on.
#pragma once

#include "DistrhoPlugin.hpp"
#include "engine/controller.h"
#include "engine/controller_state.h"

#include <atomic>
#include <vector>

START_NAMESPACE_DISTRHO

// Real-time contract: `run` copies the input (hosts may process in place; non-finite samples
// become silence) into a buffer that grows only past the largest block seen, then calls
// Controller::process. The scene takes the instance's rate in the first block at a new rate.
class VelmorPlugin : public Plugin {
public:
    VelmorPlugin();
    ~VelmorPlugin() override;

    Controller* getController() const { return controller; }  // [main; the editor's way in]

protected:
    const char* getLabel() const override { return "Velmor"; }
    const char* getDescription() const override { return "Acoustic Room Simulation"; }
    const char* getMaker() const override { return "Velmor Audio"; }
    const char* getHomePage() const override;
    const char* getLicense() const override { return ""; }
    uint32_t getVersion() const override { return d_version(0, 9, 1); }
    int64_t getUniqueId() const override { return d_cconst('V', 'x', '9', 'q'); }

    void initAudioPort(bool input, uint32_t index, AudioPort& port) override;
    void initParameter(uint32_t index, Parameter& parameter) override;
    void initProgramName(uint32_t index, String& programName) override;
    void initState(uint32_t index, State& state) override;

    float getParameterValue(uint32_t index) const override;
    void setParameterValue(uint32_t index, float value) override;  // [main or audio]
    void loadProgram(uint32_t) override { }

    String getState(const char* key) const override;  // [main]
    void setState(const char* key, const char* value) override;  // [main]

    void activate() override;
    void deactivate() override { }
    void run(const float** inputs, float** outputs, uint32_t frames) override;  // [audio]

private:
    void setPluginState(const char* value);

    Controller* controller = nullptr;  // the process-wide scene; null in a dummy instance
    float dummyParamValue = 0;
    mutable ControllerStateCache controllerState;  // "ControllerState": text cached by stamp
    // Written by the first block (audio) and by a restore into a running instance (main).
    std::atomic<uint32_t> ownerId {0};
    bool pluginStateApplied = false;
    bool stateReceived = false;
    std::atomic<bool> registered {false};
    // The rate this instance last gave the scene. A host may prepare an instance at another
    // rate before it runs: only the rate of instances that process reaches the scene.
    float appliedSampleRate = 0;  // Hz; audio thread only
    std::vector<float> inputCopy;  // the block's input, read before any output is written

    DISTRHO_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VelmorPlugin)
};

END_NAMESPACE_DISTRHO

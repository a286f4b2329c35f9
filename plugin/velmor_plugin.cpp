// The plug-in instance: information, parameter, the two states and the audio entry.
#include "velmor_plugin.h"

#include "base/random.h"
#include "dsp/dsp_kernels.h"
#include "plugin_info.h"
#include "state/state_numbers.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

START_NAMESPACE_DISTRHO

namespace {

// Built on the first non-dummy instance; lives until the module is unloaded.
Controller& processController()
{
    static Controller controller;
    return controller;
}

}  // namespace

VelmorPlugin::VelmorPlugin()
    : Plugin(1, 1, 2)  // one program, "Default": the framework asserts on every restore without it
{
    if (isDummyInstance())
        return;
    controller = &processController();
    controller->attachInstance();
    inputCopy.resize(std::max<uint32_t>(getBufferSize(), 4096));
}

VelmorPlugin::~VelmorPlugin()
{
    if (controller == nullptr)
        return;
    if (ownerId != 0 && registered)
        controller->unregisterOwner(ownerId);
    controller->detachInstance();  // marks the scene dirty, counts a revision
}

const char* VelmorPlugin::getHomePage() const
{
    return VELMOR_HOME_PAGE;
}

void VelmorPlugin::initAudioPort(bool input, uint32_t index, AudioPort& port)
{
    // No stereo group: the framework would announce a stereo arrangement for the mono
    // input bus and the eight-channel output bus.
    Plugin::initAudioPort(input, index, port);
}

void VelmorPlugin::initParameter(uint32_t index, Parameter& parameter)
{
    if (index != 0)
        return;
    parameter.hints = kParameterIsAutomatable;
    parameter.name = "Dummy Param";
    parameter.symbol = "dummy_param";
    parameter.unit = "stateChanges";
    parameter.ranges.def = 0.0f;
    parameter.ranges.min = -1.0f;
    parameter.ranges.max = 1.0f;
}

void VelmorPlugin::initProgramName(uint32_t index, String& programName)
{
    if (index == 0)
        programName = "Default";
}

void VelmorPlugin::initState(uint32_t index, State& state)
{
    if (controller == nullptr)
        return;
    state.hints = 0;
    state.defaultValue = "{}";
    if (index == 0) {
        state.key = "PluginState";
        state.label = "State of the plugin";
    } else if (index == 1) {
        state.key = "ControllerState";
        state.label = "State of the controller";
    }
}

float VelmorPlugin::getParameterValue(uint32_t index) const
{
    return index == 0 ? dummyParamValue : 0.0f;
}

void VelmorPlugin::setParameterValue(uint32_t index, float value)
{
    if (index == 0)
        dummyParamValue = value;
}

String VelmorPlugin::getState(const char* key) const
{
    if (controller == nullptr)
        return String("{}");
    if (std::strcmp(key, "ControllerState") == 0)
        return String(controllerStateText(*controller, controllerState).c_str());
    if (std::strcmp(key, "PluginState") == 0) {
        if (ownerId == 0)
            return String("null");
        // Signed 32-bit on the wire; the reader's unsigned conversion gives the id back.
        const nlohmann::json state = {{"ownerId", static_cast<int32_t>(ownerId)}};
        return String(state.dump().c_str());
    }
    return String("{}");
}

void VelmorPlugin::setPluginState(const char* value)
{
    // Before the first block it is applied once; the first block registers the id.
    if (pluginStateApplied && !registered)
        return;
    uint32_t id = ownerId;
    try {
        if (!readOwnerId(nlohmann::json::parse(value), id))
            return;
    } catch (const std::exception&) {
        return;
    }
    if (registered) {
        // A project restored into a running instance: its saved sources carry the restored
        // id, so the instance takes that id back unless another owner holds it.
        if (controller->reclaimOwner(ownerId, id))
            ownerId = id;
        return;
    }
    ownerId = id;
    pluginStateApplied = true;
    stateReceived = true;
}

void VelmorPlugin::setState(const char* key, const char* value)
{
    if (controller == nullptr)
        return;
    if (std::strcmp(key, "PluginState") == 0)
        setPluginState(value);
    else if (std::strcmp(key, "ControllerState") == 0) {
        if (receiveControllerState(*controller, controllerState, value))
            stateReceived = true;
    } else
        stateReceived = true;
}

void VelmorPlugin::activate()
{
    if (controller == nullptr)
        return;
    if (inputCopy.size() < getBufferSize())
        inputCopy.resize(getBufferSize());
}

void VelmorPlugin::run(const float** inputs, float** outputs, uint32_t frames)
{
    if (controller == nullptr)
        return;
    if (!registered) {
        uint32_t id = ownerId;
        if (id == 0)
            id = static_cast<uint32_t>(randomInt());
        // A restored id survives only when a state arrived before the first block.
        if (!stateReceived)
            id = static_cast<uint32_t>(randomInt());
        stateReceived = true;
        ownerId = controller->registerOwner(id);
        registered = true;
    }
    // Here rather than at the host's rate notification: the framework reports only changes
    // from its own starting 44100, and a prepared instance that does not run yet must not
    // retune the instances that do.
    const float rate = static_cast<float>(getSampleRate());
    if (rate != appliedSampleRate && rate > 0 && std::isfinite(rate)) {
        controller->setSampleRate(rate);
        appliedSampleRate = rate;
    }
    if (inputCopy.size() < frames)
        inputCopy.resize(frames);  // only past the largest block seen
    fftconvolver::copyFinite(inputCopy.data(), inputs[0], frames);
    const float* input = inputCopy.data();
    controller->process(&input, outputs, frames, ownerId);
}

Plugin* createPlugin()
{
    return new VelmorPlugin();
}

END_NAMESPACE_DISTRHO

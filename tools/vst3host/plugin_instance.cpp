// Driving one plug-in instance through the component, processor and controller interfaces.
#include "plugin_instance.h"

#include "memory_stream.h"
#include "utf16.h"

#include <stdexcept>

namespace {

// Brings one plug-in up, runs blocks through it and takes it down again. The constructor acquires
// the component, its processor and, where there is one, the controller, then reads the bus layout
// that startProcessing and process rely on. Parameter edits collect in pendingChanges until
// process hands them over with a block. The active, processing and initialized flags record how
// far set-up got, so stopProcessing and destroy undo only what was done, even after a failure half
// way. Calls that must succeed go through check, which turns a result other than V3_OK into a
// std::runtime_error.
void check(v3_result result, const char* what)
{
    if (result != V3_OK)
        throw std::runtime_error(std::string(what) + " failed (" + std::to_string(result) + ")");
}

// Drops one reference and nulls the caller's own pointer, so a second release of the same member
// does nothing.
template <class Interface>
void release(Interface**& object)
{
    if (object != nullptr)
        v3_cpp_obj_unref(object);
    object = nullptr;
}

// Gives the length of the flat channel list that process builds: a stereo bus and a mono bus make
// 2 + 1 = 3 pointers.
int32_t totalChannels(const std::vector<AudioBus>& buses)
{
    int32_t total = 0;
    for (const AudioBus& bus : buses)
        total += bus.channels;
    return total;
}

// The per-bus buffers over one flat pointer list, in bus order.
std::vector<v3_audio_bus_buffers> busBuffers(const std::vector<AudioBus>& buses, std::vector<float*>& channels)
{
    std::vector<v3_audio_bus_buffers> out;
    size_t next = 0;
    for (const AudioBus& bus : buses) {
        v3_audio_bus_buffers b {};
        b.num_channels = bus.channels;
        b.channel_silence_bitset = 0;
        // Points into the caller's list rather than copying it, so that list must stay alive and
        // unresized while the buffers are in use. With buses of 2 and 1 channels, the first starts
        // at entry 0 and the second at entry 2.
        b.channel_buffers_32 = channels.data() + next;
        next += static_cast<size_t>(bus.channels);
        out.push_back(b);
    }
    return out;
}

}  // namespace

int32_t BusLayout::inputChannels() const
{
    return totalChannels(inputs);
}

int32_t BusLayout::outputChannels() const
{
    return totalChannels(outputs);
}

PluginInstance::PluginInstance(std::shared_ptr<Vst3Module> m) : module(std::move(m))
{
    const ClassInfo& effect = module->audioModuleClass();
    // A failure here is thrown outside the try block, since there is nothing yet to terminate or
    // release.
    component = static_cast<v3_component**>(module->createInstance(effect.classId.data(), v3_component_iid));
    if (component == nullptr)
        throw std::runtime_error("the factory did not create the audio module class");
    try {
        check(v3_cpp_obj_initialize(component, module->hostApplication().context()), "component initialize");
        // Set only after initialize succeeded, so that destroy never terminates a component that
        // was not initialized.
        componentInitialized = true;

        if (v3_cpp_obj_query_interface(component, v3_audio_processor_iid, &processor) != V3_OK || processor == nullptr)
            throw std::runtime_error("the component has no audio processor");

        // A single-object plug-in answers for its controller itself; otherwise the component
        // names the controller's class, and the host connects the two halves' connection
        // points so they can message each other (DPF's editor needs that).
        if (v3_cpp_obj_query_interface(component, v3_edit_controller_iid, &controller) != V3_OK)
            controller = nullptr;
        // A controller found by the query above belongs to the component and was initialized with
        // it. Only one created here gets its own initialize, and controllerInitialized marks it
        // for its own terminate.
        if (controller == nullptr) {
            v3_tuid controllerClass {};
            if (v3_cpp_obj(component)->get_controller_class_id(component, controllerClass) == V3_OK) {
                controller =
                    static_cast<v3_edit_controller**>(module->createInstance(controllerClass, v3_edit_controller_iid));
                if (controller != nullptr) {
                    check(v3_cpp_obj_initialize(controller, module->hostApplication().context()),
                          "controller initialize");
                    controllerInitialized = true;
                    connectHalves();
                }
            }
        }
        if (controller != nullptr)
            v3_cpp_obj(controller)->set_component_handler(controller, componentHandler.as<v3_component_handler>());

        readBusLayout();
    } catch (...) {
        // The destructor does not run when a constructor throws, so the partly built instance is
        // taken down here before the error goes on.
        destroy();
        throw;
    }
}

PluginInstance::~PluginInstance()
{
    destroy();
}

// Needs both the component and the processor, so it runs last in the constructor. Buses are stored
// in index order, and startProcessing uses their position in the vector as the bus index when it
// activates them.
void PluginInstance::readBusLayout()
{
    for (int32_t direction : {V3_INPUT, V3_OUTPUT}) {
        std::vector<AudioBus>& buses = direction == V3_INPUT ? layout.inputs : layout.outputs;
        const int32_t count = v3_cpp_obj(component)->get_bus_count(component, V3_AUDIO, direction);
        for (int32_t i = 0; i < count; ++i) {
            v3_bus_info info {};
            check(v3_cpp_obj(component)->get_bus_info(component, V3_AUDIO, direction, i, &info), "get_bus_info");
            AudioBus bus;
            bus.name = utf16ToUtf8(info.bus_name, 128);
            bus.channels = info.channel_count;
            v3_speaker_arrangement arrangement = 0;
            // A plug-in that does not report an arrangement is accepted; the bus then keeps 0. A
            // failing get_bus_info, in contrast, fails the construction.
            if (v3_cpp_obj(processor)->get_bus_arrangement(processor, direction, i, &arrangement) == V3_OK)
                bus.arrangement = arrangement;
            buses.push_back(bus);
        }
    }
}

// Connects both directions or neither. If one half has no connection point, both pointers are
// released and left null, which disconnectHalves takes as nothing to disconnect.
void PluginInstance::connectHalves()
{
    if (v3_cpp_obj_query_interface(component, v3_connection_point_iid, &componentPoint) != V3_OK)
        componentPoint = nullptr;
    if (v3_cpp_obj_query_interface(controller, v3_connection_point_iid, &controllerPoint) != V3_OK)
        controllerPoint = nullptr;
    if (componentPoint == nullptr || controllerPoint == nullptr) {
        release(componentPoint);
        release(controllerPoint);
        return;
    }
    v3_cpp_obj(componentPoint)->connect(componentPoint, controllerPoint);
    v3_cpp_obj(controllerPoint)->connect(controllerPoint, componentPoint);
}

// Undoes connectHalves while both halves are still initialized; destroy therefore calls it before
// either terminate.
void PluginInstance::disconnectHalves()
{
    if (componentPoint != nullptr && controllerPoint != nullptr) {
        v3_cpp_obj(componentPoint)->disconnect(componentPoint, controllerPoint);
        v3_cpp_obj(controllerPoint)->disconnect(controllerPoint, componentPoint);
    }
    release(componentPoint);
    release(controllerPoint);
}

void PluginInstance::requireAlive() const
{
    if (component == nullptr)
        throw std::logic_error("the plug-in instance was destroyed");
}

// Returns the instance's own pointer without adding a reference, so callers must not release it. A
// destroyed instance gives std::logic_error, a plug-in without a controller std::runtime_error.
v3_edit_controller** PluginInstance::requireController() const
{
    requireAlive();
    if (controller == nullptr)
        throw std::runtime_error("the plug-in has no edit controller");
    return controller;
}

void PluginInstance::startProcessing(double sampleRate, int32_t maxBlockSize)
{
    requireAlive();
    // Written as a negated comparison so that a NaN sample rate is refused too.
    if (maxBlockSize <= 0 || !(sampleRate > 0))
        throw std::invalid_argument("the sample rate and block size must be positive");
    // VST3 allows setup_processing only while the component is inactive. If a later step throws,
    // the instance stays stopped rather than returning to its earlier set-up.
    stopProcessing();

    v3_process_setup setup {};
    setup.process_mode = V3_REALTIME;
    setup.symbolic_sample_size = V3_SAMPLE_32;
    setup.max_block_size = maxBlockSize;
    setup.sample_rate = sampleRate;
    check(v3_cpp_obj(processor)->setup_processing(processor, &setup), "setup_processing");

    for (int32_t direction : {V3_INPUT, V3_OUTPUT}) {
        const auto& buses = direction == V3_INPUT ? layout.inputs : layout.outputs;
        for (size_t i = 0; i < buses.size(); ++i)
            check(v3_cpp_obj(component)->activate_bus(component, V3_AUDIO, direction, static_cast<int32_t>(i), 1),
                  "activate_bus");
    }
    check(v3_cpp_obj(component)->set_active(component, 1), "set_active");
    // Recorded before set_processing is tried, so if that throws, the next stopProcessing or
    // destroy still deactivates the component.
    active = true;
    // Optional for plug-ins: "not implemented" still means it will process.
    const v3_result started = v3_cpp_obj(processor)->set_processing(processor, 1);
    if (started != V3_OK && started != V3_NOT_IMPLEMENTED)
        check(started, "set_processing");
    processing = true;

    maxBlock = maxBlockSize;
    // Each start puts both sample positions back to zero. Edits in pendingChanges are kept, so
    // values queued while stopped reach the first block.
    context = v3_process_context {};
    context.state = V3_PROCESS_CTX_CONT_TIME_VALID | V3_PROCESS_CTX_PROJECT_TIME_VALID;
    context.sample_rate = sampleRate;
}

// Goes in the reverse order of startProcessing, each step guarded by its flag, so it can be called
// in any state. The plug-in's results are ignored, which lets destroy finish even when the plug-in
// objects.
void PluginInstance::stopProcessing()
{
    if (processing)
        v3_cpp_obj(processor)->set_processing(processor, 0);
    processing = false;
    if (active)
        v3_cpp_obj(component)->set_active(component, 0);
    active = false;
}

void PluginInstance::process(const float* const* inputs, float* const* outputs, int32_t frames)
{
    requireAlive();
    if (!processing)
        throw std::logic_error("process before startProcessing");
    // Zero frames are allowed. The upper limit is what setup_processing promised the plug-in,
    // which may have sized its buffers by it.
    if (frames < 0 || frames > maxBlock)
        throw std::invalid_argument("block larger than the maximum block size");

    // The interface has no const input buffers; the plug-in only reads them.
    std::vector<float*> inputChannels(static_cast<size_t>(layout.inputChannels()));
    for (size_t i = 0; i < inputChannels.size(); ++i)
        inputChannels[i] = const_cast<float*>(inputs[i]);
    // These pointer lists and the bus buffers over them are locals that the process data refers
    // to, so they must last until the plug-in's process call returns.
    std::vector<float*> outputChannels(outputs, outputs + layout.outputChannels());
    std::vector<v3_audio_bus_buffers> in = busBuffers(layout.inputs, inputChannels);
    std::vector<v3_audio_bus_buffers> out = busBuffers(layout.outputs, outputChannels);

    // Emptied before the call, so lastOutputChanges shows this block's values alone.
    outputChanges.clear();
    v3_process_data data {};
    data.process_mode = V3_REALTIME;
    data.symbolic_sample_size = V3_SAMPLE_32;
    data.nframes = frames;
    data.num_input_buses = static_cast<int32_t>(in.size());
    data.num_output_buses = static_cast<int32_t>(out.size());
    data.inputs = in.empty() ? nullptr : in.data();
    data.outputs = out.empty() ? nullptr : out.data();
    data.input_params = pendingChanges.empty() ? nullptr : pendingChanges.changes();
    data.output_params = outputChanges.changes();
    data.ctx = &context;
    check(v3_cpp_obj(processor)->process(processor, &data), "process");

    // Reached only when the block succeeded. After a failed one the edits stay queued for the next
    // try and the positions do not move; after two good blocks of 512 frames both positions stand
    // at 1024.
    pendingChanges.clear();
    context.project_time_in_samples += frames;
    context.continuous_time_in_samples += frames;
}

std::vector<uint8_t> PluginInstance::saveState()
{
    requireAlive();
    MemoryStream stream;
    check(v3_cpp_obj(component)->get_state(component, stream.stream()), "get_state");
    return stream.bytes;
}

// The component takes the state first, then the controller. If the controller refuses it, the
// exception leaves the component with the new state already set.
void PluginInstance::restoreState(const std::vector<uint8_t>& blob)
{
    requireAlive();
    MemoryStream stream(blob);
    check(v3_cpp_obj(component)->set_state(component, stream.stream()), "set_state");
    if (controller != nullptr) {
        // A fresh stream, because the component's reading has moved the first one's position.
        MemoryStream again(blob);
        const v3_result r = v3_cpp_obj(controller)->set_component_state(controller, again.stream());
        // A controller may leave set_component_state unimplemented; other failures are thrown.
        if (r != V3_OK && r != V3_NOT_IMPLEMENTED)
            check(r, "set_component_state");
    }
}

std::vector<ParameterInfo> PluginInstance::parameters()
{
    v3_edit_controller** c = requireController();
    std::vector<ParameterInfo> list;
    const int32_t count = v3_cpp_obj(c)->get_parameter_count(c);
    for (int32_t i = 0; i < count; ++i) {
        v3_param_info info {};
        check(v3_cpp_obj(c)->get_parameter_info(c, i, &info), "get_parameter_info");
        ParameterInfo p;
        p.id = info.param_id;
        p.title = utf16ToUtf8(info.title, 128);
        p.shortTitle = utf16ToUtf8(info.short_title, 128);
        p.units = utf16ToUtf8(info.units, 128);
        p.stepCount = info.step_count;
        p.defaultNormalized = info.default_normalised_value;
        p.flags = info.flags;
        list.push_back(p);
    }
    return list;
}

// Compares the exact full title and returns the first match when several parameters share it. Each
// call reads the whole list from the controller again, so keep the id for repeated use.
std::optional<ParameterInfo> PluginInstance::parameterByTitle(const std::string& title)
{
    for (const ParameterInfo& p : parameters())
        if (p.title == title)
            return p;
    return std::nullopt;
}

double PluginInstance::parameterNormalized(v3_param_id id)
{
    v3_edit_controller** c = requireController();
    return v3_cpp_obj(c)->get_parameter_normalised(c, id);
}

void PluginInstance::setParameterNormalized(v3_param_id id, double normalized)
{
    v3_edit_controller** c = requireController();
    // Checked before queueing, so a value the controller refuses never reaches the processor.
    check(v3_cpp_obj(c)->set_parameter_normalised(c, id, normalized), "set_parameter_normalised");
    queueProcessorParameter(id, normalized);
}

void PluginInstance::queueProcessorParameter(v3_param_id id, double normalized)
{
    requireAlive();
    ParamValueQueue& queue = pendingChanges.queue(id);
    queue.points.clear();  // the latest edit before a block wins
    // The single point sits at sample offset 0, the block's first frame. Setting 0.2 and then 0.7
    // between two blocks sends only 0.7.
    queue.points.emplace_back(0, normalized);
}

v3_plugin_view** PluginInstance::createEditorView()
{
    v3_edit_controller** c = requireController();
    return v3_cpp_obj(c)->create_view(c, "editor");
}

// Also cleans up after a constructor that failed part way, so each step copes with members that
// are still null.
void PluginInstance::destroy()
{
    // The component is released last, so a null here means that everything else is gone too.
    if (component == nullptr)
        return;
    stopProcessing();
    disconnectHalves();
    // The handler is a member of this instance, so the controller must let go of it before the
    // instance goes away.
    if (controller != nullptr)
        v3_cpp_obj(controller)->set_component_handler(controller, nullptr);
    // The controller is terminated before the component, the reverse of their initialization. One
    // that is part of the component is skipped, as the component's own terminate covers it.
    if (controllerInitialized)
        v3_cpp_obj_terminate(controller);
    if (componentInitialized)
        v3_cpp_obj_terminate(component);
    controllerInitialized = componentInitialized = false;
    // The component goes last: it frees its processor and built-in controller only once
    // their references are gone.
    release(controller);
    release(processor);
    release(component);
}

// Vst3Module: one loaded VST3 module (its shared object, entry points and class factory)
// with the host context the plug-in is handed; unloads when its last user lets go.
#pragma once

#include "host_application.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

struct ClassInfo {
    std::array<uint8_t, 16> classId;
    std::string category;  // "Audio Module Class" for a processor component
    std::string name;
};

class Vst3Module {
public:
    // `path`: a bundle directory (Name.vst3) or the shared object itself. dlopen, ModuleEntry,
    // GetPluginFactory and the factory's host context; throws std::runtime_error on failure.
    static std::shared_ptr<Vst3Module> load(const std::string& path);
    ~Vst3Module();  // releases the factory, then ModuleExit and dlclose
    Vst3Module(const Vst3Module&) = delete;
    Vst3Module& operator=(const Vst3Module&) = delete;

    const std::string& binaryPath() const { return binary; }
    const std::vector<ClassInfo>& classes() const { return classList; }
    // The first audio-module class; throws std::runtime_error when there is none.
    const ClassInfo& audioModuleClass() const;
    // An object of `classId` answering `iid` (one reference), or null when refused.
    void* createInstance(const uint8_t* classId, const uint8_t* iid) const;

    HostApplication& hostApplication() { return host; }

private:
    Vst3Module();

    HostApplication host;  // outlives the factory, which keeps a reference to it
    std::string binary;
    void* handle = nullptr;
    bool entered = false;  // ModuleEntry succeeded, so ModuleExit is due
    v3_plugin_factory** factory = nullptr;
    std::vector<ClassInfo> classList;
};

// The shared object inside a bundle: Contents/<arch>-linux/<bundle name>.so. Any other path
// is returned unchanged.
std::string moduleBinaryPath(const std::string& path);

// Loading and unloading a VST3 module, and its class factory.
#include "vst3_module.h"

#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace {

#if defined(__x86_64__)
// Loads a plug-in's shared object, runs its entry point and lists the classes its factory offers,
// from which callers then create instances. Loading fills the module object step by step, and the
// destructor undoes just the steps that were reached, so a failure halfway cleans up through the
// same path as a normal unload. The architecture name chosen here picks the binary's folder inside
// a bundle.
const char* const kArchitecture = "x86_64";
#elif defined(__aarch64__)
const char* const kArchitecture = "aarch64";
#elif defined(__i386__)
const char* const kArchitecture = "i386";
#elif defined(__arm__)
const char* const kArchitecture = "armv7l";
#else
#error "unknown VST3 architecture folder for this processor"
#endif

using EntryFunction = bool (*)(void*);
using ExitFunction = bool (*)();
using FactoryFunction = const void* (*)();

void* symbol(void* handle, const char* name)
{
    dlerror();
    void* address = dlsym(handle, name);
    if (address == nullptr)
        throw std::runtime_error(std::string("VST3 module lacks ") + name);
    return address;
}

// Class info fields are fixed-size arrays; bounding the scan by the capacity keeps a field filled
// to its last byte, without a terminator, from being read past its end.
std::string fixedText(const char* text, size_t capacity)
{
    return std::string(text, strnlen(text, capacity));
}

}  // namespace

std::string moduleBinaryPath(const std::string& path)
{
    namespace fs = std::filesystem;
    const fs::path bundle(path);
    if (bundle.extension() != ".vst3" || !fs::is_directory(bundle))
        return path;
    const std::string folder = std::string(kArchitecture) + "-linux";
    return (bundle / "Contents" / folder / (bundle.stem().string() + ".so")).string();
}

Vst3Module::Vst3Module() : host("Velmor test host")
{
}

std::shared_ptr<Vst3Module> Vst3Module::load(const std::string& path)
{
    // Owned from the start, so every throw below runs the destructor on whatever has been set so
    // far.
    std::shared_ptr<Vst3Module> module(new Vst3Module);
    module->binary = moduleBinaryPath(path);
    // RTLD_NOW makes unresolved functions fail here rather than at their first call; RTLD_LOCAL
    // keeps the module's symbols from resolving references in libraries loaded later.
    module->handle = dlopen(module->binary.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module->handle == nullptr)
        throw std::runtime_error("cannot load " + module->binary + ": " + dlerror());

    auto entry = reinterpret_cast<EntryFunction>(symbol(module->handle, "ModuleEntry"));
    auto getFactory = reinterpret_cast<FactoryFunction>(symbol(module->handle, "GetPluginFactory"));
    symbol(module->handle, "ModuleExit");  // checked now so unloading cannot fail later
    if (!entry(module->handle))
        throw std::runtime_error("ModuleEntry failed for " + module->binary);
    // Set only after success: a module whose ModuleEntry failed is closed without a call to
    // ModuleExit.
    module->entered = true;

    module->factory = static_cast<v3_plugin_factory**>(const_cast<void*>(getFactory()));
    if (module->factory == nullptr)
        throw std::runtime_error("GetPluginFactory returned no factory");

    // Plug-ins may look for the host's interfaces through the factory before any instance
    // exists; only the third factory version takes a context.
    v3_plugin_factory_3** factory3 = nullptr;
    if (v3_cpp_obj_query_interface(module->factory, v3_plugin_factory_3_iid, &factory3) == V3_OK &&
        factory3 != nullptr) {
        v3_cpp_obj(factory3)->set_host_context(factory3, module->host.context());
        // Drops the reference the query added; the one in `module->factory` stays until the
        // destructor.
        v3_cpp_obj_unref(factory3);
    }

    v3_plugin_factory* f = v3_cpp_obj(module->factory);
    const int32_t count = f->num_classes(module->factory);
    for (int32_t i = 0; i < count; ++i) {
        v3_class_info info {};
        // A class that cannot be described is skipped, so positions in `classList` may differ from
        // the factory's indices. Identify classes by `classId`.
        if (f->get_class_info(module->factory, i, &info) != V3_OK)
            continue;
        ClassInfo c;
        std::memcpy(c.classId.data(), info.class_id, c.classId.size());
        c.category = fixedText(info.category, sizeof(info.category));
        c.name = fixedText(info.name, sizeof(info.name));
        module->classList.push_back(c);
    }
    return module;
}

Vst3Module::~Vst3Module()
{
    // The factory's code lives in the shared object, so its release has to come before dlclose.
    // The host context is a member and is destroyed after this body, when the factory's reference
    // is gone.
    if (factory != nullptr)
        v3_cpp_obj_unref(factory);
    if (entered)
        reinterpret_cast<ExitFunction>(dlsym(handle, "ModuleExit"))();
    if (handle != nullptr)
        dlclose(handle);
}

const ClassInfo& Vst3Module::audioModuleClass() const
{
    for (const ClassInfo& c : classList)
        if (c.category == "Audio Module Class")
            return c;
    throw std::runtime_error("no audio module class in " + binary);
}

// The created object runs code from this module, so the caller must release it before the last
// shared_ptr to the module goes.
void* Vst3Module::createInstance(const uint8_t* classId, const uint8_t* iid) const
{
    void* object = nullptr;
    if (v3_cpp_obj(factory)->create_instance(factory, classId, iid, &object) != V3_OK)
        return nullptr;
    return object;
}

// The shape of the host's own VST3 objects: the interface table pointer comes first, so the
// object's address is the `interface**` the plug-in calls through and hands back as `self`.
#pragma once

#include "vst3_abi.h"

#include <atomic>
#include <cstdint>

// Host code owns every host object and keeps it alive past the plug-in's last use, so the
// count never deletes: plug-ins are known to keep references they never give back.
template <class Table>
struct ComObject {
    const Table* table;
    std::atomic<int32_t> references {1};

    explicit ComObject(const Table* t) : table(t) { }
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    template <class Interface>
    Interface** as()
    {
        return reinterpret_cast<Interface**>(this);
    }
};

// The unknown's entries for an object type with `static bool answers(const v3_tuid)`.
template <class Object>
v3_result V3_API comQueryInterface(void* self, const v3_tuid iid, void** out)
{
    if (Object::answers(iid)) {
        ++static_cast<Object*>(self)->references;
        *out = self;
        return V3_OK;
    }
    *out = nullptr;
    return V3_NO_INTERFACE;
}

template <class Object>
uint32_t V3_API comRef(void* self)
{
    return static_cast<uint32_t>(++static_cast<Object*>(self)->references);
}

template <class Object>
uint32_t V3_API comUnref(void* self)
{
    return static_cast<uint32_t>(--static_cast<Object*>(self)->references);
}

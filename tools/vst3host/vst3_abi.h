// The VST3 interfaces the host speaks, from DPF's C-style travesty headers, and the few
// interface tables travesty leaves for the host side to declare.
#pragma once

#include "travesty/audio_processor.h"
#include "travesty/base.h"
#include "travesty/bstream.h"
#include "travesty/component.h"
#include "travesty/edit_controller.h"
#include "travesty/factory.h"
#include "travesty/host.h"
#include "travesty/message.h"
#include "travesty/view.h"

#include <initializer_list>

// Tables of host objects: the unknown's three entries, then the interface's own.
struct v3_bstream_table : v3_funknown {
    v3_bstream stream;
};

struct v3_component_handler_table : v3_funknown {
    v3_component_handler handler;
};

// Whether `iid` is one of `ids`.
inline bool iidIsOneOf(const v3_tuid iid, std::initializer_list<const uint8_t*> ids)
{
    for (const uint8_t* id : ids)
        if (v3_tuid_match(iid, id))
            return true;
    return false;
}

// ComponentHandler: what the edit controller reports back to the host (edits, restarts);
// the host only records it so callers can see what the plug-in asked for.
#pragma once

#include "com_object.h"

#include <cstdint>
#include <utility>
#include <vector>

// One edit gesture step as the controller reported it.
struct EditEvent {
    enum class Kind { begin, perform, end };
    Kind kind;
    v3_param_id id;
    double normalized = 0;  // perform only
};

struct ComponentHandler : ComObject<v3_component_handler_table> {
    ComponentHandler();

    static bool answers(const v3_tuid iid);

    int32_t restartFlags = 0;  // every flag of every restart request, or-ed
    int32_t restartCount = 0;
    std::vector<std::pair<v3_param_id, double>> performedEdits;
    std::vector<EditEvent> edits;  // begin, perform and end, in the order they came
};

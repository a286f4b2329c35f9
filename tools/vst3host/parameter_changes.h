// ParameterChanges: the parameter queues of one processing block, in both directions: the
// host fills the input side with its edits, the plug-in adds to the output side.
#pragma once

#include "com_object.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

struct ParamValueQueue : ComObject<v3_param_value_queue_cpp> {
    explicit ParamValueQueue(v3_param_id id);

    static bool answers(const v3_tuid iid);

    const v3_param_id id;
    std::vector<std::pair<int32_t, double>> points;  // sample offset, normalized value
};

struct ParameterChanges : ComObject<v3_param_changes_cpp> {
    ParameterChanges();

    static bool answers(const v3_tuid iid);

    v3_param_changes** changes() { return as<v3_param_changes>(); }

    // The queue of `id` (its index in `queues`), made on first use; points keep their
    // order of arrival.
    size_t queueIndex(v3_param_id id);
    ParamValueQueue& queue(v3_param_id id) { return *queues[queueIndex(id)]; }
    void clear() { queues.clear(); }
    bool empty() const { return queues.empty(); }

    std::vector<std::unique_ptr<ParamValueQueue>> queues;  // held by pointer: the plug-in keeps addresses
};

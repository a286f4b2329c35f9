// The interface tables of the parameter queues and of their per-block list.
#include "parameter_changes.h"

namespace {

// Holds one block's parameter edits as a list of queues, one per parameter id, each with its
// points, and exposes both levels to the plug-in as C function tables. The host and the plug-in
// reach a queue through the same lookup, which makes it on first use. Pointers handed out stay
// good until the list is cleared, so a plug-in must not keep them beyond that.
ParamValueQueue& queueOf(void* self)
{
    return *static_cast<ParamValueQueue*>(self);
}

ParameterChanges& changesOf(void* self)
{
    return *static_cast<ParameterChanges*>(self);
}

v3_param_id V3_API queueParamId(void* self)
{
    return queueOf(self).id;
}

int32_t V3_API queuePointCount(void* self)
{
    return static_cast<int32_t>(queueOf(self).points.size());
}

v3_result V3_API queueGetPoint(void* self, int32_t index, int32_t* offset, double* value)
{
    const ParamValueQueue& q = queueOf(self);
    // The sign is tested first, because a negative index cast to size_t would turn into a huge
    // one.
    if (index < 0 || static_cast<size_t>(index) >= q.points.size())
        return V3_INVALID_ARG;
    *offset = q.points[static_cast<size_t>(index)].first;
    *value = q.points[static_cast<size_t>(index)].second;
    return V3_OK;
}

v3_result V3_API queueAddPoint(void* self, int32_t offset, double value, int32_t* index)
{
    ParamValueQueue& q = queueOf(self);
    // Appended as given: neither sorted by offset nor merged with a point at the same offset. The
    // index reported is therefore the last one, 2 for the third point.
    q.points.emplace_back(offset, value);
    if (index != nullptr)
        *index = static_cast<int32_t>(q.points.size() - 1);
    return V3_OK;
}

int32_t V3_API changesCount(void* self)
{
    return static_cast<int32_t>(changesOf(self).queues.size());
}

v3_param_value_queue** V3_API changesGet(void* self, int32_t index)
{
    ParameterChanges& c = changesOf(self);
    // An index out of range gives null, not an error code, as the return value is the queue
    // itself.
    if (index < 0 || static_cast<size_t>(index) >= c.queues.size())
        return nullptr;
    return c.queues[static_cast<size_t>(index)]->as<v3_param_value_queue>();
}

v3_param_value_queue** V3_API changesAdd(void* self, v3_param_id* id, int32_t* index)
{
    ParameterChanges& c = changesOf(self);
    // An id that already has a queue gets that one back, so adding it twice does not raise the
    // count. A queue counts as soon as it is made, even without points.
    const size_t i = c.queueIndex(*id);
    if (index != nullptr)
        *index = static_cast<int32_t>(i);
    return c.queues[i]->as<v3_param_value_queue>();
}

const v3_param_value_queue_cpp kQueueTable = [] {
    v3_param_value_queue_cpp t {};
    t.query_interface = comQueryInterface<ParamValueQueue>;
    t.ref = comRef<ParamValueQueue>;
    t.unref = comUnref<ParamValueQueue>;
    t.queue.get_param_id = queueParamId;
    t.queue.get_point_count = queuePointCount;
    t.queue.get_point = queueGetPoint;
    t.queue.add_point = queueAddPoint;
    return t;
}();

const v3_param_changes_cpp kChangesTable = [] {
    v3_param_changes_cpp t {};
    t.query_interface = comQueryInterface<ParameterChanges>;
    t.ref = comRef<ParameterChanges>;
    t.unref = comUnref<ParameterChanges>;
    t.changes.get_param_count = changesCount;
    t.changes.get_param_data = changesGet;
    t.changes.add_param_data = changesAdd;
    return t;
}();

}  // namespace

ParamValueQueue::ParamValueQueue(v3_param_id paramId) : ComObject(&kQueueTable), id(paramId)
{
}

bool ParamValueQueue::answers(const v3_tuid iid)
{
    return iidIsOneOf(iid, {v3_funknown_iid, v3_param_value_queue_iid});
}

ParameterChanges::ParameterChanges() : ComObject(&kChangesTable)
{
}

bool ParameterChanges::answers(const v3_tuid iid)
{
    return iidIsOneOf(iid, {v3_funknown_iid, v3_param_changes_iid});
}

// A linear search, so ids asked for in the order 7, 3, 7 give 0, 1, 0. Indices follow first use
// and stay fixed until clear(), since queues are only appended.
size_t ParameterChanges::queueIndex(v3_param_id id)
{
    for (size_t i = 0; i < queues.size(); ++i)
        if (queues[i]->id == id)
            return i;
    queues.push_back(std::make_unique<ParamValueQueue>(id));
    return queues.size() - 1;
}

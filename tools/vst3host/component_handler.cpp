// The component handler's interface table.
#include "component_handler.h"

namespace {

// Fills the one table of callbacks that every ComponentHandler points to, and records what arrives
// through it in the object behind self. The callbacks accept whatever they are given and return
// V3_OK.
ComponentHandler& handler(void* self)
{
    return *static_cast<ComponentHandler*>(self);
}

v3_result V3_API beginEdit(void* self, v3_param_id id)
{
    handler(self).edits.push_back({EditEvent::Kind::begin, id});
    return V3_OK;
}

v3_result V3_API performEdit(void* self, v3_param_id id, double normalized)
{
    // Stored twice: here as id and value alone, and in edits in sequence with the begin and end
    // steps.
    handler(self).performedEdits.emplace_back(id, normalized);
    handler(self).edits.push_back({EditEvent::Kind::perform, id, normalized});
    return V3_OK;
}

v3_result V3_API endEdit(void* self, v3_param_id id)
{
    handler(self).edits.push_back({EditEvent::Kind::end, id});
    return V3_OK;
}

v3_result V3_API restartComponent(void* self, int32_t flags)
{
    // Or-ing keeps earlier flags; the count tells repeated requests apart.
    handler(self).restartFlags |= flags;
    ++handler(self).restartCount;
    return V3_OK;
}

const v3_component_handler_table kTable = [] {
    v3_component_handler_table t {};
    t.query_interface = comQueryInterface<ComponentHandler>;
    t.ref = comRef<ComponentHandler>;
    t.unref = comUnref<ComponentHandler>;
    t.handler.begin_edit = beginEdit;
    t.handler.perform_edit = performEdit;
    t.handler.end_edit = endEdit;
    t.handler.restart_component = restartComponent;
    return t;
}();

}  // namespace

ComponentHandler::ComponentHandler() : ComObject(&kTable)
{
}

bool ComponentHandler::answers(const v3_tuid iid)
{
    // For other ids comQueryInterface returns V3_NO_INTERFACE and a null pointer.
    return iidIsOneOf(iid, {v3_funknown_iid, v3_component_handler_iid});
}

// The interface tables of the editor frame's two faces.
#include "editor_frame.h"

namespace {

// `self` is the address of a Face, from which EditorFrame::of reads the owner. That lets both
// tables share these functions without knowing which face was used.
v3_result V3_API queryInterface(void* self, const v3_tuid iid, void** out)
{
    return EditorFrame::of(self).queryInterface(iid, out);
}

uint32_t V3_API ref(void* self)
{
    return static_cast<uint32_t>(++EditorFrame::of(self).references);
}

uint32_t V3_API unref(void* self)
{
    return static_cast<uint32_t>(--EditorFrame::of(self).references);
}

v3_result V3_API resizeView(void* self, v3_plugin_view** view, v3_view_rect* rect)
{
    // The arguments are tested first, so the callback sees only a rectangle with a positive width
    // and height; left 10 and right 10 is refused.
    EditorFrame& frame = EditorFrame::of(self);
    if (view == nullptr || rect == nullptr || rect->right <= rect->left || rect->bottom <= rect->top)
        return V3_INVALID_ARG;
    // Calling an empty std::function would throw, here into the plug-in's call.
    if (!frame.resizeRequest)
        return V3_NOT_IMPLEMENTED;
    return frame.resizeRequest(view, *rect) ? V3_OK : V3_FALSE;
}

v3_result V3_API registerEventHandler(void* self, v3_event_handler** handler, int fd)
{
    return EditorFrame::of(self).loop().registerEventHandler(handler, fd);
}

v3_result V3_API unregisterEventHandler(void* self, v3_event_handler** handler)
{
    return EditorFrame::of(self).loop().unregisterEventHandler(handler);
}

v3_result V3_API registerTimer(void* self, v3_timer_handler** handler, uint64_t milliseconds)
{
    return EditorFrame::of(self).loop().registerTimer(handler, milliseconds);
}

v3_result V3_API unregisterTimer(void* self, v3_timer_handler** handler)
{
    return EditorFrame::of(self).loop().unregisterTimer(handler);
}

// Each frame's faces keep the addresses of these two tables, so they must outlive every
// EditorFrame. Entries not set here stay null.
const v3_plugin_frame_cpp kFrameTable = [] {
    v3_plugin_frame_cpp t {};
    t.query_interface = queryInterface;
    t.ref = ref;
    t.unref = unref;
    t.frame.resize_view = resizeView;
    return t;
}();

const v3_run_loop_cpp kRunLoopTable = [] {
    v3_run_loop_cpp t {};
    t.query_interface = queryInterface;
    t.ref = ref;
    t.unref = unref;
    t.loop.register_event_handler = registerEventHandler;
    t.loop.unregister_event_handler = unregisterEventHandler;
    t.loop.register_timer = registerTimer;
    t.loop.unregister_timer = unregisterTimer;
    return t;
}();

}  // namespace

// Each face stores `this`, so a copied frame would have faces leading back to the original.
EditorFrame::EditorFrame(ResizeRequest onResize)
    : resizeRequest(std::move(onResize)), frameFace {&kFrameTable, this}, loopFace {&kRunLoopTable, this}
{
}

v3_result EditorFrame::queryInterface(const v3_tuid iid, void** out)
{
    // Asking either face for the base interface gives frameFace, so the object has one identity.
    // Success adds a reference for the caller to give back; failure clears `out` and leaves the
    // count alone.
    if (out == nullptr)
        return V3_INVALID_ARG;
    if (iidIsOneOf(iid, {v3_funknown_iid, v3_plugin_frame_iid}))
        *out = &frameFace;
    else if (v3_tuid_match(iid, v3_run_loop_iid))
        *out = &loopFace;
    else {
        *out = nullptr;
        return V3_NO_INTERFACE;
    }
    ++references;
    return V3_OK;
}

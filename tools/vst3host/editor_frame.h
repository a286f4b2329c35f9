// EditorFrame: the IPlugFrame a plug-in's view is given, which on Linux also answers for the
// host's IRunLoop; the view asks it to resize and registers its timers and fds through it.
#pragma once

#include "run_loop.h"

#include <atomic>
#include <functional>

// One object with two interface faces, as a C++ class with two bases would have: each face
// answers for both interfaces. Host-owned, like the other long-lived host objects: the
// counts never delete.
class EditorFrame {
public:
    // Called for the view's resize requests with the new size; returns whether the host
    // took it (and then has told the view through on_size).
    using ResizeRequest = std::function<bool(v3_plugin_view** view, const v3_view_rect& rect)>;

    explicit EditorFrame(ResizeRequest onResize);
    EditorFrame(const EditorFrame&) = delete;
    EditorFrame& operator=(const EditorFrame&) = delete;

    v3_plugin_frame** frame() { return reinterpret_cast<v3_plugin_frame**>(&frameFace); }
    v3_run_loop** runLoopInterface() { return reinterpret_cast<v3_run_loop**>(&loopFace); }
    RunLoop& loop() { return runLoop; }
    const RunLoop& loop() const { return runLoop; }

    // Interface table plumbing.
    struct Face {
        const void* table;  // first: the face's address is the interface pointer
        EditorFrame* owner;
    };
    static EditorFrame& of(void* face) { return *static_cast<Face*>(face)->owner; }
    v3_result queryInterface(const v3_tuid iid, void** out);
    std::atomic<int32_t> references {1};
    ResizeRequest resizeRequest;

private:
    Face frameFace;
    Face loopFace;
    RunLoop runLoop;
};

// Opening, serving and closing a plug-in's editor.
#include "plugin_editor.h"

#include <cstdint>
#include <stdexcept>

namespace {

v3_view_rect sizeRect(int width, int height)
{
    v3_view_rect r {};
    r.right = width;
    r.bottom = height;
    return r;
}

}  // namespace

PluginEditor::PluginEditor(PluginInstance& owner, const std::string& title)
    : instance(owner),
      frame([this](v3_plugin_view** requester, const v3_view_rect& rect) { return resizeFromView(requester, rect); })
{
    view = instance.createEditorView();
    if (view == nullptr)
        throw std::runtime_error("the plug-in has no editor (its controller made no \"editor\" view)");
    try {
        if (v3_cpp_obj(view)->is_platform_type_supported(view, V3_VIEW_PLATFORM_TYPE_X11) != V3_OK)
            throw std::runtime_error("the plug-in's editor cannot be embedded in an X11 window");
        // Before attaching: the view registers its timers through the frame when attached.
        v3_cpp_obj(view)->set_frame(view, frame.frame());

        v3_view_rect rect {};
        if (v3_cpp_obj(view)->get_size(view, &rect) != V3_OK)
            throw std::runtime_error("the plug-in's editor did not tell its size");
        window = std::make_unique<EditorWindow>(title, rect.right - rect.left, rect.bottom - rect.top);
        window->setResizable(v3_cpp_obj(view)->can_resize(view) == V3_TRUE);

        void* parent = reinterpret_cast<void*>(static_cast<uintptr_t>(window->id()));
        const v3_result result = v3_cpp_obj(view)->attached(view, parent, V3_VIEW_PLATFORM_TYPE_X11);
        if (result != V3_OK)
            throw std::runtime_error("the plug-in's editor refused the X11 window (" + std::to_string(result) + ")");
        attached = true;

        // A view that settled on another size while attaching but did not ask for it.
        v3_view_rect settled {};
        if (v3_cpp_obj(view)->get_size(view, &settled) == V3_OK && settled.right > settled.left &&
            settled.bottom > settled.top &&
            (settled.right - settled.left != window->width() || settled.bottom - settled.top != window->height()))
            window->resize(settled.right - settled.left, settled.bottom - settled.top);
        window->show();
    } catch (...) {
        close();
        throw;
    }
}

PluginEditor::~PluginEditor()
{
    close();
}

bool PluginEditor::resizeFromView(v3_plugin_view** requester, const v3_view_rect& rect)
{
    if (requester != view || window == nullptr)
        return false;
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (width != window->width() || height != window->height()) {
        window->resize(width, height);
        ++resizes;
    }
    // The protocol: the host resizes its window, then tells the view its new size.
    if (!telling) {
        telling = true;
        v3_view_rect told = rect;
        v3_cpp_obj(view)->on_size(view, &told);
        telling = false;
    }
    return true;
}

void PluginEditor::followOutsideResize()
{
    v3_view_rect rect = sizeRect(window->width(), window->height());
    if (v3_cpp_obj(view)->can_resize(view) != V3_TRUE) {
        // A fixed-size editor keeps its size: undo what someone else did to the window.
        v3_view_rect own {};
        if (v3_cpp_obj(view)->get_size(view, &own) == V3_OK && own.right > own.left && own.bottom > own.top)
            window->resize(own.right - own.left, own.bottom - own.top);
        return;
    }
    v3_cpp_obj(view)->check_size_constraint(view, &rect);
    if (rect.right - rect.left != window->width() || rect.bottom - rect.top != window->height())
        window->resize(rect.right - rect.left, rect.bottom - rect.top);
    ++resizes;
    telling = true;
    v3_cpp_obj(view)->on_size(view, &rect);
    telling = false;
}

PluginEditor::Pass PluginEditor::runOnce(std::chrono::milliseconds maxWait)
{
    Pass pass;
    if (view == nullptr)
        return pass;
    window->flush();  // requests Xlib keeps buffered would otherwise wait for the next pass
    pass.timersFired = frame.loop().runOnce(maxWait, {window->connectionFd()}).timersFired;
    const EditorWindow::Events events = window->handlePending();
    pass.closeRequested = events.closeRequested || events.destroyed;
    if (events.resizedByOthers && !pass.closeRequested)
        followOutsideResize();
    return pass;
}

void PluginEditor::close()
{
    if (view != nullptr) {
        if (attached)
            v3_cpp_obj(view)->removed(view);
        attached = false;
        v3_cpp_obj(view)->set_frame(view, nullptr);
        v3_cpp_obj_unref(view);
        view = nullptr;
    }
    // A plug-in that left timers or fd handlers behind gets no more calls.
    frame.loop().clear();
    window.reset();
}

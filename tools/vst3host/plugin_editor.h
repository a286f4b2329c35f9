// PluginEditor: a plug-in instance's editor opened in an X11 top-level window: the controller's
// view attached to the window, with the frame, run loop and window events the host serves.
#pragma once

#include "editor_frame.h"
#include "editor_window.h"
#include "plugin_instance.h"

#include <chrono>
#include <memory>
#include <string>

class PluginEditor {
public:
    // Creates the "editor" view, checks that it embeds in X11, makes a window of the view's
    // size, attaches the view and shows the window. Throws std::runtime_error with the
    // reason: no editor, no X11 embedding, no display, the view refused the window.
    PluginEditor(PluginInstance& instance, const std::string& title);
    ~PluginEditor();  // close()
    PluginEditor(const PluginEditor&) = delete;
    PluginEditor& operator=(const PluginEditor&) = delete;

    unsigned long windowId() const { return window->id(); }
    // The window's size, which follows the view's.
    int width() const { return window->width(); }
    int height() const { return window->height(); }
    // Times the window took a new size, from the plug-in or from outside.
    int resizeCount() const { return resizes; }
    size_t timerCount() const { return frame.loop().timerCount(); }

    struct Pass {
        int timersFired = 0;
        bool closeRequested = false;  // the window was closed or destroyed by its user
    };
    // One pass of the host's loop: waits at most `maxWait` for the editor's fds and timers
    // and the window's events, then serves what came.
    Pass runOnce(std::chrono::milliseconds maxWait);

    // The window's pixels, the editor's included. Throws std::runtime_error.
    RgbImage capture() { return window->capture(); }

    // removed(), the frame taken back, the view released, the window destroyed, in that
    // order. Idempotent.
    void close();
    bool isOpen() const { return view != nullptr; }

private:
    bool resizeFromView(v3_plugin_view** requester, const v3_view_rect& rect);
    void followOutsideResize();

    PluginInstance& instance;
    EditorFrame frame;
    std::unique_ptr<EditorWindow> window;
    v3_plugin_view** view = nullptr;
    bool attached = false;
    bool telling = false;  // inside the view's on_size, which may ask to resize again
    int resizes = 0;
};

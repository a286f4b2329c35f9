// EditorWindow: the X11 top-level window a plug-in's editor is embedded in, on the host's own
// connection to the X server (the plug-in opens its own).
#pragma once

#include "png_file.h"

#include <memory>
#include <string>

class EditorWindow {
public:
    // Opens the display named by $DISPLAY and creates an unmapped top-level window. Throws
    // std::runtime_error when there is no display to open.
    EditorWindow(const std::string& title, int width, int height);
    ~EditorWindow();  // destroys the window and closes the connection
    EditorWindow(const EditorWindow&) = delete;
    EditorWindow& operator=(const EditorWindow&) = delete;

    unsigned long id() const;  // the X window id, the parent handed to the view
    int connectionFd() const;  // readable when the server has sent events
    int width() const { return currentWidth; }
    int height() const { return currentHeight; }

    // A fixed size tells window managers not to offer resizing.
    void setResizable(bool resizable);
    void resize(int width, int height);
    // Maps the window and waits (up to two seconds) until the server has mapped it.
    void show();
    void flush();

    struct Events {
        bool closeRequested = false;  // the window manager's close button (WM_DELETE_WINDOW)
        bool destroyed = false;  // someone else destroyed the window
        bool resizedByOthers = false;  // a size the host did not ask for; see width(), height()
    };
    // Reads every event the server has sent so far.
    Events handlePending();

    // The window's pixels as on screen now, its child windows (the editor) included. Throws
    // std::runtime_error when the window is not viewable.
    RgbImage capture();

private:
    struct Connection;
    std::unique_ptr<Connection> x;
    int currentWidth;
    int currentHeight;
    bool resizable = true;
    bool gone = false;
};

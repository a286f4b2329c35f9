// The editor's top-level window through Xlib.
#include "editor_window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

// Defined here so that the header needs no Xlib types.
struct EditorWindow::Connection {
    Display* display = nullptr;
    Window window = 0;
    Atom wmProtocols = 0;
    Atom wmDeleteWindow = 0;
};

namespace {

// Xlib's own handler ends the process on any error, and the plug-in's connection shares it:
// while a window is open, errors are reported and the host goes on. Process-wide, as Xlib
// has it.
int gLastXError = 0;
// The first open window saves the handler it replaces and the last one closed puts it back;
// gOpenWindows tells which is which.
XErrorHandler gPreviousHandler = nullptr;
int gOpenWindows = 0;

int reportXError(Display* display, XErrorEvent* event)
{
    gLastXError = event->error_code;
    char text[256] = {};
    XGetErrorText(display, event->error_code, text, sizeof text);
    std::fprintf(stderr, "X error: %s (request %d)\n", text, event->request_code);
    return 0;
}

// Around requests whose failure the caller checks itself.
int recordXError(Display*, XErrorEvent* event)
{
    gLastXError = event->error_code;
    return 0;
}

// The 8-bit value of one colour channel of a pixel under `mask`.
uint8_t channel(unsigned long pixel, unsigned long mask)
{
    // Without this test the shift loop would find no set bit to stop at.
    if (mask == 0)
        return 0;
    int shift = 0;
    while (((mask >> shift) & 1u) == 0)
        ++shift;
    // For the mask 0xF800 the shift is 11 and the maximum 31; a value of 16 gives (4080 + 15) / 31
    // = 132. Adding half the maximum rounds to the nearest value.
    const unsigned long maximum = mask >> shift;
    const unsigned long value = (pixel & mask) >> shift;
    return static_cast<uint8_t>((value * 255 + maximum / 2) / maximum);
}

}  // namespace

EditorWindow::EditorWindow(const std::string& title, int width, int height)
    : x(new Connection), currentWidth(width), currentHeight(height)
{
    // Tested before anything is opened: X refuses a zero size, and a negative one would turn into
    // a huge unsigned number.
    if (width <= 0 || height <= 0)
        throw std::runtime_error("the editor asked for an empty window (" + std::to_string(width) + "x" +
                                 std::to_string(height) + ")");
    x->display = XOpenDisplay(nullptr);
    if (x->display == nullptr) {
        const char* name = std::getenv("DISPLAY");
        throw std::runtime_error(
            name == nullptr || *name == '\0'
                ? std::string("no X display: DISPLAY is not set (run under xvfb-run for a virtual one)")
                : std::string("cannot open the X display \"") + name + "\"");
    }
    // Counted only once the display is open. A constructor that throws runs no destructor, so an
    // earlier count would not be taken back.
    if (gOpenWindows++ == 0)
        gPreviousHandler = XSetErrorHandler(reportXError);
    Display* d = x->display;
    const int screen = DefaultScreen(d);
    XSetWindowAttributes attributes {};
    attributes.background_pixel = BlackPixel(d, screen);
    // Brings the map, configure and destroy events that show and handlePending wait for. The close
    // request is a client message and needs no mask.
    attributes.event_mask = StructureNotifyMask;
    x->window =
        XCreateWindow(d, RootWindow(d, screen), 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                      CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &attributes);
    XStoreName(d, x->window, title.c_str());
    XClassHint hint {};
    std::string resource = "velmor-host";
    hint.res_name = resource.data();
    hint.res_class = resource.data();
    XSetClassHint(d, x->window, &hint);
    x->wmProtocols = XInternAtom(d, "WM_PROTOCOLS", False);
    x->wmDeleteWindow = XInternAtom(d, "WM_DELETE_WINDOW", False);
    // With this protocol set, a window manager sends a message for its close button instead of
    // cutting the connection.
    XSetWMProtocols(d, x->window, &x->wmDeleteWindow, 1);
    // Xlib buffers requests, and the plug-in's own connection can use the window id only after
    // they have gone out.
    XFlush(d);
}

EditorWindow::~EditorWindow()
{
    if (x->display == nullptr)
        return;
    // After a DestroyNotify the id is no longer valid, and destroying it again would raise an X
    // error.
    if (!gone)
        XDestroyWindow(x->display, x->window);
    // Closing the connection can still deliver errors, so the previous handler is put back only
    // afterwards.
    XCloseDisplay(x->display);
    if (--gOpenWindows == 0)
        XSetErrorHandler(gPreviousHandler);
}

unsigned long EditorWindow::id() const
{
    return x->window;
}

int EditorWindow::connectionFd() const
{
    return ConnectionNumber(x->display);
}

void EditorWindow::setResizable(bool canResize)
{
    resizable = canResize;
    // Hints with no flags set lift an earlier fixed size; equal minimum and maximum sizes impose
    // one.
    XSizeHints* hints = XAllocSizeHints();
    if (!resizable) {
        hints->flags = PMinSize | PMaxSize;
        hints->min_width = hints->max_width = currentWidth;
        hints->min_height = hints->max_height = currentHeight;
    }
    XSetWMNormalHints(x->display, x->window, hints);
    XFree(hints);
    XFlush(x->display);
}

void EditorWindow::resize(int width, int height)
{
    if (gone || width <= 0 || height <= 0)
        return;
    // Recorded before the request, so the ConfigureNotify that confirms this size is not taken for
    // a resize by others.
    currentWidth = width;
    currentHeight = height;
    // The hints go out before the resize, as a window manager may otherwise hold the window to the
    // old fixed size.
    if (!resizable)
        setResizable(false);  // the fixed size moves with the request
    XResizeWindow(x->display, x->window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XFlush(x->display);
}

void EditorWindow::show()
{
    Display* d = x->display;
    XMapRaised(d, x->window);
    XFlush(d);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    XEvent event;
    // Takes only the MapNotify out of the queue; other events stay there for handlePending.
    while (!XCheckTypedWindowEvent(d, x->window, MapNotify, &event)) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;  // a window manager may hold it back; the loop goes on all the same
        // Sleeps until the server sends something or the time is up. The read after it moves the
        // arrived bytes into Xlib's queue without blocking, where the next check finds them.
        pollfd fd {ConnectionNumber(d), POLLIN, 0};
        poll(&fd, 1, static_cast<int>(left.count()));
        XEventsQueued(d, QueuedAfterReading);
    }
}

void EditorWindow::flush()
{
    XFlush(x->display);
}

EditorWindow::Events EditorWindow::handlePending()
{
    Events events;
    Display* d = x->display;
    // XPending also sends buffered requests, and XNextEvent does not block while it reports
    // events.
    while (XPending(d) > 0) {
        XEvent event;
        XNextEvent(d, &event);
        if (event.xany.window != x->window)
            continue;
        switch (event.type) {
        case ClientMessage:
            if (event.xclient.message_type == x->wmProtocols &&
                static_cast<Atom>(event.xclient.data.l[0]) == x->wmDeleteWindow)
                events.closeRequested = true;
            break;
        case DestroyNotify:
            gone = true;
            events.destroyed = true;
            break;
        case ConfigureNotify:
            // A size equal to the recorded one is the echo of the host's own request, or just a
            // move.
            if (event.xconfigure.width != currentWidth || event.xconfigure.height != currentHeight) {
                currentWidth = event.xconfigure.width;
                currentHeight = event.xconfigure.height;
                events.resizedByOthers = true;
            }
            break;
        default:
            break;
        }
    }
    return events;
}

RgbImage EditorWindow::capture()
{
    Display* d = x->display;
    // Waits until the server has carried out this connection's earlier requests. `gone` is tested
    // first below, so no request names a destroyed window.
    XSync(d, False);
    XWindowAttributes attributes {};
    if (gone || !XGetWindowAttributes(d, x->window, &attributes) || attributes.map_state != IsViewable)
        throw std::runtime_error("cannot capture the editor: its window is not on screen");

    // The window's own image leaves children of another depth undefined (a GL editor often
    // has one), so read the screen where the window is, cut to the screen's edges.
    const Window root = RootWindow(d, DefaultScreen(d));
    int left = 0;
    int top = 0;
    Window child = 0;
    XTranslateCoordinates(d, x->window, root, 0, 0, &left, &top, &child);
    XWindowAttributes rootAttributes {};
    XGetWindowAttributes(d, root, &rootAttributes);
    // A window 400 wide at left -50 gives x0 = 0 and x1 = 350 on a wide enough screen, so the
    // picture is 350 wide. Reading outside the screen would make XGetImage fail.
    const int x0 = std::max(left, 0);
    const int y0 = std::max(top, 0);
    const int x1 = std::min(left + attributes.width, rootAttributes.width);
    const int y1 = std::min(top + attributes.height, rootAttributes.height);
    if (x1 <= x0 || y1 <= y0)
        throw std::runtime_error("cannot capture the editor: its window is off screen");

    // Cleared so that an older error is not blamed on this request. The sync before the handler is
    // put back makes sure errors from the read arrive while recordXError is in place.
    gLastXError = 0;
    XErrorHandler previous = XSetErrorHandler(recordXError);
    XImage* image =
        XGetImage(d, root, x0, y0, static_cast<unsigned>(x1 - x0), static_cast<unsigned>(y1 - y0), AllPlanes, ZPixmap);
    XSync(d, False);
    XSetErrorHandler(previous);
    // The image is freed here because the throw skips the release at the end.
    if (image == nullptr || gLastXError != 0) {
        if (image != nullptr)
            XDestroyImage(image);
        throw std::runtime_error("cannot capture the editor: the X server refused (error " +
                                 std::to_string(gLastXError) + ")");
    }

    RgbImage out;
    out.width = x1 - x0;
    out.height = y1 - y0;
    // The cast comes first so that the product is computed in size_t rather than int.
    out.rgb.resize(static_cast<size_t>(out.width) * out.height * 3);
    // The pixels come from the root window, so its visual's colour masks apply, even if the editor
    // uses another.
    const Visual* visual = rootAttributes.visual;
    uint8_t* p = out.rgb.data();
    for (int row = 0; row < out.height; ++row)
        for (int column = 0; column < out.width; ++column) {
            // XGetPixel deals with the image's byte order and depth; rows are stored top to
            // bottom, three bytes a pixel.
            const unsigned long pixel = XGetPixel(image, column, row);
            *p++ = channel(pixel, visual->red_mask);
            *p++ = channel(pixel, visual->green_mask);
            *p++ = channel(pixel, visual->blue_mask);
        }
    XDestroyImage(image);
    return out;
}

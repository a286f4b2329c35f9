// The editor tests' shared pieces, on their own X connection.
#include "editor_test_support.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

bool haveDisplay()
{
    const char* allowed = std::getenv(kTestDisplayVariable);
    if (allowed == nullptr || std::string(allowed) != "1")
        return false;
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0')
        return false;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    XCloseDisplay(display);
    return true;
}

bool haveProgram(const std::string& program)
{
    const std::string command = "command -v '" + program + "' > /dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

std::optional<WindowLine> parseWindowLine(const std::string& line)
{
    WindowLine w;
    if (std::sscanf(line.c_str(), "editor: window %lx size %dx%d", &w.id, &w.width, &w.height) != 3)
        return std::nullopt;
    return w;
}

namespace {

int gXError = 0;

int recordError(Display*, XErrorEvent* event)
{
    gXError = event->error_code;
    return 0;
}

}  // namespace

std::optional<WindowSize> serverWindowSize(unsigned long window)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return std::nullopt;
    gXError = 0;
    XErrorHandler previous = XSetErrorHandler(recordError);
    XWindowAttributes attributes {};
    const Status ok = XGetWindowAttributes(display, window, &attributes);
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    if (!ok || gXError != 0)
        return std::nullopt;
    return WindowSize {attributes.width, attributes.height};
}

void requestClose(unsigned long window)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return;
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    XCloseDisplay(display);
}

std::string tempPath(const std::string& name)
{
    return ::testing::TempDir() + "velmor-editor-" + std::to_string(getpid()) + "-" + name;
}

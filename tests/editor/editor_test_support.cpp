// The editor tests' shared pieces: X server queries on their own connection, the tool's
// report lines and xdotool input.
#include "editor_test_support.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sstream>

bool haveDisplay()
{
    // Only the exact value "1" opts in; unset, empty or anything else counts as no display, even
    // when DISPLAY names a working server.
    const char* allowed = std::getenv(kTestDisplayVariable);
    if (allowed == nullptr || std::string(allowed) != "1")
        return false;
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0')
        return false;
    // DISPLAY can name a server that is gone, so only a connection that opens counts.
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    XCloseDisplay(display);
    return true;
}

bool haveProgram(const std::string& program)
{
    // The shell looks the name up and its exit status is the answer. The name sits between single
    // quotes, so it must not contain one.
    const std::string command = "command -v '" + program + "' > /dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

std::optional<WindowLine> parseWindowLine(const std::string& line)
{
    WindowLine w;
    // %lx takes the 0x prefix: "editor: window 0x1e00007 size 640x480" gives id 31457287, width
    // 640 and height 480. Fewer than three converted fields means no result.
    if (std::sscanf(line.c_str(), "editor: window %lx size %dx%d", &w.id, &w.width, &w.height) != 3)
        return std::nullopt;
    return w;
}

namespace {

// An Xlib error handler gets no user pointer, so the code is passed through this global;
// serverWindowSize clears it before each query.
int gXError = 0;

// Stands in for Xlib's default handler, which would end the test process when the window asked
// about no longer exists.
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
    // Waits until the server has answered everything sent, so a late error still reaches
    // recordError before the previous handler is put back.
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
    // Format 32 makes Xlib read the data as longs, which is why the fields are set through data.l.
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server sends the event to the client that created the window,
    // here the tool.
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    XCloseDisplay(display);
}

std::string tempPath(const std::string& name)
{
    // The process id keeps test processes running side by side from sharing a file.
    return ::testing::TempDir() + "velmor-editor-" + std::to_string(getpid()) + "-" + name;
}

std::vector<std::string> hostToolCommand(const std::string& bundle, const std::vector<std::string>& options)
{
    std::vector<std::string> arguments {VELMOR_HOST_TOOL, "--bundle", bundle};
    arguments.insert(arguments.end(), options.begin(), options.end());
    return arguments;
}

std::optional<std::string> waitForWindowId(ToolProcess& process)
{
    // The plug-in's first audio block plans its FFTs before the loop comes back to the window.
    const auto line = process.waitForLine("editor: window", std::chrono::seconds(20));
    if (!line) {
        ADD_FAILURE() << "the tool never reported its window; it said:\n" << process.output() << process.errors();
        return std::nullopt;
    }
    const auto window = parseWindowLine(*line);
    if (!window) {
        ADD_FAILURE() << "not a window line: " << *line;
        return std::nullopt;
    }
    // The report has the id in hexadecimal, and this turns it into decimal: 0x1e00007 becomes
    // "31457287".
    return std::to_string(window->id);
}

std::optional<ScreenshotLine> parseScreenshotLine(const std::string& line)
{
    std::istringstream in(line);
    std::string editor, screenshot, after, frames, word, audio, blocksWord;
    ScreenshotLine parsed;
    long frameCount = 0;
    // Words are split at white space, so a path containing a space does not parse. "editor:
    // screenshot /tmp/a.png after 20 frames and 95 audio blocks" gives /tmp/a.png and 95; the 20
    // is read only to get past it.
    if (in >> editor >> screenshot >> parsed.path >> after >> frameCount >> frames >> word >> parsed.blocks >> audio >>
        blocksWord)
        if (word == "and" && audio == "audio" && blocksWord == "blocks")
            return parsed;
    return std::nullopt;
}

std::optional<ScreenshotLine> requestScreenshot(ToolProcess& process)
{
    // The tool must already be handling SIGUSR1, whose default action ends a process.
    process.signal(SIGUSR1);
    const auto line = process.waitForLine("editor: screenshot ", std::chrono::seconds(20));
    if (!line) {
        ADD_FAILURE() << "no screenshot came; the tool said:\n" << process.output() << process.errors();
        return std::nullopt;
    }
    const auto parsed = parseScreenshotLine(*line);
    if (!parsed)
        ADD_FAILURE() << "not a screenshot line: " << *line;
    return parsed;
}

bool xdotool(const std::vector<std::string>& arguments)
{
    std::vector<std::string> command {"xdotool"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return runCommand(command) == 0;
}

std::vector<std::string> moveTo(const std::string& window, const Pixel& p)
{
    return {"mousemove", "--sync", "--window", window, std::to_string(p.x), std::to_string(p.y)};
}

bool clickAt(const std::string& window, const Pixel& p)
{
    // Move and click go in one xdotool run, so the press follows only once --sync has seen the
    // pointer arrive.
    std::vector<std::string> command = moveTo(window, p);
    command.insert(command.end(), {"click", "1"});
    return xdotool(command);
}

bool dragTo(const std::string& window, Pixel from, const Pixel& to, int step)
{
    // Each axis advances by at most `step` and stops at its target: from (0, 0) to (25, 10) with
    // step 10 the moves are (10, 10), (20, 10), (25, 10). `step` must be positive or the loop
    // cannot finish; equal points give only the release.
    while (from.x != to.x || from.y != to.y) {
        from.x += std::clamp(to.x - from.x, -step, step);
        from.y += std::clamp(to.y - from.y, -step, step);
        if (!xdotool(moveTo(window, from)))
            return false;
    }
    return xdotool({"mouseup", "1"});
}

void expectAnnouncement(ToolProcess& process, const char* after)
{
    for (const char* kind : {"edit begin ", "edit perform ", "edit end "}) {
        const auto line = process.waitForLine(kind, std::chrono::seconds(10));
        // A fatal assertion leaves only this function, so the calling test runs on unless it
        // checks for the failure itself.
        ASSERT_TRUE(line.has_value()) << "no \"" << kind << "\" line after " << after << ":\n" << process.output();
        EXPECT_NE(line->find("\"Dummy Param\""), std::string::npos) << *line;
    }
}

// The host tool's editor session: the plug-in's editor open in a window while audio blocks
// are processed in step with real time, screenshots after some frames or on request, edits
// reported live.
#pragma once

#include "plugin_instance.h"

#include <csignal>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

struct EditorSessionOptions {
    // At most this long open; none: until the window is closed, or the screenshot and
    // the hold are done.
    std::optional<double> seconds;
    std::string screenshot;  // PNG file written after `frames` frames; empty: none
    int frames = 30;
    // Each rise of the counter (a signal handler's) asks for a PNG `screenshotPrefix`-<n>.png,
    // n from 1, taken two frames after the request is seen and not before `frames` frames:
    // the picture then shows what the input before the request did. The session goes on.
    std::string screenshotPrefix;
    const volatile std::sig_atomic_t* screenshotRequests = nullptr;
    // Open this much longer after the screenshot (or, without one, after opening), for
    // scripted input; ends early when the window is closed.
    std::optional<double> hold;
    int32_t blockSize = 512;
    double sampleRate = 48000;
    std::string title = "velmor-host";
    bool keepOutput = false;  // collect the outputs over the signal's length
    const volatile std::sig_atomic_t* stop = nullptr;  // nonzero (set by a signal): close
};

struct EditorSessionResult {
    int frames = 0;  // loop passes that fired the editor's timers
    int64_t blocks = 0;
    bool screenshotWritten = false;
    int requestedScreenshots = 0;  // those written on request
    std::string closedBy;  // "time", "window" or "signal"
    // With keepOutput: every output over the first `signal.size()` frames processed.
    std::vector<std::vector<float>> rendered;
};

// The instance must be processing with a maximum block of at least `blockSize`. The signal
// feeds the first input channel, silence after its end. Prints to `report`, one line
// each: the window id and size, resizes, each begin/perform/end edit (also forwarded to the
// processor), the screenshots (a requested one with the audio blocks processed by then, so a
// render can be split there) and the close. Throws std::runtime_error when the editor
// cannot be opened or the screenshot cannot be taken.
EditorSessionResult runEditorSession(PluginInstance& instance, const std::vector<float>& signal,
                                     const EditorSessionOptions& options, std::ostream& report);

// The editor session's loop: window, run loop and audio blocks on one thread, in turn.
#include "editor_session.h"

#include "plugin_editor.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <stdexcept>

namespace {

using Clock = std::chrono::steady_clock;

// Feeds the signal through the instance block by block, keeping the outputs of its length.
class BlockFeeder {
public:
    // Instance and signal are held by reference and must outlive the feeder. The channel pointers
    // are taken once, after the buffers have their size, and stay good because those buffers are
    // not resized later.
    BlockFeeder(PluginInstance& instance, const std::vector<float>& signal, int32_t blockSize, bool keep)
        : instance(instance), signal(signal), block(static_cast<size_t>(blockSize)), keep(keep)
    {
        const BusLayout& layout = instance.buses();
        inputs.assign(static_cast<size_t>(layout.inputChannels()), std::vector<float>(block, 0.0f));
        outputs.assign(static_cast<size_t>(layout.outputChannels()), std::vector<float>(block, 0.0f));
        for (auto& in : inputs)
            inputPointers.push_back(in.data());
        for (auto& out : outputs)
            outputPointers.push_back(out.data());
        if (keep)
            rendered.assign(outputs.size(), std::vector<float>(signal.size(), 0.0f));
    }

    void processOne()
    {
        const size_t start = position;
        // With 1000 samples and blocks of 512, the calls take 512, then 488, then 0. Testing start
        // first keeps the unsigned subtraction from wrapping.
        const size_t fromSignal = start < signal.size() ? std::min(block, signal.size() - start) : 0;
        if (!inputs.empty()) {
            // Clearing first turns the rest of a partly filled block into silence instead of the
            // previous block's samples. Further input channels keep the zeros from the
            // constructor.
            std::fill(inputs[0].begin(), inputs[0].end(), 0.0f);
            std::copy_n(signal.begin() + static_cast<std::ptrdiff_t>(start), fromSignal, inputs[0].begin());
        }
        // The instance gets a full block even when the signal fills only part of it; only the part
        // within the signal's length is then kept.
        instance.process(inputPointers.data(), outputPointers.data(), static_cast<int32_t>(block));
        for (size_t c = 0; keep && c < outputs.size(); ++c)
            std::copy_n(outputs[c].begin(), fromSignal, rendered[c].begin() + static_cast<std::ptrdiff_t>(start));
        position += block;
        ++blocks;
    }

    // Also the session's audio clock: the next block is due at the start time plus this many block
    // times.
    int64_t blocks = 0;
    std::vector<std::vector<float>> rendered;

private:
    PluginInstance& instance;
    const std::vector<float>& signal;
    size_t block;
    bool keep;
    size_t position = 0;
    std::vector<std::vector<float>> inputs;
    std::vector<std::vector<float>> outputs;
    std::vector<const float*> inputPointers;
    std::vector<float*> outputPointers;
};

const char* kindName(EditEvent::Kind kind)
{
    switch (kind) {
    case EditEvent::Kind::begin:
        return "begin";
    case EditEvent::Kind::perform:
        return "perform";
    case EditEvent::Kind::end:
        return "end";
    }
    return "?";
}

std::string hexId(unsigned long id)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", id);
    return text;
}

// Capped far past any session, so the clock's arithmetic cannot overflow.
Clock::duration seconds(double s)
{
    // Converting a double too large for the clock's integer type is undefined; with nanosecond
    // ticks the cap gives 1e18, which fits in 64 bits.
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(std::min(s, 1e9)));
}

}  // namespace

EditorSessionResult runEditorSession(PluginInstance& instance, const std::vector<float>& signal,
                                     const EditorSessionOptions& options, std::ostream& report)
{
    // Written as a negated comparison so that a NaN rate is refused too. The rate is a divisor
    // below.
    if (options.blockSize <= 0 || !(options.sampleRate > 0) || options.frames < 0)
        throw std::invalid_argument("the editor session needs a block size, a rate and a frame count");
    std::map<v3_param_id, std::string> titles;
    for (const ParameterInfo& p : instance.parameters())
        titles[p.id] = p.title;

    PluginEditor editor(instance, options.title);
    report << "editor: window " << hexId(editor.windowId()) << " size " << editor.width() << "x" << editor.height()
           << std::endl;

    EditorSessionResult result;
    BlockFeeder feeder(instance, signal, options.blockSize, options.keepOutput);
    const Clock::time_point start = Clock::now();
    // 512 frames at 48000 Hz give about 10.67 ms.
    const Clock::duration blockTime = seconds(options.blockSize / options.sampleRate);
    constexpr auto kFrameTime = std::chrono::milliseconds(16);  // a frame when the editor has no timer
    const Clock::time_point never = Clock::time_point::max();
    Clock::time_point end = options.seconds ? start + seconds(*options.seconds) : never;
    // Without a screenshot the hold counts from opening. With one, takeScreenshot sets the end,
    // since the hold starts only then.
    if (options.hold && options.screenshot.empty())
        end = std::min(end, start + seconds(*options.hold));
    Clock::time_point lastFrame = start;
    size_t editsReported = 0;
    int resizesReported = editor.resizeCount();  // those while attaching are in the size above

    int requestsSeen = 0;  // the counter's value at the last request taken up
    int requestFrame = -1;  // frames when the pending request was seen; -1: none pending
    auto takeRequestedScreenshot = [&] {
        // The number comes from the pictures already written, so the first is 1 and it goes up
        // only after a successful write.
        const std::string path =
            options.screenshotPrefix + "-" + std::to_string(result.requestedScreenshots + 1) + ".png";
        writePng(path, editor.capture());
        ++result.requestedScreenshots;
        report << "editor: screenshot " << path << " after " << result.frames << " frames and " << feeder.blocks
               << " audio blocks" << std::endl;
    };

    auto takeScreenshot = [&] {
        writePng(options.screenshot, editor.capture());
        result.screenshotWritten = true;
        report << "editor: screenshot " << options.screenshot << " after " << result.frames << " frames" << std::endl;
        const Clock::time_point now = Clock::now();
        // The hold replaces the earlier end but cannot pass the limit in `seconds`. With neither
        // set, the end becomes now, and the time check later in the same pass closes the session.
        if (options.hold)
            end = std::min(options.seconds ? start + seconds(*options.seconds) : never, now + seconds(*options.hold));
        else if (!options.seconds)
            end = now;
    };

    for (;;) {
        // The time is read once per pass, so catching up covers only what was due by then. At
        // 10.67 ms a block, a first pass 25 ms after the start processes three blocks, due at 0,
        // 10.67 and 21.33 ms.
        const Clock::time_point now = Clock::now();
        // Audio first: blocks fall due in real time, the first one at once.
        while (start + blockTime * feeder.blocks <= now)
            feeder.processOne();

        const std::vector<EditEvent>& edits = instance.handler().edits;
        // Edits are taken by index from a growing list, so each is reported once. They are queued
        // after this pass's audio and can reach the processor with the next block at the earliest.
        for (; editsReported < edits.size(); ++editsReported) {
            const EditEvent& e = edits[editsReported];
            report << "edit " << kindName(e.kind) << " " << e.id << " \"" << titles[e.id] << "\"";
            if (e.kind == EditEvent::Kind::perform) {
                report << " " << e.normalized;
                instance.queueProcessorParameter(e.id, e.normalized);
            }
            report << std::endl;
        }
        // Several resizes between two passes give one line, with the size reached last.
        if (editor.resizeCount() != resizesReported) {
            resizesReported = editor.resizeCount();
            report << "editor: resized to " << editor.width() << "x" << editor.height() << std::endl;
        }

        if (!options.screenshot.empty() && !result.screenshotWritten && result.frames >= options.frames)
            takeScreenshot();
        if (options.screenshotRequests != nullptr && !options.screenshotPrefix.empty()) {
            // A request arriving while another is pending stays in the counter's difference and is
            // taken up in a later pass.
            if (requestFrame < 0 && *options.screenshotRequests != requestsSeen) {
                ++requestsSeen;  // one at a time: requests that came together give as many pictures
                requestFrame = result.frames;
            }
            // Two frames: the one under way when the request came may predate the input before it.
            if (requestFrame >= 0 && result.frames >= std::max(options.frames, requestFrame + 2)) {
                // With `frames` at 30, a request seen at frame 40 is served at 42, and one seen at
                // frame 5 waits until 30.
                takeRequestedScreenshot();
                requestFrame = -1;
            }
        }
        if (options.stop != nullptr && *options.stop != 0) {
            result.closedBy = "signal";
            break;
        }
        // The clock and `end` are read afresh here, because takeScreenshot may just have moved the
        // end.
        if (Clock::now() >= end) {
            if (!options.screenshot.empty() && !result.screenshotWritten)
                takeScreenshot();  // out of time before the frames: the picture as it is
            result.closedBy = "time";
            break;
        }

        // Sleeps until the next block or the end, but 100 ms at most, so the signal flags are
        // looked at even when blocks are long. Rounding up avoids passes with a zero wait just
        // before a block is due; a time already past gives zero.
        const Clock::time_point nextBlock = start + blockTime * feeder.blocks;
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(
            std::max(Clock::duration::zero(),
                     std::min({nextBlock, end, Clock::now() + std::chrono::milliseconds(100)}) - Clock::now()));
        const PluginEditor::Pass pass = editor.runOnce(wait);
        // A pass counts as one frame however many timers fired in it. An editor without timers
        // gets a frame at most every 16 ms, so screenshots that wait for frames still come due.
        if (pass.timersFired > 0) {
            ++result.frames;
        } else if (editor.timerCount() == 0 && Clock::now() - lastFrame >= kFrameTime) {
            ++result.frames;
            lastFrame = Clock::now();
        }
        if (pass.closeRequested) {
            result.closedBy = "window";
            break;
        }
    }

    // Closed before the check below, so a missing screenshot is reported as an error only after
    // the editor is down. Closing by window or signal can lead there; running out of time takes
    // the picture first.
    editor.close();
    report << "editor: closed (" << result.closedBy << ") after " << result.frames << " frames and " << feeder.blocks
           << " audio blocks" << std::endl;
    if (!options.screenshot.empty() && !result.screenshotWritten)
        throw std::runtime_error("the editor's window was closed before the screenshot");
    result.blocks = feeder.blocks;
    // Moved out after the feeder's last use; empty unless keepOutput was set.
    result.rendered = std::move(feeder.rendered);
    return result;
}

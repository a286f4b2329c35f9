// velmor-host: renders a mono signal (generated, or a WAV file) through the plug-in into a
// 32-bit float WAV file with one channel per plug-in output, or opens the plug-in's editor.
#include "editor_session.h"
#include "render.h"
#include "test_signal.h"
#include "wav_file.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>

#ifndef VELMOR_DEFAULT_BUNDLE
// Turns a command line into one run of the plug-in: options are parsed, the mono input is
// generated or read, and the plug-in is loaded and started at the rate that input settled. Then
// either the whole signal is rendered in blocks and written out, or an editor session runs until
// it ends or a signal handler raises its flag. The input must be made before the plug-in starts,
// since that step fills in the sample rate. Errors travel as exceptions to main, which maps them
// to exit codes.
#define VELMOR_DEFAULT_BUNDLE "Velmor.vst3"
#endif

namespace {

// A bad command line, answered with the usage text.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Rate and length are optional so that inputSignal can tell "not given" from a value and fall back
// to the file's own. Once inputSignal has returned, `sampleRate` is set, and later code
// dereferences it unchecked.
struct Options {
    std::string bundle = VELMOR_DEFAULT_BUNDLE;
    std::string input;  // a WAV file; empty: the generated signal
    std::string output = "velmor-out.wav";
    bool outputGiven = false;
    std::string signal = "impulse";
    double frequency = 440;
    std::optional<double> sampleRate;  // default: the input file's rate, or 48000
    int32_t blockSize = 512;
    std::optional<double> seconds;  // default: the input file's length, or 2
    bool inPlace = false;
    bool editor = false;
    std::string screenshot;
    std::string screenshotPrefix;  // pictures on SIGUSR1
    int frames = 30;
    std::optional<double> hold;
};

void usage(std::ostream& out)
{
    // The default bundle is pasted in by literal concatenation, so VELMOR_DEFAULT_BUNDLE must be
    // defined as a quoted string.
    out << "usage: velmor-host [options]\n"
           "  --bundle PATH     plug-in bundle (.vst3 directory) or its .so\n"
           "                    (default " VELMOR_DEFAULT_BUNDLE ")\n"
           "  --input FILE      mono 16-bit PCM or 32-bit float WAV input\n"
           "  --signal NAME     generated input when no file: impulse, clicks (an impulse every 0.5 s),\n"
           "                    sine or noise (default impulse)\n"
           "  --frequency HZ    sine frequency (default 440)\n"
           "  --rate HZ         sample rate (default: the input file's, else 48000)\n"
           "  --block N         block size in frames (default 512)\n"
           "  --seconds S       length rendered (default: the input file's, else 2); with the editor,\n"
           "                    also the longest it stays open\n"
           "  --in-place        process with the input in the first output buffer\n"
           "  --out FILE        output WAV, 32-bit float, one channel per output (default velmor-out.wav;\n"
           "                    --output is the same)\n"
           "editor (an X display is needed: DISPLAY, or run under xvfb-run):\n"
           "  --editor          open the plug-in's editor in a window while processing audio blocks in\n"
           "                    real time; prints the window id, size, resizes and the editor's\n"
           "                    parameter edits. Stays open until the window is closed or SIGINT/SIGTERM,\n"
           "                    at most --seconds S when given. Writes the WAV only when --out is given\n"
           "  --screenshot FILE after --frames N frames, write the window's pixels as PNG (implies --editor);\n"
           "                    closes then unless --hold or --seconds keeps it open\n"
           "  --screenshot-on-signal PREFIX\n"
           "                    on every SIGUSR1, write the window's pixels as PREFIX-<n>.png, n from 1,\n"
           "                    two frames later and not before --frames N frames (implies --editor);\n"
           "                    prints the audio blocks processed by then. The session goes on\n"
           "  --frames N        loop passes that fired the editor's timers before the screenshot (default 30)\n"
           "  --hold S          stay open S seconds more after the screenshot, or after opening without one\n"
           "                    (for scripted input, e.g. xdotool); implies --editor\n";
}

double number(const std::string& option, const std::string& text)
{
    size_t used = 0;
    double value = 0;
    try {
        value = std::stod(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    // stod stops at the first character it cannot use, so the count it consumed must match the
    // whole text: "48k" uses 2 of 3 characters and is refused, while "1e3" gives 1000. It also
    // accepts "inf" and "nan", which isfinite turns away.
    if (used != text.size() || !std::isfinite(value))
        throw UsageError(option + " wants a number, not \"" + text + "\"");
    return value;
}

int32_t blockSize(double frames)
{
    constexpr double kLargest = 1 << 20;  // far past any host's block, and still a sane buffer
    // Tested while still a double, because converting one outside the int32_t range is undefined.
    // 512.5 differs from its floor, 512, and is refused.
    if (frames < 1 || frames > kLargest || frames != std::floor(frames))
        throw UsageError("--block wants a whole number of frames from 1 to 1048576");
    return static_cast<int32_t>(frames);
}

// Reads left to right, so a repeated option keeps its last value. Throws UsageError for anything
// it cannot accept; --help prints the text and exits on the spot.
Options parse(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            usage(std::cout);
            std::exit(0);
        }
        if (arg == "--in-place") {
            o.inPlace = true;
            continue;
        }
        if (arg == "--editor") {
            o.editor = true;
            continue;
        }
        // From here on an option takes the next argument as its value, so the flags without one
        // had to be dealt with above. An unknown word at the very end stops here too, hence the
        // double wording.
        if (i + 1 >= argc)
            throw UsageError("unknown option or missing value: " + arg);
        const std::string value = argv[++i];
        if (arg == "--bundle")
            o.bundle = value;
        else if (arg == "--input")
            o.input = value;
        else if (arg == "--out" || arg == "--output") {
            o.output = value;
            // `output` has a default and cannot show whether the user named a file; the editor run
            // writes a WAV only if so.
            o.outputGiven = true;
        } else if (arg == "--signal")
            o.signal = value;
        else if (arg == "--frequency")
            o.frequency = number(arg, value);
        else if (arg == "--rate")
            o.sampleRate = number(arg, value);
        else if (arg == "--block")
            o.blockSize = blockSize(number(arg, value));
        else if (arg == "--seconds")
            o.seconds = number(arg, value);
        else if (arg == "--screenshot") {
            o.screenshot = value;
            o.editor = true;
        } else if (arg == "--screenshot-on-signal") {
            if (value.empty())
                throw UsageError("--screenshot-on-signal wants a file name prefix");
            o.screenshotPrefix = value;
            o.editor = true;
        } else if (arg == "--frames") {
            const double frames = number(arg, value);
            // The range test comes before the cast and keeps the value well inside an int.
            if (frames < 0 || frames > 100000 || frames != std::floor(frames))
                throw UsageError("--frames wants a whole number from 0 to 100000");
            o.frames = static_cast<int>(frames);
        } else if (arg == "--hold") {
            o.hold = number(arg, value);
            if (*o.hold < 0)
                throw UsageError("--hold must not be negative");
            o.editor = true;
        } else
            throw UsageError("unknown option: " + arg);
    }
    // Checked after the loop, on the final values. Zero seconds is allowed and gives an empty
    // signal; a rate of zero is not.
    if ((o.sampleRate && !(*o.sampleRate > 0 && *o.sampleRate <= 1e6)) || (o.seconds && *o.seconds < 0))
        throw UsageError("--rate must be above 0 and at most 1000000, --seconds not negative");
    return o;
}

// The mono input; sets the render's rate.
std::vector<float> inputSignal(Options& o)
{
    if (o.input.empty()) {
        const auto signal = parseTestSignal(o.signal);
        // An unknown name is noticed only here, and only without an input file: with --input,
        // --signal is not looked at.
        if (!signal)
            throw UsageError("unknown signal: " + o.signal);
        const double rate = o.sampleRate.value_or(48000);
        // Written back for the callers, which start the plug-in at this rate.
        o.sampleRate = rate;
        // The frame count is cut to a whole number: the default 2 s at 48000 Hz makes 96000
        // frames, and 0.0001 s makes 4, not 4.8.
        return makeTestSignal(*signal, rate, static_cast<size_t>(o.seconds.value_or(2) * rate), o.frequency);
    }
    WavAudio file = readWav(o.input);
    // A plain runtime_error, unlike the rate mismatch below: main reports it without the usage
    // text and exits with 1 instead of 2.
    if (file.channels.size() != 1)
        throw std::runtime_error(o.input + ": the input must be mono");
    // No resampling: the file's rate is the render's rate.
    if (o.sampleRate && *o.sampleRate != file.sampleRate)
        throw UsageError(o.input + " is at " + std::to_string(file.sampleRate) + " Hz, not the --rate given");
    o.sampleRate = file.sampleRate;
    std::vector<float> signal = std::move(file.channels[0]);
    // For a 3 s file at 44100 Hz (132300 frames), --seconds 1 keeps the first 44100 and --seconds
    // 5 appends silence up to 220500.
    if (o.seconds)
        signal.resize(static_cast<size_t>(*o.seconds * file.sampleRate), 0.0f);  // cut or pad
    return signal;
}

// Hosts lay out buffers by the speaker arrangement; say so when it disagrees with the
// channel count the plug-in reports.
void warnAboutArrangements(const BusLayout& layout)
{
    auto check = [](const std::vector<AudioBus>& buses, const char* side) {
        for (size_t i = 0; i < buses.size(); ++i) {
            // Each set bit counts as one speaker: an arrangement of 3 (binary 11) means two, so a
            // bus reporting one channel draws the warning. It is only a warning, and the run goes
            // on.
            const auto speakers = std::bitset<64>(buses[i].arrangement).count();
            if (speakers != static_cast<size_t>(buses[i].channels))
                std::cerr << "warning: " << side << " bus " << i << " has " << buses[i].channels << " channels but a "
                          << speakers << "-speaker arrangement\n";
        }
    };
    check(layout.inputs, "input");
    check(layout.outputs, "output");
}

// Written by the signal handlers and read by the session through pointers. volatile sig_atomic_t
// is the type a handler may portably store to; a plain int could be cached by the reading loop.
volatile std::sig_atomic_t gStop = 0;
// A count and not a flag, so a second request does not vanish into the first.
volatile std::sig_atomic_t gScreenshotRequests = 0;

void requestStop(int)
{
    // Only a store: very little may be called inside a signal handler, so the closing is left to
    // the session.
    gStop = 1;
}

void requestScreenshot(int)
{
    gScreenshotRequests = gScreenshotRequests + 1;
}

// SIGINT and SIGTERM close the editor cleanly, SIGUSR1 (when asked for) takes a screenshot.
// No SA_RESTART: the loop's wait returns.
void handleSignals(bool screenshots)
{
    // The empty braces zero every field, sa_flags included, which is what leaves SA_RESTART off.
    struct sigaction action { };
    action.sa_handler = requestStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // Otherwise SIGUSR1 keeps its default action, which ends the process. The mask and flags set
    // above are reused.
    if (screenshots) {
        action.sa_handler = requestScreenshot;
        sigaction(SIGUSR1, &action, nullptr);
    }
}

int runEditor(const Options& options, const std::vector<float>& signal)
{
    // Before the slow start (module, first audio block): an early SIGUSR1 must not end the tool.
    handleSignals(!options.screenshotPrefix.empty());
    // Declared before the instance, so at return, or when something throws, the instance is
    // destroyed first and the plug-in's code is still loaded for it.
    std::shared_ptr<Vst3Module> module = Vst3Module::load(options.bundle);
    PluginInstance instance(module);
    warnAboutArrangements(instance.buses());
    const double rate = *options.sampleRate;
    instance.startProcessing(rate, options.blockSize);

    EditorSessionOptions session;
    session.seconds = options.seconds;
    session.screenshot = options.screenshot;
    session.frames = options.frames;
    session.screenshotPrefix = options.screenshotPrefix;
    // The session gets the addresses, not copies, so it sees what the handlers write while it
    // runs.
    session.screenshotRequests = &gScreenshotRequests;
    session.hold = options.hold;
    session.blockSize = options.blockSize;
    session.sampleRate = rate;
    session.title = module->audioModuleClass().name + " - velmor-host";
    session.stop = &gStop;
    // Rendered audio is only worth keeping if it will be written below.
    session.keepOutput = options.outputGiven;
    EditorSessionResult result = runEditorSession(instance, signal, session, std::cout);
    // Shut down before the file is written, so a failed write cannot leave the plug-in running.
    instance.destroy();

    if (options.outputGiven) {
        WavAudio out;
        out.sampleRate = static_cast<uint32_t>(rate);
        out.channels = std::move(result.rendered);
        writeFloatWav(options.output, out);
        std::cout << "rendered " << signal.size() << " frames at " << rate << " Hz into " << options.output << " ("
                  << out.channels.size() << " channels)\n";
    }
    return 0;
}

}  // namespace

// Exits with 0 on success, 2 for a bad command line and 1 for other errors. The input is prepared
// before the module is loaded, so a wrong option or an unreadable file is reported without
// starting the plug-in.
int main(int argc, char** argv)
{
    try {
        Options options = parse(argc, argv);
        const std::vector<float> signal = inputSignal(options);
        // Returns from inside the try block, so errors of the editor run end in the same handlers.
        if (options.editor)
            return runEditor(options, signal);

        PluginInstance instance(Vst3Module::load(options.bundle));
        warnAboutArrangements(instance.buses());
        const double rate = *options.sampleRate;
        instance.startProcessing(rate, options.blockSize);
        WavAudio out;
        out.sampleRate = static_cast<uint32_t>(rate);
        out.channels = renderMono(instance, signal, options.blockSize, options.inPlace);
        instance.destroy();
        writeFloatWav(options.output, out);

        std::cout << "rendered " << signal.size() << " frames at " << rate << " Hz into " << options.output << " ("
                  << out.channels.size() << " channels)\n";
        for (size_t c = 0; c < out.channels.size(); ++c) {
            float peak = 0;
            // The largest absolute sample: -0.8 counts as 0.8, and a silent or empty channel shows
            // 0.
            for (float v : out.channels[c])
                peak = std::max(peak, std::fabs(v));
            std::cout << "  channel " << c + 1 << " peak " << peak << "\n";
        }
        return 0;
    } catch (const UsageError& e) {
        // This handler must stand before the one for std::exception, a base of UsageError that
        // would otherwise catch it and exit with 1.
        std::cerr << "velmor-host: " << e.what() << "\n";
        usage(std::cerr);
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "velmor-host: " << e.what() << "\n";
        return 1;
    }
}

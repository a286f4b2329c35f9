// Editor benchmark: frames of the editor's tree for the default scene, a large one and a panel of
// widgets through a recording NanoVG backend, and how long input events hold the scene exclusive.
#include "base/curve.h"
#include "engine/controller.h"
#include "frame.h"
#include "pin_cpu.h"
#include "recording_nanovg.h"
#include "room/control_panel.h"
#include "room/editor_shell.h"
#include "room/interface.h"
#include "room/view_transform.h"
#include "scene/scene.h"
#include "toolkit/box.h"
#include "toolkit/interface_window.h"
#include "toolkit/knob.h"
#include "toolkit/plot.h"
#include "toolkit/polar_plot.h"

#include <sched.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr double kGoalFrameCpuUs = 500.0;
constexpr double kGoalLargeFrameCpuUs = 1000.0;  // 50 walls, 8 microphones, 8 sources
constexpr int kLargeWalls = 50;
constexpr int kLargeMics = 8;
constexpr int kLargeSources = 8;
// A canvas point on the floor of both rooms, away from walls, markers, patterns and the
// control panel.
constexpr float kFloorX = 480.0f;
constexpr float kFloorY = 120.0f;
constexpr double kGoalInputHoldUs = 50.0;
constexpr uint32_t kFrames = 512;

struct Options {
    bool quick = false;
    int cpu = -1;
    int frames = 20000;
    int events = 20000;  // per kind of input event
};

double threadCpuUs()
{
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return 1e6 * static_cast<double>(ts.tv_sec) + 1e-3 * static_cast<double>(ts.tv_nsec);
}

double wallUs()
{
    using namespace std::chrono;
    return duration<double, std::micro>(steady_clock::now().time_since_epoch()).count();
}

struct Summary {
    double min = 0, median = 0, p99 = 0, max = 0;
};

Summary summarise(std::vector<double> v)
{
    Summary s;
    if (v.empty())
        return s;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    s.min = v.front();
    s.median = n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
    s.p99 = v[std::min(n - 1, static_cast<size_t>(0.99 * static_cast<double>(n)))];
    s.max = v.back();
    return s;
}

// The framework's side, as DPF's would be but doing nothing; an error means the frame or the
// event did not run its whole course, so the figures would be meaningless.
struct QuietHost : Velmor::ShellHost {
    int errors = 0;
    int repaints = 0;
    int edits = 0;
    void setEditorSize(uint32_t, uint32_t) override { }
    void setCanvasSize(uint32_t, uint32_t) override { }
    void setCursor(uint32_t) override { }
    void repaint() override { ++repaints; }
    void editParameter(uint32_t, bool) override { ++edits; }
    void setParameterValue(uint32_t, float) override { }
    void reportError(const char* what) override
    {
        ++errors;
        std::fprintf(stderr, "editor error: %s\n", what);
    }
};

// The scene one plug-in instance shows: the default room with the instance's own source, put
// in by one audio block as in a host.
void addInstanceSource(Controller& controller)
{
    const uint32_t owner = controller.registerOwner(1);
    std::vector<float> input(kFrames, 0.0f);
    std::vector<std::vector<float>> outputs(8, std::vector<float>(kFrames));
    std::vector<float*> outputPointers;
    for (auto& out : outputs)
        outputPointers.push_back(out.data());
    const float* inputs[1] = {input.data()};
    controller.process(inputs, outputPointers.data(), kFrames, owner);
}

void printRow(const char* label, const Summary& s, const char* goal)
{
    std::printf("  %-46s%10.2f%10.2f%10.2f%10.2f  %s\n", label, s.min, s.median, s.p99, s.max, goal);
}

// Pointer positions that sweep the window back and forth, so no two motions in a row are equal.
float sweepX(int i)
{
    return 20.0f + static_cast<float>((i * 37) % 760);
}

float sweepY(int i)
{
    return 20.0f + static_cast<float>((i * 53) % 560);
}

// Times `event` under the scene's exclusive hold, from taking it to releasing it, as the
// shell's input entry points hold it; wall time, since that is what a waiting audio block sees.
std::vector<double> timeHolds(Controller& controller, int count, const std::function<void(int)>& event)
{
    std::vector<double> us;
    us.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const double t0 = wallUs();
        {
            ExclusiveHold hold(controller.room.queue);
            event(i);
        }
        us.push_back(wallUs() - t0);
    }
    return us;
}

// Times a whole call of the shell's entry point: the hold plus the cursor and the host calls
// after it, an upper bound of the hold.
std::vector<double> timeCalls(int count, const std::function<void(int)>& call)
{
    std::vector<double> us;
    us.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const double t0 = wallUs();
        call(i);
        us.push_back(wallUs() - t0);
    }
    return us;
}

// A panel of widgets as the control panel holds them: a box with a dozen knobs, a polar plot
// with a pattern-like outline, rings, spokes and labels, and two frequency plots with a curve
// each and their grid and labels, as the pattern plot and the curve editors configure them.
void buildPanel(Velmor::InterfaceWindow& root, std::vector<float>& knobFields, Curve& reflectivity, Curve& diffusivity)
{
    auto* panel = new Elements::Box(&root);
    panel->width = StyleValue(1.0f, StyleUnit::fractionInsideMargins);
    panel->direction = Direction::row;
    panel->overflow = Overflow::wrap;
    panel->setBorderColor(ColorRecord(1, 1, 1, 0.2f));

    auto* knobs = new Elements::Box(panel);
    knobs->width = StyleValue(360.0f);
    knobs->direction = Direction::row;
    knobs->overflow = Overflow::wrap;
    knobFields.assign(12, 0.0f);
    for (int k = 0; k < 12; ++k) {
        auto* knob = new Elements::Knob(knobs, "Knob", " dB", -60.0f, 12.0f, 0.0f, 1.0f, 3);
        knob->width = StyleValue(110.0f);
        knobFields[size_t(k)] = -60.0f + 6.0f * float(k);
    }

    auto* polar = new Elements::PolarPlot(panel);
    polar->width = StyleValue(180.0f);
    polar->height = StyleValue(180.0f);
    polar->radiusMin = -20.0f;
    polar->radiusMax = 0.0f;
    polar->rotation = -1.5707964f;
    polar->ringLevels = {-15.0f, -10.0f, -5.0f, 0.0f};
    polar->spokeInner = -15.0f;
    polar->spokeOuter = 0.0f;
    polar->angleLabelRadius = -2.0f;
    const char* angleNames[12] = {"0", "+30", "+60", "+90", "+120", "+150", "180", "-150", "-120", "-90", "-60", "-30"};
    for (int k = 0; k < 12; ++k) {
        const float a = float(k) * 6.2831855f / 12.0f;
        polar->spokeAngles.push_back(a);
        polar->angleLabels.emplace_back(a, angleNames[k]);
    }
    polar->ringLabels = {{-5.0f, "-5 dB"}, {-10.0f, "-10 dB"}, {-15.0f, "-15 dB"}};
    polar->curve.points.clear();
    for (int i = 0; i < 100; ++i) {
        const float a = 6.2831855f * float(i) / 99.0f;
        polar->curve.points.push_back(Pos(a, 20.0f * std::log10(0.5f + 0.5f * std::fabs(std::cos(a)) + 1e-3f)));
    }
    polar->curve.resolution = 100;

    reflectivity.resolution = 100;
    diffusivity.resolution = 100;
    reflectivity.points.clear();
    diffusivity.points.clear();
    for (int i = 0; i < 100; ++i) {
        const float f = 24000.0f * float(i) / 99.0f;
        reflectivity.points.push_back(Pos(f, 0.9f - 0.5f * f / 24000.0f));
        diffusivity.points.push_back(Pos(f, 0.2f + 0.3f * std::sqrt(f / 24000.0f)));
    }
    for (Curve* shown : {&reflectivity, &diffusivity}) {
        auto* plot = new Elements::Plot(panel);
        plot->height = StyleValue(125.0f);
        plot->xMax = 24000.0f;
        plot->yMax = 1.0f;
        plot->xExponent = 0.5f;
        plot->yExponent = shown == &reflectivity ? 2.0f : 0.5f;
        plot->xTicks = {200, 500, 1000, 2000, 4000, 8000, 16000};
        plot->yTicks = {0.2f, 0.4f, 0.6f, 0.8f};
        plot->xLabels = {{200, "200 hz"}, {2000, "2 kHz"}, {8000, "8 kHz"}, {16000, "16 kHz"}};
        plot->yLabels = {{0.2f, "0.2"}, {0.4f, "0.4"}, {0.6f, "0.6"}, {0.8f, "0.8"}};
        plot->curveColor = ColorRecord(0, 1, 0, 1);
        plot->curveFillColor = ColorRecord(0, 1, 0, 0.1f);
        plot->sourceCurve = shown;
    }
}

// The widget panel's frames as the editor runs them, the knobs rebound to their fields first
// as a panel's beforeDraw would; CPU time per frame.
std::vector<double> timePanelFrames(int count, size_t& callsPerFrame)
{
    Velmor::InterfaceWindow root {Velmor::EditorShell::kInitialWidth, Velmor::EditorShell::kInitialHeight};
    std::vector<float> fields;
    Curve reflectivity, diffusivity;
    buildPanel(root, fields, reflectivity, diffusivity);
    std::vector<Elements::Knob*> knobs;
    for (Element* e : root.children[0]->children[0]->children)
        knobs.push_back(static_cast<Elements::Knob*>(e));
    testing_nanovg::RecordingNanoVG canvas(Velmor::EditorShell::kInitialWidth, Velmor::EditorShell::kInitialHeight);
    const auto frame = [&] {
        for (size_t k = 0; k < knobs.size(); ++k) {
            knobs[k]->targets.clear();
            knobs[k]->addTarget(&fields[k]);
        }
        testing_nanovg::drawFrame(root, canvas.context());
    };
    for (int i = 0; i < 10; ++i) {  // fonts, first layouts: not counted
        frame();
        canvas.nextFrame();
        canvas.clearCalls();
    }
    std::vector<double> cpu;
    cpu.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const double c0 = threadCpuUs();
        frame();
        cpu.push_back(threadCpuUs() - c0);
        canvas.nextFrame();
        callsPerFrame = canvas.calls.size();
        canvas.clearCalls();
    }
    return cpu;
}

Options parse(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--quick") {
            o.quick = true;
            o.frames = 2000;
            o.events = 2000;
        } else if (arg == "--cpu" && i + 1 < argc) {
            o.cpu = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: velmor_editor_bench [--quick] [--cpu N]\n");
            std::exit(2);
        }
    }
    return o;
}

}  // namespace

// A large scene: a closed room of 50 walls on a circle of 15 m, 8 microphones on a circle of
// 5 m and 8 sources on one of 8 m, their patterns selected by a scene update as an audio block
// would (no responses are built: the editor only draws the records).
void buildLargeRoom(Controller& controller)
{
    RoomModel& room = controller.room;
    for (WallModel& wall : room.walls)
        wall.deleteMark = 1;
    for (MicModel& mic : room.mics)
        mic.deleteMark = 1;
    room.removeMarked(controller.simulations);
    const auto onCircle = [](int i, int n, float radius) {
        const double a = 2.0 * 3.141592653589793 * i / n;
        return Pos(static_cast<float>(radius * std::cos(a)), static_cast<float>(radius * std::sin(a)));
    };
    for (int i = 0; i < kLargeWalls; ++i) {
        WallPoint start, end;
        start.pos = onCircle(i, kLargeWalls, 15.0f);
        end.pos = onCircle(i + 1, kLargeWalls, 15.0f);
        room.addWall(start, end);
    }
    for (int i = 0; i < kLargeMics; ++i) {
        const Pos at = onCircle(i, kLargeMics, 5.0f);
        room.addMic(at, 1, Pos(-at.x / 5.0f, -at.y / 5.0f), 1, i % 8 + 1, static_cast<float>(i % 4));
    }
    for (int i = 0; i < kLargeSources; ++i) {
        const Pos at = onCircle(2 * i + 1, 2 * kLargeSources, 8.0f);
        room.addSource(at, 1, Pos(0.0f, 1.0f), 1, 1, static_cast<uint32_t>(100 + i), 1.0f);
    }
    controller.view.scale = Pos(15.0f, -15.0f);
    controller.dirty = true;
    controller.update();
}

// The figures of one editor over one scene.
struct EditorRun {
    std::vector<double> frameCpu, frameWall;
    size_t callsPerFrame = 0;
    std::vector<double> motionHolds, pressHolds, releaseHolds, dragHolds;
    std::vector<double> motionCalls, clickCalls;
    int errors = 0, repaints = 0, edits = 0;
};

// Frames of the whole tree, then input events: motion, presses and releases on the floor
// (a second apart on the editor's clock, so none is a double click), and the drag steps of a
// microphone's marker, each under the exclusive hold as the shell takes it.
bool runEditor(Controller& controller, const Options& o, EditorRun& run, bool wallsTab = false)
{
    // As an audio block would, take up the marks of earlier runs: a release that finds the room
    // marked raises the revision and the gate would drop the rest of the events.
    controller.dirty = true;
    controller.update();
    QuietHost host;
    Velmor::EditorShell shell(&controller, host);
    if (wallsTab) {
        auto* panel = static_cast<Velmor::ControlPanel*>(shell.mainInterface().children.at(1));
        panel->tabs->sourceAndMicTab->selected = 0;
        panel->tabs->wallsAndAtmosphereTab->selected = 1;
    }
    int64_t clockNs = 0;
    shell.root().setClock([&] { return clockNs += 1000000000; });
    testing_nanovg::RecordingNanoVG canvas(Velmor::EditorShell::kInitialWidth, Velmor::EditorShell::kInitialHeight);
    const auto frame = [&] {
        shell.frame(canvas.context());
        canvas.nextFrame();
        run.callsPerFrame = canvas.calls.size();
        canvas.clearCalls();
    };

    // The first frames size the editor and open the Interface's input gate: not counted.
    for (int i = 0; i < 10; ++i)
        frame();
    if (!shell.mainInterface().acceptsInput()) {
        std::fprintf(stderr, "the editor's input gate stayed closed after its first frames\n");
        return false;
    }

    // A frame as the editor class runs it: the shared hold, beforeDraw, the layout passes and
    // drawTree. NanoVG's end of frame (the backend's flush) and the records are not counted.
    for (int i = 0; i < o.frames; ++i) {
        const double w0 = wallUs();
        const double c0 = threadCpuUs();
        shell.frame(canvas.context());
        const double c1 = threadCpuUs();
        const double w1 = wallUs();
        run.frameCpu.push_back(c1 - c0);
        run.frameWall.push_back(w1 - w0);
        canvas.nextFrame();
        run.callsPerFrame = canvas.calls.size();
        canvas.clearCalls();
    }

    Velmor::InterfaceWindow& root = shell.root();
    run.motionHolds = timeHolds(controller, o.events, [&](int i) { root.motionInput(sweepX(i), sweepY(i)); });
    // Press and release in turn on an empty spot of the floor, each timed on its own; the
    // release goes through the snap, the wall clean-up and the edit check.
    root.motionInput(kFloorX, kFloorY);
    frame();
    run.pressHolds = timeHolds(controller, o.events, [&](int) { root.mouseInput(1, true); });
    run.releaseHolds = timeHolds(controller, o.events, [&](int) { root.mouseInput(1, false); });
    run.motionCalls = timeCalls(o.events, [&](int i) { shell.motion(sweepX(i), sweepY(i)); });
    for (int i = 0; i < o.events; ++i) {
        const auto one = timeCalls(2, [&](int k) { shell.mouse(1, k == 0); });
        run.clickCalls.insert(run.clickCalls.end(), one.begin(), one.end());
    }

    // A drag of the first microphone: a press on its marker, then steps of a pixel to and fro.
    frame();
    const Pos marker = shell.mainInterface().children.at(0)->view->toPixel(controller.room.mics.at(0).pos);
    shell.motion(marker.x, marker.y);
    shell.mouse(1, true);
    frame();
    if (controller.room.mics[0].selected == 0) {
        std::fprintf(stderr, "the press at (%.1f, %.1f) did not take the microphone's marker\n", marker.x, marker.y);
        return false;
    }
    run.dragHolds = timeHolds(controller, o.events, [&](int i) {
        root.motionInput(marker.x + static_cast<float>(i % 2), marker.y);
        if (i % 64 == 63)
            controller.room.dirty = 0;  // as the audio thread's update takes the marks up
    });
    shell.mouse(1, false);

    run.errors = host.errors;
    run.repaints = host.repaints;
    run.edits = host.edits;
    return host.errors == 0;
}

void printRun(const char* scene, const Controller& controller, const EditorRun& run, const Options& o,
              double frameGoalUs)
{
    std::printf("Editor: %s (%zu walls, %zu microphones, %zu sources), 800 x 600, recording NanoVG backend; "
                "times in µs%s\n",
                scene, controller.room.walls.size(), controller.room.mics.size(), controller.room.sources.size(),
                o.quick ? " (quick run)" : "");
    std::printf("  %-46s%10s%10s%10s%10s\n", "", "min", "median", "p99", "max");
    char goal[64];
    std::snprintf(goal, sizeof goal, "goal: under %.0f µs of CPU", frameGoalUs);
    std::printf(" %d frames (shared hold, beforeDraw, layout, drawTree; NanoVG render calls per frame: %zu):\n",
                o.frames, run.callsPerFrame);
    printRow("frame, CPU", summarise(run.frameCpu), goal);
    printRow("frame, wall", summarise(run.frameWall), "");
    std::snprintf(goal, sizeof goal, "goal: under %.0f µs", kGoalInputHoldUs);
    std::printf(" %d input events of each kind, exclusive hold from taking to releasing, wall:\n", o.events);
    printRow("motion", summarise(run.motionHolds), goal);
    printRow("button press (floor)", summarise(run.pressHolds), goal);
    printRow("button release (floor)", summarise(run.releaseHolds), goal);
    printRow("drag step of a microphone", summarise(run.dragHolds), goal);
    std::printf(" whole shell calls (hold, cursor, host calls after it), wall:\n");
    printRow("EditorShell::motion", summarise(run.motionCalls), "");
    printRow("EditorShell::mouse (press or release)", summarise(run.clickCalls), "");
    std::printf("  host calls during the runs: %d repaints, %d edit calls\n", run.repaints, run.edits);
}

int main(int argc, char** argv)
{
    const Options o = parse(argc, argv);
    if (o.cpu >= 0)
        pinThreadToCpu(o.cpu);

    Controller controller;
    addInstanceSource(controller);
    EditorRun defaultRun;
    if (!runEditor(controller, o, defaultRun))
        return 1;
    printRun("default room", controller, defaultRun, o, kGoalFrameCpuUs);
    EditorRun wallsTabRun;
    if (!runEditor(controller, o, wallsTabRun, true))
        return 1;
    printRun("default room, \"Walls / Atmosphere\" tab", controller, wallsTabRun, o, kGoalFrameCpuUs);

    Controller large;
    buildLargeRoom(large);
    EditorRun largeRun;
    if (!runEditor(large, o, largeRun))
        return 1;
    printRun("large room", large, largeRun, o, kGoalLargeFrameCpuUs);

    size_t panelCallsPerFrame = 0;
    const auto panelCpu = timePanelFrames(o.frames, panelCallsPerFrame);
    char goal[64];
    std::snprintf(goal, sizeof goal, "goal: under %.0f µs of CPU", kGoalFrameCpuUs);
    std::printf("Widget panel: %d frames (12 knobs in a box, a polar plot, two plots of 100-point curves; "
                "beforeDraw, layout, drawTree; render calls per frame: %zu), µs:\n",
                o.frames, panelCallsPerFrame);
    printRow("panel frame, CPU", summarise(panelCpu), goal);
    return 0;
}

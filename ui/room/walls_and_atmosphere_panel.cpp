// Velmor::WallsAndAtmospherePanel: the layout of the "Walls / Atmosphere" tab, the per-frame
// binding to the atmosphere and the selected walls, the absorption curve and the edits' marks.
#include "room/walls_and_atmosphere_panel.h"

#include "acoustics/atmosphere.h"
#include "base/curve.h"
#include "engine/controller.h"
#include "room/function_editor.h"
#include "scene/scene.h"
#include "toolkit/box.h"
#include "toolkit/knob.h"
#include "toolkit/plot.h"
#include "toolkit/spacers.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace Velmor {

namespace {

// Lays out a column with an absorption plot, a row of knobs and two curve editors, and ties them
// to the scene anew at every frame. beforeDraw hands the knobs and editors the addresses of scene
// fields and fills the absorption curve from the air's stored values. An edit comes back through
// onChange, which reads the children's `changed` flags and turns them into marks on the air, the
// walls and the sources.
constexpr size_t kAbsorptionPoints = 100;
constexpr float kPlotHeightPx = 125.0f;
constexpr float kKnobGapPx = 4.0f;
constexpr float kKnobValueTextSize = 5.0f;
const ColorRecord kCurveColor {0.0f, 1.0f, 0.0f, 1.0f};
const ColorRecord kCurveFillColor {0.0f, 1.0f, 0.0f, 0.1f};

// Holds what differs between the three plots; newEditor fixes the frequency axis for all of them.
// The constructor fills it by position, so a field moved or added here has to be matched in all
// three brace lists.
struct PlotSettings {
    const char* title;
    float yMin;
    float yMax;
    float yExponent;
    std::vector<float> yTicks;
    std::vector<std::pair<float, std::string>> xLabels;
    std::vector<std::pair<float, std::string>> yLabels;
};

FunctionEditor* newEditor(Element* parent, const PlotSettings& settings)
{
    auto* editor = new FunctionEditor(parent);
    editor->title = settings.title;
    Elements::Plot& plot = *editor->plot;
    plot.height = StyleValue(kPlotHeightPx);
    plot.xMin = 0.0f;
    plot.xMax = 24000.0f;
    plot.yMin = settings.yMin;
    plot.yMax = settings.yMax;
    plot.xExponent = 0.5f;
    plot.yExponent = settings.yExponent;
    plot.xTicks = {200.0f, 500.0f, 1000.0f, 2000.0f, 4000.0f, 8000.0f, 16000.0f};
    plot.yTicks = settings.yTicks;
    plot.xLabels = settings.xLabels;
    plot.yLabels = settings.yLabels;
    plot.curveColor = kCurveColor;
    plot.curveFillColor = kCurveFillColor;
    return editor;
}

// The spacer itself has no height and takes the margin both above and below, so 10 asks for 10
// pixels on each side.
void newSpacer(Element* parent, float marginPx)
{
    auto* spacer = new Elements::VerticalSpacer(parent);
    spacer->width = StyleValue(1.0f, StyleUnit::fractionInsideMargins);
    spacer->height = StyleValue(0.0f);
    spacer->marginTop = StyleValue(marginPx);
    spacer->marginBottom = StyleValue(marginPx);
}

Elements::Knob* newKnob(Element* row, const char* label, const char* unit, float min, float max, float defaultValue,
                        float shape)
{
    auto* knob = new Elements::Knob(row, label, unit, min, max, defaultValue, shape, 3);
    knob->marginRight = StyleValue(kKnobGapPx);
    knob->valueText->size = kKnobValueTextSize;
    return knob;
}

// Its own id, or both ends: a band over the whole wall selects the ends, not the wall.
bool countsAsSelected(const WallModel& wall)
{
    // The two end ids need only be non-zero, not equal: ends 3 and 5 count, ends 3 and 0 do not.
    return wall.selected != 0 || (wall.start.selected != 0 && wall.end.selected != 0);
}

}  // namespace

WallsAndAtmospherePanel::WallsAndAtmospherePanel(Element* parent_) : Element(parent_)
{
    name = "WallsAndAtmospherePanel";
    width = StyleValue(1.0f, StyleUnit::fractionInsideMargins);
    height = StyleValue(1.0f, StyleUnit::fractionInsideMargins);
    direction = Direction::column;
    alignX = Align::start;
    alignY = Align::start;

    const std::vector<std::pair<float, std::string>> frequencyLabels = {
        {2000.0f, "2 kHz"}, {8000.0f, "8 kHz"}, {16000.0f, "16 kHz"}};
    // Puts a plot's own first label ahead of a copy of the shared three, which keeps the labels in
    // rising order of frequency. It captures locals by reference, so it must not be kept beyond
    // the constructor.
    auto withFirst = [&](std::pair<float, std::string> first) {
        std::vector<std::pair<float, std::string>> labels {std::move(first)};
        labels.insert(labels.end(), frequencyLabels.begin(), frequencyLabels.end());
        return labels;
    };

    newSpacer(this, 10.0f);
    // The y range runs below zero because absorptionAt yields minus the attenuation: stronger
    // absorption is drawn lower.
    absorptionPlot = newEditor(this,
                               {"Atmosph. Absorbtion (dB / km / kHz)",
                                -100.0f,
                                0.0f,
                                1.0f,
                                {-20.0f, -40.0f, -60.0f, -80.0f},
                                withFirst({200.0f, "200 Hz"}),
                                {{-20.0f, "-20 dB"}, {-40.0f, "-40 dB"}, {-60.0f, "-60 dB"}, {-80.0f, "-80 dB"}}});
    newSpacer(this, 6.0f);

    auto* knobRow = new Elements::Box(this);
    knobRow->width = StyleValue(1.0f, StyleUnit::fractionInsideMargins);
    knobRow->direction = Direction::row;
    knobRow->alignX = Align::center;
    // Most of the altitude dial's travel goes to the lowest kilometres.
    altitudeKnob = newKnob(knobRow, "Alt.", " km", 0.0f, 100.0f, 0.0f, 4.0f);
    temperatureKnob = newKnob(knobRow, "Temp. ", " c", -100.0f, 100.0f, 22.0f, 1.0f);
    // Not the scene's initial 75 %: the reset restores 65 %.
    humidityKnob = newKnob(knobRow, "Hum.", "%", 0.0f, 100.0f, 65.0f, 1.0f);
    newSpacer(this, 15.0f);

    const std::vector<float> unitTicks = {0.2f, 0.4f, 0.6f, 0.8f};
    reflectivityEditor = newEditor(this,
                                   {"Surface Reflectivity (Alpha / kHz)",
                                    0.0f,
                                    1.0f,
                                    2.0f,
                                    unitTicks,
                                    withFirst({200.0f, "200 hz"}),
                                    {{0.8f, "0.8"}, {0.6f, "0.6"}, {0.4f, "0.4"}, {0.2f, "0.2"}}});
    newSpacer(this, 4.0f);
    diffusivityEditor = newEditor(this,
                                  {"Surface Diffusivity (Sigma / kHz)",
                                   0.0f,
                                   1.0f,
                                   0.5f,
                                   unitTicks,
                                   withFirst({200.0f, "200 hz"}),
                                   {{0.2f, "0.2"}, {0.4f, "0.4"}, {0.6f, "0.6"}, {0.8f, "0.8"}}});

    // The panel goes with its tree, so the captured pointer never outlives it.
    absorptionAt = [this](Pos& point) {
        if (model == nullptr)
            return;
        // The Kelvin temperature, pressure, ratio and relaxation values are read as stored, not
        // worked out here from altitude, temperature and humidity. The curve can follow a knob
        // only after they have been brought up to date, which onChange asks for.
        const Atmosphere& air = model->atmosphere;
        // f squared and the nitrogen term in single precision, the rest in double.
        const float f2 = point.x * point.x;
        const float frN = air.nitrogenRelaxation;
        const float nitrogen = 0.1068f * std::exp(-3352.0f / air.temperatureKelvin) / (frN + f2 / frN);
        const double T = air.temperatureKelvin;
        const double pr = air.relativePressure;
        const double tau = air.temperatureRatio;
        const double frO = air.oxygenRelaxation;
        const double oxygen = 0.01275 * std::exp(-2239.1 / T) / (frO + f2 / frO);
        // The whole sum is multiplied by f2, so the first point, at 0 Hz, comes out as zero while
        // the stored values are finite and non-zero.
        const double alpha =
            8.686 * f2 * (1.84e-11 * (1.0 / pr) * std::sqrt(tau) + std::pow(tau, -2.5) * (oxygen + nitrogen));
        // alpha is per metre; the factor turns it into minus dB per km, so 0.02 dB per metre is
        // plotted at -20.
        point.y = static_cast<float>(-1000.0 * alpha);
    };
}

void WallsAndAtmospherePanel::beforeDraw(Dynamic::Event& event)
{
    // Targets point into the scene's records, so the last frame's are dropped first, also when
    // there is no scene. Without this a wall deselected since then would stay bound to the
    // editors.
    reflectivityEditor->targets.clear();
    diffusivityEditor->targets.clear();
    altitudeKnob->targets.clear();
    temperatureKnob->targets.clear();
    humidityKnob->targets.clear();

    if (model != nullptr) {
        Atmosphere& air = model->atmosphere;
        altitudeKnob->addTarget(&air.altitude);
        temperatureKnob->addTarget(&air.temperature);
        humidityKnob->addTarget(&air.humidityPct);
        // Both editors get the same walls in the same order, so the first target of each belongs
        // to the same wall. With no wall selected they stay without targets.
        for (WallModel& wall : model->room.walls) {
            if (!countsAsSelected(wall))
                continue;
            reflectivityEditor->addTarget(&wall.reflectivity);
            diffusivityEditor->addTarget(&wall.diffusivity);
        }
    }

    Elements::Plot& plot = *absorptionPlot->plot;
    Curve& curve = plot.curve;
    // The x values are laid out once, when the plot first takes its own curve, and later frames
    // rewrite only y. A later change of the axis range would not move the points.
    if (!plot.useOwnCurve) {
        curve.points.resize(kAbsorptionPoints);
        // With the range 0 to 24000 the step is 240: the points run from 0 to 23760, and xMax
        // itself is not sampled.
        const float step = (plot.xMax - plot.xMin) / static_cast<float>(kAbsorptionPoints);
        for (size_t k = 0; k < kAbsorptionPoints; ++k)
            curve.points[k] = Pos(static_cast<float>(k) * step, 0.0f);
        plot.useOwnCurve = 1;
    }
    curve.points.resize(kAbsorptionPoints);
    if (absorptionAt)
        for (Pos& point : curve.points)
            absorptionAt(point);

    // Called after the binding, so that whatever the base passes on sees this frame's targets and
    // curve.
    Element::beforeDraw(event);
}

void WallsAndAtmospherePanel::onChange(Dynamic::Event& event)
{
    // Both flags are worked out anew for each event, so they describe the latest change only and
    // are not gathered up over several.
    atmosphereChanged = altitudeKnob->changed || humidityKnob->changed || temperatureKnob->changed;
    // The absorption plot edits nothing.
    curvesChanged = reflectivityEditor->changed || diffusivityEditor->changed;

    if (model != nullptr) {
        Controller& controller = *model;
        if (atmosphereChanged) {
            // The air is recomputed here, under the input's exclusive hold, not in the next block.
            controller.atmosphere.dirty = 1;
            controller.atmosphere.update(controller.bins, controller.sampleRate);
            controller.markEdit(SceneChange::atmosphere);
        }
        if (curvesChanged) {
            bool anyWall = false;
            for (WallModel& wall : controller.room.walls) {
                if (countsAsSelected(wall)) {
                    // A wall is marked whichever of the two editors changed; the mark does not
                    // tell the curves apart.
                    wall.dirty = 1;
                    anyWall = true;
                }
            }
            if (anyWall)
                controller.markEdit(SceneChange::wallCurves);
        }
        // Also for an earlier edit the audio thread has not taken up yet.
        if (controller.dirty)
            for (SourceModel& source : controller.room.sources)
                source.dirty = 1;
    }

    Element::onChange(event);
}

}  // namespace Velmor

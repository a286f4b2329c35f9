// Velmor::SourceAndMicPanel: the source and microphone sections' plots and knobs, their binding
// to the selected records every frame and the scene marks a turned knob calls for.
#include "room/source_and_mic_panel.h"

#include "base/maths.h"
#include "engine/controller.h"
#include "room/pattern_plot.h"
#include "scene/scene.h"
#include "toolkit/box.h"
#include "toolkit/knob.h"
#include "toolkit/spacers.h"

#include <string>
#include <utility>
#include <vector>

namespace Velmor {

namespace {

// Applied above and below a zero-height spacer, so the gap comes to 6 + 6 = 12 pixels.
constexpr float kSpacerMarginPx = 6.0f;  // half the gap between two sections
constexpr float kPlotSizePx = 180.0f;
constexpr float kPlotMarginPx = 4.0f;
// Two knobs share a row and take 0.8 of its width; the row centres them, which leaves 0.2 spare.
constexpr float kKnobWidth = 0.4f;  // of its row
constexpr float kValueTextSize = 5.0f;
constexpr float kHzPerKHz = 1000.0f;

using ValueLabels = std::vector<std::pair<float, std::string>>;

// One row of the knob table; the Band knobs show kilohertz of fields in hertz.
struct KnobSettings {
    // The first eight values go to the knob's constructor in this order; `factor` is set on the
    // knob afterwards.
    const char* label;
    const char* unit;
    float min, max, defaultValue, shape;
    int decimals;
    // Field units per displayed unit: with 1000, a knob showing 2 kHz stands for 2000 in the
    // record; 1 leaves the value as it is.
    float factor;
};

constexpr KnobSettings kGain {"Gain", " dB", -120.0f, 12.0f, 0.0f, 1.0f, 3, 1.0f};
constexpr KnobSettings kDistance {"Distance", " m", 0.1f, 10.0f, 1.0f, 1.0f, 3, 1.0f};
// The limits and the default are in displayed units, so 0 to 20 here covers 0 to 20000 Hz in the
// field. This is the one row with a shape other than 1.
constexpr KnobSettings kBand {"Band", " kHz", 0.0f, 20.0f, 1.0f, 2.0f, 3, kHzPerKHz};
// No decimals, so the values shown are whole numbers and line up with the keys of the name table;
// a new type needs both a higher maximum here and a name there.
constexpr KnobSettings kSourceType {"Type", "", 0.0f, 4.0f, 1.0f, 1.0f, 0, 1.0f};
constexpr KnobSettings kChannel {"Channel", "", 1.0f, 8.0f, 1.0f, 1.0f, 0, 1.0f};
constexpr KnobSettings kMicType {"Type", "", 0.0f, 5.0f, 1.0f, 1.0f, 0, 1.0f};

// Keyed by the value of the record's `type`, not by position; the keys cover the knob's range from
// 0 to 4.
const ValueLabels kSourceTypeNames {
    {0.0f, "Omni"}, {1.0f, "Voice"}, {2.0f, "Brass"}, {3.0f, "Winds"}, {4.0f, "Strings"}};
const ValueLabels kMicTypeNames {{0.0f, "Omni"},          {1.0f, "SM-57 (Cardi.)"}, {2.0f, "SM-58 (Super.)"},
                                 {3.0f, "NT2A (Bidir.)"}, {4.0f, "Ear (Left)"},     {5.0f, "Ear (Right)"}};

void addSpacer(Element* parent)
{
    auto* spacer = new Elements::VerticalSpacer(parent);
    spacer->width = StyleValue(1.0f, StyleUnit::fractionInsideMargins);
    spacer->height = StyleValue(0.0f);
    spacer->marginTop = StyleValue(kSpacerMarginPx);
    spacer->marginBottom = StyleValue(kSpacerMarginPx);
}

// The fill takes the curve's red, green and blue but a fixed alpha of 0.1, whatever the alpha of
// `curve`. With its margins the plot takes up 180 + 4 + 4 = 188 pixels each way.
PfrPlot* addPlot(Element* parent, const char* title, float rotation, const ColorRecord& curve)
{
    auto* plot = new PfrPlot(parent);
    plot->title = title;
    plot->rotation = rotation;
    plot->curveColor = curve;
    plot->curveFillColor = ColorRecord(curve.r, curve.g, curve.b, 0.1f);
    plot->width = StyleValue(kPlotSizePx);
    plot->height = StyleValue(kPlotSizePx);
    plot->marginLeft = StyleValue(kPlotMarginPx);
    plot->marginRight = StyleValue(kPlotMarginPx);
    plot->marginTop = StyleValue(kPlotMarginPx);
    plot->marginBottom = StyleValue(kPlotMarginPx);
    plot->setBorderColor(ColorRecord(0.0f, 0.0f, 0.0f, 0.0f));
    return plot;
}

Element* addRow(Element* parent, uint32_t overflow)
{
    auto* row = new Elements::Box(parent);
    row->width = StyleValue(1.0f, StyleUnit::fractionInsideMargins);
    row->direction = Direction::row;
    row->alignX = Align::center;
    row->overflow = overflow;
    return row;
}

// `valueLabels` stays empty for knobs that show plain numbers; the Type knobs pass their names.
Elements::Knob* addKnob(Element* row, const KnobSettings& settings, const ValueLabels& valueLabels = {})
{
    auto* knob = new Elements::Knob(row, settings.label, settings.unit, settings.min, settings.max,
                                    settings.defaultValue, settings.shape, settings.decimals);
    knob->factor = settings.factor;
    knob->valueLabels = valueLabels;
    knob->width = StyleValue(kKnobWidth, StyleUnit::fractionInsideMargins);
    knob->valueText->size = kValueTextSize;
    return knob;
}

}  // namespace

// Creates every plot and knob once. beforeDraw and onChange use these pointers without a null
// check, so none may be left out or made conditional.
SourceAndMicPanel::SourceAndMicPanel(Element* parent_) : Element(parent_)
{
    name = "SourceAndMicPanel";
    width = StyleValue(1.0f, StyleUnit::fractionInsideMargins);
    height = StyleValue(1.0f, StyleUnit::fractionInsideMargins);
    alignX = Align::center;
    alignY = Align::start;

    // The front (angle 0) of a source's pattern points down, a microphone's up.
    addSpacer(this);
    sourcePlot =
        addPlot(this, "Emission Pattern (dB, deg)", static_cast<float>(-kHalfPi), ColorRecord(0.0f, 1.0f, 1.0f, 1.0f));
    addSpacer(this);
    Element* row = addRow(this, Overflow::none);
    sourceGain = addKnob(row, kGain);
    sourceDistance = addKnob(row, kDistance);
    addSpacer(this);
    row = addRow(this, Overflow::none);
    sourceBand = addKnob(row, kBand);
    sourceType = addKnob(row, kSourceType, kSourceTypeNames);
    addSpacer(this);
    micPlot =
        addPlot(this, "Frequency Response (dB, deg)", static_cast<float>(kHalfPi), ColorRecord(1.0f, 0.0f, 0.0f, 1.0f));
    addSpacer(this);
    row = addRow(this, Overflow::wrap);
    micGain = addKnob(row, kGain);
    micChannel = addKnob(row, kChannel);
    addSpacer(this);
    row = addRow(this, Overflow::wrap);
    micBand = addKnob(row, kBand);
    micType = addKnob(row, kMicType, kMicTypeNames);
}

void SourceAndMicPanel::beforeDraw(Dynamic::Event& event)
{
    // The targets are addresses inside the scene's record vectors, which may move when records are
    // added or removed. Clearing them each frame, even without a model, drops stale addresses and
    // keeps a record from being added twice.
    for (Elements::Knob* knob :
         {sourceGain, sourceDistance, sourceType, sourceBand, micGain, micChannel, micType, micBand})
        knob->targets.clear();
    // Cleared first so that a plot has no pattern when nothing of its kind is selected; `band`
    // then keeps its last value.
    sourcePlot->pattern = nullptr;
    micPlot->pattern = nullptr;
    if (model != nullptr) {
        // The knobs show the first selected record; the plots the last one in record order.
        for (SourceModel& source : model->room.sources) {
            // The loop must run over references: the addresses taken below have to point into the
            // record itself, not into a copy that ends with the iteration.
            if (source.selected == 0)
                continue;
            sourceGain->addTarget(&source.gain);
            sourceDistance->addTarget(&source.ogDist);
            sourceType->addTarget(&source.type);
            sourceBand->addTarget(&source.band);
            // Overwritten by each further selected source: with the second and fourth selected,
            // the fourth's pattern and band remain, while the knobs hold both records as targets.
            sourcePlot->pattern = source.pattern;
            sourcePlot->band = source.band;
        }
        for (MicModel& mic : model->room.mics) {
            if (mic.selected == 0)
                continue;
            micGain->addTarget(&mic.gain);
            micChannel->addTarget(&mic.channel);
            micType->addTarget(&mic.type);
            micBand->addTarget(&mic.band);
            micPlot->pattern = mic.pattern;
            micPlot->band = mic.band;
        }
    }
    // Last, so that the children's own frame work finds the new targets and patterns in place.
    Element::beforeDraw(event);
}

// Under the exclusive hold of the input whose knob turn or reset brought the change here.
void SourceAndMicPanel::onChange(Dynamic::Event& event)
{
    if (model != nullptr) {
        RoomModel& room = model->room;
        // The checks are independent, not alternatives, so one call can make several marks. Gain,
        // distance and channel set no dirty flag on any record here.
        if (sourceGain->changed || sourceDistance->changed)
            model->markEdit(SceneChange::levelOrChannel);
        if (sourceType->changed) {
            // The new pattern changes what the source sends into the room: its responses are
            // simulated again.
            for (SourceModel& source : room.sources) {
                if (source.selected != 0) {
                    // Two separate flags: `patternDirty` for the source's own pattern, `dirty` for
                    // its responses. Unselected sources keep theirs untouched and are not
                    // simulated again.
                    source.patternDirty = 1;
                    source.dirty = 1;
                }
            }
            model->markEdit(SceneChange::patternType);
        }
        if (micGain->changed || micChannel->changed)
            model->markEdit(SceneChange::levelOrChannel);
        if (micType->changed) {
            for (MicModel& mic : room.mics)
                if (mic.selected != 0)
                    mic.patternDirty = 1;
            // Every source's responses carry every microphone's pattern.
            for (SourceModel& source : room.sources)
                source.dirty = 1;
            model->markEdit(SceneChange::patternType);
        }
        // A band change leaves `patternDirty` and `dirty` alone on every record; the scene mark is
        // all it makes.
        if (sourceBand->changed || micBand->changed)
            model->markEdit(SceneChange::band);
    }
    Element::onChange(event);
}

}  // namespace Velmor

// The "Walls / Atmosphere" tab over a real scene: its layout and plot settings, the curve editors
// bound to the selected walls and their marks, the atmosphere knobs, and the absorption curve
// against ISO 9613-1 evaluated here from the standard's own equations.
#include "room_view_harness.h"

#include "acoustics/atmosphere.h"
#include "room/control_panel.h"
#include "room/function_editor.h"
#include "room/walls_and_atmosphere_panel.h"
#include "scene/scene.h"
#include "toolkit/knob.h"
#include "toolkit/plot.h"
#include "toolkit/spacers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

using room_view_testing::RoomView;

namespace {

using Labels = std::vector<std::pair<float, std::string>>;

// The default scene with two sources and the "Walls / Atmosphere" tab selected, every mark of
// the set-up taken up, so that a test sees only what its own gesture sets.
struct PanelView : RoomView {
    // The records are added directly to the room, so the revision is raised by hand before the
    // update and the frames. The tab's rect can be read only once it has been laid out, and the
    // marks are cleared last because the click on the tab comes after the set-up edits.
    PanelView()
    {
        room().addSource(Pos(0, 0), 1, Pos(0, -1), 1, 0, 7, 1);
        room().addSource(Pos(2, 0), 1, Pos(0, -1), 1, 0, 7, 1);
        controller.revision += 1;
        audioUpdate();
        frame();
        frame();
        const Rect& tab = controlPanel().tabs->wallsAndAtmosphereTab->rect;
        moveToPixel(Pos(tab.x + tab.width / 2, tab.y + tab.height / 2));
        press();
        release();
        frame();
        frame();
        clearMarks();
    }
    // Relies on the control panel being the second child of the main interface; the cast would not
    // notice another element there.
    Velmor::ControlPanel& controlPanel()
    {
        return *static_cast<Velmor::ControlPanel*>(shell.mainInterface().children.at(1));
    }
    Velmor::WallsAndAtmospherePanel& panel() { return *controlPanel().wallsAndAtmospherePanel; }
    // Resets the marks on the controller, the room, the walls and the sources. The atmosphere's
    // own mark is left alone.
    void clearMarks()
    {
        controller.dirty = false;
        controller.modified = 0;
        room().dirty = 0;
        for (WallModel& w : room().walls)
            w.dirty = 0;
        for (SourceModel& s : room().sources)
            s.dirty = 0;
    }
    static Pos centreOf(const Rect& r) { return Pos(r.x + r.width / 2, r.y + r.height / 2); }
    // A press on the middle of the editor's plot, then one drag event to its top edge; the button
    // stays held, so the release's post-edit step has not cleared `modified` yet.
    void dragOnceToTheTop(Velmor::FunctionEditor& editor)
    {
        const Rect& r = editor.plot->rect;
        moveToPixel(centreOf(r));
        press();
        moveToPixel(Pos(r.x + r.width / 2, r.y));
    }
    // Presses the knob's dial and drags it `pixels` to the right: one drag event.
    void turn(Elements::Knob& knob, float pixels)
    {
        const Pos at = centreOf(knob.dial->rect);
        moveToPixel(at);
        press();
        moveToPixel(Pos(at.x + pixels, at.y));
    }
};

// The atmosphere that these inputs give, computed afresh.
Atmosphere airOf(float altitude, float temperature, float humidityPct, const Controller& c)
{
    Atmosphere a;
    a.altitude = altitude;
    a.temperature = temperature;
    a.humidityPct = humidityPct;
    a.update(c.bins, c.sampleRate);
    return a;
}

void expectEverySource(RoomView& v, bool dirty)
{
    for (const SourceModel& s : v.room().sources)
        EXPECT_EQ(s.dirty, dirty ? 1 : 0);
}

}  // namespace

TEST(WallsAndAtmospherePanel, StacksThePlotTheKnobRowAndTheTwoEditorsBetweenSpacers)
{
    PanelView v;
    Velmor::WallsAndAtmospherePanel& p = v.panel();
    EXPECT_EQ(p.name, "WallsAndAtmospherePanel");
    EXPECT_EQ(p.width.unit, StyleUnit::fractionInsideMargins);
    EXPECT_EQ(p.height.unit, StyleUnit::fractionInsideMargins);
    EXPECT_FLOAT_EQ(p.height.value, 1.0f);
    // Spacers sit at the even indices 0, 2, 4 and 6 and the contents at the odd ones, which is
    // what the 2 * i below relies on.
    ASSERT_EQ(p.children.size(), 8u);
    EXPECT_EQ(p.children[1], p.absorptionPlot);
    EXPECT_EQ(p.children[5], p.reflectivityEditor);
    EXPECT_EQ(p.children[7], p.diffusivityEditor);
    const float spacerMargins[] = {10, 6, 15, 4};
    for (size_t i = 0; i < 4; ++i) {
        const Element* spacer = p.children[2 * i];
        EXPECT_EQ(spacer->name, "VerticalSpacer");
        // A spacer is zero high, but set to be so; the gap comes from its two margins, so a margin
        // of 10 separates its neighbours by 20 pixels.
        EXPECT_FLOAT_EQ(spacer->height.value, 0.0f);
        EXPECT_EQ(spacer->height.isSet, 1);
        EXPECT_FLOAT_EQ(spacer->marginTop.value, spacerMargins[i]);
        EXPECT_FLOAT_EQ(spacer->marginBottom.value, spacerMargins[i]);
    }
    const Element* row = p.children[3];
    EXPECT_EQ(row->direction, Direction::row);
    EXPECT_EQ(row->alignX, Align::center);
    EXPECT_EQ(row->children, (std::vector<Element*> {p.altitudeKnob, p.temperatureKnob, p.humidityKnob}));
    // Plots are 125 pixels tall, so tops more than 125 apart mean that the two editors do not
    // overlap.
    EXPECT_GT(p.diffusivityEditor->plot->rect.y, p.reflectivityEditor->plot->rect.y + 125.0f);
    // The canvas is 800 pixels wide and the control panel takes the rightmost 220, so the left
    // edge may not lie before 580.
    EXPECT_GE(p.rect.x, 800.0f - 220.0f) << "inside the control panel";
}

struct KnobCase {
    const char* label;
    const char* unit;
    float min, max, defaultValue, shape;
};

TEST(WallsAndAtmospherePanel, TheKnobsAreAltitudeTemperatureAndHumidityWithTheirRanges)
{
    PanelView v;
    Velmor::WallsAndAtmospherePanel& p = v.panel();
    // The knobs and the expected rows below are paired by index, so the two lists must keep the
    // same order.
    const Elements::Knob* knobs[] = {p.altitudeKnob, p.temperatureKnob, p.humidityKnob};
    // The humidity resets to 65 %, not to the scene's initial 75 %.
    const KnobCase cases[] = {
        {"Alt.", " km", 0, 100, 0, 4}, {"Temp. ", " c", -100, 100, 22, 1}, {"Hum.", "%", 0, 100, 65, 1}};
    for (size_t i = 0; i < 3; ++i) {
        const KnobCase& c = cases[i];
        const Elements::Knob& k = *knobs[i];
        EXPECT_EQ(k.labelText->text, c.label);
        EXPECT_EQ(k.unit, c.unit);
        EXPECT_EQ(k.min, c.min) << c.label;
        EXPECT_EQ(k.max, c.max) << c.label;
        EXPECT_EQ(k.defaultValue, c.defaultValue) << c.label;
        EXPECT_EQ(k.shape, c.shape) << c.label;
        EXPECT_EQ(k.decimals, 3) << c.label;
        EXPECT_EQ(k.factor, 1.0f) << c.label;
        EXPECT_TRUE(k.valueLabels.empty()) << c.label;
        EXPECT_FLOAT_EQ(k.marginRight.value, 4.0f) << c.label;
        EXPECT_FLOAT_EQ(k.valueText->size, 5.0f) << c.label;
    }
    // The knobs hold the addresses of the scene's own inputs, so turning one writes straight into
    // the atmosphere and the panel has to recompute what depends on it. The cast drops a const
    // that comes from this reference alone.
    const Atmosphere& air = v.controller.atmosphere;
    EXPECT_EQ(p.altitudeKnob->targets, (std::vector<float*> {const_cast<float*>(&air.altitude)}));
    EXPECT_EQ(p.temperatureKnob->targets, (std::vector<float*> {const_cast<float*>(&air.temperature)}));
    EXPECT_EQ(p.humidityKnob->targets, (std::vector<float*> {const_cast<float*>(&air.humidityPct)}));
}

struct PlotCase {
    const char* title;
    float yMin, yMax, yExponent;
    std::vector<float> yTicks;
    Labels xLabels, yLabels;
};

TEST(WallsAndAtmospherePanel, TheThreePlotsHaveTheirTitlesAxesTicksAndLabels)
{
    PanelView v;
    Velmor::WallsAndAtmospherePanel& p = v.panel();
    const Velmor::FunctionEditor* editors[] = {p.absorptionPlot, p.reflectivityEditor, p.diffusivityEditor};
    const Labels khz = {{2000, "2 kHz"}, {8000, "8 kHz"}, {16000, "16 kHz"}};
    // The first label is passed in because its spelling differs between the plots, "200 Hz"
    // against "200 hz"; the three kilohertz labels are shared.
    auto from = [&](std::pair<float, std::string> first) {
        Labels l {std::move(first)};
        l.insert(l.end(), khz.begin(), khz.end());
        return l;
    };
    const std::vector<float> unitTicks = {0.2f, 0.4f, 0.6f, 0.8f};
    // Tick and label lists are compared in order, so a plot that lists its values downwards, such
    // as -20 to -80, needs them in that order here too.
    const PlotCase cases[] = {
        {"Atmosph. Absorbtion (dB / km / kHz)",
         -100,
         0,
         1,
         {-20, -40, -60, -80},
         from({200, "200 Hz"}),
         {{-20, "-20 dB"}, {-40, "-40 dB"}, {-60, "-60 dB"}, {-80, "-80 dB"}}},
        {"Surface Reflectivity (Alpha / kHz)",
         0,
         1,
         2,
         unitTicks,
         from({200, "200 hz"}),
         {{0.8f, "0.8"}, {0.6f, "0.6"}, {0.4f, "0.4"}, {0.2f, "0.2"}}},
        {"Surface Diffusivity (Sigma / kHz)",
         0,
         1,
         0.5f,
         unitTicks,
         from({200, "200 hz"}),
         {{0.2f, "0.2"}, {0.4f, "0.4"}, {0.6f, "0.6"}, {0.8f, "0.8"}}},
    };
    // Seven ticks but four labels: 500, 1000 and 4000 Hz are marked without a text.
    const std::vector<float> xTicks = {200, 500, 1000, 2000, 4000, 8000, 16000};
    for (size_t i = 0; i < 3; ++i) {
        const PlotCase& c = cases[i];
        const Velmor::FunctionEditor& e = *editors[i];
        const Elements::Plot& plot = *e.plot;
        EXPECT_EQ(e.title, c.title);
        EXPECT_EQ(e.titleText->text, c.title);
        EXPECT_FLOAT_EQ(plot.height.value, 125.0f) << c.title;
        EXPECT_FLOAT_EQ(plot.rect.height, 125.0f) << c.title;
        EXPECT_EQ(plot.xMin, 0.0f) << c.title;
        EXPECT_EQ(plot.xMax, 24000.0f) << c.title;
        // An exponent of 0.5 makes this a square-root axis: 6000 Hz is a quarter of 24000 and sits
        // at the middle, since sqrt(0.25) = 0.5. The wall curve test depends on this.
        EXPECT_EQ(plot.xExponent, 0.5f) << c.title;
        EXPECT_EQ(plot.yMin, c.yMin) << c.title;
        EXPECT_EQ(plot.yMax, c.yMax) << c.title;
        EXPECT_EQ(plot.yExponent, c.yExponent) << c.title;
        EXPECT_EQ(plot.xTicks, xTicks) << c.title;
        EXPECT_EQ(plot.yTicks, c.yTicks) << c.title;
        EXPECT_EQ(plot.xLabels, c.xLabels) << c.title;
        EXPECT_EQ(plot.yLabels, c.yLabels) << c.title;
        // Line and fill are the same green; they differ in alpha, checked after the loop.
        for (const ColorRecord& color : {plot.curveColor, plot.curveFillColor}) {
            EXPECT_EQ(color.r, 0.0f) << c.title;
            EXPECT_EQ(color.g, 1.0f) << c.title;
            EXPECT_EQ(color.b, 0.0f) << c.title;
            EXPECT_EQ(color.isSet, 1) << c.title;
        }
        EXPECT_EQ(plot.curveColor.a, 1.0f) << c.title;
        EXPECT_EQ(plot.curveFillColor.a, 0.1f) << c.title;
    }
}

// How each wall is selected before one drag event to the top of a wall-curve editor.
enum class Sel { none, own, bothEnds, oneEnd };

struct CurveEditCase {
    const char* what;
    bool diffusivity;
    // Has to hold four entries, because the test reads indices 0 to 3 without a bounds check.
    std::vector<Sel> walls;  // the four walls of the default room
};

class WallCurveEdit : public testing::TestWithParam<CurveEditCase> { };

// A wall counts as selected by its own mark or by the marks of both its ends. The editor shows the
// curve of the first such wall; a drag changes that curve, copies it to the other selected walls
// and marks them. Walls outside the selection must come through unchanged and unmarked.
TEST_P(WallCurveEdit, EditsEverySelectedWallsCurveAndMarksExactlyThoseWalls)
{
    const CurveEditCase& c = GetParam();
    PanelView v;
    std::vector<WallModel>& walls = v.room().walls;
    ASSERT_EQ(walls.size(), 4u);
    // The explicit reference return type is needed: without it the lambda would return a copy, and
    // resample would leave the wall as it was.
    auto curveOf = [&](WallModel& w) -> Curve& { return c.diffusivity ? w.diffusivity : w.reflectivity; };
    int first = -1;
    for (size_t i = 0; i < 4; ++i) {
        // Different curves, so that the copy shows.
        curveOf(walls[i]).resample({Pos(0, 0.1f * float(i + 1)), Pos(24000, 0.05f * float(i + 1))});
        walls[i].selected = c.walls[i] == Sel::own ? 5 : 0;
        walls[i].start.selected = c.walls[i] == Sel::bothEnds || c.walls[i] == Sel::oneEnd ? 5 : 0;
        walls[i].end.selected = c.walls[i] == Sel::bothEnds ? 5 : 0;
        const bool counts = c.walls[i] == Sel::own || c.walls[i] == Sel::bothEnds;
        if (counts && first < 0)
            first = int(i);
    }
    std::vector<Curve> before;
    // Copies, taken after the curves are set and before the drag, so that they hold what an
    // untouched wall must still contain.
    for (WallModel& w : walls)
        before.push_back(curveOf(w));
    // This frame binds the editors to the selection made above; without it the drag would act on
    // the earlier binding.
    v.frame();
    Velmor::WallsAndAtmospherePanel& p = v.panel();
    Velmor::FunctionEditor& editor = c.diffusivity ? *p.diffusivityEditor : *p.reflectivityEditor;
    Velmor::FunctionEditor& other = c.diffusivity ? *p.reflectivityEditor : *p.diffusivityEditor;
    EXPECT_EQ(editor.plot->sourceCurve, first < 0 ? nullptr : &curveOf(walls[size_t(first)])) << c.what;
    const Atmosphere airBefore = v.controller.atmosphere;

    v.dragOnceToTheTop(editor);

    const bool any = first >= 0;
    EXPECT_EQ(p.curvesChanged, any ? 1 : 0) << c.what;
    EXPECT_EQ(p.atmosphereChanged, 0) << c.what;
    EXPECT_EQ(other.changed, 0) << c.what;
    for (size_t i = 0; i < 4; ++i) {
        const bool counts = c.walls[i] == Sel::own || c.walls[i] == Sel::bothEnds;
        EXPECT_EQ(walls[i].dirty, counts ? 1 : 0) << c.what << ", wall " << i;
        const Curve& now = curveOf(walls[i]);
        // A selected wall holds the first one's curve, pulled up towards 1 under the pointer.
        const Curve& expected = counts ? curveOf(walls[size_t(first)]) : before[i];
        // A fatal check, because the loop indexes both lists by the same k.
        ASSERT_EQ(now.points.size(), expected.points.size()) << c.what;
        for (size_t k = 0; k < now.points.size(); ++k)
            EXPECT_EQ(now.points[k].y, expected.points[k].y) << c.what << ", wall " << i << ", point " << k;
        if (counts) {
            // Under the pointer: the middle of the square-root axis, a quarter of 24 kHz.
            EXPECT_GT(now.valueAt(6000.0f), 0.8f) << c.what;
            // The pull is local: the point at 0 Hz, far from the pointer at 6000 Hz, keeps its old
            // height.
            EXPECT_NEAR(now.points.front().y, before[size_t(first)].points.front().y, 1e-3f) << c.what;
        }
    }
    EXPECT_EQ(v.room().dirty, any ? 1 : 0) << c.what;
    EXPECT_EQ(v.controller.dirty.load(), any) << c.what;
    EXPECT_EQ(v.controller.modified, any ? 1 : 0) << c.what;
    // A wall edit also marks the sources, though no source was touched; with no wall selected the
    // drag marks nothing at all.
    expectEverySource(v, any);
    EXPECT_EQ(v.controller.atmosphere.temperature, airBefore.temperature);
    EXPECT_EQ(v.controller.atmosphere.speedOfSound, airBefore.speedOfSound);
    // The release comes after the checks because its post-edit step clears `modified`.
    v.release();
}

// The last row mixes the two ways of selecting: wall 1 by its ends and wall 2 by its own mark.
// Wall 1 comes first, so its curve is the one copied.
INSTANTIATE_TEST_SUITE_P(
    Table, WallCurveEdit,
    testing::Values(CurveEditCase {"one wall", false, {Sel::none, Sel::own, Sel::none, Sel::none}},
                    CurveEditCase {"three walls", false, {Sel::own, Sel::none, Sel::own, Sel::own}},
                    CurveEditCase {"both ends only", true, {Sel::none, Sel::none, Sel::bothEnds, Sel::none}},
                    CurveEditCase {
                        "one end only is no selection", true, {Sel::oneEnd, Sel::none, Sel::none, Sel::none}},
                    CurveEditCase {"no wall", false, {Sel::none, Sel::none, Sel::none, Sel::none}},
                    CurveEditCase {"diffusivity of two", true, {Sel::none, Sel::bothEnds, Sel::own, Sel::none}}));

// Turning the knob writes the temperature, and the panel recomputes the derived values before the
// event returns. Unlike a wall edit, this marks the controller and the sources but neither the
// room nor its walls.
TEST(WallsAndAtmospherePanel, ATemperatureTurnRecomputesTheAirAtOnceAndMarksEverySource)
{
    PanelView v;
    Velmor::WallsAndAtmospherePanel& p = v.panel();
    const float speedBefore = v.controller.atmosphere.speedOfSound;
    // Curve points are 240 Hz apart, so index 17 stands at 17 * 240 = 4080 Hz.
    const float curveBefore = p.absorptionPlot->plot->curve.points[17].y;  // 4080 Hz
    v.turn(*p.temperatureKnob, 10.0f);  // a tenth of the range: 22 + 20 degrees
    const Atmosphere& air = v.controller.atmosphere;
    EXPECT_NEAR(air.temperature, 42.0f, 1e-3f);
    EXPECT_EQ(p.atmosphereChanged, 1);
    EXPECT_EQ(p.curvesChanged, 0);
    EXPECT_EQ(air.dirty, 0) << "recomputed before the change returned";
    // The humidity is the scene's initial 75 %, not the knob's reset value of 65 %.
    const Atmosphere fresh = airOf(0, air.temperature, 75, v.controller);
    EXPECT_EQ(air.speedOfSound, fresh.speedOfSound);
    // Sound gains roughly 0.6 m/s per degree, so 20 degrees bring about 11 m/s and the margin of 5
    // is comfortable.
    EXPECT_GT(air.speedOfSound, speedBefore + 5.0f);
    EXPECT_EQ(air.oxygenRelaxation, fresh.oxygenRelaxation);
    EXPECT_TRUE(air.airGains == fresh.airGains) << "the gain table";
    EXPECT_TRUE(v.controller.dirty.load());
    EXPECT_EQ(v.controller.modified, 1);
    EXPECT_EQ(v.room().dirty, 0) << "no wall changed";
    for (const WallModel& w : v.room().walls)
        EXPECT_EQ(w.dirty, 0);
    expectEverySource(v, true);
    v.release();
    v.frame();
    // The next frame's curve uses the new relaxation frequencies.
    Pos at4080(4080.0f, 0.0f);
    p.absorptionAt(at4080);
    EXPECT_EQ(p.absorptionPlot->plot->curve.points[17].y, at4080.y);
    EXPECT_NE(at4080.y, curveBefore);
}

// A gesture that changes no value must not write back a rounded one. The inputs are chosen so that
// a round trip through the dial would alter them, and the impossible speed of sound reveals a
// recomputation even if the inputs survived.
TEST(WallsAndAtmospherePanel, HoverPressAndReleaseOnAKnobWriteNothing)
{
    PanelView v;
    Velmor::WallsAndAtmospherePanel& p = v.panel();
    Atmosphere& air = v.controller.atmosphere;
    air.humidityPct = 33.3333f;  // a value the dial's float round trip does not give back
    air.temperature = 21.123f;
    v.frame();
    air.speedOfSound = -1.0f;  // a probe: a recomputation would overwrite it
    for (Elements::Knob* knob : {p.altitudeKnob, p.temperatureKnob, p.humidityKnob}) {
        const Pos c = PanelView::centreOf(knob->dial->rect);
        v.moveToPixel(Pos(c.x - 3, c.y));  // enter and hover
        v.moveToPixel(c);
        v.press();
        // Looked at while the button is down, since the release would clear `modified` and hide a
        // wrong edit.
        EXPECT_EQ(v.controller.modified, 0);
        v.release();
        v.frame();
    }
    EXPECT_EQ(air.humidityPct, 33.3333f);
    EXPECT_EQ(air.temperature, 21.123f);
    EXPECT_EQ(air.altitude, 0.0f);
    EXPECT_EQ(air.speedOfSound, -1.0f);
    EXPECT_FALSE(v.controller.dirty.load());
    expectEverySource(v, false);
    EXPECT_TRUE(v.host.edits.empty());
}

TEST(WallsAndAtmospherePanel, ADoubleClickOnHumiditySetsSixtyFivePercentAndRecomputes)
{
    PanelView v;
    Velmor::WallsAndAtmospherePanel& p = v.panel();
    // The reset is visible only because the scene starts at 75 % while the knob's default is 65 %.
    ASSERT_EQ(v.controller.atmosphere.humidityPct, 75.0f);
    v.moveToPixel(PanelView::centreOf(p.humidityKnob->dial->rect));
    v.press();
    v.release();
    v.pressAgainSoon();
    const Atmosphere& air = v.controller.atmosphere;
    EXPECT_EQ(air.humidityPct, 65.0f);
    EXPECT_EQ(p.atmosphereChanged, 1);
    // A value derived from the humidity, compared exactly: it proves that the recomputation ran
    // and did not merely store the new input.
    EXPECT_EQ(air.waterConcentration, airOf(0, 22, 65, v.controller).waterConcentration);
    EXPECT_EQ(v.controller.modified, 1);
    expectEverySource(v, true);
    v.release();
}

// The atmosphere keeps its value, so neither the panel's change flag nor `modified` is set. The
// sources are marked all the same because the controller is still dirty, so the mark cannot hang
// on a changed value alone.
TEST(WallsAndAtmospherePanel, AChangeWhileAnEarlierEditIsPendingMarksEverySourceAgain)
{
    PanelView v;
    Velmor::WallsAndAtmospherePanel& p = v.panel();
    v.controller.atmosphere.humidityPct = 65.0f;
    // Lets the knob take up 65 %, its default, so that the double click below finds nothing to
    // change.
    v.frame();
    v.controller.dirty = true;  // an edit the audio thread has not taken up
    // A reset to the value the knob already shows writes nothing but still reaches the panel.
    v.moveToPixel(PanelView::centreOf(p.humidityKnob->dial->rect));
    v.press();
    v.release();
    v.pressAgainSoon();
    EXPECT_EQ(p.atmosphereChanged, 0);
    EXPECT_EQ(v.controller.modified, 0);
    expectEverySource(v, true);
    v.release();
}

// This plot draws points it computes itself instead of borrowing a wall's curve, hence the null
// source. A hundred steps of 240 Hz span 24 kHz, and the last point, at 99 * 240 = 23760 Hz, stops
// one step short of the axis end.
TEST(WallsAndAtmospherePanel, TheAbsorptionCurveRunsFromZeroHertzIn240HertzStepsOfTheScenesAir)
{
    PanelView v;
    const Elements::Plot& plot = *v.panel().absorptionPlot->plot;
    EXPECT_EQ(plot.useOwnCurve, 1);
    EXPECT_EQ(plot.sourceCurve, nullptr);
    ASSERT_EQ(plot.curve.points.size(), 100u);
    for (size_t k = 0; k < 100; ++k) {
        EXPECT_EQ(plot.curve.points[k].x, 240.0f * float(k));
        Pos expected(240.0f * float(k), 0.0f);
        v.panel().absorptionAt(expected);
        EXPECT_EQ(plot.curve.points[k].y, expected.y);
    }
    // Attenuation carries a factor of the frequency squared, so it vanishes at 0 Hz.
    EXPECT_EQ(plot.curve.points.front().y, 0.0f);
    EXPECT_EQ(plot.curve.points.back().x, 23760.0f);
    EXPECT_LT(plot.curve.points.back().y, -100.0f) << "far below the plot at the default air";
}

// ISO 9613-1 from its own equations at the reference pressure (altitude 0): dB per kilometre.
double isoDbPerKm(double f, double celsius, double humidityPct)
{
    const double T = celsius + 273.15;
    const double T0 = 293.15;  // reference air temperature
    const double T01 = 273.16;  // triple-point isotherm
    const double paOverPr = 1.0;  // 101.325 kPa
    const double C = -6.8346 * std::pow(T01 / T, 1.261) + 4.6151;
    const double psatOverPr = std::pow(10.0, C);
    const double h = humidityPct * psatOverPr / paOverPr;  // molar concentration of water vapour, %
    const double frO = paOverPr * (24.0 + 4.04e4 * h * (0.02 + h) / (0.391 + h));
    const double frN =
        paOverPr * std::pow(T / T0, -0.5) * (9.0 + 280.0 * h * std::exp(-4.170 * (std::pow(T / T0, -1.0 / 3.0) - 1.0)));
    // The first term is the classical absorption; the other two are the relaxation of oxygen and
    // nitrogen. The factor 8.686 turns nepers into decibels.
    const double alpha = 8.686 * f * f *
        (1.84e-11 / paOverPr * std::sqrt(T / T0) +
         std::pow(T / T0, -2.5) *
             (0.01275 * std::exp(-2239.1 / T) / (frO + f * f / frO) +
              0.1068 * std::exp(-3352.0 / T) / (frN + f * f / frN)));
    // From decibels per metre to decibels per kilometre, the plot's unit.
    return alpha * 1000.0;
}

struct AirCase {
    float celsius, humidityPct;
};

class AbsorptionPlot : public testing::TestWithParam<AirCase> { };

TEST_P(AbsorptionPlot, ShowsMinusTheIsoAttenuationInDecibelsPerKilometre)
{
    const AirCase& c = GetParam();
    PanelView v;
    Atmosphere& air = v.controller.atmosphere;
    air.altitude = 0;
    air.temperature = c.celsius;
    air.humidityPct = c.humidityPct;
    // The inputs are written directly, past the knobs that would have triggered the recomputation,
    // so the mark is set by hand before the update.
    air.dirty = 1;
    air.update(v.controller.bins, v.controller.sampleRate);
    for (float f : {1000.0f, 4000.0f, 8000.0f, 16000.0f}) {
        Pos p(f, 0.0f);
        v.panel().absorptionAt(p);
        // The plot shows the loss as a negative level, hence the minus sign.
        const double expected = -isoDbPerKm(f, c.celsius, c.humidityPct);
        // A few single-precision roundings: temperature, relaxation frequencies, the nitrogen term.
        EXPECT_NEAR(p.y, expected, 2e-6 * std::fabs(expected)) << c.celsius << " C, " << c.humidityPct << " %, " << f;
    }
}

// The rows run from -10 to 30 degrees and from dry to humid air, which shifts both relaxation
// frequencies and so tests more than the overall f² slope.
INSTANTIATE_TEST_SUITE_P(Table, AbsorptionPlot,
                         testing::Values(AirCase {20, 50}, AirCase {0, 20}, AirCase {30, 80}, AirCase {-10, 90}));

// Checks the reference function itself rather than the panel; without this anchor, a mistake made
// in both formulas would pass the table above.
TEST(AbsorptionPlot, AtTwentyDegreesAndHalfHumidityAKilohertzLosesAboutFourPointSevenDecibelsPerKilometre)
{
    EXPECT_NEAR(isoDbPerKm(1000, 20, 50), 4.66, 0.01);  // the standard's table
}

// The source and microphone panel on the headless editor: knobs bound to the selected records,
// what a turn, a reset or a mere hover writes and marks, the value texts and the two plots.
#include "room/source_and_mic_panel.h"

#include "engine/controller.h"
#include "patterns/pfr.h"
#include "room/control_panel.h"
#include "room/pattern_plot.h"
#include "room_view_harness.h"
#include "scene/scene.h"
#include "toolkit/knob.h"
#include "toolkit/polar_plot.h"
#include "toolkit/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

using Elements::Knob;
using room_view_testing::RoomView;
using Velmor::SourceAndMicPanel;

// Three sources and three microphones of different types, the first two of each selected (the
// second with the lower selection id), every mark taken up and cleared.
struct PanelView : RoomView {
    // The base class starts with two microphones and no source, so three sources and one more
    // microphone make three of each. The third of each kind stays unselected and serves as the
    // control that edits must not touch.
    PanelView()
    {
        room().addSource(Pos(-2.0f, 2.0f), 1, Pos(0.0f, 1.0f), 1, 1, 11, 1.0f);
        room().addSource(Pos(0.0f, 2.0f), 1, Pos(0.0f, 1.0f), 1, 1, 11, 2.0f);
        room().addSource(Pos(2.0f, 2.0f), 1, Pos(0.0f, 1.0f), 1, 1, 11, 3.0f);
        room().addMic(Pos(0.0f, -3.0f), 1, Pos(0.0f, 1.0f), 1, 1, 2.0f);
        room().sources[0].selected = 9;
        room().sources[1].selected = 8;
        room().mics[0].selected = 9;
        room().mics[1].selected = 8;
        room().mics[1].type = 3.0f;  // the default microphones share a type
        // Changing the type alone does not mark the record. The mark lets audioUpdate below fetch
        // the pattern of the new type, which the plot test needs to tell the two microphones
        // apart.
        room().mics[1].patternDirty = 1;
        controller.revision += 1;
        audioUpdate();
        // The base class drew its frames before these records existed. These two bind the knobs to
        // the selection and place the dials, whose rectangles the tests click on.
        frame();
        frame();
        // Comes last because the steps above set marks themselves, and the tests expect to find
        // only those of their own edit.
        clearMarks();
    }

    // Child 1 of the main interface is the control panel, while child 0 is the room view. The cast
    // is unchecked, so this index must follow the order of the children.
    SourceAndMicPanel& panel()
    {
        auto* controlPanel = static_cast<Velmor::ControlPanel*>(shell.mainInterface().children.at(1));
        return *controlPanel->sourceAndMicPanel;
    }
    // Selections and the revision stay as they are: the panel needs the former, and tests compare
    // the latter with a value taken beforehand.
    void clearMarks()
    {
        room().dirty = 0;
        controller.dirty = false;
        controller.modified = 0;
        for (SourceModel& s : room().sources)
            s.dirty = s.patternDirty = 0;
        for (MicModel& m : room().mics)
            m.patternDirty = 0;
    }
    // The result is in canvas pixels and goes to moveToPixel, not to moveTo, which expects metres.
    // It is meaningful only once a frame has placed the dial.
    Pos dialCenter(Knob& knob)
    {
        const Rect& r = knob.dial->rect;
        return Pos(r.x + r.width * 0.5f, r.y + r.height * 0.5f);
    }
};

// The knob of a table row and the field it writes in a source or a microphone.
struct Field {
    // Members are named by pointer because each table row runs on a fresh view; the row is applied
    // to that view's panel and records later.
    Knob* SourceAndMicPanel::*knob;
    float SourceModel::*source;  // null for a microphone knob
    float MicModel::*mic;
};

// Returns a reference, so the same call sets a starting value and reads the result. Exactly one of
// the two member pointers must be set, since mic is followed whenever source is null.
float& fieldOf(PanelView& v, const Field& f, size_t i)
{
    return f.source != nullptr ? v.room().sources[i].*f.source : v.room().mics[i].*f.mic;
}

// One row of the turn table: the starting values, the value both selected records must end with,
// and the marks the edit must leave.
struct TurnCase {
    const char* what;
    Field field;
    float first, second;  // the selected records' values before
    // A Gain of -60 that ends at -46.8 moved 13.2, a tenth of a range of 132. For Band, 1 kHz sits
    // at sqrt(1 / 20) = 0.2236; a tenth further is 0.3236, and 0.3236 squared times 20 gives
    // 2.0944 kHz, stored as 2094.43 Hz.
    float written;  // after a 10-pixel turn to the right of the first one's dial position
    bool modified, roomDirty;  // roomDirty also stands for Controller::dirty
    // A source's Type marks only the selected sources, whereas a microphone's Type marks every
    // source, selected or not. The other knobs mark none.
    bool selectedSourcesDirty, otherSourceDirty;
    bool sourcePatternsDirty, micPatternsDirty;  // of the selected records
};

// Linear dials move a tenth of their range; the Band dial (shape 2, in kHz) from sqrt(1 / 20).
const TurnCase kTurnCases[] = {
    {"source Gain",
     {&SourceAndMicPanel::sourceGain, &SourceModel::gain, nullptr},
     -60.0f,
     -3.0f,
     -46.8f,
     true,
     false,
     false,
     false,
     false,
     false},
    {"source Distance",
     {&SourceAndMicPanel::sourceDistance, &SourceModel::ogDist, nullptr},
     1.0f,
     4.0f,
     1.99f,
     true,
     false,
     false,
     false,
     false,
     false},
    {"source Band",
     {&SourceAndMicPanel::sourceBand, &SourceModel::band, nullptr},
     1000.0f,
     5000.0f,
     2094.43f,
     false,
     false,
     false,
     false,
     false,
     false},
    {"source Type",
     {&SourceAndMicPanel::sourceType, &SourceModel::type, nullptr},
     1.0f,
     3.0f,
     1.4f,
     true,
     true,
     true,
     false,
     true,
     false},
    {"microphone Gain",
     {&SourceAndMicPanel::micGain, nullptr, &MicModel::gain},
     -60.0f,
     -3.0f,
     -46.8f,
     true,
     false,
     false,
     false,
     false,
     false},
    {"microphone Channel",
     {&SourceAndMicPanel::micChannel, nullptr, &MicModel::channel},
     1.0f,
     5.0f,
     1.7f,
     true,
     false,
     false,
     false,
     false,
     false},
    {"microphone Band",
     {&SourceAndMicPanel::micBand, nullptr, &MicModel::band},
     1000.0f,
     5000.0f,
     2094.43f,
     false,
     false,
     false,
     false,
     false,
     false},
    {"microphone Type",
     {&SourceAndMicPanel::micType, nullptr, &MicModel::type},
     1.0f,
     3.0f,
     1.5f,
     true,
     true,
     true,
     true,
     false,
     true},
};

// Each row gets a new view, so marks and values cannot carry over from one knob to the next.
TEST(SourceAndMicPanelKnobs, ATurnWritesEverySelectedRecordAndSetsTheMarksOfItsEdit)
{
    for (const TurnCase& c : kTurnCases) {
        SCOPED_TRACE(c.what);
        PanelView v;
        // The two selected records start apart, so the test can tell one shared result from two
        // separate offsets: a source Gain of -3 must also end at -46.8.
        fieldOf(v, c.field, 0) = c.first;
        fieldOf(v, c.field, 1) = c.second;
        const float unselected = fieldOf(v, c.field, 2);
        // Lets the knob take its dial position from the first record's new value; the turn is
        // measured from there.
        v.frame();
        Knob& knob = *(v.panel().*c.field.knob);
        const uint32_t revision = v.controller.revision;

        const Pos at = v.dialCenter(knob);
        v.moveToPixel(at);
        v.press();
        v.frame();
        // No frame follows this move, so the checks below show that the motion event itself writes
        // the records.
        v.moveToPixel(Pos(at.x + 10.0f, at.y));
        // The marks as the turn left them, before the release hands them to the host.
        const float tolerance = 1e-4f * std::max(1.0f, std::fabs(c.written));
        // The tolerance grows with the value: about 0.005 for -46.8 and 0.21 for 2094.43, but
        // never below 0.0001.
        EXPECT_NEAR(fieldOf(v, c.field, 0), c.written, tolerance);
        // Compared exactly, because both records must receive the very same number.
        EXPECT_EQ(fieldOf(v, c.field, 1), fieldOf(v, c.field, 0)) << "the second selected record";
        EXPECT_EQ(fieldOf(v, c.field, 2), unselected) << "the unselected record was written";
        EXPECT_EQ(v.controller.modified, c.modified ? 1 : 0);
        EXPECT_EQ(v.room().dirty, c.roomDirty ? 1 : 0);
        EXPECT_EQ(v.controller.dirty.load(), c.roomDirty);
        EXPECT_EQ(v.controller.revision, revision);
        for (size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const bool selected = i < 2;
            // The third source is the one that separates the two Type rows: it stays unmarked for
            // a source's Type and is marked for a microphone's.
            EXPECT_EQ(v.room().sources[i].dirty, (selected ? c.selectedSourcesDirty : c.otherSourceDirty) ? 1 : 0);
            EXPECT_EQ(v.room().sources[i].patternDirty, selected && c.sourcePatternsDirty ? 1 : 0);
            EXPECT_EQ(v.room().mics[i].patternDirty, selected && c.micPatternsDirty ? 1 : 0);
        }
        v.release();
        v.frame();
        EXPECT_EQ(v.room().mics.size(), 3u) << "the press fell through to the room view";
        EXPECT_NE(v.room().sources[0].selected, 0) << "the press fell through to the room view";
    }
}

enum class Gesture { hover, click, doubleClick };

struct GestureCase {
    const char* what;
    Gesture gesture;
    bool resets;
};

const GestureCase kGestureCases[] = {
    {"hovering the dial", Gesture::hover, false},
    {"a click on the dial", Gesture::click, false},
    {"a double click on the dial", Gesture::doubleClick, true},
};

// Values whose round trip through a dial position would not come back exactly.
TEST(SourceAndMicPanelKnobs, OnlyAResetWritesWithoutATurn)
{
    // Hovering, pressing and releasing must not store the dial's rounded value back, which would
    // alter -60.123 slightly and flag the scene as modified. Comparisons with the untouched values
    // are therefore exact.
    for (const GestureCase& c : kGestureCases) {
        SCOPED_TRACE(c.what);
        PanelView v;
        v.room().sources[0].gain = -60.123f;
        v.room().sources[1].gain = -7.77f;
        v.room().sources[0].band = 1234.5f;
        v.frame();
        v.moveToPixel(v.dialCenter(*v.panel().sourceGain));
        v.frame();
        if (c.gesture != Gesture::hover) {
            v.press();
            v.release();
            v.frame();
        }
        // The pointer has not moved and only 50 ms have passed, so this press makes the double
        // click. The checks run before its release: the reset belongs to the press.
        if (c.gesture == Gesture::doubleClick)
            v.pressAgainSoon();
        // A reset writes 0 to both selected sources, although they started from different gains.
        EXPECT_EQ(v.room().sources[0].gain, c.resets ? 0.0f : -60.123f);
        EXPECT_EQ(v.room().sources[1].gain, c.resets ? 0.0f : -7.77f);
        EXPECT_EQ(v.room().sources[0].band, 1234.5f) << "another knob wrote";
        EXPECT_EQ(v.controller.modified, c.resets ? 1 : 0);
        EXPECT_EQ(v.room().dirty, 0);
        // Only the double-click row still holds the button at this point.
        v.release();
        v.frame();
    }
}

// "First" means record order, not selection id: source 1 has the lower id, 8, yet the text shows
// source 0's -6 dB.
TEST(SourceAndMicPanelKnobs, ShowTheFirstSelectedRecordOrThreeDashes)
{
    PanelView v;
    v.room().sources[0].gain = -6.0f;
    v.room().sources[1].gain = 0.0f;
    v.frame();
    SourceAndMicPanel& p = v.panel();
    EXPECT_EQ(p.sourceGain->valueText->text, p.sourceGain->valueTextOf(-6.0f));
    // The record holds 1000 Hz while the knob formats kilohertz, hence the argument 1.
    EXPECT_EQ(p.sourceBand->valueText->text, p.sourceBand->valueTextOf(1.0f)) << "Band shows kilohertz";
    EXPECT_EQ(p.sourceBand->targets.size(), 2u);
    EXPECT_EQ(p.micChannel->targets.size(), 2u);

    for (SourceModel& s : v.room().sources)
        s.selected = 0;
    for (MicModel& m : v.room().mics)
        m.selected = 0;
    // Deselecting directly in the records is enough; the next frame drops the knobs' values and
    // the plots' patterns.
    v.frame();
    for (Knob* knob :
         {p.sourceGain, p.sourceDistance, p.sourceBand, p.sourceType, p.micGain, p.micChannel, p.micBand, p.micType}) {
        SCOPED_TRACE(knob->labelText->text);
        EXPECT_EQ(knob->valueText->text, "---");
        EXPECT_FLOAT_EQ(knob->valueText->size, 5.0f);
        EXPECT_FLOAT_EQ(knob->labelText->size, 6.0f);
    }
    // With no pattern the plots hide their curves by setting the colours' alpha to zero.
    EXPECT_EQ(p.sourcePlot->pattern, nullptr);
    EXPECT_EQ(p.micPlot->pattern, nullptr);
    EXPECT_FLOAT_EQ(p.sourcePlot->polarPlot->curveColor.a, 0.0f);
    EXPECT_FLOAT_EQ(p.micPlot->polarPlot->curveFillColor.a, 0.0f);
}

// One type value and the name its knob must show. The value may lie between two patterns, as a
// turned dial leaves it: 2.4 still reads "2 Brass".
struct TypeTextCase {
    bool mic;
    float type;
    const char* text;
};

const TypeTextCase kTypeTextCases[] = {
    {false, 0.0f, "0. Omni"},      {false, 2.0f, "2 Brass"},         {false, 2.4f, "2 Brass"},
    {false, 4.0f, "4 Strings"},    {true, 1.0f, "1 SM-57 (Cardi.)"}, {true, 3.0f, "3 NT2A (Bidir.)"},
    {true, 5.0f, "5 Ear (Right)"},
};

TEST(SourceAndMicPanelKnobs, TypeKnobsNameTheNearestPattern)
{
    // One view serves all rows, because each sets the type of record 0, the one the knobs display,
    // and the next frame rewrites the text.
    PanelView v;
    for (const TypeTextCase& c : kTypeTextCases) {
        SCOPED_TRACE(c.text);
        (c.mic ? v.room().mics[0].type : v.room().sources[0].type) = c.type;
        // A frame suffices without an audio update: the text follows the type value, not the
        // pattern fetched for it.
        v.frame();
        EXPECT_EQ((c.mic ? v.panel().micType : v.panel().sourceType)->valueText->text, c.text);
    }
}

struct PlotCase {
    const char* what;
    bool mic;
};

// The plots differ from the knobs here: with several records selected, a knob shows the first and
// a plot the last.
TEST(SourceAndMicPanelPlots, ShowTheLastSelectedRecordInRecordOrderAtItsBand)
{
    for (const PlotCase& c : {PlotCase {"sources", false}, PlotCase {"microphones", true}}) {
        SCOPED_TRACE(c.what);
        PanelView v;
        // The second record has the older (lower) selection id: record order decides.
        if (c.mic) {
            v.room().mics[0].band = 500.0f;
            v.room().mics[1].band = 4000.0f;
        } else {
            v.room().sources[0].band = 500.0f;
            v.room().sources[1].band = 4000.0f;
        }
        v.frame();
        Velmor::PfrPlot& plot = c.mic ? *v.panel().micPlot : *v.panel().sourcePlot;
        const Pfr* shown = c.mic ? v.room().mics[1].pattern : v.room().sources[1].pattern;
        const Pfr* first = c.mic ? v.room().mics[0].pattern : v.room().sources[0].pattern;
        ASSERT_NE(shown, nullptr);
        // If both records shared a pattern, the check below could not tell which of them the plot
        // had picked.
        ASSERT_NE(shown, first) << "the scene should give the two records different patterns";
        EXPECT_EQ(plot.pattern, shown);
        EXPECT_FLOAT_EQ(plot.band, 4000.0f);
        const auto& points = plot.polarPlot->curve.points;
        ASSERT_EQ(points.size(), 100u);
        // Steps of 11 visit points 0, 11 and so on up to 99, ten in all, with both ends of the
        // curve among them.
        for (size_t i = 0; i < points.size(); i += 11)
            EXPECT_FLOAT_EQ(points[i].y, shown->levelDb(points[i].x, 4000.0f)) << i;
        // The panel gives its plots an opaque outline in place of the plot's default alpha of
        // 0.667, with red present only for microphones.
        EXPECT_FLOAT_EQ(plot.polarPlot->curveColor.a, 1.0f);
        EXPECT_FLOAT_EQ(plot.polarPlot->curveColor.r, c.mic ? 1.0f : 0.0f);
        EXPECT_FLOAT_EQ(plot.polarPlot->curveFillColor.a, 0.1f);
        // The two plots are turned a quarter turn in opposite directions, in radians.
        EXPECT_FLOAT_EQ(plot.polarPlot->rotation, c.mic ? 1.5707964f : -1.5707964f);
    }
}

}  // namespace

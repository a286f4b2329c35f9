// Knob dials through the recording NanoVG backend: the ring, the pointer at its angle, the
// per-state looks with their fallback to idle, and the disc, background and degenerate cases.
#include "toolkit/interface_window.h"
#include "toolkit/knob.h"
#include "toolkit/knob_dial.h"

#include "frame.h"
#include "recording_nanovg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using testing_nanovg::Call;
using testing_nanovg::drawFrame;
using testing_nanovg::RecordingNanoVG;

namespace {

// Checks what a knob dial draws and how its state follows the pointer. Most tests use a dial
// without a parent, set its fields, draw it straight into the recorder and read the calls back by
// index: an optional disc, the ring, the pointer, then an optional background. The looks are
// arrays with one slot per state, and an unset slot falls back to idle. The last tests build a
// whole knob in a window, where drawing a frame sets the dial's state from the pointer and the
// pressed button.
struct DialDraw {
    RecordingNanoVG vg;
    // Having no parent, the dial gets its context and rectangle from the constructor below. The
    // recorder is declared first and so is destroyed after the dial that uses its context.
    Elements::KnobDial dial {nullptr};
    Dynamic::Event event;

    DialDraw()
    {
        dial.nanovg = vg.context();
        dial.rect = Rect {10, 20, 26, 26};  // centre (23, 33), R 13
    }
    // Clearing first makes each call's index count from the latest draw. No frame runs here, so
    // the state a test has set stays in force.
    void draw()
    {
        vg.clearCalls();
        dial.draw(event);
    }
};

// Averages over the points of all paths. For a stroke with its points spread evenly over both
// edges of the band this gives the middle radius: edges at 10.4 and 13 average to 11.7. A call
// without points gives 0 instead of a division by zero.
float meanDistance(const Call& c, float cx, float cy)
{
    double sum = 0;
    size_t n = 0;
    for (const auto& path : c.paths)
        for (const auto& p : path) {
            sum += std::hypot(p.x - cx, p.y - cy);
            ++n;
        }
    return n != 0 ? float(sum / double(n)) : 0.0f;
}

}  // namespace

TEST(KnobDial, StartsIdleAtMidPositionWithAPointingHand)
{
    Elements::KnobDial dial(nullptr);
    EXPECT_EQ(dial.name, "KnobDial");
    EXPECT_EQ(dial.cursor, Dynamic::kCursorHand);
    // This is the bare dial's size; a knob sets its own dial to 26.
    EXPECT_FLOAT_EQ(dial.width.value, 20);
    EXPECT_FLOAT_EQ(dial.height.value, 20);
    EXPECT_EQ(dial.state, 0u);
    EXPECT_FLOAT_EQ(dial.position, 0.5f);
    EXPECT_FLOAT_EQ(dial.sensitivity, 0.01f);
    // The angles are -240 and 60 degrees, a sweep of 300; its middle, -90, points straight up
    // because y grows downwards.
    EXPECT_NEAR(dial.startAngle, -4.0 * M_PI / 3.0, 1e-5);
    EXPECT_NEAR(dial.endAngle, M_PI / 3.0, 1e-6);
}

TEST(KnobDial, OfTwentySixPixelsHasARingOnRadiusElevenSevenAndAPointerUp)
{
    DialDraw d;
    const Elements::KnobDial::Geometry g = d.dial.geometry();
    EXPECT_FLOAT_EQ(g.radius, 13);
    // The four sizes follow from the radius of 13: 0.2, 0.1, 0.25 and 0.8 times it. The pointer's
    // outer end at 10.4 therefore meets the inner edge of the ring, 13 - 2.6.
    EXPECT_FLOAT_EQ(g.ringWidth, 2.6f);
    EXPECT_FLOAT_EQ(g.pointerWidth, 1.3f);
    EXPECT_FLOAT_EQ(g.innerRadius, 3.25f);
    EXPECT_FLOAT_EQ(g.outerRadius, 10.4f);

    d.draw();
    ASSERT_EQ(d.vg.calls.size(), 2u);
    const Call& ring = d.vg.calls[0];
    ASSERT_EQ(ring.kind, Call::Kind::stroke);
    EXPECT_FLOAT_EQ(ring.color().r, 1.0f);
    EXPECT_FLOAT_EQ(ring.color().a, 0.3f);
    EXPECT_FLOAT_EQ(ring.strokeWidth, 2.6f);
    // The stroke is centred half its width inside the radius, 13 - 1.3 = 11.7, so that its outer
    // edge reaches 13 and stays within the rectangle.
    EXPECT_NEAR(meanDistance(ring, 23, 33), 11.7f, 0.05f);

    const Call& pointer = d.vg.calls[1];
    ASSERT_EQ(pointer.kind, Call::Kind::stroke);
    EXPECT_FLOAT_EQ(pointer.color().a, 0.3f);
    EXPECT_FLOAT_EQ(pointer.strokeWidth, 1.3f);
    const std::vector<testing_nanovg::Point> line = pointer.centerLine();
    ASSERT_EQ(line.size(), 2u);
    EXPECT_NEAR(line[0].x, 23, 1e-3);  // position 0.5 points straight up
    EXPECT_NEAR(line[0].y, 33 - 3.25f, 1e-3);
    EXPECT_NEAR(line[1].x, 23, 1e-3);
    EXPECT_NEAR(line[1].y, 33 - 10.4f, 1e-3);
}

// The angle is -240 + 300 times the position: 0.25 gives -240 + 75 = -165.
struct AngleCase {
    float position;
    float degrees;  // canvas angle, y down
};

class KnobDialAngle : public testing::TestWithParam<AngleCase> { };

TEST_P(KnobDialAngle, TurnsThePointerClockwiseThroughThreeHundredDegrees)
{
    const AngleCase& c = GetParam();
    DialDraw d;
    d.dial.position = c.position;
    d.draw();
    ASSERT_EQ(d.vg.calls.size(), 2u);
    const auto line = d.vg.calls[1].centerLine();
    ASSERT_EQ(line.size(), 2u);
    const float a = std::atan2(line[1].y - line[0].y, line[1].x - line[0].x);
    const float want = c.degrees * float(M_PI) / 180.0f;
    // atan2 returns angles within half a turn of zero, so -240 degrees comes back as 120. The
    // remainder takes whole turns out of the difference, here 360 degrees, before the comparison.
    EXPECT_NEAR(std::remainder(a - want, 2.0f * float(M_PI)), 0.0f, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Table, KnobDialAngle,
                         testing::Values(AngleCase {0.0f, -240.0f}, AngleCase {0.5f, -90.0f}, AngleCase {1.0f, 60.0f},
                                         AngleCase {0.25f, -165.0f}));

TEST(KnobDial, HoverAndDragBrightenTheRingWhileThePointerFallsBackToIdle)
{
    DialDraw d;
    d.dial.state = Elements::KnobDial::kHover;
    d.draw();
    ASSERT_EQ(d.vg.calls.size(), 2u);
    EXPECT_FLOAT_EQ(d.vg.calls[0].color().a, 0.6f);
    EXPECT_FLOAT_EQ(d.vg.calls[0].strokeWidth, 2.6f);
    // Hover has no pointer colour of its own, so the idle alpha of 0.3 applies although the ring
    // beside it has changed.
    EXPECT_FLOAT_EQ(d.vg.calls[1].color().a, 0.3f);

    d.dial.state = Elements::KnobDial::kDragging;
    // Slot 2 belongs to dragging. Setting it replaces the fallback to the idle width, which would
    // be 1.3 at this size.
    d.dial.pointerWidths[2] = StyleValue(3.0f);  // a pixel width of its own
    d.draw();
    EXPECT_FLOAT_EQ(d.vg.calls[0].color().a, 1.0f);
    EXPECT_FLOAT_EQ(d.vg.calls[1].strokeWidth, 3.0f);
}

TEST(KnobDial, DrawsASetFillFirstAndTheBackgroundLast)
{
    DialDraw d;
    d.dial.fillColors[0] = ColorRecord(0, 0, 1, 1);
    testing_nanovg::withBackground(&d.dial, 0, 1, 0, 0.5f);
    d.draw();
    ASSERT_EQ(d.vg.calls.size(), 4u);
    EXPECT_EQ(d.vg.calls[0].kind, Call::Kind::fill);
    EXPECT_FLOAT_EQ(d.vg.calls[0].color().b, 1.0f);
    // The disc fills the whole radius of 13, so the ring is stroked over its rim.
    EXPECT_NEAR(d.vg.calls[0].meanRadius(), 13, 0.05f);
    EXPECT_EQ(d.vg.calls[1].kind, Call::Kind::stroke);
    EXPECT_EQ(d.vg.calls[2].kind, Call::Kind::stroke);
    EXPECT_EQ(d.vg.calls[3].kind, Call::Kind::fill);
    EXPECT_FLOAT_EQ(d.vg.calls[3].color().g, 1.0f);
}

TEST(KnobDial, LeavesOutUnsetOrClearPartsAndDrawsNothingWithoutAreaOrContext)
{
    DialDraw d;
    d.dial.ringColors[0].isSet = 0;
    // Both slots have to be unset: with only hover's cleared, the ring would fall back to the idle
    // colour.
    d.dial.ringColors[1].isSet = 0;
    d.dial.state = Elements::KnobDial::kHover;
    d.draw();
    ASSERT_EQ(d.vg.calls.size(), 1u);  // the pointer alone

    // The hovering pointer takes its colour from idle, so a clear idle colour hides it as well.
    d.dial.pointerColors[0].a = 0;
    d.draw();
    EXPECT_TRUE(d.vg.calls.empty());

    DialDraw flat;
    flat.dial.rect.width = 0;
    flat.draw();
    EXPECT_TRUE(flat.vg.calls.empty());

    DialDraw none;
    // Draw has to return without using the null context.
    none.dial.nanovg = nullptr;
    none.draw();
    EXPECT_TRUE(none.vg.calls.empty());
}

TEST(KnobDial, APositionThatIsNoNumberDrawsTheRingWithoutAPointer)
{
    DialDraw d;
    // This position does occur: a knob with shape 2 maps a value below its minimum to NaN.
    d.dial.position = NAN;
    d.draw();
    ASSERT_EQ(d.vg.calls.size(), 1u);
}

TEST(KnobDial, ZeroPointerWidthAndOuterRadiusBecomeOnePixel)
{
    DialDraw d;
    // A plain zero replaces the proportional default of the idle slot; the geometry then raises it
    // to one pixel.
    d.dial.pointerWidths[0] = StyleValue(0.0f);
    d.dial.ringWidths[0] = StyleValue(0.0f);
    d.dial.pointerOuterRadii[0] = StyleValue(0.0f);
    const auto g = d.dial.geometry();
    EXPECT_FLOAT_EQ(g.pointerWidth, 1.0f);
    EXPECT_FLOAT_EQ(g.outerRadius, 1.0f);
}

TEST(KnobDial, PressAndReleaseSwitchTheCursorAndEnterAndLeaveAskForARedraw)
{
    Elements::KnobDial dial(nullptr);
    Dynamic::Event event;
    // Cleared by hand so that the 1 found later can only come from the handler.
    dial.dirty = 0;
    dial.onMouseDown(event);
    EXPECT_EQ(dial.cursor, Dynamic::kCursorUpDown);
    // The press writes the cursor into the event as well as into the dial.
    EXPECT_EQ(event.cursor, Dynamic::kCursorUpDown);
    EXPECT_EQ(dial.dirty, 1);
    dial.onMouseUp(event);
    EXPECT_EQ(dial.cursor, Dynamic::kCursorHand);
    for (auto handler : {&Elements::KnobDial::onMouseEnter, &Elements::KnobDial::onMouseLeave}) {
        // Reset on each pass, so each of the two handlers has to set the flag itself.
        dial.dirty = 0;
        (dial.*handler)(event);
        EXPECT_EQ(dial.dirty, 1);
    }
}

TEST(KnobDial, TheFrameDecidesHoverAndDragging)
{
    RecordingNanoVG vg;
    Velmor::InterfaceWindow root(200, 100);
    auto* knob = new Elements::Knob(&root, "Gain", " dB", -60, 12, 0, 1, 3);
    drawFrame(root, vg.context());
    Elements::KnobDial& dial = *knob->dial;
    EXPECT_EQ(dial.state, Elements::KnobDial::kIdle);  // not laid out yet, though the pointer is at (0, 0)
    // The state is taken from the rectangle of the previous layout, so hover shows one frame after
    // the dial first gets its place.
    drawFrame(root, vg.context());
    EXPECT_EQ(dial.state, Elements::KnobDial::kHover);  // laid out at the corner where the pointer is
    root.motionInput(190, 90);
    drawFrame(root, vg.context());
    EXPECT_EQ(dial.state, Elements::KnobDial::kIdle);
    root.motionInput(dial.rect.x + 5, dial.rect.y + 5);
    drawFrame(root, vg.context());
    EXPECT_EQ(dial.state, Elements::KnobDial::kHover);
    EXPECT_EQ(dial.cursor, Dynamic::kCursorHand);
    root.mouseInput(1, true);
    root.motionInput(150, 90);  // dragged off the dial, still its press
    drawFrame(root, vg.context());
    EXPECT_EQ(dial.state, Elements::KnobDial::kDragging);
    EXPECT_EQ(dial.cursor, Dynamic::kCursorUpDown);
    // The pointer is still off the dial at release, so the state goes to idle and not back to
    // hover.
    root.mouseInput(1, false);
    drawFrame(root, vg.context());
    EXPECT_EQ(dial.state, Elements::KnobDial::kIdle);
    EXPECT_EQ(dial.cursor, Dynamic::kCursorHand);
}

TEST(Knob, DrawsTheDialThenTheLabelAndTheValueText)
{
    RecordingNanoVG vg;
    Velmor::InterfaceWindow root(200, 100);
    auto* knob = new Elements::Knob(&root, "Gain", " dB", -60, 12, 0, 1, 3);
    float gain = -6;
    knob->addTarget(&gain);
    drawFrame(root, vg.context());
    // The blank after the unit is there even though this knob has no value labels.
    EXPECT_EQ(knob->valueText->text, "-6.00 dB ");
    std::vector<Call::Kind> kinds;
    for (const Call& c : vg.calls)
        kinds.push_back(c.kind);
    // The indexed checks below need all four calls: ring, pointer, label and value text.
    ASSERT_EQ(kinds.size(), 4u);
    EXPECT_EQ(kinds[0], Call::Kind::stroke);
    EXPECT_EQ(kinds[1], Call::Kind::stroke);
    EXPECT_EQ(kinds[2], Call::Kind::triangles);
    EXPECT_EQ(kinds[3], Call::Kind::triangles);
    EXPECT_FLOAT_EQ(vg.calls[2].color().a, 0.8f);
    // The texts sit right of the dial with the box's 4-pixel margin.
    EXPECT_FLOAT_EQ(knob->textBox->rect.x, knob->dial->rect.x + 26 + 4);
    EXPECT_FLOAT_EQ(knob->dial->rect.width, 26);
}

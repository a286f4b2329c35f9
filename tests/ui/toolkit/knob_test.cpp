// Knobs: construction, the value text's number, units and value labels, the dial mapping and
// its inverse, drag steps, the double-click reset and the writes into the targets, headless.
#include "toolkit/interface_window.h"
#include "toolkit/knob.h"

#include "frame.h"
#include "recording_nanovg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

using testing_nanovg::drawFrame;
using testing_nanovg::RecordingNanoVG;

// Checks how a knob links the numbers it is bound to with its dial and its text. A frame reads the
// first target, divides it by the factor and sets the dial position and value text from it; a drag
// or double click on the dial goes the other way and writes into every target. The early tests
// call the text and mapping functions directly. The later ones use a fixture with a window and a
// test clock, and draw a frame before using the pointer, since the dial has no place until it is
// laid out.
TEST(Knob, HoldsADialThenAColumnWithTheLabelAndTheValueText)
{
    Elements::Knob knob(nullptr, "Gain", " dB", -60, 12, 0, 1, 3);
    EXPECT_EQ(knob.name, "Knob");
    EXPECT_EQ(knob.direction, Direction::row);
    EXPECT_EQ(knob.alignY, Align::center);
    ASSERT_EQ(knob.children.size(), 2u);
    EXPECT_EQ(knob.children[0], knob.dial);
    EXPECT_EQ(knob.children[1], knob.textBox);
    EXPECT_EQ(knob.dial->name, "KnobDial");
    EXPECT_FLOAT_EQ(knob.dial->width.value, 26);
    EXPECT_FLOAT_EQ(knob.dial->height.value, 26);
    EXPECT_EQ(knob.dial->cursor, Dynamic::kCursorHand);
    EXPECT_EQ(knob.textBox->direction, Direction::column);
    EXPECT_FLOAT_EQ(knob.textBox->marginLeft.value, 4);
    ASSERT_EQ(knob.textBox->children.size(), 2u);
    EXPECT_EQ(knob.textBox->children[0], knob.labelText);
    EXPECT_EQ(knob.textBox->children[1], knob.valueText);
    EXPECT_EQ(knob.labelText->text, "Gain");
    EXPECT_FLOAT_EQ(knob.labelText->size, 6);
    EXPECT_FLOAT_EQ(knob.labelText->color.a, 0.8f);
    EXPECT_FLOAT_EQ(knob.labelText->marginBottom.value, 2);
    EXPECT_FLOAT_EQ(knob.valueText->size, 6);
    EXPECT_EQ(knob.unit, " dB");
    EXPECT_FLOAT_EQ(knob.min, -60);
    EXPECT_FLOAT_EQ(knob.max, 12);
    EXPECT_FLOAT_EQ(knob.defaultValue, 0);
    EXPECT_FLOAT_EQ(knob.value, 0);
    // Starts apart from the value; the first frame without targets brings both to the default.
    EXPECT_FLOAT_EQ(knob.lastValue, 50);
    EXPECT_FLOAT_EQ(knob.factor, 1);
    EXPECT_EQ(knob.decimals, 3);
}

TEST(Knob, ALabelWithAPercentSignShowsAsItStands)
{
    // The label has to be used as plain text: taken as a printf format, the %s would read an
    // argument nobody passed.
    Elements::Knob knob(nullptr, "Mix %s %%", "", 0, 100, 50, 1, 3);
    EXPECT_EQ(knob.labelText->text, "Mix %s %%");
}

TEST(Knob, AddTargetSkipsNullAndRepeats)
{
    Elements::Knob knob(nullptr, "A", "", 0, 1, 0, 1, 2);
    float a = 0, b = 0;
    knob.addTarget(&a);
    knob.addTarget(nullptr);
    knob.addTarget(&a);
    // Order matters as well as uniqueness, since the knob shows the first target.
    knob.addTarget(&b);
    ASSERT_EQ(knob.targets.size(), 2u);
    EXPECT_EQ(knob.targets[0], &a);
    EXPECT_EQ(knob.targets[1], &b);
}

// The number of the value text.
struct NumberCase {
    float value;
    // A budget of digits rather than a count of decimals: digits before the point use it up, so
    // with 3, the value 1 shows as 1.00, 12.5 as 12.5 and 100 as 100. Integer digits are never
    // cut, as 20000 shows.
    int decimals;
    const char* text;
};

class KnobNumber : public testing::TestWithParam<NumberCase> { };

// The value 0.125 is an exact tie in binary and must give 0.13, and -0.125 must give -0.13;
// rounding ties to even would give 0.12.
TEST_P(KnobNumber, ShowsTheDigitBudgetRoundedHalvesAwayFromZero)
{
    const NumberCase& c = GetParam();
    EXPECT_EQ(Elements::formatKnobNumber(c.value, c.decimals), c.text) << c.value << " / " << c.decimals;
}

// The digits are counted before rounding: 999.99994 has three, which leaves no decimals, and then
// rounds to 1000. Two rows stand apart: -120 keeps one decimal where 100 has none, and zero with a
// budget of 0 keeps its point.
INSTANTIATE_TEST_SUITE_P(Table, KnobNumber,
                         testing::Values(NumberCase {1.0f, 3, "1.00"}, NumberCase {-6.0f, 3, "-6.00"},
                                         NumberCase {12.5f, 3, "12.5"}, NumberCase {100.0f, 3, "100"},
                                         NumberCase {-120.0f, 3, "-120.0"}, NumberCase {0.1f, 3, "0.10"},
                                         NumberCase {2.4f, 0, "2"}, NumberCase {0.0f, 0, "0."},
                                         NumberCase {0.0f, 3, "0.00"}, NumberCase {0.0f, 2, "0.0"},
                                         NumberCase {-0.0f, 3, "0.00"}, NumberCase {65.0f, 3, "65.0"},
                                         NumberCase {0.125f, 3, "0.13"}, NumberCase {-0.125f, 3, "-0.13"},
                                         NumberCase {999.99994f, 3, "1000"}, NumberCase {20000.0f, 3, "20000"},
                                         NumberCase {1.2345f, 5, "1.2345"}, NumberCase {-3.14159f, 2, "-3.1"},
                                         NumberCase {0.004f, 3, "0.00"}, NumberCase {1.3f, 0, "1"}));

TEST(KnobNumber, ExtremeValuesAndBudgetsGiveAText)
{
    EXPECT_EQ(Elements::formatKnobNumber(3e38f, 3).size(), 39u);  // every integer digit
    EXPECT_FALSE(Elements::formatKnobNumber(NAN, 3).empty());
    EXPECT_FALSE(Elements::formatKnobNumber(INFINITY, 3).empty());
    // A negative budget acts like zero and leaves the integer digits.
    EXPECT_EQ(Elements::formatKnobNumber(1.0f, -5), "1");
    // A huge budget must be capped, or the text would grow to a million digits.
    const std::string many = Elements::formatKnobNumber(0.5f, 1000000);
    EXPECT_LE(many.size(), 41u);
    EXPECT_EQ(many.substr(0, 4), "0.50");
    // A zero, the point and 37 decimals.
    EXPECT_EQ(Elements::formatKnobNumber(0.0f, 1000000).size(), 39u);
}

namespace {

// With a null parent the caller has to own the returned knob, as the unique_ptr in the next test
// does.
Elements::Knob* typeKnob(Element* parent)
{
    auto* knob = new Elements::Knob(parent, "Type", "", 0, 2, 0, 1, 0);
    knob->valueLabels = {{0.0f, "Omni"}, {1.0f, "Voice"}, {2.0f, "Brass"}};
    return knob;
}

}  // namespace

TEST(KnobValueText, JoinsTheNumberTheUnitABlankAndTheNearestLabel)
{
    Elements::Knob gain(nullptr, "Gain", " dB", -60, 12, 0, 1, 3);
    EXPECT_EQ(gain.valueTextOf(0), "0.00 dB ");
    EXPECT_EQ(gain.valueTextOf(-6), "-6.00 dB ");
    Elements::Knob humidity(nullptr, "Humidity", "%", 0, 100, 50, 1, 3);
    EXPECT_EQ(humidity.valueTextOf(65), "65.0% ");
    // Units are joined as plain text too, so format signs in them come out unchanged.
    Elements::Knob odd(nullptr, "Odd", " %d%s", 0, 100, 50, 1, 3);
    EXPECT_EQ(odd.valueTextOf(1), "1.00 %d%s ");

    std::unique_ptr<Elements::Knob> type(typeKnob(nullptr));
    // The number is rounded to 1 for the budget of 0, while the label is the one nearest to 1.3
    // itself, at a distance of 0.3 against 0.7.
    EXPECT_EQ(type->valueTextOf(1.3f), "1 Voice");
    EXPECT_EQ(type->valueTextOf(0), "0. Omni");
    EXPECT_EQ(type->valueTextOf(1.9f), "2 Brass");
    // No label lies near 7, but the nearest is still shown; there is no limit on the distance.
    EXPECT_EQ(type->valueTextOf(7), "7 Brass");
    // Number and label are chosen separately and can disagree: 0.5 rounds up to 1, while Omni and
    // Voice are equally far away.
    EXPECT_EQ(type->valueTextOf(0.5f), "1 Omni");  // a tie goes to the first label
}

// The dial mapping and its inverse.
struct MappingCase {
    // The value is min + (max - min) times the position to the power of shape. With 0 to 20 and
    // shape 2, position 0.5 gives 20 * 0.25 = 5. The inverse takes the root: value 1 gives the
    // square root of 1/20, about 0.2236.
    float min, max, shape, position, value;
};

class KnobMapping : public testing::TestWithParam<MappingCase> { };

TEST_P(KnobMapping, MapsThePositionThroughThePowerAndBack)
{
    const MappingCase& c = GetParam();
    Elements::Knob knob(nullptr, "K", "", c.min, c.max, c.min, c.shape, 3);
    // The tolerance grows with the range, to about 2 for 20 to 20000, because float errors in the
    // power are scaled by it.
    EXPECT_NEAR(knob.valueAt(c.position), c.value, 1e-4f * std::fabs(c.max - c.min));
    EXPECT_NEAR(knob.positionOf(c.value), c.position, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Table, KnobMapping,
                         testing::Values(MappingCase {0, 100, 1, 0.5f, 50}, MappingCase {0, 100, 1, 0, 0},
                                         MappingCase {0, 100, 1, 1, 100}, MappingCase {0, 20, 2, 0.5f, 5},
                                         MappingCase {0, 20, 2, 0.2236068f, 1}, MappingCase {-60, 12, 1, 0.25f, -42},
                                         MappingCase {20, 20000, 3, 0.5f, 20 + 19980 / 8.0f},
                                         MappingCase {0, 2, 0.5f, 0.25f, 1}));

TEST(KnobMapping, TheInverseIsNotClamped)
{
    Elements::Knob linear(nullptr, "K", "", 0, 100, 0, 1, 3);
    EXPECT_FLOAT_EQ(linear.positionOf(150), 1.5f);
    EXPECT_FLOAT_EQ(linear.positionOf(-50), -0.5f);
    Elements::Knob squared(nullptr, "K", "", 0, 20, 0, 2, 3);
    // The share of the range is -1/20, and its square root is not a number. Code that uses a
    // position has to expect NaN for values below the minimum.
    EXPECT_TRUE(std::isnan(squared.positionOf(-1)));
    // 80/20 is 4, so the position is 2.
    EXPECT_GT(squared.positionOf(80), 1.0f);
}

TEST(KnobMapping, TheFloatRoundTripOfAThousandHertzIsNotExact)
{
    Elements::Knob band(nullptr, "Band", " kHz", 0, 20, 1, 2, 3);
    band.factor = 1000;
    // The knob works in kilohertz and the factor turns its value into the hertz of the bound
    // field.
    const float back = band.valueAt(band.positionOf(1.0f)) * band.factor;
    EXPECT_NEAR(back, 1000.0f, 0.01f);  // why the knob never writes what nobody turned
}

namespace {

// A knob placed in a root with a test clock; pointer helpers in canvas pixels.
struct KnobFrame {
    RecordingNanoVG vg;
    Velmor::InterfaceWindow root {300, 200};
    Elements::Knob* knob = nullptr;
    // Moves only through waitMs, so presses without a wait between them fall at the same instant.
    int64_t nowNs = 1'000'000'000;
    std::vector<float*> bound;  // rebound before every frame, as a panel does

    // A Gain-like knob, or a Band-like one (kilohertz of a field in hertz, shape 2).
    explicit KnobFrame(bool band = false)
    {
        // The clock captures this, so a fixture must not be copied or moved once built.
        root.setClock([this] { return nowNs; });
        if (band) {
            knob = new Elements::Knob(&root, "Band", " kHz", 0, 20, 1, 2, 3);
            knob->factor = 1000;
        } else {
            knob = new Elements::Knob(&root, "Gain", " dB", -60, 12, 0, 1, 3);
        }
        knob->left = StyleValue(20.0f);
        knob->top = StyleValue(30.0f);
    }
    // Draws one frame with the current bindings. Call it before aiming at the dial, and again
    // after input to see what only a frame updates: the text, the dial's state and the cleared
    // changed flag.
    void frame()
    {
        knob->targets.clear();
        for (float* t : bound)
            knob->addTarget(t);
        vg.clearCalls();
        drawFrame(root, vg.context());
    }
    // Right only after a frame has laid out the dial.
    Pos dialCentre() const
    {
        const Rect& r = knob->dial->rect;
        return Pos(r.x + r.width / 2, r.y + r.height / 2);
    }
    void moveTo(float x, float y) { root.motionInput(x, y); }
    void moveToDial() { moveTo(dialCentre().x, dialCentre().y); }
    // Counts from the root's last pointer position, so successive moves add up.
    void moveBy(float dx, float dy) { moveTo(root.event.pointer.x + dx, root.event.pointer.y + dy); }
    // Button 1 is the left one, which turns and resets the knob; button 2 is the right one, which
    // does neither.
    void press(uint32_t button = 1) { root.mouseInput(button, true); }
    void release(uint32_t button = 1) { root.mouseInput(button, false); }
    void waitMs(int ms) { nowNs += int64_t(ms) * 1'000'000; }
};

}  // namespace

TEST(KnobFrame, WithoutTargetsShowsDashesAndTheDefaultsPositionAndADragWritesNothing)
{
    KnobFrame f;
    f.frame();
    EXPECT_EQ(f.knob->valueText->text, "---");
    EXPECT_FLOAT_EQ(f.knob->value, 0);
    EXPECT_FLOAT_EQ(f.knob->lastValue, 0);
    // The default 0 lies 60 above the minimum in a range of 72.
    EXPECT_NEAR(f.knob->dial->position, 60.0f / 72.0f, 1e-6f);

    f.moveToDial();
    f.press();
    f.moveBy(10, 0);
    EXPECT_NEAR(f.knob->dial->position, 60.0f / 72.0f + 0.1f, 1e-5f);
    // The drag moves the dial by 10 * 0.01 = 0.1, but without a target there is nothing to write,
    // so value and changed stay as they were.
    EXPECT_FLOAT_EQ(f.knob->value, 0);
    EXPECT_EQ(f.knob->changed, 0);
    f.release();
    f.frame();
    // The next frame sets the dial from the default again, so an unbound turn does not last.
    EXPECT_NEAR(f.knob->dial->position, 60.0f / 72.0f, 1e-6f);
}

TEST(KnobFrame, TwoTargetsShowTheFirstAndATurnWritesTheNewValueIntoBoth)
{
    KnobFrame f;
    // The range is replaced after construction; the next frame already maps with it, so 3 of 10
    // gives 0.3.
    f.knob->min = 0;
    f.knob->max = 10;
    float a = 3, b = 5;
    f.bound = {&a, &b};
    f.frame();
    EXPECT_FLOAT_EQ(f.knob->value, 3);
    EXPECT_EQ(f.knob->valueText->text, "3.00 dB ");
    EXPECT_FLOAT_EQ(f.knob->dial->position, 0.3f);

    f.moveToDial();
    f.press();
    f.moveBy(20, 0);
    EXPECT_EQ(f.knob->changed, 1);
    // Twenty pixels add 0.2 to 0.3, and 0.5 of the range is 5.
    EXPECT_NEAR(a, 5.0f, 1e-5f);
    // Both targets get the same number, not the same shift: the second does not keep its lead of
    // 2.
    EXPECT_EQ(a, b);
    f.release();
    f.frame();
    // The flag lasts until the next frame, so an owner has to read it before then.
    EXPECT_EQ(f.knob->changed, 0);
    EXPECT_EQ(f.knob->valueText->text, "5.00 dB ");
}

TEST(KnobFrame, HoverPressAndReleaseWithoutATurnWriteNothing)
{
    std::unique_ptr<KnobFrame> f(new KnobFrame(true));
    // The values differ so that a stray write of the first target's value would show in the
    // second.
    float first = 1000, second = 2500;
    f->bound = {&first, &second};
    f->frame();
    EXPECT_EQ(f->knob->valueText->text, "1.00 kHz ");
    EXPECT_NEAR(f->knob->dial->position, std::sqrt(1.0f / 20.0f), 1e-6f);

    int notified = 0;
    f->root.addEventListener(HandlerKey::onChange, [&](Dynamic::Event&) { ++notified; });
    f->root.changeInterval = 0;
    f->moveToDial();  // enter
    f->moveBy(1, 1);  // hover
    f->press();
    f->release();
    f->moveTo(290, 190);  // leave
    EXPECT_GT(notified, 0);  // the dial asked for redraws
    // Compared exactly, since the value sent through the dial position and back would only be
    // close to 1000.
    EXPECT_EQ(first, 1000.0f);
    EXPECT_EQ(second, 2500.0f);
    EXPECT_EQ(f->knob->changed, 0);
}

TEST(KnobFrame, ADragWithNoNetTravelWritesNothing)
{
    std::unique_ptr<KnobFrame> f(new KnobFrame(true));
    float first = 1000;
    f->bound = {&first};
    f->frame();
    f->moveToDial();
    f->press();
    f->moveBy(5, 5);  // right and down: dx - dy is 0
    // The pointer moved but the position did not, so the inexact round trip must not reach the
    // field.
    EXPECT_EQ(first, 1000.0f);
    EXPECT_EQ(f->knob->changed, 0);
}

TEST(KnobFrame, ADragPastTheEndOfTheRangeWritesNothingMore)
{
    KnobFrame f;
    float gain = 12;
    f.bound = {&gain};
    f.frame();
    EXPECT_FLOAT_EQ(f.knob->dial->position, 1.0f);
    f.moveToDial();
    f.press();
    // The target position of 1.3 is clamped to 1, where the dial already stands, so this counts as
    // no turn.
    f.moveBy(30, 0);
    EXPECT_EQ(gain, 12.0f);
    EXPECT_EQ(f.knob->changed, 0);
}

// Drag steps: the travel of one drag from position 0.5.
struct DragCase {
    float dx, dy;
    bool shift;
    float position;
};

// The new position is 0.5 + 0.01 * (dx - dy), with half the step under Shift, kept within 0 to 1.
// So 10 right and 10 up give 0.7, 50 right with Shift gives 0.75, and 80 left stops at 0.
class KnobDrag : public testing::TestWithParam<DragCase> { };

TEST_P(KnobDrag, TurnsBySensitivityPerPixelHalvedWithShiftWithinTheRange)
{
    const DragCase& c = GetParam();
    KnobFrame f;
    f.knob->min = 0;
    f.knob->max = 100;
    float v = 50;
    f.bound = {&v};
    f.frame();
    f.moveToDial();
    // Shift goes down before the button, so the whole drag runs at half speed.
    if (c.shift)
        f.root.keyboardInput(Dynamic::kKeyShift, true);
    f.press();
    f.moveBy(c.dx, c.dy);
    EXPECT_NEAR(f.knob->dial->position, c.position, 1e-5f);
    EXPECT_NEAR(v, 100 * c.position, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Table, KnobDrag,
                         testing::Values(DragCase {20, 0, false, 0.7f}, DragCase {-20, 0, false, 0.3f},
                                         DragCase {0, -30, false, 0.8f}, DragCase {0, 30, false, 0.2f},
                                         DragCase {20, 0, true, 0.6f}, DragCase {50, 0, false, 1.0f},
                                         DragCase {50, 0, true, 0.75f}, DragCase {-80, 0, false, 0.0f},
                                         DragCase {10, -10, false, 0.7f}));

TEST(KnobFrame, FiftyPixelsRightTurnByHalfTheRangeAndStopAtTheEnds)
{
    KnobFrame f;
    f.knob->min = 0;
    f.knob->max = 100;
    float v = 0;
    f.bound = {&v};
    f.frame();
    f.moveToDial();
    f.press();
    f.moveBy(50, 0);
    EXPECT_NEAR(f.knob->dial->position, 0.5f, 1e-5f);
    // 0.5 + 0.8 passes the end and stops at 1; the next move asks for 3 less and stops at 0.
    f.moveBy(80, 0);
    EXPECT_FLOAT_EQ(f.knob->dial->position, 1.0f);
    f.moveBy(-300, 0);
    EXPECT_FLOAT_EQ(f.knob->dial->position, 0.0f);
    EXPECT_FLOAT_EQ(v, 0.0f);
}

TEST(KnobFrame, ARightButtonDragMarksTheDialDraggingButDoesNotTurnIt)
{
    KnobFrame f;
    float v = -24;
    f.bound = {&v};
    f.frame();
    const float before = f.knob->dial->position;
    f.moveToDial();
    f.press(2);
    f.moveBy(40, -40);
    EXPECT_FLOAT_EQ(f.knob->dial->position, before);
    EXPECT_EQ(v, -24.0f);
    // The press alone does not set the state; the frame does, and it takes any pressed button for
    // a drag, not just the one that turns.
    f.frame();
    EXPECT_EQ(f.knob->dial->state, Elements::KnobDial::kDragging);
    EXPECT_EQ(f.knob->dial->cursor, Dynamic::kCursorUpDown);
}

TEST(KnobFrame, ADoubleClickWritesTheDefaultTimesTheFactorExactly)
{
    std::unique_ptr<KnobFrame> f(new KnobFrame(true));
    float first = 3000, second = 250;
    f->bound = {&first, &second};
    f->frame();
    f->moveToDial();
    f->press();
    f->release();
    EXPECT_EQ(first, 3000.0f);  // a single click is no reset
    f->waitMs(150);
    // A small shift between the presses still leaves it a double click.
    f->moveBy(3, 3);
    f->press();
    // The reset happens on the second press, before its release, and writes 1 * 1000 directly
    // instead of going through the dial position, so it can be compared exactly.
    EXPECT_EQ(first, 1000.0f);
    EXPECT_EQ(second, 1000.0f);
    EXPECT_EQ(f->knob->changed, 1);
    EXPECT_FLOAT_EQ(f->knob->value, 1.0f);
    EXPECT_NEAR(f->knob->dial->position, std::sqrt(1.0f / 20.0f), 1e-6f);
    f->release();
    f->frame();
    EXPECT_EQ(f->knob->valueText->text, "1.00 kHz ");
}

TEST(KnobFrame, AResetAlsoReachesTargetsBehindAFirstAtTheDefault)
{
    std::unique_ptr<KnobFrame> f(new KnobFrame(true));
    float first = 1000, second = 4000;
    f->bound = {&first, &second};
    f->frame();
    f->moveToDial();
    f->press();
    f->release();
    f->waitMs(100);
    f->press();
    // The first target already holds the default, so a check of that one alone would skip the
    // reset and leave 4000 here.
    EXPECT_EQ(second, 1000.0f);
    EXPECT_EQ(f->knob->changed, 1);
}

TEST(KnobFrame, AResetWhereEveryTargetHoldsTheDefaultChangesNothing)
{
    std::unique_ptr<KnobFrame> f(new KnobFrame(true));
    float first = 1000;
    f->bound = {&first};
    f->frame();
    f->moveToDial();
    f->press();
    f->release();
    f->waitMs(100);
    f->press();
    EXPECT_EQ(first, 1000.0f);
    // The flag reports a real change in a target, not the double click itself.
    EXPECT_EQ(f->knob->changed, 0);
}

// Second presses that are no double click: (milliseconds after the first, pixels moved, button).
struct SlowClickCase {
    // The tests bracket the time limit: 150 ms still resets, 200 ms no longer does.
    int ms;
    float moved;
    uint32_t button;
};

class KnobNoReset : public testing::TestWithParam<SlowClickCase> { };

TEST_P(KnobNoReset, ASlowFarOrRightSecondPressDoesNotReset)
{
    const SlowClickCase& c = GetParam();
    KnobFrame f;
    float v = -30;
    f.bound = {&v};
    f.frame();
    // Starts at the dial's corner so that 10 pixels to the right still land on the 26-pixel dial;
    // the distance alone then prevents the reset.
    f.moveTo(f.knob->dial->rect.x + 1, f.knob->dial->rect.y + 1);
    f.press(c.button);
    f.release(c.button);
    f.waitMs(c.ms);
    f.moveBy(c.moved, 0);
    f.press(c.button);
    EXPECT_EQ(v, -30.0f);
    EXPECT_EQ(f.knob->changed, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, KnobNoReset,
                         testing::Values(SlowClickCase {200, 0, 1}, SlowClickCase {400, 0, 1},
                                         SlowClickCase {50, 10, 1}, SlowClickCase {50, 0, 2}));

TEST(KnobFrame, AResetWithoutTargetsPutsTheDialAtTheDefault)
{
    KnobFrame f;
    f.frame();
    f.moveToDial();
    f.press();
    f.moveBy(10, 0);
    f.release();
    f.waitMs(100);
    f.moveBy(-2, 0);
    f.press();
    // The drag left the dial at about 0.933, so the default's 0.833 shows that the second press
    // did reset it. No frame has run since to do so.
    EXPECT_NEAR(f.knob->dial->position, 60.0f / 72.0f, 1e-6f);
    EXPECT_FLOAT_EQ(f.knob->value, 0);
}

TEST(KnobFrame, TheOwnersOnChangeSeesTheChangedFlagOfATurn)
{
    struct Panel : Element {
        using Element::Element;
        Elements::Knob* knob = nullptr;
        int seen = 0;
        // Input on the dial reaches this ancestor as a change event. By then the knob has written
        // its targets and set its flag, so an owner can react here without waiting for a frame.
        void onChange(Dynamic::Event& event) override
        {
            if (knob != nullptr && knob->changed)
                ++seen;
            // Passes the event on to the base class after counting.
            Element::onChange(event);
        }
    };
    RecordingNanoVG vg;
    Velmor::InterfaceWindow root(300, 200);
    auto* panel = new Panel(&root);
    panel->knob = new Elements::Knob(panel, "Gain", " dB", -60, 12, 0, 1, 3);
    float v = 0;
    panel->knob->addTarget(&v);
    drawFrame(root, vg.context());
    const Rect& r = panel->knob->dial->rect;
    root.motionInput(r.x + 13, r.y + 13);
    EXPECT_EQ(panel->seen, 0);
    root.mouseInput(1, true);
    // Entering and pressing the dial may send change events, but the flag is still 0, so none is
    // counted.
    EXPECT_EQ(panel->seen, 0);
    root.motionInput(r.x + 23, r.y + 13);
    EXPECT_EQ(panel->seen, 1);
    // Ten pixels turn by 0.1 of the range of 72, which is 7.2 above the start at 0.
    EXPECT_NEAR(v, 7.2f, 1e-4f);
}

TEST(KnobFrame, AFieldBelowTheRangeOfASquaredKnobTurnsFromTheBottom)
{
    std::unique_ptr<KnobFrame> f(new KnobFrame(true));
    float band = -500;
    f->bound = {&band};
    f->frame();
    // -500 hertz is -0.5 in the knob's unit, below its minimum of 0, and the square root of a
    // negative share is NaN.
    EXPECT_TRUE(std::isnan(f->knob->dial->position));
    f->moveToDial();
    f->press();
    f->moveBy(10, 0);
    // NaN plus a step would stay NaN for good, so the turn counts from 0 and ten pixels give 0.1.
    EXPECT_NEAR(f->knob->dial->position, 0.1f, 1e-6f);
    // 0.1 squared is 0.01, times the range of 20 is 0.2 kilohertz, written as 200 hertz.
    EXPECT_NEAR(band, 20.0f * 0.01f * 1000.0f, 1e-2f);
}

// Circles through the recording NanoVG backend: placement by the centre, the disc that fits the
// box, the stroke inside the edge, and what is left out.
#include "toolkit/circle.h"
#include "toolkit/interface_window.h"

#include "frame.h"
#include "recording_nanovg.h"

#include <gtest/gtest.h>

#include <cmath>

using testing_nanovg::Call;
using testing_nanovg::drawFrame;
using testing_nanovg::RecordingNanoVG;

namespace {

// The stroke's radius and width from its strip: the mean distance of the vertices from the
// centre, and the spread between the outer and the inner ones.
void strokeGeometry(const Call& c, float cx, float cy, float& radius, float& width)
{
    // These start values let the first vertex set both limits.
    float inner = INFINITY, outer = 0.0f;
    double sum = 0.0;
    size_t n = 0;
    for (const auto& path : c.paths)
        for (const auto& p : path) {
            const float d = std::hypot(p.x - cx, p.y - cy);
            inner = std::fmin(inner, d);
            outer = std::fmax(outer, d);
            sum += d;
            ++n;
        }
    // The strip has as many vertices on the inner side as on the outer, so their mean distance is
    // the middle of the line: sides at 2.5 and 5 give 3.75. At least one vertex is needed, as 0 /
    // 0 would give NaN.
    radius = float(sum / double(n));
    width = outer - inner;
}

}  // namespace

TEST(Circle, IsPlacedByItsCentreFromTheParentsCornerAndSizedByItsRadius)
{
    Velmor::InterfaceWindow root(400, 400);
    Element* parent = testing_nanovg::placed(new Element(&root), 100, 50, 200, 200);
    auto* circle = new Elements::Circle(parent);
    // Counted from the parent's corner at (100, 50). With radius 5 the box starts at 100 + 30 - 5
    // = 125 and 50 + 40 - 5 = 85.
    circle->center = Pos(30, 40);
    circle->radius = 5;
    auto* flowing = new Elements::Circle(parent);
    Pos nowhere;
    nowhere.x = NAN;
    nowhere.y = 0;
    flowing->center = nowhere;  // a NaN coordinate, flag unset: left to the flow
    flowing->radius = 3;

    // Only the layout matters here, so no context is passed.
    drawFrame(root, nullptr);

    EXPECT_EQ(circle->name, "Circle");
    EXPECT_FLOAT_EQ(circle->rect.x, 125);
    EXPECT_FLOAT_EQ(circle->rect.y, 85);
    EXPECT_FLOAT_EQ(circle->rect.width, 10);
    EXPECT_FLOAT_EQ(circle->rect.height, 10);
    // Layout must not turn the NaN centre into a position.
    EXPECT_FALSE(flowing->left.isSet);
    EXPECT_FLOAT_EQ(flowing->rect.width, 6);
    // Across the column, the flow puts it at the parent's left edge, with a width of twice its
    // radius of 3.
    EXPECT_FLOAT_EQ(flowing->rect.x, 100);
}

TEST(Circle, TheDefaultCentreSitsOnTheParentsCorner)
{
    Velmor::InterfaceWindow root(400, 400);
    Element* parent = testing_nanovg::placed(new Element(&root), 100, 50, 200, 200);
    auto* circle = new Elements::Circle(parent);  // centre (0, 0), flag unset, radius 10
    drawFrame(root, nullptr);
    // 100 + 0 - 10 = 90 and 50 + 0 - 10 = 40. The centre counts although its flag is unset; it is
    // the NaN in the test above that leaves a circle to the flow.
    EXPECT_FLOAT_EQ(circle->rect.x, 90);
    EXPECT_FLOAT_EQ(circle->rect.y, 40);
}

TEST(Circle, DrawsTheLargestDiscOfItsBoxThenAStrokeInsideItsEdgeThenTheBackground)
{
    RecordingNanoVG vg;
    Elements::Circle circle(nullptr);
    circle.nanovg = vg.context();
    // Wider than high, so the height limits the disc: radius 10 / 2 = 5, centred in the box at (10
    // + 10, 20 + 5) = (20, 25).
    circle.rect = Rect {10, 20, 20, 10};
    circle.fillColor = ColorRecord(0.25f, 0.5f, 0.75f, 1.0f);
    circle.strokeColor = ColorRecord(1, 0, 0, 1);
    circle.strokeWidth = StyleValue(0.5f, StyleUnit::fraction);  // of the radius 5: 2.5 pixels
    testing_nanovg::withBackground(&circle, 0, 1, 0, 1);
    Dynamic::Event event;
    circle.draw(event);

    // Disc, ring and background, in that order.
    ASSERT_EQ(vg.calls.size(), 3u);
    const Call& disc = vg.calls[0];
    ASSERT_EQ(disc.kind, Call::Kind::fill);
    EXPECT_FLOAT_EQ(disc.color().b, 0.75f);
    EXPECT_NEAR(disc.centroid().x, 20, 1e-3);
    EXPECT_NEAR(disc.centroid().y, 25, 1e-3);
    // NanoVG turns the circle into a polygon, so the mean radius is only close to 5.
    EXPECT_NEAR(disc.meanRadius(), 5, 0.02);

    const Call& ring = vg.calls[1];
    ASSERT_EQ(ring.kind, Call::Kind::stroke);
    EXPECT_FLOAT_EQ(ring.color().r, 1.0f);
    EXPECT_FLOAT_EQ(ring.strokeWidth, 2.5f);
    float radius = 0, width = 0;
    strokeGeometry(ring, 20, 25, radius, width);
    // The outer side of the line touches the disc's edge, so its middle lies half a width further
    // in: 5 - 2.5 / 2 = 3.75.
    EXPECT_NEAR(radius, 3.75f, 0.02);
    EXPECT_NEAR(width, 2.5f, 0.1);  // the joins stand out a little

    EXPECT_EQ(vg.calls[2].kind, Call::Kind::fill);
    EXPECT_FLOAT_EQ(vg.calls[2].color().g, 1.0f);
}

namespace {

// One combination of colours and box, with the number of fill and stroke calls it must give.
// `name` becomes part of the test's name, so it must be unique and made of letters, digits and
// underscores.
struct CircleCase {
    const char* name;
    ColorRecord fill;
    ColorRecord stroke;
    StyleValue strokeWidth;
    Rect box;
    int fills;
    int strokes;
};

// A fifth colour value of 0 clears the set flag. Unset and transparent have separate rows because
// either one must be enough to leave a part out, while the other part is still drawn.
const CircleCase circleCases[] = {
    {"AFillWithoutAStrokeIsOneDisc", {0, 0, 0, 1}, {0, 0, 0, 0, 0}, StyleValue(1), {0, 0, 20, 20}, 1, 0},
    {"AnUnsetFillIsNotDrawn", {1, 1, 1, 1, 0}, {1, 1, 1, 1}, StyleValue(1), {0, 0, 20, 20}, 0, 1},
    {"ATransparentFillIsNotDrawn", {1, 1, 1, 0}, {1, 1, 1, 1}, StyleValue(1), {0, 0, 20, 20}, 0, 1},
    {"AnUnsetStrokeIsNotDrawn", {1, 1, 1, 1}, {1, 1, 1, 1, 0}, StyleValue(1), {0, 0, 20, 20}, 1, 0},
    {"ATransparentStrokeIsNotDrawn", {1, 1, 1, 1}, {1, 1, 1, 0}, StyleValue(1), {0, 0, 20, 20}, 1, 0},
    {"ABoxWithoutAreaHasNoDisc", {1, 1, 1, 1}, {1, 1, 1, 1}, StyleValue(1), {0, 0, 0, 20}, 0, 0},
};

class CircleParts : public testing::TestWithParam<CircleCase> { };

}  // namespace

TEST_P(CircleParts, AreDrawnWhenSetAndVisible)
{
    const CircleCase& c = GetParam();
    RecordingNanoVG vg;
    Elements::Circle circle(nullptr);
    circle.nanovg = vg.context();
    // Set by hand because no layout runs for a circle without a window.
    circle.rect = c.box;
    circle.fillColor = c.fill;
    circle.strokeColor = c.stroke;
    circle.strokeWidth = c.strokeWidth;
    Dynamic::Event event;
    circle.draw(event);
    int fills = 0, strokes = 0;
    // No background is given, so a fill can only be the disc. Whatever is not a fill counts as a
    // stroke, so an unexpected triangles call would also upset the numbers.
    for (const Call& call : vg.calls)
        (call.kind == Call::Kind::fill ? fills : strokes) += 1;
    EXPECT_EQ(fills, c.fills);
    EXPECT_EQ(strokes, c.strokes);
}

// The generator takes the names from the table, so a failure names its row and reordering rows
// renames nothing.
INSTANTIATE_TEST_SUITE_P(Cases, CircleParts, testing::ValuesIn(circleCases),
                         [](const testing::TestParamInfo<CircleCase>& info) { return info.param.name; });

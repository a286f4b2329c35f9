// Grid lines through the recording NanoVG backend: one table of boxes, spacings, origins and
// widths with the horizontal and vertical lines each must give, snapped or exact.
#include "toolkit/grid.h"
#include "toolkit/interface_window.h"

#include "frame.h"
#include "recording_nanovg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using testing_nanovg::Call;
using testing_nanovg::drawFrame;
using testing_nanovg::placed;
using testing_nanovg::RecordingNanoVG;

namespace {

// Checks which lines a grid strokes for a given box, spacing, origin and line width. Each table
// row goes through one parameterised test: a grid is placed in a 400 by 400 root, changed by the
// row's callback and drawn for one frame, and the recorded strokes are sorted into horizontal and
// vertical lines and compared with the row's two lists. A callback sets only what should differ
// from the grid's defaults, among them an origin at (0, 0) and a one-pixel line. A separate test
// covers the stroke colour and the background.
struct GridCase {
    // Becomes the suffix of the test's name, so it must be unique in the table and hold only
    // letters, digits or underscores, as GoogleTest requires.
    const char* name;
    Rect box;
    std::function<void(Elements::Grid&)> configure;
    std::vector<float> rows;  // y of the horizontal lines, in drawing order
    std::vector<float> columns;  // x of the vertical lines
};

// NaN in both coordinates marks the spacing vector as unset, which hands control to the plain
// spacing; NaN in one coordinate does not.
Pos nanPos()
{
    Pos p;
    p.x = NAN;
    p.y = NAN;
    return p;
}

const GridCase cases[] = {
    {"TheLatticeThroughTheOriginSnappedToPixelCentres",
     {0, 0, 100, 100},
     [](Elements::Grid& g) {
         g.spacingVector = Pos(30, 30);
         // Lines lie at -25 + 30k, so 5, 35, 65 and 95 fall inside the box; a one-pixel line then
         // moves to the pixel centre, 5 to 5.5.
         g.origin = Pos(-25, -25);
     },
     {5.5f, 35.5f, 65.5f, 95.5f},
     {5.5f, 35.5f, 65.5f, 95.5f}},
    {"LinesWiderThanAPixelAreNotSnapped",
     {0, 0, 100, 100},
     [](Elements::Grid& g) {
         g.spacingVector = Pos(30, 30);
         g.origin = Pos(-25, -25);
         g.lineWidth = StyleValue(2);
     },
     {5, 35, 65, 95},
     {5, 35, 65, 95}},
    {"ThePositiveRemainderOfTheOrigin",
     {0, 0, 100, 100},
     [](Elements::Grid& g) {
         g.spacingVector = Pos(30, 40);
         // The lattice runs both ways from the origin: 107 lies below the box, yet 107 - 40 = 67
         // and 27 lie inside it. In x the first line is the origin itself, 7.
         g.origin = Pos(7, 107);
     },
     {27.5f, 67.5f},
     {7.5f, 37.5f, 67.5f, 97.5f}},
    {"LinesOnBothEdgesOfTheBoxAreDrawn",
     {0, 0, 60, 40},
     [](Elements::Grid& g) { g.spacingVector = Pos(20, 20); },
     {0.5f, 20.5f, 40.5f},
     {0.5f, 20.5f, 40.5f, 60.5f}},
    {"TheOriginIsACanvasPointWhereverTheBoxLies",
     {10, 20, 50, 50},
     [](Elements::Grid& g) { g.spacingVector = Pos(20, 20); },
     {20.5f, 40.5f, 60.5f},
     {20.5f, 40.5f, 60.5f}},
    {"ANegativeSpacingVectorCountsByItsSize",
     {0, 0, 40, 40},
     [](Elements::Grid& g) { g.spacingVector = Pos(10, -20); },
     {0.5f, 20.5f, 40.5f},
     {0.5f, 10.5f, 20.5f, 30.5f, 40.5f}},
    {"TheDefaultSpacingVectorDrawsNoLinesWhateverTheSpacing",
     {0, 0, 100, 100},
     [](Elements::Grid& g) { g.spacing = StyleValue(10); },
     {},
     {}},
    {"ANaNSpacingVectorLeavesTheSpacingInCharge",
     {0, 0, 100, 50},
     [](Elements::Grid& g) {
         g.spacingVector = nanPos();
         g.spacing = StyleValue(25);
     },
     {0.5f, 25.5f, 50.5f},
     {0.5f, 25.5f, 50.5f, 75.5f, 100.5f}},
    {"ARelativeSpacingIsAFractionOfTheWidthAndOfTheHeight",
     {0, 0, 100, 40},
     [](Elements::Grid& g) {
         g.spacingVector = nanPos();
         // A quarter of 100 puts the columns 25 apart, a quarter of 40 puts the rows 10 apart.
         g.spacing = StyleValue(0.25f, StyleUnit::fraction);
     },
     {0.5f, 10.5f, 20.5f, 30.5f, 40.5f},
     {0.5f, 25.5f, 50.5f, 75.5f, 100.5f}},
    {"ASetSpacingVectorWinsEvenWithANaN",
     {0, 0, 40, 40},
     [](Elements::Grid& g) {
         // Only x is NaN, so the vector still counts as set: y gives rows 20 apart, x gives no
         // columns, and the spacing of 10 is ignored.
         g.spacingVector = Pos(NAN, 20);
         g.spacing = StyleValue(10);
     },
     {0.5f, 20.5f, 40.5f},
     {}},
    {"AnAxisWithoutPositiveSpacingHasNoLines",
     {0, 0, 40, 40},
     [](Elements::Grid& g) { g.spacingVector = Pos(0, 20); },
     {0.5f, 20.5f, 40.5f},
     {}},
    {"AnAxisDenserThanAnyScreenShowsIsLeftEmpty",
     {0, 0, 100, 40},
     [](Elements::Grid& g) { g.spacingVector = Pos(0.001f, 20); },
     {0.5f, 20.5f, 40.5f},
     {}},
    {"ARelativeWidthIsAFractionOfTheGridsWidth",
     {0, 0, 100, 100},
     [](Elements::Grid& g) {
         g.spacingVector = Pos(50, 50);
         // Being wider than one pixel, these lines keep their whole coordinates.
         g.lineWidth = StyleValue(0.02f, StyleUnit::fraction);  // 2 pixels
     },
     {0, 50, 100},
     {0, 50, 100}},
    {"ZeroAlphaDrawsNothing",
     {0, 0, 100, 100},
     [](Elements::Grid& g) {
         // This spacing would give lines on both axes, so the empty result comes from the alpha
         // alone.
         g.spacingVector = Pos(10, 10);
         g.lineColor.a = 0;
     },
     {},
     {}},
    {"ZeroWidthDrawsNothing",
     {0, 0, 100, 100},
     [](Elements::Grid& g) {
         g.spacingVector = Pos(10, 10);
         g.lineWidth = StyleValue(0);
     },
     {},
     {}},
};

class GridLines : public testing::TestWithParam<GridCase> { };

}  // namespace

TEST_P(GridLines, CrossTheBoxOnTheLattice)
{
    const GridCase& c = GetParam();
    RecordingNanoVG vg;
    Velmor::InterfaceWindow root(400, 400);
    auto* grid = new Elements::Grid(&root);
    placed(grid, c.box.x, c.box.y, c.box.width, c.box.height);
    // Runs after placing and before the only frame, so the row's settings are in force when the
    // grid draws.
    c.configure(*grid);

    drawFrame(root, vg.context());

    std::vector<float> rows, columns;
    for (const Call& call : vg.calls) {
        ASSERT_EQ(call.kind, Call::Kind::stroke);
        const auto line = call.centerLine();
        // Both end points are read below, so a stroke of another shape has to stop the test here.
        ASSERT_EQ(line.size(), 2u);
        // Equal y at both ends means a horizontal line; in a box with height a vertical line
        // cannot pass this test.
        if (line[0].y == line[1].y) {
            // Snapping moves a line only across its own direction: the ends stay on the edges of
            // the box, without the half pixel.
            EXPECT_FLOAT_EQ(line[0].x, c.box.x);
            EXPECT_FLOAT_EQ(line[1].x, c.box.x + c.box.width);
            rows.push_back(line[0].y);
        } else {
            EXPECT_FLOAT_EQ(line[0].y, c.box.y);
            EXPECT_FLOAT_EQ(line[1].y, c.box.y + c.box.height);
            columns.push_back(line[0].x);
        }
    }
    // Exact comparison works because the expected whole and half numbers have exact float values.
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(columns, c.columns);
    EXPECT_EQ(rows.size() + columns.size(), vg.calls.size()) << "rows come before columns";
}

INSTANTIATE_TEST_SUITE_P(Cases, GridLines, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<GridCase>& info) { return info.param.name; });

TEST(Grid, StrokesInItsClampedColourAndWidthThenFillsItsBackgroundOverTheLines)
{
    RecordingNanoVG vg;
    Velmor::InterfaceWindow root(400, 400);
    auto* grid = new Elements::Grid(&root);
    placed(grid, 0, 0, 20, 20);
    // Spacing equal to the box size leaves just the lines on the edges: 0 and 20 on each axis.
    grid->spacingVector = Pos(20, 20);
    // Red 2 must come out as 1 and blue -1 as 0, while green and alpha are in range and stay as
    // they are.
    grid->lineColor = ColorRecord(2.0f, 0.5f, -1.0f, 0.25f);
    testing_nanovg::withBackground(grid, 0, 0, 1, 1);
    EXPECT_EQ(grid->name, "Grid");

    drawFrame(root, vg.context());

    ASSERT_EQ(vg.calls.size(), 5u);  // two rows, two columns, the background
    const NVGcolor line = vg.calls[0].color();
    EXPECT_FLOAT_EQ(line.r, 1.0f);
    EXPECT_FLOAT_EQ(line.g, 0.5f);
    EXPECT_FLOAT_EQ(line.b, 0.0f);
    EXPECT_FLOAT_EQ(line.a, 0.25f);
    EXPECT_FLOAT_EQ(vg.calls[0].strokeWidth, 1.0f);
    EXPECT_EQ(vg.calls[4].kind, Call::Kind::fill);
    EXPECT_FLOAT_EQ(vg.calls[4].color().b, 1.0f);
}

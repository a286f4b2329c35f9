// The layout passes over small trees, one table of cases under a 300 x 200 root: fixed sizes,
// fractions, minimum and maximum, margins, rows and columns, wrapping, alignment, edge
// offsets, content bounds and scroll offsets.
#include "toolkit/element.h"
#include "toolkit/interface_window.h"
#include "toolkit/layout.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// One expected outcome after layout. Rects are in root coordinates, not relative to the parent: a
// child of a container that starts at y 60 is expected at 90, not 30.
struct Expect {
    Element* element;
    Rect rect;
    int32_t line = -1;  // -1: not checked
    bool content = false;  // check `contentRect` instead of `rect`
};

// `build` only makes the tree and its styles under `root`; the test runs the layout afterwards and
// then reads the rects through the returned pointers. `name` becomes the test's name suffix, so it
// must be unique and made of letters, digits or underscores.
struct LayoutCase {
    const char* name;
    std::function<std::vector<Expect>(Element& root)> build;
};

// An element with pixel sizes; a negative size stays unset.
Element* box(Element* parent, float w, float h)
{
    // The parent passed here puts the element into the tree, so the order of the calls is the
    // order in which siblings flow.
    Element* e = new Element(parent);
    if (w >= 0)
        e->width = StyleValue(w);
    if (h >= 0)
        e->height = StyleValue(h);
    return e;
}

// Returns its argument so that it can wrap the expression that creates the element.
Element* row(Element* e)
{
    e->direction = Direction::row;
    return e;
}

const LayoutCase cases[] = {
    {"ColumnStacksChildrenAndMeasuresTheirSumAndTheWidest",
     [](Element& root) -> std::vector<Expect> {
         Element* p = new Element(&root);
         Element* a = box(p, 10, 10);
         Element* b = box(p, 30, 20);
         Element* c = box(p, 20, 30);
         // `p` has no size of its own, so it measures its children: the widest gives 30, and the
         // heights 10 + 20 + 30 give 60.
         return {{p, {0, 0, 30, 60}}, {a, {0, 0, 10, 10}}, {b, {0, 10, 30, 20}}, {c, {0, 30, 20, 30}}};
     }},
    {"RowMarginsAreFractionsOfTheChildsOwnWidth",
     [](Element& root) -> std::vector<Expect> {
         Element* p = row(new Element(&root));
         std::vector<Expect> out = {{p, {0, 0, 180, 10}}};
         for (int i = 0; i < 3; ++i) {
             Element* c = box(p, 40, 10);
             c->marginLeft = StyleValue(0.5f, StyleUnit::fractionInsideMargins);
             // Each margin is 0.5 x 40 = 20, so a child takes up 60 and the unsized row measures 3
             // x 60 = 180.
             out.push_back({c, {20.0f + 60.0f * i, 0, 40, 10}});
         }
         return out;
     }},
    {"AFractionOfTheContainerWithUnitOneLiesInsideTheSetMargins",
     [](Element& root) -> std::vector<Expect> {
         Element* p = box(&root, 300, 100);
         Element* inside = box(p, -1, 10);
         inside->width = StyleValue(0.5f, StyleUnit::fractionInsideMargins);
         Element* plain = box(p, -1, 10);
         plain->width = StyleValue(0.5f, StyleUnit::fraction);
         for (Element* e : {inside, plain}) {
             e->marginLeft = StyleValue(10);
             e->marginRight = StyleValue(10);
         }
         // Both start from 0.5 x 300 = 150. `inside` then gives up its two margins of 10 and ends
         // at 130, while `plain` keeps 150 and its margins lie outside that width.
         return {{inside, {10, 0, 130, 10}}, {plain, {10, 10, 150, 10}}};
     }},
    {"TheSecondMarginIsTakenAgainstTheWidthTheFirstLeft",
     [](Element& root) -> std::vector<Expect> {
         Element* p = new Element(&root);
         p->width = StyleValue(0.5f, StyleUnit::fraction);
         p->height = StyleValue(0.25f, StyleUnit::fractionAlike);
         Element* g = new Element(p);
         g->width = StyleValue(1.0f, StyleUnit::fractionInsideMargins);
         g->marginLeft = StyleValue(0.1f, StyleUnit::fractionInsideMargins);
         g->marginRight = StyleValue(0.1f, StyleUnit::fractionInsideMargins);
         // `p` is 150 wide, so `g` shrinks by a tenth twice: 150 - 15 = 135, then 135 - 13.5 =
         // 121.5. The left margin that places `g` is a tenth of that final width, 12.15, not the
         // 15 taken off first.
         return {{p, {0, 0, 150, 50}}, {g, {12.15f, 0, 121.5f, 0}}};
     }},
    {"MinimumWinsOverMaximumAndBoundsMayBeFractions",
     [](Element& root) -> std::vector<Expect> {
         Element* a = box(&root, 150, 10);
         a->minWidth = StyleValue(200);
         a->maxWidth = StyleValue(100);
         Element* b = box(&root, 10, 100);
         b->maxHeight = StyleValue(0.25f, StyleUnit::fraction);
         Element* c = box(&root, 10, 10);
         c->minHeight = StyleValue(0.5f, StyleUnit::fractionAlike);
         // `a` is cut to 100 by its maximum and then raised to 200 by its minimum. The bounds of
         // `b` and `c` are fractions of the root's height: 0.25 x 200 = 50 and 0.5 x 200 = 100.
         return {{a, {0, 0, 200, 10}}, {b, {0, 10, 10, 50}}, {c, {0, 60, 10, 100}}};
     }},
    {"APixelSizeReplacesTheMeasuredContentAndARelativeOneDoesNot",
     [](Element& root) -> std::vector<Expect> {
         Element* r = row(new Element(&root));
         Element* relative = new Element(r);
         relative->width = StyleValue(0.5f, StyleUnit::fraction);
         // Gives `relative` a content width of 40. The row measures that, because the fraction has
         // no known container width to refer to until the row itself is sized.
         box(relative, 40, 30);
         Element* fixed = box(r, 25, -1);
         box(fixed, 40, 30);
         Element* otherUnit = new Element(r);  // units above 3 are pixels, also when measuring
         otherUnit->width = StyleValue(33, 7);
         // The row measures 40 + 25 + 33 = 98, and `relative` then resolves to 0.5 x 98 = 49. The
         // placed children therefore end at 107, past the row's own width.
         return {
             {r, {0, 0, 98, 30}}, {relative, {0, 0, 49, 30}}, {fixed, {49, 0, 25, 30}}, {otherUnit, {74, 0, 33, 0}}};
     }},
    {"SizesNeverComeOutNegative",
     [](Element& root) -> std::vector<Expect> {
         Element* a = new Element(&root);
         a->width = StyleValue(1.0f, StyleUnit::fractionInsideMargins);
         a->marginLeft = StyleValue(400);
         Element* b = box(&root, -1, -1);
         // Set directly, because `box` would take a negative size as unset.
         b->width = StyleValue(-5);
         // The margin of 400 leaves 300 - 400 for the width of `a`, which is held at 0, yet the
         // margin still moves it to x 400.
         return {{a, {400, 0, 0, 0}}, {b, {0, 0, 0, 0}}};
     }},
    {"EdgeOffsetsPlaceAChildAndLeaveItOutOfItsLinesExtent",
     [](Element& root) -> std::vector<Expect> {
         Element* p = row(box(&root, 300, 100));
         p->alignX = Align::center;
         Element* a = box(p, 20, 10);
         Element* both = box(p, 30, 10);  // left and right: right wins, alignX leaves it
         // With both edges set the result is 300 - 10 - 30 = 260. The child still uses its 30
         // pixels of the flow, which is why `bottom` starts at 50 before alignment.
         both->left = StyleValue(5);
         both->right = StyleValue(10);
         Element* bottom = box(p, 10, 10);  // flows along x, anchored in y
         bottom->bottom = StyleValue(5);
         Element* top = box(p, 10, 10);
         top->top = StyleValue(0.5f, StyleUnit::fraction);
         // Fractional offsets refer to the container: 0.1 x 300 = 30 across and 0.5 x 100 = 50
         // down.
         top->left = StyleValue(0.1f, StyleUnit::fractionInsideMargins);
         // Extent in x: a [0, 20] and bottom [50, 60], centred at 150.
         return {{a, {120, 0, 20, 10}}, {both, {260, 0, 30, 10}}, {bottom, {170, 85, 10, 10}}, {top, {30, 50, 10, 10}}};
     }},
    {"AWrappingRowOpensALineOnlyAfterAChildAndBelowTheTallestOfTheLineBefore",
     [](Element& root) -> std::vector<Expect> {
         Element* p = row(box(&root, 100, 200));
         p->overflow = Overflow::wrap;
         Element* wide = box(p, 120, 10);  // wider than the row: stays in the first line
         Element* b = box(p, 30, 40);
         Element* c = box(p, 50, 20);
         Element* d = box(p, 40, 10);
         return {
             {wide, {0, 0, 120, 10}, 0}, {b, {0, 10, 30, 40}, 1}, {c, {30, 10, 50, 20}, 1}, {d, {0, 50, 40, 10}, 2}};
     }},
    {"AWrappingColumnOpensAColumnPastTheWidestOfTheOneBefore",
     [](Element& root) -> std::vector<Expect> {
         Element* p = box(&root, 200, 50);
         p->overflow = Overflow::wrap;
         Element* a = box(p, 30, 30);
         Element* b = box(p, 50, 20);  // ends exactly at the bottom: still fits
         Element* c = box(p, 10, 10);
         return {{a, {0, 0, 30, 30}, 0}, {b, {0, 30, 50, 20}, 0}, {c, {50, 0, 10, 10}, 1}};
     }},
    {"WrappedLinesStayStackedWhenAlignedAcrossTheFlow",
     [](Element& root) -> std::vector<Expect> {
         Element* p = row(box(&root, 100, 100));
         p->overflow = Overflow::wrap;
         p->alignY = Align::end;
         p->alignX = Align::center;
         Element* a = box(p, 60, 10);
         Element* b = box(p, 60, 20);
         // Lines [0, 10] and [10, 30] move down together by 70; each is centred along x.
         return {{a, {20, 70, 60, 10}, 0}, {b, {20, 80, 60, 20}, 1}};
     }},
    {"TwoKnobsOfFourTenthsOfAWrappingRowStayOnOneLine",
     [](Element& root) -> std::vector<Expect> {
         Element* p = row(new Element(&root));
         p->width = StyleValue(1.0f, StyleUnit::fractionInsideMargins);
         p->overflow = Overflow::wrap;
         p->alignX = Align::center;
         Element* k1 = box(p, -1, 50);
         Element* k2 = box(p, -1, 50);
         for (Element* k : {k1, k2})
             k->width = StyleValue(0.4f, StyleUnit::fractionInsideMargins);
         // Each child is 0.4 x 300 = 120 wide; the 60 left over puts 30 in front. The row's
         // measured height of 50 also depends on both sharing one line.
         return {{p, {0, 0, 300, 50}}, {k1, {30, 0, 120, 50}, 0}, {k2, {150, 0, 120, 50}, 0}};
     }},
    {"AColumnCentresEachChildByItselfARowCentresItsLineAsOneBlock",
     [](Element& root) -> std::vector<Expect> {
         Element* column = box(&root, 100, 50);
         column->alignX = Align::center;
         Element* c1 = box(column, 20, 10);
         Element* c2 = box(column, 40, 10);
         Element* r = row(box(&root, 100, 50));
         r->alignX = Align::center;
         Element* r1 = box(r, 20, 10);
         Element* r2 = box(r, 40, 10);
         // In the column each child gets its own offset, (100 - 20) / 2 = 40 and (100 - 40) / 2 =
         // 30. The row moves its 60 wide line by 20 as a whole.
         return {{c1, {40, 0, 20, 10}}, {c2, {30, 10, 40, 10}}, {r1, {20, 50, 20, 10}}, {r2, {40, 50, 40, 10}}};
     }},
    {"EndAlignmentAndPerChildCentringAcrossARow",
     [](Element& root) -> std::vector<Expect> {
         Element* r = row(box(&root, 100, 60));
         r->alignX = Align::end;
         r->alignY = Align::center;
         Element* a = box(r, 20, 10);
         Element* b = box(r, 30, 20);
         Element* column = box(&root, 100, 60);
         column->alignY = Align::end;
         Element* c = box(column, 10, 10);
         Element* d = box(column, 10, 20);
         // Along the flow the line moves as a block: the row by 100 - 50 = 50, the column's
         // children by 60 - 30 = 30 from its top at y 60. Across the row each child is centred by
         // its own height.
         return {{a, {50, 25, 20, 10}}, {b, {70, 20, 30, 20}}, {c, {0, 90, 10, 10}}, {d, {0, 100, 10, 20}}};
     }},
    {"MarginsCountInALinesExtentButNotInPerChildCentring",
     [](Element& root) -> std::vector<Expect> {
         Element* r = row(box(&root, 100, 40));
         r->alignX = Align::center;
         r->alignY = Align::center;
         Element* a = box(r, 20, 10);
         a->marginLeft = StyleValue(10);
         a->marginTop = StyleValue(6);
         // Along x the line is 10 + 20 = 30 wide and moves by 35, so the child lands at 35 + 10 =
         // 45. Across, (40 - 10) / 2 = 15 ignores the top margin of 6.
         return {{a, {45, 15, 20, 10}}};
     }},
    {"ContentBoundsTakeInTheMarginsOfTheVisibleChildren",
     [](Element& root) -> std::vector<Expect> {
         Element* p = box(&root, 100, 100);
         Element* a = box(p, 10, 10);
         a->marginLeft = StyleValue(5);
         a->marginTop = StyleValue(5);
         a->marginBottom = StyleValue(2);
         Element* b = box(p, 20, 10);
         Element* hidden = box(p, 500, 500);
         hidden->visible = 0;
         // Downwards `a` takes 5 + 10 + 2 = 17 and `b` another 10, which gives 27. The childless
         // box spans from 1e9 back to -1e9, hence the size of -2e9.
         return {{a, {5, 5, 10, 10}},
                 {b, {0, 17, 20, 10}},
                 {p, {0, 0, 20, 27}, -1, true},
                 {a, {1e9f, 1e9f, -2e9f, -2e9f}, -1, true}};  // no children: an empty box
     }},
    {"ScrollOffsetsOfNestedElementsAddUp",
     [](Element& root) -> std::vector<Expect> {
         Element* p = box(&root, 100, 100);
         p->scrollOffset = 7;
         Element* a = box(p, 10, 10);
         a->scrollOffset = 3;
         Element* g = box(a, 5, 5);
         // An offset moves an element's descendants but not the element itself: `p` stays at 0,
         // `a` moves by 7 and `g` by 7 + 3.
         return {{p, {0, 0, 100, 100}}, {a, {0, 7, 10, 10}}, {g, {0, 10, 5, 5}}};
     }},
    {"AnInvisibleChildKeepsItsLastRectAndLineAndIsLeftOut",
     [](Element& root) -> std::vector<Expect> {
         Element* p = row(new Element(&root));
         p->alignX = Align::end;
         Element* a = box(p, 10, 10);
         Element* hidden = box(p, 50, 50);
         hidden->visible = 0;
         // Marker values that layout would not produce here, so any write to the hidden element
         // shows up.
         hidden->rect = Rect {1, 2, 3, 4};
         hidden->line = 9;
         return {{p, {0, 0, 10, 10}}, {a, {0, 0, 10, 10}, 0}, {hidden, {1, 2, 3, 4}, 9}};
     }},
};

class Layout : public testing::TestWithParam<LayoutCase> { };

}  // namespace

// Every case gets a new root, so no tree or style carries over from one row of the table to the
// next.
TEST_P(Layout, PlacesTheTreeAsTheBoxStylesSay)
{
    Velmor::InterfaceWindow root(300, 200);
    root.width = StyleValue(300);
    root.height = StyleValue(200);
    // The tree has to be complete before `layoutTree` runs, since the expectations are compared
    // with the results of that single pass.
    const std::vector<Expect> expected = GetParam().build(root);
    layoutTree(root);
    EXPECT_FLOAT_EQ(root.rect.width, 300);
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "expectation " << i);
        const Expect& e = expected[i];
        const Rect& r = e.content ? e.element->contentRect : e.element->rect;
        // The float comparison allows a few units in the last place, which products such as 150 x
        // 0.9 x 0.9 need.
        EXPECT_FLOAT_EQ(r.x, e.rect.x);
        EXPECT_FLOAT_EQ(r.y, e.rect.y);
        EXPECT_FLOAT_EQ(r.width, e.rect.width);
        EXPECT_FLOAT_EQ(r.height, e.rect.height);
        // Lines count from 0, so 0 is a real expectation and only negative values skip the check.
        if (e.line >= 0) {
            EXPECT_EQ(e.element->line, e.line);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Layout, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

// Without a parent there is no container size for a fraction to refer to, so the width becomes 0,
// while the pixel height of 30 holds.
TEST(LayoutOfAParentlessElement, RelativeSizesComeOutZero)
{
    Element e(nullptr);
    e.width = StyleValue(0.5f, StyleUnit::fraction);
    e.height = StyleValue(30);
    layoutTree(e);
    EXPECT_FLOAT_EQ(e.rect.width, 0);
    EXPECT_FLOAT_EQ(e.rect.height, 30);
}

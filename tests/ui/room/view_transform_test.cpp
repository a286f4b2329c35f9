// ViewTransform: metres to pixels about the middle of the owner's rect and back, movements and
// lengths, its defaults, and its ownership by the element that made it.
#include "room/view_transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// The owner is declared before the view because members are initialised in that order and the
// view's initialiser uses it. The owner also destroys the view, so the fixture must not delete it.
struct Transform : testing::Test {
    Element owner {nullptr};
    ViewTransform* view = makeOwnedViewTransform(owner);

    Transform()
    {
        owner.rect = Rect {0, 0, 800, 600};
        view->center = Pos(0, 0);
        view->scale = Pos(10, -10);
    }
};

// A separate object is needed here, since the fixture has already overwritten the centre and the
// scale of its own view.
TEST_F(Transform, StartsWithItsConstructedValues)
{
    ViewTransform fresh;
    EXPECT_EQ(fresh.owner, nullptr);
    EXPECT_EQ(fresh.center.x, 0.0f);
    EXPECT_EQ(fresh.center.y, 0.0f);
    EXPECT_EQ(fresh.center.isSet, 1);
    EXPECT_EQ(fresh.scale.x, 25.0f);
    EXPECT_EQ(fresh.scale.y, 25.0f);
    EXPECT_EQ(fresh.minScale.x, 0.5f);
    EXPECT_EQ(fresh.minScale.y, -0.5f);
    EXPECT_EQ(fresh.maxScale.x, 250.0f);
    EXPECT_EQ(fresh.maxScale.y, -250.0f);
}

// The middle of the 800 by 600 rect is (400, 300). The point (1, 2) lands 10 pixels right of it
// and, through the negative y scale, 20 pixels above.
TEST_F(Transform, TheSceneOriginSitsAtTheMiddleAndSceneYPointsUp)
{
    const Pos origin = view->toPixel(Pos(0, 0));
    EXPECT_EQ(origin.x, 400.0f);
    EXPECT_EQ(origin.y, 300.0f);
    const Pos p = view->toPixel(Pos(1, 2));
    EXPECT_EQ(p.x, 410.0f);
    EXPECT_EQ(p.y, 280.0f);
    EXPECT_EQ(p.isSet, 1);
}

// The order shows in the numbers: adding the centre after scaling would put x at 200 + 10 + 3 =
// 213 instead of 240.
TEST_F(Transform, TheCentreIsAddedBeforeScalingAndTheOwnersRectMovesTheMiddle)
{
    view->center = Pos(3, -1);
    owner.rect = Rect {100, 50, 200, 100};  // middle (200, 100)
    const Pos p = view->toPixel(Pos(1, 2));
    EXPECT_FLOAT_EQ(p.x, 200 + (1 + 3) * 10);
    EXPECT_FLOAT_EQ(p.y, 100 + (2 - 1) * -10);
    const Pos w = view->toWorld(Pos(240, 90));
    EXPECT_FLOAT_EQ(w.x, 1);
    EXPECT_FLOAT_EQ(w.y, 2);
}

// The scales include both zoom limits and one with unequal axes. Since y is computed as -x / 2 +
// 1, swapped axes would show, and the tolerance grows with |x| as float rounding does.
TEST_F(Transform, ToWorldUndoesToPixel)
{
    const std::vector<Pos> centers = {Pos(0, 0), Pos(2.5f, -7), Pos(-13, 4)};
    const std::vector<Pos> scales = {Pos(10, -10), Pos(0.5f, -0.5f), Pos(250, -250), Pos(37, -12)};
    for (const Pos& c : centers) {
        for (const Pos& k : scales) {
            view->center = c;
            view->scale = k;
            for (float x = -20; x <= 20; x += 3.7f) {
                const Pos back = view->toWorld(view->toPixel(Pos(x, -x * 0.5f + 1)));
                EXPECT_NEAR(back.x, x, 1e-4 * (1 + std::fabs(x))) << k.x;
                EXPECT_NEAR(back.y, -x * 0.5f + 1, 1e-4 * (1 + std::fabs(x))) << k.x;
            }
        }
    }
}

TEST_F(Transform, MovementsAndLengthsIgnoreTheMiddleAndTheCentre)
{
    view->center = Pos(5, 5);
    owner.rect = Rect {30, 40, 500, 300};
    const Pos m = view->metresOfMovement(Pos(20, 30));
    EXPECT_FLOAT_EQ(m.x, 2);
    EXPECT_FLOAT_EQ(m.y, -3);  // down on the screen is down in the scene
    // A length has no direction, so it is divided by the length of the scale vector, sqrt(10² +
    // 10²) or about 14.1, and not by 10.
    EXPECT_FLOAT_EQ(view->metresOfLength(5), 5 / std::sqrt(200.0f));
}

// Without an owner the middle counts as (0, 0), so scaling alone decides the pixel.
TEST(TransformWithoutOwner, MapsAboutTheCanvasOrigin)
{
    ViewTransform view;
    view.scale = Pos(10, -10);
    const Pos p = view.toPixel(Pos(1, 1));
    EXPECT_EQ(p.x, 10.0f);
    EXPECT_EQ(p.y, -10.0f);
}

// The owner lives on the heap so that its destruction happens inside the test. The child merely
// borrows the view and must not delete it.
TEST(TransformOwnership, TheOwnerPointsToItAndOutlivesChildrenThatShareIt)
{
    auto* owner = new Element(nullptr);
    ViewTransform* view = makeOwnedViewTransform(*owner);
    EXPECT_EQ(view->owner, owner);
    EXPECT_EQ(owner->view, view);
    auto* child = new Element(owner);
    EXPECT_EQ(child->view, nullptr);  // not copied: room-view elements set it themselves
    child->view = view;
    delete owner;  // the child goes first, then the transform (a sanitizer build sees any slip)
}

}  // namespace

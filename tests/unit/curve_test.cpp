#include "curve.h"
#include <gtest/gtest.h>
TEST(Curve, Placeholder) { Curve c; c.resolution = 3; c.resample({Pos(0,0), Pos(2,2)}); EXPECT_EQ(c.points.size(), 3u); }

#include "document/sketch/sketch_entity_bounds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace morvi::document {
namespace {

TEST(SketchEntityBounds, ArcsTakeTheQuadrantPointsTheyPass) {
    SketchBounds2 bounds;
    bounds.add(SketchArcEntity{{}, {0, 0}, 2, -0.5, 1.0});  // through angle 0
    EXPECT_EQ(bounds.maxU, 2.0);
    EXPECT_NEAR(bounds.minV, -2 * std::sin(0.5), 1e-15);
    SketchBounds2 clockwise;
    clockwise.add(SketchArcEntity{{}, {0, 0}, 1, std::numbers::pi, -std::numbers::pi});  // the upper half, backwards
    EXPECT_EQ(clockwise.maxV, 1.0);
    EXPECT_NEAR(clockwise.minV, 0.0, 1e-15);
    SketchBounds2 ellipse;
    ellipse.add(SketchEllipseEntity{{}, {0, 0}, {0, 1}, 3, 1, false, 0, 2 * std::numbers::pi});
    EXPECT_NEAR(ellipse.maxV, 3.0, 1e-12);
    EXPECT_NEAR(ellipse.minU, -1.0, 1e-3);
}

TEST(SketchEntityBounds, ArcsAddTheAxisExtremesTheyPass) {
    const double degree = std::numbers::pi / 180.0;
    const SketchBounds2 wraps = sketchEntityBounds({SketchArcEntity{{}, {0, 0}, 1, 350 * degree, 20 * degree, false}});
    EXPECT_EQ(wraps.maxU, 1.0);
    const SketchBounds2 inside = sketchEntityBounds({SketchArcEntity{{}, {0, 0}, 1, 10 * degree, 20 * degree, false}});
    EXPECT_EQ(inside.maxU, std::cos(10 * degree));
    EXPECT_EQ(inside.maxV, std::sin(30 * degree));
    // Clockwise from 100 to -10 degrees passes 90 and 0.
    const SketchBounds2 clockwise =
        sketchEntityBounds({SketchArcEntity{{}, {2, 3}, 1, 100 * degree, -110 * degree, false}});
    EXPECT_EQ(clockwise.maxU, 3.0);
    EXPECT_EQ(clockwise.maxV, 4.0);

    const SketchBounds2 box =
        sketchEntityBounds({SketchLineEntity{{}, {1, 2}, {-3, 5}, false}, SketchCircleEntity{{}, {10, 0}, 2, false},
                            SketchPointEntity{{}, {0, -7}, false}});
    EXPECT_EQ(box, (SketchBounds2{-3, -7, 12, 5, false}));
    EXPECT_TRUE(sketchEntityBounds({}).empty);
    // An ellipse by its samples: the quarter from 0 to pi/2 reaches both axes.
    const SketchBounds2 quarter =
        sketchEntityBounds({SketchEllipseEntity{{}, {0, 0}, {1, 0}, 3, 2, false, 0, std::numbers::pi / 2}});
    EXPECT_EQ(quarter.maxU, 3.0);
    EXPECT_NEAR(quarter.maxV, 2.0, 1e-15);
    EXPECT_NEAR(quarter.minU, 0.0, 1e-15);
}

}  // namespace
}  // namespace morvi::document

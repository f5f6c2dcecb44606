// The angle between vectors and the distance to a segment, against values
// worked out by hand.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>

#include "geometry/primitives/point3.h"
#include "geometry/primitives/segment_distance.h"
#include "geometry/primitives/vector_angle.h"

namespace morvi::geometry {
namespace {

TEST(VectorMeasuresTest, AngleBetweenVectors) {
    const struct {
        Vector3 a, b;
        double expected;
    } cases[] = {
        {{1, 0, 0}, {0, 2, 0}, std::numbers::pi / 2},
        {{1, 1, 0}, {3, 0, 0}, std::numbers::pi / 4},
        {{1, 0, 0}, {-5, 0, 0}, std::numbers::pi},
        {{2, 2, 2}, {1, 1, 1}, 0.0},
        // Either vector too short to have a direction.
        {{1e-16, 0, 0}, {0, 1, 0}, 0.0},
        {{0, 0, 0}, {0, 1, 0}, 0.0},
    };
    for (const auto& c : cases) EXPECT_NEAR(angleBetween(c.a, c.b), c.expected, 1e-15);
    // Rounding takes the cosine of some parallel pairs past 1; the clamp
    // keeps acos defined there.
    for (int k = 1; k < 200; ++k) {
        const Vector3 v(0.1 * k, 0.7 / k, 0.3 + k);
        EXPECT_LT(angleBetween(v, v * 3.0), 1e-7) << k;
    }
}

TEST(VectorMeasuresTest, DistanceToSegment) {
    const Point3 a(0, 0, 0);
    const Point3 b(4, 0, 0);
    EXPECT_DOUBLE_EQ(distanceToSegment({2, 3, 0}, a, b), 3.0) << "above the inside";
    EXPECT_DOUBLE_EQ(distanceToSegment({-3, 4, 0}, a, b), 5.0) << "beyond the start";
    EXPECT_DOUBLE_EQ(distanceToSegment({7, 0, 4}, a, b), 5.0) << "beyond the end";
    EXPECT_DOUBLE_EQ(distanceToSegment({1, 1, 1}, a, a), std::sqrt(3.0)) << "zero length";
    try {
        (void)distanceToSegment({1e308, 0, 0}, {-1e308, 0, 0}, b);
        ADD_FAILURE() << "no throw";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "Geometry coordinates must be finite");
    }
}

}  // namespace
}  // namespace morvi::geometry

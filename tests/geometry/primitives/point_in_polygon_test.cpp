#include "geometry/primitives/point_in_polygon.h"

#include <gtest/gtest.h>

#include <vector>

namespace morvi::geometry {
namespace {

TEST(PointInPolygon, FollowsTheEvenOddRuleWithHalfOpenEdges) {
    const std::vector<ParameterPoint2> square{{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    // A square with a square notch: the notch is outside.
    const std::vector<ParameterPoint2> notched{{0, 0}, {4, 0}, {4, 4}, {3, 4}, {3, 1}, {1, 1}, {1, 4}, {0, 4}};
    // Self-overlapping: the doubly wound middle counts as outside.
    const std::vector<ParameterPoint2> doubled{{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 1}, {3, 1}, {3, 3}, {1, 3}, {1, 0}};
    struct Case {
        const std::vector<ParameterPoint2>* polygon;
        ParameterPoint2 point;
        bool inside;
    };
    const Case cases[] = {
        {&square, {1, 1}, true},
        {&square, {3, 1}, false},
        {&square, {-1, 1}, false},
        // On the lower edge (y = 0 is not strictly above): inside; on the
        // upper edge: outside; on the right edge: outside, the left: inside.
        {&square, {1, 0}, true},
        {&square, {1, 2}, false},
        {&square, {2, 1}, false},
        {&square, {0, 1}, true},
        {&notched, {2, 2}, false},
        {&notched, {0.5, 2}, true},
        {&notched, {3.5, 3.5}, true},
        {&doubled, {2, 2}, false},
        {&doubled, {0.5, 2}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pointInPolygon(c.point, *c.polygon), c.inside) << c.point.u << ", " << c.point.v;
    EXPECT_FALSE(pointInPolygon({0, 0}, {}));
    EXPECT_FALSE(pointInPolygon({0, 0}, {{0, 0}}));
}

}  // namespace
}  // namespace morvi::geometry

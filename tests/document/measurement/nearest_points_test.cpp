#include "document/measurement/nearest_points.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace morvi::measurement {
namespace {

using geometry::Point3;

// Every pair, through the same exact pair routine: the trees may only skip
// pairs that cannot be nearer.
double bruteNearest(const std::vector<Simplex>& a, const std::vector<Simplex>& b) {
    double best = INFINITY;
    for (const Simplex& x : a)
        for (const Simplex& y : b) best = std::min(best, closestPoints(x, y).squaredDistance);
    return std::sqrt(best);
}

double bruteFarthest(const std::vector<Point3>& a, const std::vector<Point3>& b) {
    double best = 0.0;
    for (const Point3& x : a)
        for (const Point3& y : b) best = std::max(best, (x - y).length());
    return best;
}

std::vector<Simplex> randomSimplices(std::mt19937& rng, std::size_t n, double offset) {
    std::uniform_real_distribution<double> coordinate(-5.0, 5.0);
    std::uniform_int_distribution<int> count(1, 3);
    std::vector<Simplex> out;
    for (std::size_t i = 0; i < n; ++i) {
        Simplex s;
        s.count = static_cast<std::uint8_t>(count(rng));
        for (int k = 0; k < s.count; ++k)
            s.corners[k] = Point3(coordinate(rng) + offset, coordinate(rng), coordinate(rng) * 0.3);
        out.push_back(s);
    }
    return out;
}

TEST(NearestPoints, MatchesEveryPairOnRandomMixedSets) {
    std::mt19937 rng(89);
    for (const double offset : {0.0, 6.0, 20.0}) {
        for (const std::size_t n : {3u, 40u, 300u}) {
            const std::vector<Simplex> a = randomSimplices(rng, n, 0.0);
            const std::vector<Simplex> b = randomSimplices(rng, n + 7, offset);
            const PointPairDistance nearest = nearestPoints(a, b);
            EXPECT_NEAR(nearest.distance, bruteNearest(a, b), 1e-12) << offset << " " << n;
            // The reported points lie that far apart.
            EXPECT_NEAR((nearest.first - nearest.second).length(), nearest.distance, 1e-9);
            std::vector<Point3> pa, pb;
            for (const Simplex& s : a) pa.insert(pa.end(), s.corners, s.corners + s.count);
            for (const Simplex& s : b) pb.insert(pb.end(), s.corners, s.corners + s.count);
            const PointPairDistance farthest = farthestPoints(pa, pb);
            EXPECT_DOUBLE_EQ(farthest.distance, bruteFarthest(pa, pb));
            EXPECT_DOUBLE_EQ((farthest.first - farthest.second).length(), farthest.distance);
        }
    }
}

TEST(NearestPoints, PairRoutinesAgreeWithExactGeometry) {
    const Point3 t[3] = {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}};
    // A segment through the triangle meets it at the crossing point.
    const ClosestPair through = segmentTriangleClosest({1, 1, -1}, {1, 1, 3}, t);
    EXPECT_EQ(through.squaredDistance, 0.0);
    EXPECT_EQ(through.first, Point3(1, 1, 0));
    EXPECT_EQ(through.second, Point3(1, 1, 0));
    // In the triangle's plane it never crosses; its distance comes from the edges.
    EXPECT_FALSE(segmentCrossesTriangle({5, 5, 0}, {6, 6, 0}, t));
    EXPECT_NEAR(segmentTriangleClosest({3, 3, 0}, {6, 6, 0}, t).squaredDistance, 2.0, 1e-12);
    // Above the interior: the foot; beyond a vertex: the vertex.
    const ClosestPair above = pointTriangleClosest({1, 1, 5}, t);
    EXPECT_DOUBLE_EQ(above.squaredDistance, 25.0);
    EXPECT_EQ(above.second, Point3(1, 1, 0));
    EXPECT_EQ(closestPointOnTriangle({-1, -1, 0}, t[0], t[1], t[2]), Point3(0, 0, 0));
    // A zero-length segment against a point: its first point.
    EXPECT_EQ(closestPoints(segmentSimplex({2, 2, 2}, {2, 2, 2}), pointSimplex({0, 0, 0})).first, Point3(2, 2, 2));
    // Two crossing triangles touch.
    const Simplex flat = triangleSimplex({0, 0, 0}, {4, 0, 0}, {0, 4, 0});
    const Simplex standing = triangleSimplex({1, 1, -1}, {1, 1, 1}, {2, 2, 1});
    EXPECT_EQ(closestPoints(flat, standing).squaredDistance, 0.0);
}

TEST(NearestPoints, EmptySetsAndTreeShape) {
    EXPECT_EQ(nearestPoints({pointSimplex({1, 2, 3})}, {}).distance, 0.0);
    const PointPairDistance none = farthestPoints({}, {{1, 1, 1}});
    EXPECT_EQ(none.distance, 0.0);
    EXPECT_EQ(none.first, Point3(0, 0, 0));
    const PointPairDistance far = farthestPoints({{0, 0, 0}}, {{3, 4, 0}, {1, 0, 0}});
    EXPECT_EQ(far.distance, 5.0);
    EXPECT_EQ(far.second, Point3(3, 4, 0));
    std::vector<AxisBox> boxes;
    for (int i = 0; i < 8; ++i) boxes.push_back(AxisBox::of(pointSimplex({double(i), 0, 0})));
    EXPECT_TRUE(BoxTree::build(boxes).nodes.at(0).leaf());
    boxes.push_back(AxisBox::of(pointSimplex({9, 0, 0})));
    const BoxTree inner = BoxTree::build(boxes);
    EXPECT_FALSE(inner.nodes.at(0).leaf());
    EXPECT_TRUE(BoxTree::build({}).nodes.empty());
}

}  // namespace
}  // namespace morvi::measurement

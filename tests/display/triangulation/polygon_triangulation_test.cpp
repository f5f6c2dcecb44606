// Ear clipping, hole bridging, centroid fans and region fills, against a
// literal re-test-every-vertex ear clipper and exact coverage checks.

#include "display/triangulation/polygon_triangulation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <stdexcept>
#include <vector>

#include "display/tessellation/trimmed_face_triangulation.h"
#include "display/triangulation/constrained_triangulation.h"
#include "geometry/primitives/point3.h"
#include "tests/display/display_test_support.h"

namespace morvi::display {
namespace {

using testing::errorOf;
using testing::kPi;
using Triangles = std::vector<PolygonTriangle>;

// Every vertex re-tested after every clip: the plain form of the rule.
Triangles literalEarClip(const std::vector<Point2>& polygon) {
    std::vector<std::uint64_t> list(polygon.size());
    for (std::size_t k = 0; k < list.size(); ++k) list[k] = k;
    if (signedArea(polygon) < 0.0) std::reverse(list.begin(), list.end());
    const std::size_t count = list.size();
    bool convex = count > 3;
    for (std::size_t k = 0; k < count && convex; ++k) {
        convex = turn(polygon[list[(k + count - 1) % count]], polygon[list[k]], polygon[list[(k + 1) % count]]) > 1e-12;
    }
    Triangles result;
    if (convex) {
        for (std::size_t i = 1; i + 1 < count; ++i) result.push_back({list[0], list[i], list[i + 1]});
        return result;
    }
    while (list.size() > 3) {
        const std::size_t n = list.size();
        std::size_t best = n;
        double bestDiagonal = 0.0;
        for (std::size_t j = 0; j < n; ++j) {
            const Point2& a = polygon[list[(j + n - 1) % n]];
            const Point2& b = polygon[list[j]];
            const Point2& c = polygon[list[(j + 1) % n]];
            if (!(turn(a, b, c) > 1e-12)) continue;
            bool ear = true;
            for (std::size_t k = 0; k < n && ear; ++k) {
                if (k == j || k == (j + 1) % n || k == (j + n - 1) % n) continue;
                const Point2& q = polygon[list[k]];
                const auto near = [&q](const Point2& p) {
                    return std::abs(p.x - q.x) <= 1e-12 && std::abs(p.y - q.y) <= 1e-12;
                };
                if (near(a) || near(b) || near(c)) continue;
                ear = !(turn(a, b, q) >= -1e-12 && turn(b, c, q) >= -1e-12 && turn(c, a, q) >= -1e-12);
            }
            if (!ear) continue;
            const double d = (a.x - c.x) * (a.x - c.x) + (a.y - c.y) * (a.y - c.y);
            if (best == n || d < bestDiagonal) {
                best = j;
                bestDiagonal = d;
            }
        }
        if (best == n) throw std::invalid_argument("no ear");
        result.push_back({list[(best + n - 1) % n], list[best], list[(best + 1) % n]});
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(best));
    }
    result.push_back({list[0], list[1], list[2]});
    return result;
}

// A star with random radii: concave at about half of its points.
std::vector<Point2> randomStar(std::mt19937_64& random, std::size_t n) {
    std::uniform_real_distribution<double> radius(0.4, 1.0);
    std::vector<Point2> star;
    for (std::size_t k = 0; k < n; ++k) {
        const double angle = 2 * kPi * static_cast<double>(k) / static_cast<double>(n);
        const double r = radius(random);
        star.push_back({r * std::cos(angle), r * std::sin(angle)});
    }
    return star;
}

// Every polygon edge once, every triangle counter-clockwise, and the areas
// summing to the polygon's.
void expectCovers(const std::vector<Point2>& polygon, const Triangles& triangles) {
    std::map<std::pair<std::uint64_t, std::uint64_t>, int> directed;
    double area = 0.0;
    for (const PolygonTriangle& t : triangles) {
        const double twice = turn(polygon[t[0]], polygon[t[1]], polygon[t[2]]);
        EXPECT_GE(twice, 0.0);
        area += 0.5 * twice;
        for (int k = 0; k < 3; ++k) ++directed[{t[k], t[(k + 1) % 3]}];
    }
    const std::size_t n = polygon.size();
    const bool counterClockwise = signedArea(polygon) > 0.0;
    for (std::size_t k = 0; k < n; ++k) {
        const std::uint64_t a = counterClockwise ? k : (k + 1) % n;
        const std::uint64_t b = counterClockwise ? (k + 1) % n : k;
        EXPECT_EQ((directed[{a, b}]), 1) << k;
    }
    EXPECT_NEAR(area, std::abs(signedArea(polygon)), 1e-9 * std::abs(signedArea(polygon)));
    EXPECT_EQ(triangles.size(), n - 2);
}

TEST(EarClipTest, MatchesTheLiteralRuleOnConcavePolygons) {
    std::mt19937_64 random(7);
    for (std::size_t n : {5u, 12u, 40u, 200u, 700u}) {
        for (int round = 0; round < 4; ++round) {
            std::vector<Point2> star = randomStar(random, n);
            if (round % 2 == 1) std::reverse(star.begin(), star.end());
            const Triangles fast = earClipTriangles(star);
            EXPECT_EQ(fast, literalEarClip(star)) << n;
            expectCovers(star, fast);
            // The constrained triangulation of the same polygon covers it too.
            const ConstrainedTriangulation cdt({star});
            EXPECT_TRUE(triangulationCoversLoops(cdt, {star}));
        }
    }
}

TEST(EarClipTest, SmallCasesFollowTheRule) {
    const std::vector<Point2> pentagon{{1, 0}, {0.3, 0.95}, {-0.8, 0.6}, {-0.8, -0.6}, {0.3, -0.95}};
    EXPECT_EQ(earClipTriangles(pentagon), (Triangles{{0, 1, 2}, {0, 2, 3}, {0, 3, 4}}));
    // Clockwise: the same triangles up to corner order.
    const std::vector<Point2> clockwise(pentagon.rbegin(), pentagon.rend());
    EXPECT_EQ(earClipTriangles(clockwise), (Triangles{{4, 3, 2}, {4, 2, 1}, {4, 1, 0}}));
    EXPECT_EQ(earClipTriangles({{0, 0}, {1, 0}, {2, 0}}), (Triangles{{0, 1, 2}}));
    const std::vector<Point2> threeCollinear{{0, 0}, {1, 0}, {2, 0}, {1, 1}};
    expectCovers(threeCollinear, earClipTriangles(threeCollinear));
    // An L: the ears at positions 2 and 4 share the shortest diagonal
    // (sqrt 2, against sqrt 5 at 1 and 5); the lower position goes first.
    const std::vector<Point2> ell{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    EXPECT_EQ(earClipTriangles(ell).front(), (PolygonTriangle{1, 2, 3}));
    EXPECT_EQ(errorOf([] { (void)earClipTriangles({{0, 0}, {1, 0}}); }),
              "Display polygon has fewer than three vertices");
    EXPECT_EQ(errorOf([] { (void)triangulatePolygon({{0, 0}, {1, 0}}); }),
              "Display polygon has fewer than three vertices");
}

TEST(PolygonRegionTest, OctagonFansAroundItsCentroid) {
    std::vector<Point2> octagon;
    std::vector<geometry::Point3> points;
    for (int k = 0; k < 8; ++k) {
        octagon.push_back({std::cos(k * kPi / 4), std::sin(k * kPi / 4)});
        points.emplace_back(octagon.back().x, octagon.back().y, 1.0);
    }
    const auto fan = fanFromCentroid(octagon, points);
    ASSERT_TRUE(fan.has_value());
    EXPECT_EQ(fan->size(), 8u);
    EXPECT_EQ(fan->back(), (PolygonTriangle{7, 0, 8}));
    ASSERT_EQ(points.size(), 9u);
    EXPECT_NEAR(points[8].x(), 0.0, 1e-15);
    EXPECT_EQ(points[8].z(), 1.0);
    std::vector<Point2> square{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    std::vector<geometry::Point3> squarePoints(4, geometry::Point3(0, 0, 0));
    EXPECT_FALSE(fanFromCentroid(square, squarePoints).has_value());
    EXPECT_EQ(square.size(), 4u);
}

TEST(PolygonRegionTest, RegionWithAHoleIndexesTheHoleAfterTheOuterLoop) {
    const std::vector<std::vector<Point2>> region{{{0, 0}, {4, 0}, {4, 4}, {0, 4}},
                                                  {{1, 1}, {1, 3}, {3, 3}, {3, 1}}};
    const Triangles triangles = triangulatePlanarRegion(region);
    ASSERT_EQ(triangles.size(), 8u);
    std::vector<Point2> all = region[0];
    all.insert(all.end(), region[1].begin(), region[1].end());
    double area = 0.0;
    bool usesHole = false;
    for (const PolygonTriangle& t : triangles) {
        area += 0.5 * turn(all[t[0]], all[t[1]], all[t[2]]);
        usesHole = usesHole || std::max({t[0], t[1], t[2]}) >= 4;
    }
    EXPECT_TRUE(usesHole);
    EXPECT_NEAR(area, 12.0, 1e-12);
    EXPECT_TRUE(triangulatePlanarRegion({{{0, 0}, {1, 0}}}).empty());
    EXPECT_TRUE(triangulatePlanarRegion({}).empty());
    // Crossing loops: no fill rather than a throw.
    EXPECT_TRUE(triangulatePlanarRegion({{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{3, 3}, {5, 3}, {5, 5}}}).empty());
}

// Bridging: the hole joins the outer polygon twice over its bridge, and
// ear clipping the merged polygon covers the ring.
TEST(PolygonRegionTest, BridgedHoleTakesTheShortestVisibleBridge) {
    std::vector<Point2> outer{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    std::vector<std::uint64_t> numbers{0, 1, 2, 3};
    const std::vector<Point2> hole{{4, 4}, {4, 6}, {6, 6}, {6, 5}};
    bridgeHoles(outer, numbers, hole, {4, 5, 6, 7}, {});
    // The rightmost point (6, 5) bridges to (10, 0) and (10, 10) at equal
    // length; the earlier vertex wins.
    ASSERT_EQ(outer.size(), 10u);
    EXPECT_EQ(numbers, (std::vector<std::uint64_t>{0, 1, 7, 4, 5, 6, 7, 1, 2, 3}));
    const Triangles triangles = earClipTriangles(outer);
    double area = 0.0;
    for (const PolygonTriangle& t : triangles) area += 0.5 * turn(outer[t[0]], outer[t[1]], outer[t[2]]);
    EXPECT_NEAR(area, 100.0 - 3.0, 1e-12);
    // A hole that only sees through another pending hole has no bridge.
    std::vector<Point2> box{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    std::vector<std::uint64_t> boxNumbers{0, 1, 2, 3};
    const std::vector<Point2> inner{{4, 4}, {4, 6}, {6, 6}, {6, 4}};
    const std::vector<Point2> wall{{1, 1}, {9, 1}, {9, 9}, {1, 9}};
    EXPECT_EQ(errorOf([&] { bridgeHoles(box, boxNumbers, inner, {4, 5, 6, 7}, {wall}); }),
              "Planar display hole has no visible bridge");
}

TEST(PolygonPredicateTest, TouchingCountsAsMeeting) {
    EXPECT_TRUE(segmentsIntersect({0, 0}, {2, 2}, {0, 2}, {2, 0}));
    EXPECT_TRUE(segmentsIntersect({0, 0}, {2, 0}, {1, 0}, {1, 5}));
    EXPECT_FALSE(segmentsIntersect({0, 0}, {2, 0}, {3, 0}, {4, 0}));
    EXPECT_FALSE(segmentsIntersect({0, 0}, {1, 1}, {0, 1}, {0.4, 0.6 + 1e-6}));
    EXPECT_TRUE(pointInPolygon({0.5, 0.5}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
    EXPECT_FALSE(pointInPolygon({1.5, 0.5}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
    EXPECT_FALSE(pointInPolygon({0, 0}, {}));
}

}  // namespace
}  // namespace morvi::display

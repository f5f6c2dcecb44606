// Section outlines and caps from display triangles: squares and rings
// covered exactly once, faces lying in the plane left to themselves, and the
// inside test's grid kept within memory on long diagonal walls.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "tests/viewport/support/render_mesh_fixtures.h"
#include "viewport/section_caps.h"
#include "viewport/section_plane.h"

namespace morvi::viewport {
namespace {

using test::boxMesh;
using test::tubeMesh;

SectionPlane planeThrough(const Vec3& point, const Vec3& normal) {
    SectionPlane plane;
    plane.mode = 2;
    plane.point = point;
    plane.normal = normalized(normal);
    return plane;
}

double capArea(const std::vector<RenderTriangle>& caps) {
    double area = 0.0;
    for (const RenderTriangle& t : caps) area += cross(t.positions[1] - t.positions[0], t.positions[2] - t.positions[0]).length() / 2;
    return area;
}

// How many caps hold the point (all in the plane z = h).
int capsCovering(const std::vector<RenderTriangle>& caps, double x, double y) {
    int count = 0;
    for (const RenderTriangle& t : caps) {
        const auto& p = t.positions;
        const double e0 = (p[1].x - p[0].x) * (y - p[0].y) - (p[1].y - p[0].y) * (x - p[0].x);
        const double e1 = (p[2].x - p[1].x) * (y - p[1].y) - (p[2].y - p[1].y) * (x - p[1].x);
        const double e2 = (p[0].x - p[2].x) * (y - p[2].y) - (p[0].y - p[2].y) * (x - p[2].x);
        if ((e0 > 0 && e1 > 0 && e2 > 0) || (e0 < 0 && e1 < 0 && e2 < 0)) ++count;
    }
    return count;
}

TEST(SectionCaps, CubeCutThroughItsMiddleIsCappedExactlyOnce) {
    const RenderDocumentMesh cube = boxMesh({0, 0, 0}, {2, 3, 4}, 1);
    const SectionPlane plane = planeThrough({0, 0, 1.5}, {0, 0, 1});
    const auto segments = sectionSegments(cube, plane);
    // Each side face's two triangles give one piece each (the diagonal
    // splits it), so the square's 4 sides come as 8 pieces.
    double perimeter = 0.0;
    for (const SectionSegment& s : segments) {
        EXPECT_NEAR(s.start.z, 1.5, 1e-15);
        EXPECT_NEAR(s.end.z, 1.5, 1e-15);
        perimeter += (s.end - s.start).length();
    }
    EXPECT_NEAR(perimeter, 10.0, 1e-12);
    const auto caps = sectionCapTriangles(cube, plane, segments);
    ASSERT_FALSE(caps.empty());
    EXPECT_NEAR(capArea(caps), 6.0, 1e-9);
    for (const RenderTriangle& cap : caps) {
        EXPECT_EQ(cap.normals[0], (Vec3{0, 0, 1}));
        EXPECT_EQ(cap.face, FaceId());
        EXPECT_EQ(cap.body, cube.body);
        EXPECT_EQ(cap.material.colour, (Vec3{1, 1, 1}));
    }
    std::mt19937_64 random(3);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < 400; ++i) {
        const double x = unit(random) * 2;
        const double y = unit(random) * 3;
        EXPECT_EQ(capsCovering(caps, x, y), 1) << x << ", " << y;
        EXPECT_EQ(capsCovering(caps, 2 + x, y), 0);
    }
}

TEST(SectionCaps, TiltedPlaneThroughACubeCoversItsSection) {
    // The plane x + z = 2 through the 2-cube cuts a 2 x 2 sqrt 2 rectangle.
    const RenderDocumentMesh cube = boxMesh({0, 0, 0}, {2, 2, 2}, 1);
    const SectionPlane plane = planeThrough({1, 0, 1}, {1, 0, 1});
    const auto caps = sectionCapTriangles(cube, plane, sectionSegments(cube, plane));
    EXPECT_NEAR(capArea(caps), 4.0 * std::sqrt(2.0), 1e-9);
}

TEST(SectionCaps, TubeCutAcrossIsARing) {
    const int sides = 48;
    const RenderDocumentMesh tube = tubeMesh(2.0, 1.0, -3, 5, sides, 1);
    const SectionPlane plane = planeThrough({0, 0, 0.5}, {0, 0, 1});
    const auto caps = sectionCapTriangles(tube, plane, sectionSegments(tube, plane));
    // The polygons' own areas: n/2 sin(2 pi / n) r^2.
    const double ring = sides / 2.0 * std::sin(2 * std::numbers::pi / sides) * (4.0 - 1.0);
    EXPECT_NEAR(capArea(caps), ring, 1e-9);
    EXPECT_EQ(capsCovering(caps, 0.0, 0.1), 0) << "the hole";
    EXPECT_EQ(capsCovering(caps, 1.5, 0.1), 1);
}

TEST(SectionCaps, FaceInThePlaneGivesItsOutlineButNoCap) {
    const RenderDocumentMesh cube = boxMesh({0, 0, 0}, {1, 1, 1}, 1);
    const SectionPlane top = planeThrough({0, 0, 1}, {0, 0, 1});
    const auto segments = sectionSegments(cube, top);
    // The top face's four boundary edges (count 1), again from the side
    // triangles that touch the plane along them; never its diagonal.
    ASSERT_EQ(segments.size(), 8u);
    for (const SectionSegment& s : segments) {
        EXPECT_NEAR((s.end - s.start).length(), 1.0, 1e-15);
        const Vec3 mid = (s.start + s.end) * 0.5;
        EXPECT_TRUE(mid.x == 0 || mid.x == 1 || mid.y == 0 || mid.y == 1) << mid.x << ", " << mid.y;
    }
    EXPECT_TRUE(sectionCapTriangles(cube, top, segments).empty());
}

TEST(SectionCaps, TouchingAndTooFewSegmentsGiveNothing) {
    const RenderDocumentMesh cube = boxMesh({0, 0, 0}, {1, 1, 1}, 1);
    // Only the corner (1, 1, 1) touches the plane x + y + z = 3.
    const SectionPlane corner = planeThrough({1, 1, 1}, {1, 1, 1});
    EXPECT_TRUE(sectionSegments(cube, corner).empty());
    const SectionPlane middle = planeThrough({0, 0, 0.5}, {0, 0, 1});
    auto segments = sectionSegments(cube, middle);
    segments.resize(2);
    EXPECT_TRUE(sectionCapTriangles(cube, middle, segments).empty());
    // A plane missing the mesh gives no segment at all.
    EXPECT_TRUE(sectionSegments(cube, planeThrough({0, 0, 7}, {0, 0, 1})).empty());
}

TEST(SectionCaps, InsideGridStaysWithinMemoryOnALeaningTubeBundle) {
    const RenderDocumentMesh bundle = test::leaningTubeBundle(40, 250);
    // 40,000 wall triangles and as many in the far-away end rings.
    ASSERT_EQ(bundle.triangles.size(), 80000u);
    const Vec3 normal{0, 0, 1};
    const Vec3 direction = normalized(normal + Vec3{0, 1, 0} * 0.1732050807568877 + Vec3{-1, 0, 0} * 0.0977197537924274);
    SectionCapInsideTest test(bundle, {0, 0, 0}, {0, 1, 0}, {-1, 0, 0}, direction, 1e-4, {});
    // In plane coordinates (x', y') = (y, -x): a wall of the first tube, its
    // hole, and the gap between two tubes.
    EXPECT_TRUE(test.inside(0.0, -0.3));
    EXPECT_FALSE(test.inside(0.0, 0.0));
    EXPECT_FALSE(test.inside(0.5, -0.5));
    EXPECT_TRUE(test.inside(1.0, -1.3));
    EXPECT_LE(test.gridEntries(), 16u * bundle.triangles.size() + 512u * 513u);
    EXPECT_TRUE(test.gridDeclined());

    // A short upright tube keeps its grid and gives the same answers through it.
    const RenderDocumentMesh upright = tubeMesh(0.4, 0.2, -0.2, 0.2, 24, 2);
    SectionCapInsideTest gridded(upright, {0, 0, 0}, {0, 1, 0}, {-1, 0, 0}, direction, 1e-6, {});
    EXPECT_TRUE(gridded.inside(0.0, -0.3));
    EXPECT_FALSE(gridded.inside(0.0, 0.0));
    EXPECT_FALSE(gridded.gridDeclined());
    EXPECT_GT(gridded.gridEntries(), 0u);
}

}  // namespace
}  // namespace morvi::viewport

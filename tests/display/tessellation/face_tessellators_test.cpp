// The per-face tessellators called directly: the adaptive trimmed-face
// triangulation, the spherical refinement of flat triangulations, and the
// planar path of prisms with holes through the driver.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "display/tessellation/body_tessellation.h"
#include "display/tessellation/display_mesh.h"
#include "display/tessellation/spherical_refinement.h"
#include "display/tessellation/tessellation_settings.h"
#include "display/tessellation/trimmed_face_triangulation.h"
#include "geometry/primitives/axis_placement3.h"
#include "geometry/surfaces/cylindrical_surface.h"
#include "geometry/surfaces/spherical_surface.h"
#include "tests/display/display_test_support.h"
#include "tests/display/tessellation/mesh_checks.h"
#include "tests/topology/support/planar_solid_fixtures.h"
#include "topology/brep/brep.h"

namespace morvi::display {
namespace {

using geometry::Point3;
using testing::errorOf;
using testing::kPi;

const geometry::AxisPlacement3 kWorld(Point3(0, 0, 0), geometry::Direction3(0, 0, 1), geometry::Direction3(1, 0, 0));
const DisplayFaceId kFace(5, 9);

geometry::CylindricalSurface unitCylinder() {
    return geometry::CylindricalSurface(geometry::SurfaceId(5, 1), kWorld, 2.0, {{0.0, 2 * kPi}, {0.0, 3.0}});
}

struct LiftedPatch {
    ParameterLoops parameters;
    PointLoops points;
};

// A (u, v) rectangle of the cylinder, its sides sampled at perSide points
// each (24 keep the chords of a 3-radian side on r = 2 within 0.01).
LiftedPatch cylinderPatch(const geometry::CylindricalSurface& cylinder, double u0, double u1, double v0, double v1,
                          int perSide) {
    LiftedPatch patch{{{}}, {{}}};
    const Point2 corners[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    for (int side = 0; side < 4; ++side) {
        for (int k = 0; k < perSide; ++k) {
            const double t = static_cast<double>(k) / perSide;
            const Point2& a = corners[side];
            const Point2& b = corners[(side + 1) % 4];
            const Point2 p{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
            patch.parameters[0].push_back(p);
            patch.points[0].push_back(cylinder.evaluatePeriodic(p.x, p.y).point);
        }
    }
    return patch;
}

TEST(TrimmedFaceTriangulationTest, RefinesWithinTolerancesAndKeepsTheLoopPoints) {
    const auto cylinder = unitCylinder();
    const LiftedPatch patch = cylinderPatch(cylinder, 0.0, 3.0, 0.0, 3.0, 24);
    const TessellationTolerances tolerances{0.01, 0.2};
    for (const bool orientation : {true, false}) {
        DisplayMesh mesh;
        ASSERT_TRUE(triangulateTrimmedFace(cylinder, kFace, orientation, patch.parameters, patch.points, tolerances,
                                           {}, mesh));
        // Every loop point is a vertex, bit for bit.
        for (const Point3& p : patch.points[0]) {
            EXPECT_TRUE(std::any_of(mesh.vertices.begin(), mesh.vertices.end(),
                                    [&p](const DisplayVertex& v) { return v.position == p; }));
        }
        double area = 0.0;
        for (const DisplayTriangle& t : mesh.triangles) {
            EXPECT_EQ(t.face, kFace);
            const Point3& a = mesh.vertices[t.a].position;
            const geometry::Vector3 n =
                geometry::cross(mesh.vertices[t.b].position - a, mesh.vertices[t.c].position - a);
            area += 0.5 * n.length();
            const Point3 centroid =
                a + ((mesh.vertices[t.b].position - a) + (mesh.vertices[t.c].position - a)) * (1.0 / 3.0);
            EXPECT_LE(std::abs(cylinder.signedDistance(centroid)), tolerances.chord);
            // Wound about the outward normal: the radial one, or its reverse.
            const geometry::Vector3 radial(centroid.x(), centroid.y(), 0.0);
            EXPECT_EQ(geometry::dot(n, radial) > 0.0, orientation);
            EXPECT_EQ(geometry::dot(mesh.vertices[t.a].normal, radial) > 0.0, orientation);
        }
        // Area of the patch: r x du x dv = 2 x 3 x 3, less the chords' loss.
        EXPECT_NEAR(area, 18.0, 18.0 * tolerances.chord);
        EXPECT_EQ(testing::trianglesAgainstNormals(mesh), 0u);
    }
}

TEST(TrimmedFaceTriangulationTest, DeclinesWithoutTouchingTheMesh) {
    const auto cylinder = unitCylinder();
    const LiftedPatch patch = cylinderPatch(cylinder, 0.0, 3.0, 0.0, 3.0, 24);
    const TessellationTolerances tolerances{0.01, 0.2};
    DisplayMesh mesh;
    // A hole listed first: the region's area is negative.
    const ParameterLoops holeFirst{cylinderPatch(cylinder, 1.0, 2.0, 1.0, 2.0, 2).parameters[0], patch.parameters[0]};
    const PointLoops holeFirstPoints{cylinderPatch(cylinder, 1.0, 2.0, 1.0, 2.0, 2).points[0], patch.points[0]};
    EXPECT_FALSE(triangulateTrimmedFace(cylinder, kFace, true, holeFirst, holeFirstPoints, tolerances, {}, mesh));
    // Two points of a loop on one point.
    LiftedPatch twice = patch;
    twice.parameters[0].push_back(twice.parameters[0][3]);
    twice.points[0].push_back(twice.points[0][3]);
    EXPECT_FALSE(triangulateTrimmedFace(cylinder, kFace, true, twice.parameters, twice.points, tolerances, {}, mesh));
    // No vertex left: the face budget is 0.
    TessellationLimits none;
    none.maxVertices = 0;
    EXPECT_FALSE(triangulateTrimmedFace(cylinder, kFace, true, patch.parameters, patch.points, tolerances, none, mesh));
    EXPECT_TRUE(mesh.vertices.empty());
    EXPECT_TRUE(mesh.triangles.empty());
}

TEST(TrimmedFaceTriangulationTest, LimitsAreReachedExactly) {
    const auto cylinder = unitCylinder();
    const LiftedPatch patch = cylinderPatch(cylinder, 0.0, 3.0, 0.0, 3.0, 24);
    const TessellationTolerances tolerances{0.01, 0.2};
    DisplayMesh reference;
    ASSERT_TRUE(
        triangulateTrimmedFace(cylinder, kFace, true, patch.parameters, patch.points, tolerances, {}, reference));
    TessellationLimits exact;
    exact.maxVertices = reference.vertices.size();
    exact.maxTriangles = reference.triangles.size();
    DisplayMesh mesh;
    EXPECT_TRUE(triangulateTrimmedFace(cylinder, kFace, true, patch.parameters, patch.points, tolerances, exact, mesh));
    EXPECT_EQ(mesh.triangles.size(), reference.triangles.size());
    TessellationLimits short1 = exact;
    --short1.maxTriangles;
    DisplayMesh other;
    EXPECT_EQ(errorOf([&] {
                  (void)triangulateTrimmedFace(cylinder, kFace, true, patch.parameters, patch.points, tolerances,
                                               short1, other);
              }),
              "Trimmed spline triangle limit exceeded");
    EXPECT_TRUE(other.vertices.empty());
}

geometry::SphericalSurface sphereOf(double radius) {
    return geometry::SphericalSurface(geometry::SurfaceId(5, 2), kWorld, radius, {{0.0, 2 * kPi}, {-kPi / 2, kPi / 2}});
}

// One boundary triangle of a small cap: only a centroid split can refine it.
// Its centroid lies 0.083 inside the unit sphere; after one split the three
// centroids lie 0.051, 0.044 and 0.044 inside and the new edges' midpoints
// about 0.02.
SphericalTriangulation capTriangle(const geometry::SphericalSurface& sphere) {
    SphericalTriangulation flat;
    for (const Point2 p : {Point2{0.0, 0.3}, Point2{0.8, 0.3}, Point2{0.4, 0.9}}) {
        flat.parameters.push_back(p);
        flat.points.push_back(sphericalPoint(sphere, p, true));
    }
    flat.triangles.push_back({0, 1, 2});
    return flat;
}

TEST(SphericalRefinementTest, CapTriangleSplitsAtItsCentroidOntoTheSphere) {
    const auto sphere = sphereOf(1.0);
    const SphericalTriangulation refined =
        refineSphericalTriangulation(sphere, capTriangle(sphere), true, 0.06, 100, 100);
    ASSERT_EQ(refined.points.size(), 4u);
    ASSERT_EQ(refined.triangles.size(), 3u);
    EXPECT_NEAR(std::abs(sphere.signedDistance(refined.points[3])), 0.0, 1e-15);
    // Within the chord already: unchanged.
    const SphericalTriangulation kept =
        refineSphericalTriangulation(sphere, capTriangle(sphere), true, 0.1, 100, 100);
    EXPECT_EQ(kept.triangles.size(), 1u);
    // Wound against the normals: the second and third corners swap.
    SphericalTriangulation reversed = capTriangle(sphere);
    reversed.triangles[0] = {0, 2, 1};
    EXPECT_EQ(refineSphericalTriangulation(sphere, reversed, true, 0.1, 100, 100).triangles[0],
              (PolygonTriangle{0, 1, 2}));
}

TEST(SphericalRefinementTest, SharedInteriorEdgeSplitsOnceAndBudgetsHold) {
    const auto sphere = sphereOf(1.0);
    // A quadrilateral at the equator in two triangles; the diagonal is the
    // only interior edge. Its sides (0.2 rad, sagitta 0.005) are within the
    // chord, its diagonal (0.28 rad, sagitta 0.01) is not.
    SphericalTriangulation quad;
    for (const Point2 p : {Point2{0.0, -0.1}, Point2{0.2, -0.1}, Point2{0.2, 0.1}, Point2{0.0, 0.1}}) {
        quad.parameters.push_back(p);
        quad.points.push_back(sphericalPoint(sphere, p, true));
    }
    quad.triangles = {{0, 1, 2}, {0, 2, 3}};
    const SphericalTriangulation refined = refineSphericalTriangulation(sphere, quad, true, 0.006, 1000, 1000);
    ASSERT_GT(refined.points.size(), 4u);
    // The diagonal's midpoint is vertex 4, shared by all four triangles
    // of the first pass.
    EXPECT_EQ(std::count_if(refined.triangles.begin(), refined.triangles.end(),
                            [](const PolygonTriangle& t) { return t[0] == 4 || t[1] == 4 || t[2] == 4; }),
              4);
    for (const PolygonTriangle& t : refined.triangles) {
        const Point3& a = refined.points[t[0]];
        const Point3 centroid = a + ((refined.points[t[1]] - a) + (refined.points[t[2]] - a)) * (1.0 / 3.0);
        EXPECT_LE(std::abs(sphere.signedDistance(centroid)), 0.006);
    }
    // The first split after one pass: the diagonal's midpoint, used by both.
    EXPECT_EQ(errorOf([&] { (void)refineSphericalTriangulation(sphere, quad, true, 0.006, 4, 1000); }),
              "Spherical tessellation vertex limit exceeded");
    EXPECT_EQ(errorOf([&] { (void)refineSphericalTriangulation(sphere, quad, true, 0.006, 3, 1000); }),
              "Spherical tessellation limit exceeded");
    SphericalTriangulation uneven = quad;
    uneven.points.pop_back();
    EXPECT_EQ(errorOf([&] { (void)refineSphericalTriangulation(sphere, uneven, true, 0.05, 0, 0); }),
              "Spherical tessellation parameter and point counts disagree");
}

// A plate with holes takes the constrained triangulation; its mesh closes
// and its volume is exact.
TEST(PlanarFaceTest, PlateWithHolesClosesWithItsExactVolume) {
    namespace fixtures = topology::testing;
    const std::vector<fixtures::XY> outline{{0, 0}, {10, 0}, {10, 6}, {0, 6}};
    std::vector<std::vector<fixtures::XY>> holes;
    for (int k = 0; k < 4; ++k) holes.push_back(fixtures::squareHole(0.5, 1.5 + 2.3 * k, 3.0));
    const auto plate = fixtures::makePrism(41, outline, 0.0, 1.0, holes);
    const DisplayMesh mesh = tessellateBrep(*plate.brep, {0.01, 0.2}, {}).at(0);
    EXPECT_EQ(testing::unpairedEdges(mesh), 0u);
    EXPECT_EQ(testing::trianglesAgainstNormals(mesh), 0u);
    EXPECT_NEAR(testing::meshVolume(mesh), 60.0 - 4.0, 1e-9);
    testing::writeMeshStl(mesh, "plate_with_holes");
    // A regular octagonal prism: each cap is a fan around its centre.
    const auto octagon = fixtures::makePrism(42, fixtures::regularPolygon(8, 2.0), 0.0, 1.0);
    const DisplayMesh octagonMesh = tessellateBrep(*octagon.brep, {0.01, 0.2}, {}).at(0);
    EXPECT_EQ(octagonMesh.triangles.size(), 8u * 2 + 8u * 2);
    EXPECT_EQ(testing::unpairedEdges(octagonMesh), 0u);
}

}  // namespace
}  // namespace morvi::display

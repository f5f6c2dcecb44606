// Spline faces on a parameter rectangle: the refined grid zipped to the
// boundary samples, measured against the reference library's projection.

#include "display/tessellation/spline_rectangle_tessellation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "display/tessellation/tessellation_settings.h"
#include "geometry/surfaces/bspline_surface.h"
#include "geometry/surfaces/surface_evaluation.h"
#include "tests/display/display_test_support.h"
#include "tests/display/tessellation/reference_bezier_patch.h"
#include "tests/display/tessellation/mesh_checks.h"

#if MORVI_TEST_WITH_OCCT
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <Geom_BSplineSurface.hxx>
#endif

namespace morvi::display {
namespace {

using geometry::Point3;
using testing::errorOf;

const DisplayFaceId kPatchFace(6, 3);

// A bump in the middle; edgeBow bends the two sides along u as well.
geometry::BSplineSurface bicubic(double bump, double edgeBow = 0.0) {
    geometry::ControlNet net;
    for (int i = 0; i < 4; ++i) {
        std::vector<Point3> row;
        for (int j = 0; j < 4; ++j) {
            const bool middleU = i == 1 || i == 2;
            const double z = (middleU && (j == 1 || j == 2) ? bump : 0.1 * i * (3 - j)) + (middleU ? edgeBow : 0.0);
            row.push_back({3.0 * i, 2.0 * j, z});
        }
        net.push_back(row);
    }
    return geometry::BSplineSurface({6, 1}, 3, 3, net, {0.0, 1.0}, {4, 4}, {0.0, 1.0}, {4, 4}, false, false, false,
                                    false);
}

// perSide samples along each side, counter-clockwise from (0, 0), in the
// order given (the tessellator sorts them).
std::vector<PatchBoundarySample> sideSamples(const geometry::BSplineSurface& surface, int perSide) {
    std::vector<PatchBoundarySample> samples;
    const double corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int side = 0; side < 4; ++side) {
        for (int k = 0; k < perSide; ++k) {
            const double t = static_cast<double>(k) / perSide;
            const double u = corners[side][0] + t * (corners[(side + 1) % 4][0] - corners[side][0]);
            const double v = corners[side][1] + t * (corners[(side + 1) % 4][1] - corners[side][1]);
            samples.push_back({u, v, surface.derivatives(u, v).point});
        }
    }
    return samples;
}

// Undirected edges used by one triangle only.
std::vector<std::pair<Point3, Point3>> openEdges(const DisplayMesh& mesh) {
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> uses;
    for (const DisplayTriangle& t : mesh.triangles) {
        const std::uint32_t v[3] = {t.a, t.b, t.c};
        for (int k = 0; k < 3; ++k) ++uses[{std::min(v[k], v[(k + 1) % 3]), std::max(v[k], v[(k + 1) % 3])}];
    }
    std::vector<std::pair<Point3, Point3>> open;
    for (const auto& [edge, count] : uses) {
        if (count == 1) open.push_back({mesh.vertices[edge.first].position, mesh.vertices[edge.second].position});
    }
    return open;
}

TEST(SplineRectangleTest, GridMeetsTheTolerancesAndEndsOnTheGivenSamples) {
    const geometry::BSplineSurface surface = bicubic(2.5);
    const std::vector<PatchBoundarySample> samples = sideSamples(surface, 40);
    const std::vector<Point3> noLoop;
    const TessellationTolerances tolerances{0.01, 0.15};
    DisplayMesh mesh;
    tessellateSplineRectangle(surface,
                              {kPatchFace, true, noLoop, samples, surface.domain(), tolerances, {}, mesh});
    ASSERT_FALSE(mesh.triangles.empty());
    EXPECT_EQ(testing::trianglesAgainstNormals(mesh), 0u);
    // The open boundary is exactly the 160 sample chords.
    EXPECT_EQ(openEdges(mesh).size(), samples.size());
    testing::writeMeshStl(mesh, "spline_rectangle");
#if MORVI_TEST_WITH_OCCT
    const Handle(Geom_BSplineSurface) reference = testing::referenceBezierPatch(surface);
    const auto distance = [&reference](const Point3& p) {
        GeomAPI_ProjectPointOnSurf projection(gp_Pnt(p.x(), p.y(), p.z()), reference);
        return projection.NbPoints() > 0 ? projection.LowerDistance() : 1e9;
    };
    double vertexDistance = 0.0;
    double chordDistance = 0.0;
    for (const DisplayVertex& vertex : mesh.vertices) vertexDistance = std::max(vertexDistance, distance(vertex.position));
    for (const DisplayTriangle& t : mesh.triangles) {
        const Point3& a = mesh.vertices[t.a].position;
        const Point3& b = mesh.vertices[t.b].position;
        const Point3& c = mesh.vertices[t.c].position;
        chordDistance = std::max({chordDistance, distance(a + ((b - a) + (c - a)) * (1.0 / 3.0)),
                                  distance(a + (b - a) * 0.5), distance(b + (c - b) * 0.5), distance(c + (a - c) * 0.5)});
    }
    EXPECT_LE(vertexDistance, 1e-9 * 10.0);
    EXPECT_LE(chordDistance, tolerances.chord);
#endif
    // Against the face's sense: the same vertices with reversed normals and
    // windings.
    DisplayMesh flipped;
    tessellateSplineRectangle(surface,
                              {kPatchFace, false, noLoop, samples, surface.domain(), tolerances, {}, flipped});
    ASSERT_EQ(flipped.vertices.size(), mesh.vertices.size());
    ASSERT_EQ(flipped.triangles.size(), mesh.triangles.size());
    EXPECT_EQ(flipped.vertices[7].position, mesh.vertices[7].position);
    EXPECT_NEAR(flipped.vertices[7].normal.z(), -mesh.vertices[7].normal.z(), 1e-15);
    EXPECT_EQ(flipped.triangles[3].b, mesh.triangles[3].c);
}

TEST(SplineRectangleTest, FlatPatchIsOneInteriorVertexFannedToItsBoundary) {
    geometry::ControlNet net;
    for (int i = 0; i < 4; ++i) {
        std::vector<Point3> row;
        for (int j = 0; j < 4; ++j) row.push_back({1.0 * i, 1.0 * j, 0.0});
        net.push_back(row);
    }
    const geometry::BSplineSurface plane({6, 2}, 3, 3, net, {0.0, 1.0}, {4, 4}, {0.0, 1.0}, {4, 4}, false, false,
                                         false, false);
    const std::vector<PatchBoundarySample> samples = sideSamples(plane, 3);
    const std::vector<Point3> noLoop;
    DisplayMesh mesh;
    tessellateSplineRectangle(plane, {kPatchFace, true, noLoop, samples, plane.domain(), {0.01, 0.2}, {}, mesh});
    EXPECT_EQ(mesh.vertices.size(), 1u + samples.size());
    EXPECT_EQ(mesh.triangles.size(), samples.size());
    EXPECT_NEAR(testing::meshArea(mesh), 9.0, 1e-12);
}

TEST(SplineRectangleTest, RefusalsComeBeforeTheMeshIsTouched) {
    const geometry::BSplineSurface surface = bicubic(2.5);
    std::vector<PatchBoundarySample> samples = sideSamples(surface, 10);
    const std::vector<Point3> noLoop;
    DisplayMesh mesh;
    std::vector<PatchBoundarySample> inside = samples;
    inside[3].v = 1e-8;
    EXPECT_EQ(errorOf([&] {
                  tessellateSplineRectangle(surface, {kPatchFace, true, noLoop, inside, surface.domain(),
                                                      {0.01, 0.15}, {}, mesh});
              }),
              "B-spline surface tessellation currently requires an outer domain rectangle");
    TessellationLimits tight;
    tight.maxVertices = 50;
    EXPECT_EQ(errorOf([&] {
                  tessellateSplineRectangle(surface, {kPatchFace, true, noLoop, samples, surface.domain(),
                                                      {0.01, 0.15}, tight, mesh});
              }),
              "Display tessellation vertex limit exceeded");
    EXPECT_TRUE(mesh.vertices.empty());
}

// Without samples (no p-curves) the loop points are projected and every
// side densified until its chords follow the surface.
TEST(SplineRectangleTest, ProjectedLoopIsDensifiedAlongTheSides) {
    const geometry::BSplineSurface surface = bicubic(2.5, 0.8);
    const std::vector<Point3> corners{surface.derivatives(0, 0).point, surface.derivatives(1, 0).point,
                                      surface.derivatives(1, 1).point, surface.derivatives(0, 1).point};
    const std::vector<PatchBoundarySample> none;
    DisplayMesh mesh;
    tessellateSplineRectangle(surface, {kPatchFace, true, corners, none, surface.domain(), {0.01, 0.15}, {}, mesh});
    const auto open = openEdges(mesh);
    EXPECT_GT(open.size(), 4u);
    for (const auto& [a, b] : open) {
        const Point3 middle = a + (b - a) * 0.5;
        const geometry::SurfaceProjection onSurface = surface.project(middle);
        EXPECT_LE((surface.derivatives(onSurface.u, onSurface.v).point - middle).length(), 0.01 * 1.0001);
    }
}

}  // namespace
}  // namespace morvi::display

// A spline face whose surface twists along a straight side: the side's
// shared samples must be dense enough that the flat triangles standing on
// them stay within the chord, which the reference library's projection
// measures for every centroid and edge midpoint.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "display/tessellation/body_tessellation.h"
#include "display/tessellation/display_mesh.h"
#include "display/tessellation/tessellation_settings.h"
#include "geometry/primitives/point3.h"
#include "tests/display/tessellation/mesh_checks.h"
#include "tests/display/tessellation/wavy_sheet_fixture.h"
#include "topology/brep/brep.h"

#if MORVI_TEST_WITH_OCCT
#include <GeomAPI_ProjectPointOnSurf.hxx>

#include "tests/display/tessellation/reference_wavy_sheet.h"
#endif

namespace morvi::display {
namespace {

using geometry::Point3;

#if MORVI_TEST_WITH_OCCT
struct FarthestPoint {
    double distance = 0.0;
    Point3 point{0, 0, 0};
};

// Points with negative x are measured on the mirror image of the sheet.
FarthestPoint farthestFromSurface(const DisplayMesh& mesh, const Handle(Geom_Surface) & surface) {
    FarthestPoint farthest;
    double u0 = 0.0, u1 = 0.0, v0 = 0.0, v1 = 0.0;
    surface->Bounds(u0, u1, v0, v1);
    GeomAPI_ProjectPointOnSurf projection;
    projection.Init(surface, u0, u1, v0, v1);
    const auto measure = [&](const Point3& p) {
        projection.Perform(gp_Pnt(std::abs(p.x()), p.y(), p.z()));
        const double distance =
            projection.NbPoints() > 0 ? projection.LowerDistance() : std::numeric_limits<double>::infinity();
        if (distance > farthest.distance) farthest = {distance, p};
    };
    for (const DisplayTriangle& t : mesh.triangles) {
        const Point3& a = mesh.vertices[t.a].position;
        const Point3& b = mesh.vertices[t.b].position;
        const Point3& c = mesh.vertices[t.c].position;
        measure(a + ((b - a) + (c - a)) / 3.0);
        measure(a + (b - a) / 2.0);
        measure(b + (c - b) / 2.0);
        measure(c + (a - c) / 2.0);
    }
    return farthest;
}
#endif

TEST(TwistedEdgeTessellationTest, WavySheetStaysWithinTheChord) {
#if MORVI_TEST_WITH_OCCT
    const Handle(Geom_Surface) reference = testing::referenceWavySheet();
    for (const TessellationTolerances tolerances :
         {TessellationTolerances{0.01, 0.3}, TessellationTolerances{0.05, 0.5}}) {
        const std::vector<DisplayMesh> meshes = tessellateBrep(*testing::wavySheet(), tolerances, {});
        ASSERT_EQ(meshes.size(), 1u);
        const DisplayMesh& mesh = meshes.front();
        testing::writeMeshStl(mesh, "wavy_sheet_chord_" + std::to_string(tolerances.chord));
        const FarthestPoint farthest = farthestFromSurface(mesh, reference);
        EXPECT_LE(farthest.distance, tolerances.chord)
            << "chord " << tolerances.chord << " at (" << farthest.point.x() << ", " << farthest.point.y() << ", "
            << farthest.point.z() << ")";
    }
#else
    GTEST_SKIP() << "the reference library is not installed";
#endif
}

// The two sheets' triangles along their common straight side: directed mesh
// edges on x = 0 by exact positions, each of which must have its reverse.
std::size_t seamEdgesWithoutTheirReverse(const DisplayMesh& mesh) {
    std::map<std::array<double, 4>, int> directed;
    for (const DisplayTriangle& t : mesh.triangles) {
        const std::uint32_t v[3] = {t.a, t.b, t.c};
        for (int k = 0; k < 3; ++k) {
            const Point3& a = mesh.vertices[v[k]].position;
            const Point3& b = mesh.vertices[v[(k + 1) % 3]].position;
            if (a.x() == 0.0 && b.x() == 0.0) ++directed[{a.y(), a.z(), b.y(), b.z()}];
        }
    }
    std::size_t unmatched = 0;
    for (const auto& [key, count] : directed) {
        const auto reverse = directed.find({key[2], key[3], key[0], key[1]});
        if (count != 1 || reverse == directed.end() || reverse->second != 1) ++unmatched;
    }
    return unmatched;
}

TEST(TwistedEdgeTessellationTest, SheetsMeetingAtTheTwistedSideShareItsSamples) {
    const TessellationTolerances tolerances{0.01, 0.3};
    const std::vector<DisplayMesh> meshes = tessellateBrep(*testing::wavySheetPair(), tolerances, {});
    ASSERT_EQ(meshes.size(), 1u);
    const DisplayMesh& mesh = meshes.front();
    testing::writeMeshStl(mesh, "wavy_sheet_pair");
    EXPECT_EQ(seamEdgesWithoutTheirReverse(mesh), 0u);
    EXPECT_EQ(testing::trianglesAgainstNormals(mesh), 0u);
#if MORVI_TEST_WITH_OCCT
    const FarthestPoint farthest = farthestFromSurface(mesh, testing::referenceWavySheet());
    EXPECT_LE(farthest.distance, tolerances.chord)
        << "at (" << farthest.point.x() << ", " << farthest.point.y() << ", " << farthest.point.z() << ")";
#endif
}

}  // namespace
}  // namespace morvi::display

// A spline face whose surface twists along a straight side: the side's
// shared samples must be dense enough that the flat triangles standing on
// them stay within the chord, which the reference library's projection
// measures for every centroid and edge midpoint.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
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

FarthestPoint farthestFromSurface(const DisplayMesh& mesh, const Handle(Geom_Surface) & surface) {
    FarthestPoint farthest;
    double u0 = 0.0, u1 = 0.0, v0 = 0.0, v1 = 0.0;
    surface->Bounds(u0, u1, v0, v1);
    GeomAPI_ProjectPointOnSurf projection;
    projection.Init(surface, u0, u1, v0, v1);
    const auto measure = [&](const Point3& p) {
        projection.Perform(gp_Pnt(p.x(), p.y(), p.z()));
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
    for (const TessellationTolerances tolerances : {TessellationTolerances{0.01, 0.3}, TessellationTolerances{0.05, 0.5}}) {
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

}  // namespace
}  // namespace morvi::display

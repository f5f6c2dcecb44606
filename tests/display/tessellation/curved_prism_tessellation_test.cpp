// Prisms over profiles of lines, arcs and B-splines with round holes: the
// side faces are cylinders and spline extrusions (parameter rectangles with
// p-curves), the caps planes with curved holes. Their meshes must close and
// enclose the prism's exact volume within chord x area.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "display/tessellation/body_tessellation.h"
#include "tests/display/display_test_support.h"
#include "tests/display/tessellation/mesh_checks.h"
#include "tests/topology/support/curved_prism_fixtures.h"
#include "topology/brep/brep.h"

namespace morvi::display {
namespace {

namespace fixtures = topology::testing;
using fixtures::XY;

fixtures::Profile splineSidedOutline() {
    // A cubic bulging out along the bottom, an arc round the right, lines.
    fixtures::Profile outline;
    outline.push_back(fixtures::splineCurve(3, {{0, 0}, {3, -2}, {7, 2}, {10, 0}}, {0.0, 1.0}, {4, 4}));
    outline.push_back(fixtures::arcCurve({10, 3}, 3.0, -testing::kPi / 2, testing::kPi));
    outline.push_back(fixtures::lineCurve({10, 6}, {0, 6}));
    outline.push_back(fixtures::lineCurve({0, 6}, {0, 0}));
    return outline;
}

TEST(CurvedPrismTessellationTest, SplineAndRoundSidesCloseWithTheExactVolume) {
    const std::vector<fixtures::Profile> holes{fixtures::circleProfile({3, 3}, 1.0, false),
                                               fixtures::circleProfile({7, 3}, 1.2, false, 0.7)};
    const auto prism = fixtures::makeCurvedPrism(51, splineSidedOutline(), 0.0, 4.0, holes);
    const double exact = fixtures::prismaticBrepVolume(*prism.brep);
    for (const TessellationTolerances tolerances : {TessellationTolerances{0.05, 0.4}, TessellationTolerances{0.005, 0.1}}) {
        const DisplayMesh mesh = tessellateBrep(*prism.brep, tolerances, {}).at(0);
        EXPECT_EQ(testing::unpairedEdges(mesh), 0u);
        EXPECT_EQ(testing::trianglesAgainstNormals(mesh), 0u);
        const double area = testing::meshArea(mesh);
        EXPECT_NEAR(testing::meshVolume(mesh), exact, tolerances.chord * area);
        const testing::SurfaceDeviation deviation = testing::surfaceDeviation(*prism.brep, mesh);
        EXPECT_LE(deviation.vertex, 1e-9);
        if (tolerances.chord == 0.005) testing::writeMeshStl(mesh, "spline_prism_with_holes");
    }
}

}  // namespace
}  // namespace morvi::display

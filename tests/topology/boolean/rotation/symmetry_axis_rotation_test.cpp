// Axes of rotational symmetry of operands, rotations about a line, segment
// distances, and seams probed against other operands' spline knot lines,
// each against values worked out by hand.

#include "topology/boolean/rotation/symmetry_axis_rotation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "tests/topology/support/contact_solid_fixtures.h"
#include "tests/topology/support/curved_solid_fixtures.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_builder.h"

namespace morvi::topology {
namespace {

using namespace testing;
using geometry::Point3;
using geometry::Vector3;

void expectPoint(const Point3& p, double x, double y, double z, double tolerance = 1e-12) {
    EXPECT_NEAR(p.x(), x, tolerance);
    EXPECT_NEAR(p.y(), y, tolerance);
    EXPECT_NEAR(p.z(), z, tolerance);
}

TEST(SymmetryAxisRotation, BodiesOfRevolutionHaveTheirAxisInPlacedCoordinates) {
    const geometry::Transform3 lying =
        translation(1, 2, 3) * geometry::Transform3::fromMatrix({0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1});
    const std::optional<SymmetryAxis> cylinder =
        operandSymmetryAxis(operandOf(makeExtrusion(3, circleOutline(5, 5, 2), 0, 4), 1, lying));
    ASSERT_TRUE(cylinder.has_value());
    EXPECT_NEAR(std::abs(cylinder->direction.x()), 1, 1e-15) << "the z axis laid along x";
    // The placed axis passes through the placed centre of the base disc.
    const Vector3 offset = lying.applyToPoint(Point3(5, 5, 0)) - cylinder->origin;
    EXPECT_LT(geometry::cross(offset, cylinder->direction).length(), 1e-12);

    const std::optional<SymmetryAxis> tube =
        operandSymmetryAxis(operandOf(makeExtrusion(4, circleOutline(0, 0, 2), 0, 4, {circleOutline(0, 0, 1)}), 1));
    ASSERT_TRUE(tube.has_value()) << "coaxial cylinders share the axis";
    EXPECT_TRUE(operandSymmetryAxis(operandOf(makeTorusSolid(5, 3, 1), 1)).has_value());

    const struct {
        const char* name;
        PlanarSolid solid;
    } none[] = {
        {"planes and spheres only", makeSphereSolid(6, 1)},
        {"a box", makeBlock(7, 0, 0, 0, 1, 1, 1)},
        {"a plate with a hole: side planes are not square to the axis",
         makeExtrusion(8, rectangleOutline(0, 0, 4, 4), 0, 1, {circleOutline(2, 2, 1)})},
        {"a hole off the outer cylinder's axis",
         makeExtrusion(9, circleOutline(0, 0, 2), 0, 4, {circleOutline(1e-3, 0, 1)})},
    };
    for (const auto& c : none) EXPECT_FALSE(operandSymmetryAxis(operandOf(c.solid, 1)).has_value()) << c.name;
}

TEST(SymmetryAxisRotation, AxesAreAdmittedOnlyOnTheFirstLine) {
    std::optional<CommonAxis> axis;
    EXPECT_TRUE(accumulateCommonAxis(axis, Point3(0, 0, 0), Vector3(0, 0, 1)));
    EXPECT_TRUE(accumulateCommonAxis(axis, Point3(0, 0, 7), Vector3(0, 0, -1))) << "the opposite sense is one line";
    EXPECT_FALSE(accumulateCommonAxis(axis, Point3(1e-3, 0, 0), Vector3(0, 0, 1)));
    EXPECT_FALSE(accumulateCommonAxis(axis, Point3(0, 0, 0), Vector3(0, 1e-3, 1) / std::hypot(1e-3, 1)));
    EXPECT_TRUE(accumulateCommonAxis(axis, Point3(5e-10, 0, 1e6), Vector3(0, 0, 1))) << "relative to the distance";
}

TEST(SymmetryAxisRotation, RotationsTurnSpaceRightHandedAboutTheLine) {
    const geometry::Transform3 quarter = rotationAboutAxis(Point3(1, 1, 0), Vector3(0, 0, 2), std::numbers::pi / 2);
    expectPoint(quarter.applyToPoint(Point3(2, 1, 5)), 1, 2, 5);
    expectPoint(quarter.applyToPoint(Point3(1, 1, -3)), 1, 1, -3);
    const geometry::Transform3 turn = rotationAboutAxis(Point3(0, 0, 0), Vector3(1, 1, 1), 2 * std::numbers::pi / 3);
    expectPoint(turn.applyToPoint(Point3(1, 0, 0)), 0, 1, 0, 1e-15);
    EXPECT_THROW((void)rotationAboutAxis(Point3(0, 0, 0), Vector3(0, 0, 0), 1), std::invalid_argument);

    // Turning about the symmetry axis leaves the material where it was.
    const PlanarSolid tube = makeExtrusion(4, circleOutline(3, -1, 2), 0, 4, {circleOutline(3, -1, 1)});
    const std::optional<SymmetryAxis> axis = operandSymmetryAxis(operandOf(tube, 1));
    ASSERT_TRUE(axis.has_value());
    const geometry::Transform3 about = rotationAboutAxis(axis->origin, axis->direction, 1.13);
    for (const Vertex& v : tube.brep->storage.vertices) {
        const Point3 p = about.applyToPoint(v.position);
        EXPECT_NEAR(std::hypot(p.x() - 3, p.y() + 1), std::hypot(v.position.x() - 3, v.position.y() + 1), 1e-12);
        EXPECT_NEAR(p.z(), v.position.z(), 1e-12);
    }
}

TEST(SymmetryAxisRotation, SegmentDistancesCoverEveryRegime) {
    const struct {
        Point3 p0, p1, q0, q1;
        double distance;
    } cases[] = {
        {{0, 0, 0}, {1, 0, 0}, {0.5, 1, 0}, {0.5, 2, 0}, 1},   // the closest point inside one, end of the other
        {{0, 0, 0}, {1, 0, 0}, {0.5, -1, 1}, {0.5, 1, 1}, 1},  // skew, crossing over
        {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, 1},       // collinear, apart
        {{0, 0, 0}, {1, 0, 0}, {0, 2, 0}, {1, 2, 0}, 2},       // parallel
        {{0, 0, 0}, {0, 0, 0}, {3, 4, 0}, {3, 4, 0}, 5},       // two points
        {{0, 0, 0}, {0, 0, 0}, {-1, 1, 0}, {1, 1, 0}, 1},      // a point and a segment
        {{-1, 1, 0}, {1, 1, 0}, {0, 0, 0}, {0, 0, 0}, 1},      // a segment and a point
        {{0, 0, 0}, {1, 1, 1}, {1, 0, 0}, {0, 1, 1}, 0},       // crossing
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(segmentDistance(c.p0, c.p1, c.q0, c.q1), c.distance, 1e-15);
        EXPECT_NEAR(segmentDistance(c.q0, c.q1, c.p0, c.p1), c.distance, 1e-15);
    }
}

// A flat bilinear patch over [0, 4]^2 in z = 0 with knot lines at every
// integer, as the only face of a body published unvalidated: only its
// surface is read.
SolidUnionOperand knotPatchOperand() {
    BrepBuilder builder(41, {}, standardBrepLimits());
    std::vector<std::vector<Point3>> net;
    for (int i = 0; i <= 4; ++i) {
        std::vector<Point3> row;
        for (int j = 0; j <= 4; ++j) row.emplace_back(i, j, 0);
        net.push_back(row);
    }
    const std::vector<double> knots{0, 1, 2, 3, 4};
    const std::vector<std::uint32_t> multiplicities{2, 1, 1, 1, 2};
    const SurfaceId patch =
        builder.addBSplineSurface(1, 1, net, knots, multiplicities, knots, multiplicities, false, false, false, false);
    const VertexId corner = builder.addVertex(Point3(0, 0, 0));
    const EdgeId edge =
        builder.addEdge(builder.addLine(Point3(0, 0, 0), geometry::Direction3(1, 0, 0), {0, 1}), corner, corner);
    const LoopId loop = builder.addLoop({builder.addEdgeUse(edge, true)});
    const FaceId face = builder.addFace(patch, {builder.addFaceBound(loop, FaceBoundRole::outer, true)}, true);
    const BodyId body = builder.addBody({builder.addShell({face}, std::nullopt, ShellRole::outer, true)}, false);
    return {{1, 50}, makeBrep(builder.brep().storage), body, geometry::Transform3::identity()};
}

TEST(SymmetryAxisRotation, SeamsOnAKnotLineAreFoundAndTurnedAwayFromIt) {
    // A cylinder of radius 1 about (0, 2) through the patch: its seam at
    // angle 0 pierces the patch at (1, 2), on the knot line x = 1.
    const SolidUnionOperand patch = knotPatchOperand();
    const SolidUnionOperand cylinder = operandOf(makeExtrusion(42, circleOutline(0, 2, 1), -1, 1), 2);
    const std::vector<SolidUnionOperand> operands{patch, cylinder};
    EXPECT_TRUE(seamsNearSplineKnotLines(cylinder, cylinder.placement, operands, 1, 1e-5));
    EXPECT_FALSE(seamsNearSplineKnotLines(cylinder, cylinder.placement, operands, 0, 1e-5))
        << "the operand's own position is the patch: nothing else to probe";

    const std::optional<SymmetryAxis> axis = operandSymmetryAxis(cylinder);
    ASSERT_TRUE(axis.has_value());
    // At 1.13 the seam pierces (0.43, 2.90): 0.1 from the nearest knot line.
    const geometry::Transform3 turned = rotationAboutAxis(axis->origin, axis->direction, 1.13) * cylinder.placement;
    EXPECT_FALSE(seamsNearSplineKnotLines(cylinder, turned, operands, 1, 1e-5));
    EXPECT_TRUE(seamsNearSplineKnotLines(cylinder, turned, operands, 1, 1e-4)) << "1000 tolerances reach 0.1";

    const SolidUnionOperand box = operandOf(makeBlock(43, 0, 0, 0, 1, 1, 1), 3);
    EXPECT_FALSE(seamsNearSplineKnotLines(box, box.placement, std::vector<SolidUnionOperand>{patch, box}, 1, 1e-5))
        << "no seam, no hit";
}

}  // namespace
}  // namespace morvi::topology

// Operands become prisms along one axis: the axis and frame from the first
// cylinder, caps and sides told apart under the placement, and every
// operand the engine cannot take refused with the code that hands the
// Boolean on.

#include "topology/boolean/prismatic/operand_analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "geometry/kernel/geometry_revision.h"
#include "geometry/kernel/kernel_context.h"
#include "geometry/surfaces/analytic_surface.h"
#include "tests/topology/support/brep_fixtures.h"
#include "tests/topology/support/curved_prism_fixtures.h"
#include "topology/boolean/prismatic/prismatic_engine.h"
#include "topology/boolean/solid_union_operand.h"
#include "topology/brep/brep_builder.h"

namespace morvi::topology::prismatic {
namespace {

using namespace topology::testing;

geometry::Transform3 rotation(const geometry::Vector3& axis, double angle) {
    const geometry::Direction3 u(axis);
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double x = u.x(), y = u.y(), z = u.z();
    return geometry::Transform3::fromMatrix({c + x * x * (1 - c), x * y * (1 - c) - z * s, x * z * (1 - c) + y * s, 0,
                                             y * x * (1 - c) + z * s, c + y * y * (1 - c), y * z * (1 - c) - x * s, 0,
                                             z * x * (1 - c) - y * s, z * y * (1 - c) + x * s, c + z * z * (1 - c), 0,
                                             0, 0, 0, 1});
}

SolidUnionOperand cylinderOperand(const geometry::Transform3& placement) {
    const CylinderFixture cylinder = makeClosedCylinder(9, 2.0, 5.0);
    return {{1, 9}, cylinder.brep, cylinder.body, placement};
}

template <class Call>
std::string refusal(Call&& call) {
    try {
        call();
    } catch (const Error& error) {
        return error.code + ": " + error.what();
    }
    return "";
}

class OperandAnalysis : public ::testing::Test {
protected:
    GeometryRevisionScope revision{geometry::kNewestGeometryRevision};
    Engine engine{{}, {}, {}};
};

TEST_F(OperandAnalysis, TheAxisComesFromTheFirstCylinderWithItsSignRule) {
    struct Case {
        const char* name;
        geometry::Transform3 placement;
        geometry::Vector3 axis;
        geometry::Vector3 x;
        geometry::Vector3 y;
    };
    const std::vector<Case> cases{
        {"along z", geometry::Transform3::identity(), {0, 0, 1}, {0, -1, 0}, {1, 0, 0}},
        {"along -z", rotation({1, 0, 0}, std::numbers::pi), {0, 0, 1}, {0, -1, 0}, {1, 0, 0}},
        {"along -y", rotation({1, 0, 0}, std::numbers::pi / 2), {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {"along x", rotation({0, 1, 0}, std::numbers::pi / 2), {1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine fresh({}, {}, {});
        const SolidUnionOperand operands[] = {cylinderOperand(c.placement)};
        chooseAxis(fresh, operands);
        for (const auto& [got, want] :
             {std::pair{fresh.axis.vector(), c.axis}, std::pair{fresh.xDirection.vector(), c.x},
              std::pair{fresh.yDirection.vector(), c.y}}) {
            EXPECT_NEAR(got.x(), want.x(), 1e-15);
            EXPECT_NEAR(got.y(), want.y(), 1e-15);
            EXPECT_NEAR(got.z(), want.z(), 1e-15);
        }
    }
    const PlanarSolid box = makeBlock(3, 0, 0, 0, 1, 1, 1);
    const SolidUnionOperand boxes[] = {operandOf(box, 1), operandOf(box, 2)};
    EXPECT_EQ(refusal([&] { chooseAxis(engine, boxes); }),
              "union_surface_unsupported: Curved Combine currently requires circular cylindrical sides");
    const SolidUnionOperand missing[] = {SolidUnionOperand{{1, 1}, nullptr, {}, geometry::Transform3::identity()}};
    EXPECT_EQ(refusal([&] { chooseAxis(engine, missing); }), "union_operand: Missing solid operand");
}

TEST_F(OperandAnalysis, PlanesTiltedPastTheAngularLimitAreRefused) {
    const PlanarSolid box = makeBlock(3, 0, 0, 0, 1, 1, 1);
    auto classify = [&](double tilt) {
        const SolidUnionOperand operand = operandOf(box, 1, rotation({1, 0, 0}, tilt));
        int caps = 0;
        for (const Face& face : box.brep->storage.faces) caps += capDepth(engine, operand, face).cap ? 1 : 0;
        return caps;
    };
    EXPECT_EQ(classify(1e-11), 2);
    EXPECT_EQ(refusal([&] { (void)classify(1e-3); }),
              "union_surface_unsupported: Curved Combine currently requires parallel prismatic bodies");
    const SolidUnionOperand tilted = cylinderOperand(rotation({1, 0, 0}, 1e-3));
    EXPECT_EQ(refusal([&] {
                  for (const Face& face : tilted.brep->storage.faces) (void)capDepth(engine, tilted, face);
              }),
              "union_surface_unsupported: Intersecting cylinder axes are not supported yet");
}

TEST_F(OperandAnalysis, SplineSidesMustBeStraightExtrusionsAlongTheAxis) {
    BrepBuilder builder(44, {}, standardBrepLimits());
    const SurfaceId straight =
        builder.addBSplineSurface(2, 1, {{{0, 0, 0}, {0, 0, 1}}, {{1, 1, 0}, {1, 1, 1}}, {{2, 0, 0}, {2, 0, 1}}},
                                  {0, 1}, {3, 3}, {0, 1}, {2, 2}, false, false, false, false);
    const SurfaceId skewed =
        builder.addBSplineSurface(2, 1, {{{0, 0, 0}, {0, 0, 1}}, {{1, 1, 0}, {1, 1.1, 1}}, {{2, 0, 0}, {2, 0, 1}}},
                                  {0, 1}, {3, 3}, {0, 1}, {2, 2}, false, false, false, false);
    const auto brep = makeBrep(builder.brep().storage);
    const SolidUnionOperand operand{{1, 1}, brep, {}, geometry::Transform3::identity()};
    const Face straightFace{FaceId(44, 100), straight, {}, true, std::nullopt};
    const Face skewedFace{FaceId(44, 101), skewed, {}, true, std::nullopt};
    EXPECT_FALSE(capDepth(engine, operand, straightFace).cap);
    EXPECT_EQ(refusal([&] { (void)capDepth(engine, operand, skewedFace); }),
              "union_surface_unsupported: Curved Combine currently supports planar and parallel cylindrical faces");
    const std::optional<geometry::Vector3> direction = extrusionDirection(operand, *brep->findSurface(straight));
    ASSERT_TRUE(direction.has_value());
    EXPECT_EQ(direction->z(), 1.0);
    // A straight extrusion across the axis is a side of another prism.
    engine.axis = geometry::Direction3(1, 0, 0);
    EXPECT_EQ(refusal([&] { (void)capDepth(engine, operand, straightFace); }),
              "union_surface_unsupported: Curved Combine currently requires parallel prismatic bodies");
    const GeometryRevisionScope older(geometry::kRevisionPrismaticSplineSections - 1);
    EXPECT_FALSE(extrusionDirection(operand, *brep->findSurface(straight)).has_value());
}

TEST_F(OperandAnalysis, APlacedPlateBecomesAPrismWithItsCaps) {
    const PlanarSolid plate =
        makeCurvedPrism(5, rectangleProfile(0, 0, 10, 6), 1, 3, {circleProfile({4, 3}, 1.5, false)});
    // Upside down: the caps swap, and depth runs along the engine's axis.
    const SolidUnionOperand operand = operandOf(plate, 4, rotation({1, 0, 0}, std::numbers::pi));
    const PrismaticBody prism = analyseOperand(engine, operand, 2);
    EXPECT_DOUBLE_EQ(prism.bottom, -3.0);
    EXPECT_DOUBLE_EQ(prism.top, -1.0);
    ASSERT_EQ(prism.caps.size(), 2u);
    EXPECT_EQ(prism.caps[0].arcs.size(), 8u);
    EXPECT_EQ(prism.section.size(), 16u);
    for (const Arc& arc : prism.section) EXPECT_EQ(arc.operand, 2u);

    const SolidUnionOperand scaled = operandOf(
        plate, 4,
        geometry::Transform3::fromMatrix({1.0000001, 0, 0, 0, 0, 1.0000001, 0, 0, 0, 0, 1.0000001, 0, 0, 0, 0, 1}));
    EXPECT_EQ(refusal([&] { (void)analyseOperand(engine, scaled, 0); }),
              "union_placement: Curved Combine requires rigid placements");
    const SolidUnionOperand wrongBody{{1, 4}, plate.brep, BodyId(5, 999), geometry::Transform3::identity()};
    EXPECT_EQ(refusal([&] { (void)analyseOperand(engine, wrongBody, 0); }),
              "union_operand: Curved Combine requires validated solid operands");
    const SolidUnionOperand anonymous{{0, 4}, plate.brep, plate.body, geometry::Transform3::identity()};
    EXPECT_EQ(refusal([&] { (void)analyseOperand(engine, anonymous, 0); }), "union_operand: Missing solid operand");
}

TEST_F(OperandAnalysis, AnOperandWithTooManyFacesIsRefusedBeforeItsCapsAreTraced) {
    // 255 sides and two caps.
    const PlanarSolid many = makePrism(6, regularPolygon(255, 4.0), 0, 1);
    EXPECT_EQ(refusal([&] { (void)analyseOperand(engine, operandOf(many, 1), 0); }),
              "union_budget: Curved Boolean face budget exceeded");
    SolidUnionLimits roomy;
    roomy.maxFaces = 257;
    Engine enough({}, roomy, {});
    EXPECT_EQ(analyseOperand(enough, operandOf(many, 1), 0).caps.size(), 2u);
}

}  // namespace
}  // namespace morvi::topology::prismatic

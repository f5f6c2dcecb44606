// The certificates the planar contact engines rest on: support bounds of
// curves and faces, footprint containment, and the clearance of a tool and
// a target about their contact plane.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "geometry/curves/analytic_curve.h"
#include "geometry/surfaces/analytic_surface.h"
#include "tests/topology/boolean/planar_contact/contact_test_support.h"
#include "tests/topology/support/contact_solid_fixtures.h"
#include "tests/topology/validation/validation_fixtures.h"
#include "topology/boolean/planar_contact/contact_clearance.h"
#include "topology/boolean/planar_contact/contact_support_bounds.h"
#include "topology/boolean/planar_contact/footprint_containment.h"
#include "topology/boolean/planar_contact/planar_contact_frame.h"
#include "topology/brep/brep.h"

namespace morvi::topology::planar_contact_detail {
namespace {

using geometry::Point3;
using geometry::Vector3;
using namespace topology::testing;

SolidUnionOperand extrudedOperand(std::uint64_t identity, const Outline& outer, double z0, double z1,
                                  const std::vector<Outline>& holes = {},
                                  const geometry::Transform3& placement = geometry::Transform3::identity()) {
    return operandOf(makeExtrusion(300 + identity, outer, z0, z1, holes), identity, placement);
}

TEST(ContactSupportBounds, CurvesAreBoundedByTheirWholeConicOrTheirEnds) {
    UnitScaleBounds bounds;
    const geometry::AxisPlacement3 frame(Point3(1, 2, 3), geometry::Direction3(0, 0, 1), geometry::Direction3(1, 0, 0));
    const geometry::AnalyticCurve quarter =
        geometry::CircularCurve(geometry::CurveId(1, 1), frame, 2.0, {0.0, std::numbers::pi / 2});
    const SupportBound arc = curveSupportBound(bounds, quarter, Point3(0, 0, 0), Vector3(1, 0, 0));
    EXPECT_DOUBLE_EQ(arc.lower, -1.0);
    EXPECT_DOUBLE_EQ(arc.upper, 3.0);
    const geometry::AnalyticCurve piece = geometry::TrimmedCurve(
        geometry::CurveId(1, 2),
        geometry::StraightLineCurve(geometry::CurveId(1, 2), Point3(0, 0, 0), geometry::Direction3(1, 0, 0), {-10, 10}),
        {2.0, 5.0}, true);
    const SupportBound line = curveSupportBound(bounds, piece, Point3(1, 0, 0), Vector3(2, 0, 0));
    EXPECT_DOUBLE_EQ(line.lower, 2.0);
    EXPECT_DOUBLE_EQ(line.upper, 8.0);
    EXPECT_EQ(bounds.workUsed(), 2u);
}

TEST(ContactSupportBounds, FacesByTheirSurface) {
    const PlacedForContact placed = placeForContact({extrudedOperand(1, rectangleOutline(0, 0, 4, 2), 0, 3),
                                                     extrudedOperand(2, rectangleOutline(9, 9, 10, 10), 0, 1)});
    const Face& top = placed.horizontal(0, 3, true);
    UnitScaleBounds bounds;
    // A plane across the direction has one height, even with an in-plane
    // part as large as 2^-48.
    for (const Vector3& d : {Vector3(0, 0, 1), Vector3(std::ldexp(1.0, -48), 0, 1)}) {
        const SupportBound across = faceSupportBound(bounds, *placed.brep, top, Point3(0, 0, 1), d);
        EXPECT_EQ(across.lower, 2.0);
        EXPECT_EQ(across.upper, 2.0);
    }
    const SupportBound along = faceSupportBound(bounds, *placed.brep, top, Point3(0, 0, 0), Vector3(1, 0, 0));
    EXPECT_EQ(along.lower, 0.0);
    EXPECT_EQ(along.upper, 4.0);

    // A cone needs the curved switch, a surface of revolution is never
    // bounded; the unit charged stays charged.
    const auto cone = validation_testing::publish(validation_testing::frustumStorage(2.0, 3.0, 0.3));
    const auto revolved = validation_testing::publish(validation_testing::revolvedCylinderStorage(1.0, 2.0));
    const Face& coneFace = cone->storage.faces.front();
    UnitScaleBounds straight(false);
    EXPECT_THROW((void)faceSupportBound(straight, *cone, coneFace, Point3(0, 0, 0), Vector3(0, 0, 1)), Failure);
    EXPECT_EQ(straight.workUsed(), 1u);
    const SupportBound coneHeights = faceSupportBound(bounds, *cone, coneFace, Point3(0, 0, 0), Vector3(0, 0, 1));
    EXPECT_NEAR(coneHeights.lower, 0.0, 1e-12);
    EXPECT_NEAR(coneHeights.upper, 3.0 * std::cos(0.3), 1e-12);
    UnitScaleBounds curved;
    try {
        (void)faceSupportBound(curved, *revolved, revolved->storage.faces.front(), Point3(0, 0, 0), Vector3(0, 0, 1));
        FAIL();
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.code, "union_contact_unresolved");
        EXPECT_STREQ(failure.what(), "Contact support bound is unavailable");
    }
}

TEST(ContactSupportBounds, RefinedRangesOfCylindersAndTori) {
    // The cylinder's surface reaches 1 beyond its band at both ends: the
    // plain bound takes the surface, the exact range the boundary.
    const auto cylinder = validation_testing::publish(validation_testing::closedCylinderStorage(2.0, 5.0, true, 1.0));
    const Face& band = cylinder->storage.faces.front();
    UnitScaleBounds bounds;
    const SupportBound plain = faceSupportBound(bounds, *cylinder, band, Point3(0, 0, 0), Vector3(0, 0, 1));
    EXPECT_DOUBLE_EQ(plain.lower, -1.0);
    EXPECT_DOUBLE_EQ(plain.upper, 6.0);
    const std::optional<SupportBound> exact =
        cylindricalFaceHeightRange(bounds, *cylinder, band, Point3(0, 0, 0), Vector3(0, 0, 1));
    ASSERT_TRUE(exact);
    EXPECT_DOUBLE_EQ(exact->lower, 0.0);
    EXPECT_DOUBLE_EQ(exact->upper, 5.0);
    // Across the axis, a closed circle counts as a full turn.
    const std::optional<SupportBound> across =
        cylindricalFaceHeightRange(bounds, *cylinder, band, Point3(0, 0, 0), Vector3(0, 1, 0));
    ASSERT_TRUE(across);
    EXPECT_NEAR(across->lower, -2.0, 1e-12);
    EXPECT_NEAR(across->upper, 2.0, 1e-12);
    EXPECT_FALSE(
        cylindricalFaceHeightRange(bounds, *cylinder, cylinder->storage.faces[1], Point3(0, 0, 0), Vector3(0, 0, 1)));

    const auto torus = validation_testing::publish(validation_testing::torusStorage(3.0, 1.0));
    const Face& ring = torus->storage.faces.front();
    const auto& surface = std::get<geometry::ToroidalSurface>(torus->findSurface(ring.surface)->value());
    const std::optional<SupportBound> radial = toroidalFaceRadialRange(bounds, *torus, ring, surface);
    ASSERT_TRUE(radial);
    EXPECT_NEAR(radial->lower, 2.0, 1e-12);
    EXPECT_NEAR(radial->upper, 4.0, 1e-12);
}

TEST(FootprintContainment, PolygonsCirclesAndHoles) {
    const Outline lShape{{{0, 0}, {10, 0}, {10, 3}, {3, 3}, {3, 10}, {0, 10}}, {0, 0}, 0.0};
    const Outline square = rectangleOutline(0, 0, 10, 10);
    const Outline tiny{{{0, 0}, {10, 0}, {10, 10}, {1e-5, 10}, {0, 10}}, {0, 0}, 0.0};
    const Outline small{{{0, 0}, {10, 0}, {10, 10}, {2e-5, 10}, {0, 10}}, {0, 0}, 0.0};
    struct Case {
        const char* name;
        Outline container;
        std::vector<Outline> containerHoles;
        Outline footprint;
        std::vector<Outline> footprintHoles;
        bool allowCircularHole;
        bool contained;
    };
    const Case cases[] = {
        {"box in one arm of an L", lShape, {}, rectangleOutline(4, 0.5, 9, 2.5), {}, false, true},
        {"box across the L's inner corner", lShape, {}, rectangleOutline(2, 2, 5, 5), {}, false, false},
        {"circle inside a square", square, {}, circleOutline(5, 5, 2), {}, false, true},
        {"circle touching the square's side", square, {}, circleOutline(8, 5, 2), {}, false, false},
        {"circle in a disc", circleOutline(0, 0, 5), {}, circleOutline(1, 1, 2), {}, false, true},
        {"square in a disc reaching its rim",
         circleOutline(0, 0, 5),
         {},
         rectangleOutline(-3, -4, 3, 4),
         {},
         false,
         false},
        {"ring footprint without leave for its hole",
         square,
         {},
         circleOutline(5, 5, 2),
         {circleOutline(5, 5, 1)},
         false,
         false},
        {"ring footprint with leave for a round hole",
         square,
         {},
         circleOutline(5, 5, 2),
         {circleOutline(5, 5, 1)},
         true,
         true},
        {"footprint with a square hole",
         square,
         {},
         circleOutline(5, 5, 3),
         {rectangleOutline(4, 4, 6, 6)},
         true,
         false},
        {"a container hole far from the footprint",
         square,
         {circleOutline(9, 9, 0.5)},
         circleOutline(3, 3, 2),
         {},
         false,
         true},
        {"a container hole under the footprint",
         square,
         {circleOutline(4, 4, 0.5)},
         circleOutline(3, 3, 2),
         {},
         false,
         false},
        {"a container hole inside the footprint's round hole",
         square,
         {circleOutline(5, 5, 0.5)},
         circleOutline(5, 5, 3),
         {circleOutline(5, 5, 1)},
         true,
         true},
        {"a container edge as long as the contact tolerance", tiny, {}, circleOutline(5, 5, 2), {}, false, false},
        {"a container edge twice the contact tolerance", small, {}, circleOutline(5, 5, 2), {}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PlacedForContact placed = placeForContact({extrudedOperand(1, c.container, 0, 2, c.containerHoles),
                                                         extrudedOperand(2, c.footprint, 2, 3, c.footprintHoles)});
        EXPECT_EQ(footprintContained(*placed.bounds, *placed.brep, placed.horizontal(0, 2, true),
                                     placed.horizontal(1, 2, false), Vector3(0, 0, 1), c.allowCircularHole, nullptr),
                  c.contained);
    }
}

TEST(ContactClearance, TargetFacesNearTheToolMustStayBelowThePlane) {
    // A step: low top at z = 2 for x in [4, 10], high top at z = 5 for x in
    // [0, 4], extruded along y from -10 to 0.
    const Outline step{{{0, 0}, {10, 0}, {10, 2}, {4, 2}, {4, 5}, {0, 5}}, {0, 0}, 0.0};
    const geometry::Transform3 upright =
        geometry::Transform3::fromMatrix({1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1});
    struct Case {
        const char* name;
        Outline tool;
        bool clear;
    };
    const Case cases[] = {
        {"a box beside the riser", rectangleOutline(5, -8, 9, -2), true},
        {"a box against the riser", rectangleOutline(4, -8, 9, -2), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PlacedForContact placed =
            placeForContact({extrudedOperand(1, step, 0, 10, {}, upright), extrudedOperand(2, c.tool, 2, 4)});
        Bounds& bounds = *placed.bounds;
        bounds.reason = "before";
        const bool clear =
            unionContactClear(bounds, *placed.brep, placed.shell(0), placed.shell(1), placed.horizontal(1, 2, false),
                              Point3(0, 0, 2), Vector3(0, 0, 1), Vector3(1, 0, 0), Vector3(0, 1, 0));
        EXPECT_EQ(clear, c.clear);
        EXPECT_EQ(bounds.reason, c.clear ? "before" : "Potentially interacting target face crosses contact plane");
    }
}

TEST(ContactClearance, ToolWallsMustStandStraightOnTheContactFace) {
    // A cylinder cut by a slanted plane stands on that plane with a wall
    // tilted from the plane's normal; a straight cylinder stands upright.
    const auto slanted = validation_testing::publish(validation_testing::obliqueCylinderStorage(1.0, 2.0, 0.5));
    const auto upright = validation_testing::publish(validation_testing::closedCylinderStorage(1.0, 2.0, true));
    UnitScaleBounds bounds;
    for (const auto& [brep, tilted] : {std::pair{slanted, true}, std::pair{upright, false}}) {
        SCOPED_TRACE(tilted);
        const Shell& shell = brep->storage.shells.front();
        const Face& top = brep->storage.faces[2];
        const geometry::PlanarSurface& plane = *planeOf(*brep, top);
        const Vector3 outward = outwardNormal(plane, top, shell);
        EXPECT_EQ(toolOnContactSide(bounds, *brep, shell, top, plane.placement().origin(), -outward), !tilted);
    }
}

}  // namespace
}  // namespace morvi::topology::planar_contact_detail

// The Surf of a placed face's surface: analytic kinds placed one to one,
// surfaces of revolution recognised from their profiles, and the v range
// and orientation fitted to the face.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "geometry/surfaces/analytic_surface.h"
#include "tests/topology/face_move/surf_fixtures.h"
#include "topology/face_move/face_move_failure.h"
#include "topology/face_move/surf.h"
#include "topology/face_move/surf_construction.h"

namespace morvi::topology::face_move::testing {
namespace {

using geometry::Direction3;
using geometry::ParameterPoint2;
using geometry::Point3;
using geometry::Vector3;

using std::numbers::pi;
const geometry::SurfaceId surfaceId(3, 1);

std::vector<ParameterPoint2> segmentProfile(double r0, double z0, double r1, double z1) {
    std::vector<ParameterPoint2> points;
    for (int i = 0; i <= 16; ++i) {
        const double s = i / 16.0;
        points.emplace_back(r0 + s * (r1 - r0), z0 + s * (z1 - z0));
    }
    return points;
}

std::vector<ParameterPoint2> arcProfile(double cr, double cz, double radius, double from, double to) {
    std::vector<ParameterPoint2> points;
    for (int i = 0; i <= 16; ++i) {
        const double angle = from + (to - from) * i / 16.0;
        points.emplace_back(cr + radius * std::cos(angle), cz + radius * std::sin(angle));
    }
    return points;
}

TEST(SurfConstruction, ProfilesAreRecognisedByTheSurfaceTheySweep) {
    const Point3 axisPoint(1.0, 2.0, 3.0);
    const Vector3 axis = tiltedAxis();
    const Vector3 reference = tiltedReference();
    struct Case {
        const char* name;
        std::vector<ParameterPoint2> profile;
        std::optional<std::uint32_t> kind;
        double originHeight;
        double radius;
        double minorRadius;
        double halfAngle;
        bool axisReversed;
    } cases[] = {
        {"radial segment", segmentProfile(1.0, 2.0, 4.0, 2.0), planeSurf, 2.0, 0.0, 0.0, 0.0, false},
        {"segment along the axis", segmentProfile(5.0, -1.0, 5.0, 3.0), cylinderSurf, 0.0, 5.0, 0.0, 0.0, false},
        {"narrowing segment", segmentProfile(2.0, 0.0, 1.0, 3.0), coneSurf, 0.0, 2.0, 0.0, std::atan(1.0 / 3.0),
         true},
        {"widening segment", segmentProfile(1.0, 0.0, 2.0, 3.0), coneSurf, 3.0, 2.0, 0.0, std::atan(1.0 / 3.0),
         false},
        {"arc about an axis point", arcProfile(0.0, 1.5, 4.0, -1.0, 1.2), sphereSurf, 1.5, 4.0, 0.0, 0.0, false},
        {"arc off the axis", arcProfile(3.0, 0.0, 1.0, -pi / 2.0, pi / 2.0), torusSurf, 0.0, 3.0, 1.0, 0.0, false},
        {"arc crossing the axis", arcProfile(2.0, 0.0, 3.0, -1.0, 1.0), std::nullopt, 0, 0, 0, 0, false},
        {"degenerate chord", segmentProfile(2.0, 1.0, 2.0, 1.0 + 1e-10), std::nullopt, 0, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        const std::optional<Surf> surf = profileSurf(c.profile, axisPoint, axis, reference);
        ASSERT_EQ(surf.has_value(), c.kind.has_value()) << c.name;
        if (!surf) continue;
        EXPECT_EQ(surf->kind, *c.kind) << c.name;
        EXPECT_LT((surf->origin - (axisPoint + axis * c.originHeight)).length(), 1e-12) << c.name;
        EXPECT_EQ(surf->axis, c.axisReversed ? -axis : axis) << c.name;
        EXPECT_EQ(surf->referenceDirection, reference) << c.name;
        EXPECT_NEAR(surf->radius, c.radius, 1e-12) << c.name;
        EXPECT_NEAR(surf->minorRadius, c.minorRadius, 1e-12) << c.name;
        EXPECT_NEAR(surf->halfAngle, c.halfAngle, 1e-12) << c.name;
        // Every profile point turned about the axis lies on the Surf.
        const Vector3 across = cross(axis, reference);
        for (const ParameterPoint2& p : c.profile)
            for (const double angle : {0.0, 2.0, -2.5}) {
                const Point3 q = axisPoint + (reference * std::cos(angle) + across * std::sin(angle)) * p.u + axis * p.v;
                EXPECT_NEAR(surf->signedDistance(q), 0.0, 1e-12) << c.name;
            }
    }
}

geometry::AxisPlacement3 worldFrame() {
    return geometry::AxisPlacement3(Point3(0.0, 0.0, 0.0), Direction3(0.0, 0.0, 1.0), Direction3(1.0, 0.0, 0.0));
}

geometry::Transform3 shiftedTurn() {
    // A quarter turn about z, then a shift.
    return geometry::Transform3::fromMatrix(
        {0.0, -1.0, 0.0, 5.0, 1.0, 0.0, 0.0, -1.0, 0.0, 0.0, 1.0, 2.0, 0.0, 0.0, 0.0, 1.0});
}

TEST(SurfConstruction, RevolvedConeRunsAgainstTheRevolutionAxisAndMirrorsItsAngles) {
    // Profile from (2, 0) to (1, 3): the radius shrinks along the axis.
    const geometry::ParameterLine line(ParameterPoint2(2.0, 0.0), {-1.0, 3.0}, {0.0, 1.0});
    const geometry::RevolutionSurface revolution(surfaceId, worldFrame(), line, {{0.5, 2.0}, {0.0, 1.0}});
    const geometry::Transform3 placement = shiftedTurn();
    const std::optional<Surf> surf = revolvedSurf(revolution, placement);
    ASSERT_TRUE(surf);
    EXPECT_EQ(surf->kind, coneSurf);
    EXPECT_EQ(surf->axis, Vector3(0.0, 0.0, -1.0));
    EXPECT_EQ(surf->origin, Point3(5.0, -1.0, 2.0));
    EXPECT_DOUBLE_EQ(surf->radius, 2.0);
    EXPECT_DOUBLE_EQ(surf->halfAngle, std::atan(1.0 / 3.0));
    EXPECT_TRUE(surf->mirrored);
    EXPECT_DOUBLE_EQ(surf->uLow, 2.0 * pi - 2.0);
    EXPECT_DOUBLE_EQ(surf->uHigh, 2.0 * pi - 0.5);
    EXPECT_TRUE(surf->fitted);
    // v runs along the generator from the wide end: 0 down to -sqrt(10).
    EXPECT_NEAR(surf->vLow, -std::sqrt(10.0), 1e-12);
    EXPECT_NEAR(surf->vHigh, 0.0, 1e-12);
    // The Surf reproduces the placed surface at the same angle, mirrored.
    for (const double u : {0.6, 1.3, 1.9})
        for (const double v : {0.0, 0.4, 1.0}) {
            const Point3 p = placement.applyToPoint(revolution.evaluate(u, v).point);
            EXPECT_NEAR(surf->signedDistance(p), 0.0, 1e-12);
            const double mirroredAngle = surf->parametersOf(p).first;
            EXPECT_NEAR(std::remainder(mirroredAngle - (2.0 * pi - u), 2.0 * pi), 0.0, 1e-12);
            // The revolution's outward side is the face's: the Surf is
            // reversed exactly when their normals disagree.
            const Vector3 faceNormal = placement.applyToVector(revolution.evaluate(u, v).normal.vector());
            EXPECT_EQ(dot(surf->normal(p), faceNormal) < 0.0, surf->reversed);
        }
}

TEST(SurfConstruction, RevolvedArcsBecomeTheirSphereAndTorus) {
    // Three quarters of the tube, across the seam of its tube angle.
    const geometry::ParameterCircle arc(ParameterPoint2(3.0, 0.5), {1.0, 0.0}, {0.0, 1.0}, {0.0, 1.5 * pi});
    const geometry::RevolutionSurface torusLike(surfaceId, worldFrame(), arc, {{0.0, 2.0 * pi}, {0.0, 1.5 * pi}});
    const std::optional<Surf> torus = revolvedSurf(torusLike, geometry::Transform3::identity());
    ASSERT_TRUE(torus);
    EXPECT_EQ(torus->kind, torusSurf);
    EXPECT_LT((torus->origin - Point3(0.0, 0.0, 0.5)).length(), 1e-12);
    EXPECT_NEAR(torus->radius, 3.0, 1e-12);
    EXPECT_NEAR(torus->minorRadius, 1.0, 1e-12);
    EXPECT_NEAR(torus->vLow, 0.0, 1e-12);
    EXPECT_NEAR(torus->vHigh, 1.5 * pi, 1e-12);
    EXPECT_FALSE(torus->mirrored);

    const geometry::ParameterCircle meridian(ParameterPoint2(0.0, 0.0), {0.0, -2.0}, {2.0, 0.0}, {0.0, pi});
    const geometry::RevolutionSurface ball(surfaceId, worldFrame(), meridian, {{0.0, 2.0 * pi}, {0.0, pi}});
    const Surf sphere = placedSurf(ball, shiftedTurn());
    EXPECT_EQ(sphere.kind, sphereSurf);
    EXPECT_EQ(sphere.origin, Point3(5.0, -1.0, 2.0));
    EXPECT_NEAR(sphere.radius, 2.0, 1e-12);
    EXPECT_NEAR(sphere.vLow, -pi / 2.0, 1e-12);
    EXPECT_NEAR(sphere.vHigh, pi / 2.0, 1e-12);
}

TEST(SurfConstruction, AnalyticSurfacesArePlacedWithTheirBoxes) {
    const geometry::Transform3 placement = shiftedTurn();
    const geometry::AxisPlacement3 frame = worldFrame();
    const geometry::SurfaceParameterDomain box{{0.25, 3.0}, {-1.0, 2.0}};
    const Surf cylinder = placedSurf(geometry::CylindricalSurface(surfaceId, frame, 2.5, box), placement);
    EXPECT_EQ(cylinder.kind, cylinderSurf);
    EXPECT_EQ(cylinder.origin, Point3(5.0, -1.0, 2.0));
    EXPECT_EQ(cylinder.referenceDirection, Vector3(0.0, 1.0, 0.0));
    EXPECT_EQ(cylinder.radius, 2.5);
    EXPECT_EQ(cylinder.uLow, 0.25);
    EXPECT_EQ(cylinder.vHigh, 2.0);
    EXPECT_FALSE(cylinder.fitted);
    const Surf cone = placedSurf(geometry::ConicalSurface(surfaceId, frame, 1.5, 0.2, box), placement);
    EXPECT_EQ(cone.kind, coneSurf);
    EXPECT_EQ(cone.radius, 1.5);
    EXPECT_EQ(cone.halfAngle, 0.2);
    const Surf torus =
        placedSurf(geometry::ToroidalSurface(surfaceId, frame, 4.0, 1.0, {{0.0, pi}, {0.0, 2.0 * pi}}), placement);
    EXPECT_EQ(torus.kind, torusSurf);
    EXPECT_EQ(torus.minorRadius, 1.0);
    const Surf plane = placedSurf(
        geometry::PlanarSurface(surfaceId, Point3(0.0, 0.0, 1.0), Direction3(0.0, 0.0, 1.0), Direction3(1.0, 0.0, 0.0)),
        placement);
    EXPECT_EQ(plane.kind, planeSurf);
    EXPECT_EQ(plane.origin, Point3(5.0, -1.0, 3.0));
    EXPECT_EQ(plane.uHigh, 1.0);  // a plane keeps the unit box
}

TEST(SurfConstruction, FittingTurnsAPlaneToTheFaceAndFlagsAReversedCylinder) {
    Surf plane = planeSurfAt(Point3(0.0, 0.0, 0.0), Vector3(0.0, 0.0, 1.0), Vector3(1.0, 0.0, 0.0));
    plane.fitRange({Point3(0.0, -1.0, 0.0), Point3(3.0, 2.5, 0.0)}, Point3(0.0, 0.0, 0.0), Vector3(0.0, 0.0, -2.0));
    EXPECT_EQ(plane.axis, Vector3(0.0, 0.0, -1.0));
    EXPECT_FALSE(plane.reversed);
    EXPECT_TRUE(plane.fitted);
    // The range is fitted before the plane is turned.
    EXPECT_DOUBLE_EQ(plane.vLow, -1.0);
    EXPECT_DOUBLE_EQ(plane.vHigh, 2.5);

    Surf cylinder = cylinderSurfAt(Point3(0.0, 0.0, 0.0), Vector3(0.0, 0.0, 1.0), 2.0);
    cylinder.fitRange({Point3(2.0, 0.0, 4.0), Point3(0.0, 2.0, -1.0)}, Point3(2.0, 0.0, 0.0),
                      Vector3(-1.0, 0.0, 0.0));
    EXPECT_TRUE(cylinder.reversed);
    EXPECT_EQ(cylinder.axis, Vector3(0.0, 0.0, 1.0));
    EXPECT_DOUBLE_EQ(cylinder.vLow, -1.0);
    EXPECT_DOUBLE_EQ(cylinder.vHigh, 4.0);
}

TEST(SurfConstruction, FreeformSurfacesAreRefusedUntilTheyCanMove) {
    const geometry::ParameterBSplineCurve wavy(
        3, {ParameterPoint2(2, 0), ParameterPoint2(3, 1), ParameterPoint2(1, 2), ParameterPoint2(2.5, 4)},
        {0.0, 1.0}, {4, 4}, false, false);
    const geometry::RevolutionSurface vase(surfaceId, worldFrame(), wavy, {{0.0, 2.0 * pi}, {0.0, 1.0}});
    EXPECT_FALSE(revolvedSurf(vase, geometry::Transform3::identity()));
    try {
        (void)placedSurf(vase, geometry::Transform3::identity());
        FAIL() << "a freeform surface was placed";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.code, "face_move_face_unsupported");
    }
}

}  // namespace
}  // namespace morvi::topology::face_move::testing

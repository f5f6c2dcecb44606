// Moved-surface measures: the cone's closed-form distance, translations that
// keep a surface in place, axis tests, common axes and placed frames.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "geometry/primitives/transform3.h"
#include "tests/topology/face_move/surf_fixtures.h"
#include "topology/face_move/face_move_failure.h"
#include "topology/face_move/surf.h"
#include "topology/face_move/surf_measures.h"

namespace morvi::topology::face_move::testing {
namespace {

using geometry::Point3;
using geometry::Vector3;

const Vector3 zAxis(0.0, 0.0, 1.0);
const Vector3 xAxis(1.0, 0.0, 0.0);

TEST(SurfMeasures, ConeDistanceAndApex) {
    const double halfAngle = std::numbers::pi / 6.0;
    const Surf cone = coneSurfAt(Point3(0.0, 0.0, 0.0), zAxis, 10.0, halfAngle);
    EXPECT_NEAR(cone.signedDistance(Point3(0.0, 0.0, 0.0)), -10.0 * std::cos(halfAngle), 1e-12);
    for (const double e : {-5.0, 0.0, 2.5, 7.0}) {
        const double r = 10.0 + e * std::tan(halfAngle);
        EXPECT_NEAR(cone.signedDistance(Point3(r, 0.0, e)), 0.0, 1e-12) << e;
    }
    const Point3 apex = cone.apex();
    EXPECT_NEAR(apex.z(), -10.0 / std::tan(halfAngle), 1e-12);
    EXPECT_NEAR(std::hypot(apex.x(), apex.y()), 0.0, 1e-15);
    // A cylinder-like cone of half-angle 0 has no apex to give.
    EXPECT_THROW((void)coneSurfAt(Point3(0.0, 0.0, 0.0), zAxis, 1.0, 0.0).apex(), std::invalid_argument);
}

TEST(SurfMeasures, TranslationsThatKeepTheSurfaceInPlace) {
    const Surf plane = planeSurfAt(Point3(0.0, 0.0, 0.0), zAxis, xAxis);
    const Surf cylinder = cylinderSurfAt(Point3(0.0, 0.0, 0.0), zAxis, 2.0);
    const Surf sphere = sphereSurfAt(Point3(0.0, 0.0, 0.0), 2.0);
    struct Case {
        const Surf* surf;
        Vector3 move;
        bool keeps;
    } cases[] = {
        {&plane, Vector3(1.0, 0.0, 1e-10), true},   {&plane, Vector3(1.0, 0.0, 1e-8), false},
        {&plane, Vector3(0.0, 0.0, 1e-16), true},   {&cylinder, Vector3(1e-10, 0.0, 1.0), true},
        {&cylinder, Vector3(1e-8, 0.0, 1.0), false}, {&cylinder, Vector3(1.0, 0.0, 0.0), false},
        {&sphere, Vector3(0.0, 0.0, 1.0), false},   {&sphere, Vector3(0.0, 0.0, 0.0), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.surf->translationKeeps(c.move), c.keeps) << c.move.x() << " " << c.move.z();
}

TEST(SurfMeasures, PointsOnTheAxis) {
    const Surf thin = cylinderSurfAt(Point3(0.0, 0.0, 0.0), zAxis, 0.1);
    EXPECT_TRUE(onAxis(thin, Point3(0.5e-9, 0.0, 3.0)));
    EXPECT_FALSE(onAxis(thin, Point3(2e-9, 0.0, 3.0)));
    const Surf wide = cylinderSurfAt(Point3(0.0, 0.0, 0.0), zAxis, 100.0);
    EXPECT_TRUE(onAxis(wide, Point3(5e-8, 0.0, 3.0)));
    EXPECT_FALSE(onAxis(planeSurfAt(Point3(0.0, 0.0, 0.0), zAxis, xAxis), Point3(0.0, 0.0, 0.0)));
    const Vector3 offset = radialOffset(wide, Point3(3.0, 4.0, 7.0));
    EXPECT_EQ(offset, Vector3(3.0, 4.0, 0.0));
}

TEST(SurfMeasures, CommonAxesOfRoundSurfaces) {
    const double tolerance = 1e-6;
    const Surf plane = planeSurfAt(Point3(0.0, 0.0, 5.0), zAxis, xAxis);
    const Surf tiltedPlane = planeSurfAt(Point3(0.0, 0.0, 5.0), tiltedAxis(), tiltedReference());
    const Surf cylinder = cylinderSurfAt(Point3(1.0, 2.0, 0.0), zAxis, 2.0);
    const Surf cone = coneSurfAt(Point3(1.0, 2.0, 3.0), zAxis, 2.0, 0.3);
    const Surf offsetCone = coneSurfAt(Point3(1.0, 2.0 + 1e-3, 3.0), zAxis, 2.0, 0.3);
    const Surf sphere = sphereSurfAt(Point3(1.0, 2.0, 7.0), 3.0);
    const Surf nearSphere = sphereSurfAt(Point3(1.0, 2.0, 7.0 + 1e-7), 4.0);
    const Surf otherSphere = sphereSurfAt(Point3(4.0, 6.0, 7.0), 4.0);

    const auto withPlane = commonAxis(plane, cylinder, true, false, tolerance);
    ASSERT_TRUE(withPlane);
    EXPECT_EQ(withPlane->point, cylinder.origin);
    EXPECT_EQ(withPlane->direction, zAxis);
    EXPECT_FALSE(commonAxis(tiltedPlane, cylinder, true, false, tolerance));
    // Any plane meets a sphere in a circle about the plane's normal.
    const auto sphereCut = commonAxis(sphere, tiltedPlane, false, true, tolerance);
    ASSERT_TRUE(sphereCut);
    EXPECT_EQ(sphereCut->point, sphere.origin);
    EXPECT_EQ(sphereCut->direction, tiltedPlane.axis);

    EXPECT_FALSE(commonAxis(sphere, nearSphere, false, false, tolerance));
    const auto spheres = commonAxis(sphere, otherSphere, false, false, tolerance);
    ASSERT_TRUE(spheres);
    EXPECT_LT((spheres->direction - Vector3(0.6, 0.8, 0.0)).length(), 1e-15);

    const auto coaxial = commonAxis(cylinder, cone, false, false, tolerance);
    ASSERT_TRUE(coaxial);
    EXPECT_EQ(coaxial->point, cylinder.origin);
    EXPECT_FALSE(commonAxis(cylinder, offsetCone, false, false, tolerance));
    // The sphere centred on the cylinder's axis, either way round.
    EXPECT_TRUE(commonAxis(sphere, cylinder, false, false, tolerance));
    EXPECT_TRUE(commonAxis(cylinder, sphere, false, false, tolerance));
    EXPECT_FALSE(commonAxis(otherSphere, cylinder, false, false, tolerance));
}

TEST(SurfMeasures, FramesArePlacedAndDegenerateOnesRefused) {
    const auto rotation = geometry::Transform3::fromMatrix(
        {0.0, -1.0, 0.0, 10.0, 1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0, -2.0, 0.0, 0.0, 0.0, 1.0});
    Surf target;
    transformFrame(target, Point3(1.0, 0.0, 0.0), Vector3(0.0, 0.0, 2.0), Vector3(3.0, 0.0, 0.0), rotation);
    EXPECT_EQ(target.origin, Point3(10.0, 1.0, -2.0));
    EXPECT_EQ(target.axis, zAxis);
    EXPECT_EQ(target.referenceDirection, Vector3(0.0, 1.0, 0.0));
    try {
        transformFrame(target, Point3(0.0, 0.0, 0.0), Vector3(0.0, 0.0, 0.0), xAxis, rotation);
        FAIL() << "a zero axis was placed";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.code, "face_operation_degenerate");
    }
}

}  // namespace
}  // namespace morvi::topology::face_move::testing

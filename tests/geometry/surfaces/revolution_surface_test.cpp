#include "geometry/surfaces/revolution_surface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>

#include "geometry/surfaces/analytic_surface.h"
#include "tests/geometry/geometry_test_support.h"

namespace morvi::geometry {
namespace {

using std::numbers::pi;
using test::expectNear;
const SurfaceId revolutionId(6, 1);

AxisPlacement3 tiltedAxisFrame() { return AxisPlacement3(Point3(1, 2, -1), Direction3(0, 1, 1), Direction3(1, 0, 0)); }

// A half circle of radius 2 from the south pole to the north pole, centred on
// the axis: the revolution is a sphere.
ParametricCurve halfCircleProfile() {
    return ParameterCircle(ParameterPoint2(0, 0), {2, 0}, {0, 2}, {-pi / 2, pi / 2});
}

RevolutionSurface revolvedSphere() {
    return RevolutionSurface(revolutionId, tiltedAxisFrame(), halfCircleProfile(), {{0, 2 * pi}, {-pi / 2, pi / 2}});
}

// A spline profile off the axis: a vase.
RevolutionSurface vase() {
    const ParameterBSplineCurve profile(3,
                                        {ParameterPoint2(2, 0), ParameterPoint2(3, 1), ParameterPoint2(1, 2),
                                         ParameterPoint2(1.5, 3), ParameterPoint2(2.5, 4)},
                                        {0, 0.5, 1}, {4, 1, 4}, false, false);
    return RevolutionSurface(revolutionId, tiltedAxisFrame(), profile, {{-pi, pi}, {0, 1}});
}

TEST(RevolutionSurfaceTest, RevolvedHalfCircleIsASphere) {
    const RevolutionSurface sphere = revolvedSphere();
    const AxisPlacement3 f = tiltedAxisFrame();
    for (double u : {0.0, 1.0, 3.5}) {
        for (double v : {-1.2, 0.0, 0.9}) {
            const SurfaceEvaluation e = sphere.evaluate(u, v);
            EXPECT_NEAR(test::distance(e.point, f.origin()), 2, 1e-14);
            EXPECT_NEAR(dot(e.normal, (e.point - f.origin()) / 2), 1, 1e-14);  // outward
            EXPECT_NEAR(dot(Direction3(cross(e.derivativeU, e.derivativeV)), e.normal), 1, 1e-13);
        }
    }
    // Poles: on the axis, derivativeU zero, normal along the axis.
    const SurfaceEvaluation north = sphere.evaluate(0.7, pi / 2);
    EXPECT_LT(north.derivativeU.length(), 1e-15);
    EXPECT_NEAR(dot(north.normal, f.axis()), 1, 1e-15);
    EXPECT_NEAR(dot(sphere.evaluate(0.7, -pi / 2).normal, f.axis()), -1, 1e-15);
}

TEST(RevolutionSurfaceTest, DerivativesMatchFiniteDifferences) {
    const RevolutionSurface surface = vase();
    const double h = 1e-6;
    for (double u : {-2.0, 0.3, 2.9}) {
        for (double v : {0.1, 0.5, 0.85}) {
            const SurfaceEvaluation e = surface.evaluate(u, v);
            const Vector3 du = (surface.evaluate(u + h, v).point - surface.evaluate(u - h, v).point) / (2 * h);
            const Vector3 dv = (surface.evaluate(u, v + h).point - surface.evaluate(u, v - h).point) / (2 * h);
            EXPECT_LT((du - e.derivativeU).length(), 1e-7);
            EXPECT_LT((dv - e.derivativeV).length(), 1e-7);
            EXPECT_NEAR(dot(Direction3(cross(e.derivativeU, e.derivativeV)), e.normal), 1, 1e-13);
        }
    }
}

TEST(RevolutionSurfaceTest, ConstructionRules) {
    const AxisPlacement3 f = tiltedAxisFrame();
    EXPECT_THROW_TEXT(RevolutionSurface(SurfaceId(0, 1), f, halfCircleProfile(), {{0, 1}, {0, 1}}),
                      std::invalid_argument, "Surface ID must be valid");
    EXPECT_THROW_TEXT(RevolutionSurface(revolutionId, f, halfCircleProfile(), {{0, 1}, {1, 0}}), std::invalid_argument,
                      "Curve parameter domain must be finite and increasing");
    EXPECT_THROW_TEXT(RevolutionSurface(revolutionId, f, halfCircleProfile(), {{0, 2 * pi + 1e-9}, {0, 1}}),
                      std::invalid_argument, "Revolution surface angular domain cannot exceed one period");
    EXPECT_NO_THROW(RevolutionSurface(revolutionId, f, halfCircleProfile(), {{-pi, pi}, {0, 1}}));

    // Overhang of the profile domain: tolerated up to max(width, 1) x 1e-12 and clamped.
    const RevolutionSurface clamped(revolutionId, f, halfCircleProfile(), {{0, 1}, {-pi / 2 - 1e-12, pi / 2 + 2e-12}});
    EXPECT_EQ(clamped.domain().v, (ParameterDomain{-pi / 2, pi / 2}));
    EXPECT_THROW_TEXT(RevolutionSurface(revolutionId, f, halfCircleProfile(), {{0, 1}, {-pi / 2, pi / 2 + 1e-9}}),
                      std::invalid_argument, "Revolution surface profile domain exceeds its profile curve");

    // Touching the axis inside, or crossing it anywhere, is refused.
    const char* offAxis = "Revolution surface profile must stay off its axis except at an end pole";
    const ParametricCurve touching = ParameterCircle(ParameterPoint2(1, 0), {1, 0}, {0, 1}, {0, 2 * pi});
    EXPECT_THROW_TEXT(RevolutionSurface(revolutionId, f, touching, {{0, 1}, {0, 2 * pi}}), std::invalid_argument,
                      offAxis);
    const ParametricCurve crossing = ParameterLine(ParameterPoint2(1, 0), {-1, 1}, {0, 2});
    EXPECT_THROW_TEXT(RevolutionSurface(revolutionId, f, crossing, {{0, 1}, {0, 2}}), std::invalid_argument, offAxis);
    // Ending on the axis is a pole and allowed.
    EXPECT_NO_THROW(RevolutionSurface(revolutionId, f, crossing, {{0, 1}, {0, 1}}));
}

TEST(RevolutionSurfaceTest, EvaluationDomainsAndStationaryProfiles) {
    const RevolutionSurface sphere =
        RevolutionSurface(revolutionId, tiltedAxisFrame(), halfCircleProfile(), {{0, 2 * pi}, {-pi / 2, pi / 2}});
    EXPECT_THROW_TEXT(sphere.evaluate(7, 0), std::out_of_range,
                      "Revolution surface parameter is outside its angular domain");
    const SurfaceEvaluation wrapped = sphere.evaluatePeriodic(7, 0.3);
    const SurfaceEvaluation direct = sphere.evaluate(7 - 2 * pi, 0.3);
    EXPECT_LT((wrapped.point - direct.point).length(), 1e-14);
    EXPECT_THROW_TEXT(sphere.evaluatePeriodic(NAN, 0), std::out_of_range,
                      "Revolution surface parameters are outside the profile domain");
    EXPECT_THROW_TEXT(sphere.evaluatePeriodic(0, 2), std::out_of_range,
                      "Revolution surface parameters are outside the profile domain");

    // A profile that stops (double control point of a linear spline piece).
    const ParameterBSplineCurve halting(2, {ParameterPoint2(1, 0), ParameterPoint2(2, 1), ParameterPoint2(2, 1)},
                                        {0, 1}, {3, 3}, false, false);
    const RevolutionSurface stalled(revolutionId, tiltedAxisFrame(), halting, {{0, 1}, {0, 1}});
    EXPECT_THROW_TEXT(stalled.evaluate(0.5, 1), std::invalid_argument,
                      "Revolution surface profile has a stationary point");
}

TEST(RevolutionSurfaceTest, PointFunctionsOfTheRevolvedSphere) {
    const RevolutionSurface sphere = revolvedSphere();
    const AxisPlacement3 f = tiltedAxisFrame();
    const Vector3 radial = f.xDirection().vector() * std::cos(1.2) + f.yDirection().vector() * std::sin(1.2);
    const Point3 outside = f.origin() + radial * 2.5 + f.axis().vector() * 1.5;  // radius 2.5, height 1.5
    const ParameterPoint2 ra = sphere.radialAxialOf(outside);
    EXPECT_NEAR(ra.u, 2.5, 1e-14);
    EXPECT_NEAR(ra.v, 1.5, 1e-14);
    const double expectedDistance = std::hypot(2.5, 1.5) - 2;
    const SurfaceProjection p = sphere.project(outside);
    EXPECT_NEAR(p.u, 1.2, 1e-12);
    // The profile search stops once rounding hides the descent of the squared
    // distance, about the square root of the unit roundoff in the parameter.
    EXPECT_NEAR(p.v, std::atan2(1.5, 2.5), 1e-7);
    EXPECT_NEAR(p.distance, expectedDistance, 1e-12);
    // The profile runs upward on the right of the axis: outside is to its right.
    EXPECT_NEAR(sphere.signedDistance(outside), expectedDistance, 1e-9);
    EXPECT_NEAR(sphere.signedDistance(f.origin() + radial * 0.5), -1.5, 1e-9);
    EXPECT_NEAR(dot(sphere.normalAt(outside), (outside - f.origin()) / (outside - f.origin()).length()), 1, 1e-9);
    const AxisPlacement3 upright(Point3(1, 2, 3), Direction3(0, 0, 1), Direction3(1, 0, 0));
    const RevolutionSurface uprightSphere(revolutionId, upright, halfCircleProfile(), {{0, 1}, {-1, 1}});
    EXPECT_EQ(uprightSphere.radialAxialOf(Point3(1, 2, -7)), ParameterPoint2(0, -10));
    EXPECT_THROW_TEXT(sphere.radialAxialOf(Point3(1e308, -1e308, 1e308)), std::invalid_argument,
                      "Parameter-space point must be finite");
}

TEST(RevolutionSurfaceTest, HeldByTheSurfaceVariant) {
    const AnalyticSurface held = vase();
    EXPECT_EQ(held.kind(), SurfaceKind::revolution);
    const AnalyticSurface renamed = held.withId(SurfaceId(7, 7));
    EXPECT_EQ(renamed.id(), SurfaceId(7, 7));
    EXPECT_EQ(std::get<RevolutionSurface>(renamed.value()).profile(), vase().profile());
}

}  // namespace
}  // namespace morvi::geometry

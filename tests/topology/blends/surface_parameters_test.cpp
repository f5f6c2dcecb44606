// Surface parameters, angle continuation and line meetings against exact
// values, and the round trip point -> parameters -> point on every kind.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "geometry/primitives/parameter_point2.h"
#include "geometry/surfaces/analytic_surface.h"
#include "geometry/surfaces/surface_axis_functions.h"
#include "geometry/surfaces/surface_point_evaluation.h"
#include "tests/topology/blends/blend_failure_matchers.h"
#include "tests/topology/blends/blend_fixtures.h"
#include "topology/blends/surface_parameters.h"

namespace morvi::topology::testing {
namespace {

using namespace edge_blend_detail;
using geometry::Point3;
using geometry::Vector3;

using std::numbers::pi;

TEST(SurfaceParameters, PointsComeBackFromTheirParametersOnEveryCurvedKind) {
    for (const NamedSurface& named : surfacesOfEveryKind()) {
        if (named.surface.kind() == geometry::SurfaceKind::planar) continue;
        SCOPED_TRACE(named.name);
        const auto domain = geometry::surfaceDomainOf(named.surface);
        for (const double f : {0.15, 0.5, 0.85}) {
            const double u = domain->u.lower + domain->u.width() * f;
            const double v = domain->v.lower + domain->v.width() * (1 - f * 0.9);
            const Point3 p = surfaceDerivativesAt(&named.surface, u, v).point;
            const geometry::ParameterPoint2 back = closedFormParametersInDomain(&named.surface, p);
            EXPECT_NEAR((surfaceDerivativesAt(&named.surface, back.u, back.v).point - p).length(), 0, 1e-9);
            EXPECT_NEAR(back.u, u, 1e-7);
        }
    }
}

TEST(SurfaceParameters, AnglesMoveByWholeTurns) {
    EXPECT_DOUBLE_EQ(periodIntoDomain(7, {0, 2 * pi}), 7 - 2 * pi);
    EXPECT_EQ(periodIntoDomain(2 * pi + 5e-10, {0, 2 * pi}), 2 * pi + 5e-10);
    EXPECT_EQ(periodIntoDomain(3, {0, 1}), 3);
    EXPECT_DOUBLE_EQ(periodIntoDomain(-0.5, {pi, 3 * pi}), 2 * pi - 0.5);
    EXPECT_DOUBLE_EQ(unwrapAngleNear(0.1, 6.2), 0.1 + 2 * pi);
    EXPECT_DOUBLE_EQ(unwrapAngleNear(6.2, 0.1), 6.2 - 2 * pi);
    EXPECT_EQ(unwrapAngleNear(pi, 0), pi);
    EXPECT_EQ(unwrapAngleNear(0, pi), 0);
    EXPECT_DOUBLE_EQ(unwrapAngleNear(0.3 + 20 * pi, 0.2), 0.3 + 20 * pi - 20 * pi);
    // Far beyond 2^53 turns a loop of single turns would never end; whole
    // turns at once leave a value within the precision the input still has.
    const double far = unwrapAngleNear(1e300, 0.0);
    EXPECT_TRUE(std::isfinite(far));
    EXPECT_LT(std::abs(far), 1e300);
}

TEST(SurfaceParameters, SplineDerivativesClampIntoTheDomain) {
    const geometry::AnalyticSurface patch = wavySplinePatch();
    const geometry::SurfaceEvaluation outside = surfaceDerivativesAt(&patch, 1.4, -0.2);
    const geometry::SurfaceEvaluation edge = surfaceDerivativesAt(&patch, 1.0, 0.0);
    EXPECT_EQ(outside.point, edge.point);
    EXPECT_EQ(outside.derivativeU, edge.derivativeU);
    // Periodic kinds evaluate at any angle.
    const geometry::AnalyticSurface cylinder = cylinderOf(2);
    EXPECT_NEAR((surfaceDerivativesAt(&cylinder, 5 * pi, 1).point - Point3(-2, 0, 1)).length(), 0, 1e-14);
}

TEST(SurfaceParameters, PlanesHaveNoParameters) {
    const geometry::AnalyticSurface plane = planeThrough({0, 0, 0}, {0, 0, 1});
    for (const geometry::AnalyticSurface* surface : {&plane, static_cast<const geometry::AnalyticSurface*>(nullptr)}) {
        EXPECT_TRUE(raisesBlendFailure([&] { (void)closedFormParameters(surface, {1, 2, 3}); },
                                       "edge_finish_validation", "No parameters on a plane."));
        EXPECT_TRUE(raisesBlendFailure([&] { (void)closedFormParametersInDomain(surface, {1, 2, 3}); },
                                       "edge_finish_validation", "No parameters on a plane."));
        EXPECT_TRUE(raisesBlendFailure([&] { (void)surfaceDerivativesAt(surface, 0, 0); }, "edge_finish_validation",
                                       "No parameters on a plane."));
    }
    EXPECT_FALSE(isTorus(&plane));
    const geometry::AnalyticSurface torus = torusOf(5, 1);
    EXPECT_TRUE(isTorus(&torus));
}

TEST(SurfaceParameters, LinesMeetLinesAndPlanes) {
    const std::optional<Point3> crossing = lineMeetingPoint({0, 0, 0}, {1, 1, 0}, {4, 0, 0}, {-1, 1, 0}, 1e-9);
    ASSERT_TRUE(crossing.has_value());
    EXPECT_NEAR((*crossing - Point3(2, 2, 0)).length(), 0, 1e-15);
    EXPECT_FALSE(lineMeetingPoint({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0}, 10).has_value());
    EXPECT_FALSE(lineMeetingPoint({0, 0, 0}, {1, 0, 0}, {0, 1, 1e-3}, {0, 1, 0}, 1e-4).has_value());
    const std::optional<Point3> skew = lineMeetingPoint({0, 0, 0}, {1, 0, 0}, {0, 1, 1e-3}, {0, 1, 0}, 1e-2);
    ASSERT_TRUE(skew.has_value());
    EXPECT_NEAR((*skew - Point3(0, 0, 5e-4)).length(), 0, 1e-15);
    EXPECT_DOUBLE_EQ(*linePlaneParameter({0, 0, 1}, {0, 0, -2}, {5, 5, -3}, {0, 0, 1}), 2);
    EXPECT_FALSE(linePlaneParameter({0, 0, 1}, {1, 0, 0}, {5, 5, -3}, {0, 0, 1}).has_value());
}

TEST(SurfaceParameters, PlacementAnglesRunOnceRound) {
    const geometry::AxisPlacement3 frame = worldFrame({1, 1, 0});
    EXPECT_DOUBLE_EQ(geometry::angleAboutSurfaceAxis(frame, {0, 1, 0}), pi);
    EXPECT_DOUBLE_EQ(geometry::angleAboutSurfaceAxis(frame, {1, 0, 5}), 3 * pi / 2);
    EXPECT_EQ(geometry::angleAboutSurfaceAxis(frame, {2, 1, 0}), 0);
}

}  // namespace
}  // namespace morvi::topology::testing

// Continued face surfaces: cylinders and cones along their axis, profiles
// of revolution along their end tangents or end curvature, every other kind
// unchanged.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "geometry/pcurves/parameter_bspline_curve.h"
#include "geometry/pcurves/parametric_curve.h"
#include "geometry/surfaces/analytic_surface.h"
#include "geometry/surfaces/surface_point_evaluation.h"
#include "tests/topology/blends/blend_fixtures.h"
#include "topology/blends/continued_surface.h"

namespace morvi::topology::testing {
namespace {

using edge_blend_detail::continuedSurface;
using std::numbers::pi;

geometry::AnalyticSurface revolvedProfile(geometry::ParameterBSplineCurve profile, double vLower, double vUpper) {
    return geometry::RevolutionSurface(geometry::SurfaceId(7, 90), worldFrame(),
                                       geometry::ParametricCurve(std::move(profile)), {{0, 2 * pi}, {vLower, vUpper}});
}

const geometry::RevolutionSurface& asRevolution(const geometry::AnalyticSurface& surface) {
    return std::get<geometry::RevolutionSurface>(surface.value());
}

// Same kind, same domain, same points.
bool sameSurface(const geometry::AnalyticSurface& a, const geometry::AnalyticSurface& b) {
    if (a.value().index() != b.value().index()) return false;
    const auto domain = geometry::surfaceDomainOf(a);
    if (domain != geometry::surfaceDomainOf(b)) return false;
    const geometry::SurfaceParameterDomain grid = domain.value_or(geometry::SurfaceParameterDomain{{0, 1}, {0, 1}});
    for (int i = 0; i <= 4; ++i)
        for (int j = 0; j <= 4; ++j) {
            const double u = grid.u.lower + grid.u.width() * i / 4;
            const double v = grid.v.lower + grid.v.width() * j / 4;
            if (!(geometry::surfacePointAt(a, u, v) == geometry::surfacePointAt(b, u, v))) return false;
        }
    return true;
}

TEST(ContinuedSurface, CylindersAndConesGrowAlongTheirAxisShortOfTheApex) {
    const geometry::AnalyticSurface cylinder =
        geometry::CylindricalSurface(geometry::SurfaceId(7, 91), worldFrame(), 4, {{0, pi}, {0, 10}});
    const geometry::AnalyticSurface continuedCylinder = continuedSurface(cylinder, false);
    const auto& longer = std::get<geometry::CylindricalSurface>(continuedCylinder.value());
    EXPECT_EQ(longer.domain().v, (geometry::ParameterDomain{-1000, 1010}));
    EXPECT_EQ(longer.domain().u, (geometry::ParameterDomain{0, pi}));
    EXPECT_EQ(longer.id(), geometry::SurfaceId(7, 91));

    const geometry::AnalyticSurface cone =
        geometry::ConicalSurface(geometry::SurfaceId(7, 92), worldFrame(), 10, pi / 6, {{0, 2 * pi}, {0, 20}});
    const geometry::AnalyticSurface continuedCone = continuedSurface(cone, true);
    const auto& grown = std::get<geometry::ConicalSurface>(continuedCone.value());
    EXPECT_NEAR(grown.domain().v.lower, -19.98, 1e-12);
    EXPECT_EQ(grown.domain().v.upper, 1020);
}

TEST(ContinuedSurface, OtherKindsComeBackUnchanged) {
    for (const NamedSurface& named : surfacesOfEveryKind()) {
        if (std::holds_alternative<geometry::CylindricalSurface>(named.surface.value()) ||
            std::holds_alternative<geometry::ConicalSurface>(named.surface.value()) ||
            std::holds_alternative<geometry::RevolutionSurface>(named.surface.value()))
            continue;
        EXPECT_TRUE(sameSurface(continuedSurface(named.surface, false), named.surface)) << named.name;
        EXPECT_TRUE(sameSurface(continuedSurface(named.surface, true), named.surface)) << named.name;
    }
}

TEST(ContinuedSurface, StraightProfileEndsStopWhereTheRadiusWouldHalve) {
    // (radius, height) from (20, 0) to (10, 10): the upper end heads to the
    // axis at 45 degrees, the lower one away from it.
    const geometry::ParameterBSplineCurve line(1, {{20, 0}, {10, 10}}, {0, 1}, {2, 2}, false, false);
    const geometry::AnalyticSurface continued = continuedSurface(revolvedProfile(line, 0, 1), false);
    const geometry::RevolutionSurface& surface = asRevolution(continued);
    const geometry::ParameterDomain domain = surface.profile().domain();
    const double speed = std::hypot(10, 10);
    EXPECT_NEAR((domain.upper - 1) * speed, 5 * std::sqrt(2.0), 1e-12);  // about 7.07
    EXPECT_NEAR(-domain.lower * speed, 50, 1e-12);
    EXPECT_EQ(surface.domain().v, domain);
    const geometry::ParameterPoint2 top = surface.profile().evaluate(domain.upper).point;
    EXPECT_NEAR(top.u, 5, 1e-12);
    EXPECT_NEAR(top.v, 15, 1e-12);
    const geometry::ParameterPoint2 bottom = surface.profile().evaluate(domain.lower).point;
    EXPECT_NEAR(std::hypot(bottom.u - 20, bottom.v), 50, 1e-12);
    // A surface on the middle of its profile keeps its domain.
    const geometry::AnalyticSurface middle = continuedSurface(revolvedProfile(line, 0.2, 0.7), false);
    EXPECT_EQ(asRevolution(middle).domain().v, (geometry::ParameterDomain{0.2, 0.7}));
}

TEST(ContinuedSurface, CurvedProfilesFollowTheirEndCurvature) {
    // A quadratic arc from (3, -4) bulging out to (3, 4): continued as the
    // same parabola it is.
    const geometry::ParameterBSplineCurve bulge(2, {{3, -4}, {7, 0}, {3, 4}}, {0, 1}, {3, 3}, false, false);
    const geometry::AnalyticSurface continued = continuedSurface(revolvedProfile(bulge, 0.2, 0.7), true);
    const geometry::RevolutionSurface& surface = asRevolution(continued);
    const geometry::ParameterDomain domain = surface.profile().domain();
    EXPECT_EQ(surface.domain().v, domain);
    EXPECT_LT(domain.lower, 0);
    EXPECT_GT(domain.upper, 1);
    for (double t = domain.lower; t <= domain.upper; t += (domain.upper - domain.lower) / 40) {
        // The parabola's own formula past both ends.
        const double x = 3 + 8 * t - 8 * t * t;
        const double y = -4 + 8 * t;
        const geometry::ParameterPoint2 p = surface.profile().evaluate(t).point;
        EXPECT_NEAR(p.u, x, 1e-3) << t;
        EXPECT_NEAR(p.v, y, 1e-9) << t;
        EXPECT_GE(p.u, 1.5 - 1e-9);
    }
    // A line with curvature asked for stays as it is.
    const geometry::ParameterBSplineCurve line(1, {{20, 0}, {10, 10}}, {0, 1}, {2, 2}, false, false);
    const geometry::AnalyticSurface straight = revolvedProfile(line, 0, 1);
    EXPECT_TRUE(sameSurface(continuedSurface(straight, true), straight));
}

TEST(ContinuedSurface, AProfileThatStopsAtAnEndIsNotContinuedThere) {
    // Repeated last control points: no derivative at the upper end.
    const geometry::ParameterBSplineCurve stalled(2, {{4, 0}, {6, 2}, {6, 2}}, {0, 1}, {3, 3}, false, false);
    const geometry::AnalyticSurface continued = continuedSurface(revolvedProfile(stalled, 0, 1), false);
    const geometry::ParameterDomain domain = asRevolution(continued).profile().domain();
    EXPECT_EQ(domain.upper, 1);
    EXPECT_LT(domain.lower, 0);
}

}  // namespace
}  // namespace morvi::topology::testing

#include "topology/trims/edge_pcurves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "geometry/curves/analytic_curve.h"
#include "geometry/kernel/kernel_context.h"
#include "geometry/surfaces/cylindrical_surface.h"
#include "geometry/surfaces/planar_surface.h"

namespace morvi::topology {
namespace {

using geometry::AxisPlacement3;
using geometry::Direction3;
using geometry::ParameterPoint2;
using geometry::Point3;

using std::numbers::pi;

geometry::CurveId curveId() { return geometry::CurveId(3, 1); }

// A plane tilted about the x axis, origin off the world origin.
geometry::PlanarSurface tiltedPlane() {
    return geometry::PlanarSurface(geometry::SurfaceId(3, 1), Point3(1, 2, 3), Direction3(0, -0.6, 0.8),
                                   Direction3(1, 0, 0));
}

// Every point of the p-curve maps back onto the 3-D curve.
void expectPlaneAgreement(const geometry::AnalyticCurve& curve, const geometry::PlanarSurface& plane,
                          const geometry::ParametricCurve& pcurve) {
    const geometry::ParameterDomain d = curve.domain();
    for (int k = 0; k <= 32; ++k) {
        const double t = d.lower + (d.upper - d.lower) * k / 32.0;
        const ParameterPoint2 uv = pcurve.evaluate(t).point;
        const Point3 expected = curve.evaluate(t).point;
        EXPECT_LT((plane.point(uv.u, uv.v) - expected).length(), 1e-12) << "t " << t;
    }
}

TEST(PlanarEdgePCurve, MapsEveryCurveKindOntoThePlaneFrame) {
    const geometry::PlanarSurface plane = tiltedPlane();
    const AxisPlacement3 inPlane(Point3(1.5, 2.8, 3.6), Direction3(0, -0.6, 0.8), Direction3(1, 0, 0));
    const Direction3 along(0.6, 0.64, 0.48);  // unit, inside the plane
    const std::vector<geometry::AnalyticCurve> curves = {
        geometry::StraightLineCurve(curveId(), Point3(1, 2, 3), along, {-1.0, 2.0}),
        geometry::CircularCurve(curveId(), inPlane, 0.7, {0.3, 5.0}),
        geometry::BSplineCurve(curveId(), 2, {Point3(1, 2, 3), Point3(2, 2.8, 3.6), Point3(3, 2, 3)}, {0.0, 1.0},
                               {3, 3}, false, false),
        geometry::RationalBSplineCurve(curveId(), 2, {Point3(1, 2, 3), Point3(2, 2.8, 3.6), Point3(3, 2, 3)},
                                       {0.0, 1.0}, {3, 3}, {1.0, 0.5, 1.0}, false, false),
        geometry::TrimmedCurve(curveId(), geometry::CircularCurve(curveId(), inPlane, 0.7, {0.0, 2 * pi}), {0.5, 2.0},
                               false),
        geometry::TrimmedCurve(curveId(), geometry::StraightLineCurve(curveId(), Point3(1, 2, 3), along, {0.0, 4.0}),
                               {1.0, 3.0}, true),
    };
    for (const geometry::AnalyticCurve& curve : curves) {
        const std::optional<geometry::ParametricCurve> pcurve = planarPCurve(curve, plane);
        ASSERT_TRUE(pcurve.has_value()) << static_cast<int>(curve.kind());
        expectPlaneAgreement(curve, plane, *pcurve);
    }
    // A line in the plane keeps its speed; one at an angle gets shorter.
    const auto speedOf = [&](const Direction3& d) {
        const auto p = planarPCurve(geometry::StraightLineCurve(curveId(), Point3(1, 2, 3), d, {0.0, 1.0}), plane);
        const auto& line = std::get<geometry::ParameterLine>(p->value());
        return std::hypot(line.direction().u, line.direction().v);
    };
    EXPECT_NEAR(speedOf(along), 1.0, 1e-15);
    EXPECT_NEAR(speedOf(Direction3(0, 0, 1)), 0.6, 1e-15);  // its component along the plane's y
    // Normal to the plane: the parameter line refuses a zero direction.
    EXPECT_THROW(
        (void)planarPCurve(
            geometry::StraightLineCurve(curveId(), Point3(1, 2, 3), Direction3(0, -0.6, 0.8), {0.0, 1.0}), plane),
        std::invalid_argument);
    // A circle across the plane fails the circle's own checks.
    const AxisPlacement3 across(Point3(1, 2, 3), Direction3(1, 0, 0), Direction3(0, 1, 0));
    EXPECT_THROW((void)planarPCurve(geometry::CircularCurve(curveId(), across, 1.0, {0.0, 2.0}), plane),
                 std::invalid_argument);
}

TEST(PlanarEdgePCurve, EllipsesOnlyOnTheEllipticalRun) {
    const geometry::PlanarSurface plane = tiltedPlane();
    const geometry::EllipticalCurve ellipse(
        curveId(), AxisPlacement3(Point3(1, 2, 3), Direction3(0, -0.6, 0.8), Direction3(1, 0, 0)), 2.0, 0.5,
        {0.0, 2 * pi});
    EXPECT_FALSE(planarPCurve(ellipse, plane).has_value());
    KernelFlagScope run(&KernelContext::ellipticalSecondRun, true);
    const std::optional<geometry::ParametricCurve> pcurve = planarPCurve(ellipse, plane);
    ASSERT_TRUE(pcurve.has_value());
    EXPECT_EQ(pcurve->kind(), 4u);
    expectPlaneAgreement(ellipse, plane, *pcurve);
}

TEST(ReversedPCurve, ReadsEveryKindBackwards) {
    const std::vector<geometry::ParametricCurve> curves = {
        geometry::ParameterLine(ParameterPoint2(1, 2), {0.5, -1.0}, {-1.0, 3.0}),
        geometry::ParameterCircle(ParameterPoint2(1, 2), {0, 2}, {-2, 0}, {0.5, 4.0}),
        geometry::ParameterEllipse(ParameterPoint2(1, 2), {3, 0}, {0, 1}, {0.0, 6.0}),
        geometry::ParameterBSplineCurve(3, {{0, 0}, {1, 2}, {2, -1}, {3, 3}, {4, 0}}, {0.0, 0.4, 2.0}, {4, 1, 4}, false,
                                        false),
        geometry::ParameterRationalBSplineCurve(2, {{0, 0}, {1, 2}, {2, -1}, {4, 0}}, {0.0, 0.5, 1.0}, {3, 1, 3},
                                                {1.0, 2.0, 0.5, 1.0}, false, false),
    };
    for (const geometry::ParametricCurve& curve : curves) {
        const geometry::ParameterDomain d = curve.domain();
        const double s = d.lower + d.upper;
        const geometry::ParametricCurve reversed = reversedPCurve(curve, s);
        for (int k = 0; k <= 16; ++k) {
            const double t = d.lower + (d.upper - d.lower) * k / 16.0;
            const ParameterPoint2 a = reversed.evaluate(s - t).point;
            const ParameterPoint2 b = curve.evaluate(t).point;
            EXPECT_NEAR(a.u, b.u, 1e-12) << curve.kind();
            EXPECT_NEAR(a.v, b.v, 1e-12) << curve.kind();
        }
    }
}

geometry::CylindricalSurface unitCylinder(double uMin = 0.0, double uMax = 2 * pi) {
    return geometry::CylindricalSurface(geometry::SurfaceId(3, 2),
                                        AxisPlacement3(Point3(1, 1, 0), Direction3(0, 0, 1), Direction3(1, 0, 0)), 2.0,
                                        {{uMin, uMax}, {-5.0, 5.0}});
}

// Starts at the cylinder's seam angle 0 for a full domain, else at angle pi / 2.
geometry::CircularCurve coaxialCircle(double z, bool clockwise, geometry::ParameterDomain domain = {0.0, 2 * pi}) {
    const Direction3 axis = clockwise ? Direction3(0, 0, -1) : Direction3(0, 0, 1);
    const Direction3 reference = domain.upper - domain.lower > 6.0 ? Direction3(1, 0, 0) : Direction3(0, 1, 0);
    return geometry::CircularCurve(curveId(), AxisPlacement3(Point3(1, 1, z), axis, reference), 2.0, domain);
}

void expectCylinderAgreement(const geometry::AnalyticCurve& curve, const geometry::CylindricalSurface& cylinder,
                             const geometry::ParametricCurve& pcurve) {
    const geometry::ParameterDomain d = curve.domain();
    for (int k = 0; k <= 16; ++k) {
        const double t = d.lower + (d.upper - d.lower) * k / 16.0;
        const ParameterPoint2 uv = pcurve.evaluate(t).point;
        EXPECT_GE(uv.u, cylinder.domain().u.lower - 1e-12);
        EXPECT_LE(uv.u, cylinder.domain().u.upper + 1e-12);
        EXPECT_LT((cylinder.evaluatePeriodic(uv.u, uv.v).point - curve.evaluate(t).point).length(), 1e-12);
    }
}

TEST(CylindricalEdgePCurve, RulingsAndCoaxialCirclesBecomeParameterLines) {
    const geometry::CylindricalSurface cylinder = unitCylinder();
    const geometry::StraightLineCurve ruling(curveId(), Point3(1, 3, -1), Direction3(0, 0, 1), {0.0, 2.0});
    const auto line = cylindricalPCurve(ruling, cylinder, true, std::nullopt, 0.0);
    ASSERT_TRUE(line.has_value());
    expectCylinderAgreement(ruling, cylinder, *line);
    EXPECT_EQ(std::get<geometry::ParameterLine>(line->value()).direction().u, 0.0);

    const geometry::CircularCurve ccw = coaxialCircle(1.0, false);
    const auto forward = cylindricalPCurve(ccw, cylinder, true, std::nullopt, 0.0);
    ASSERT_TRUE(forward.has_value());
    EXPECT_EQ(std::get<geometry::ParameterLine>(forward->value()).direction().u, 1.0);
    expectCylinderAgreement(ccw, cylinder, *forward);
    // Midpoint angle nearest the domain's middle.
    EXPECT_NEAR(forward->evaluate(pi).point.u, pi, 1e-12);
    // The same circle started a quarter turn later cannot fit [0, 2 pi].
    const geometry::CircularCurve late(
        curveId(), AxisPlacement3(Point3(1, 1, 1), Direction3(0, 0, 1), Direction3(0, 1, 0)), 2.0, {0.0, 2 * pi});
    EXPECT_FALSE(cylindricalPCurve(late, cylinder, true, std::nullopt, 0.0).has_value());

    const geometry::CircularCurve cw = coaxialCircle(1.0, true, {0.0, 1.0});
    const auto backward = cylindricalPCurve(cw, cylinder, true, std::nullopt, 0.0);
    ASSERT_TRUE(backward.has_value());
    EXPECT_EQ(std::get<geometry::ParameterLine>(backward->value()).direction().u, -1.0);
    expectCylinderAgreement(cw, cylinder, *backward);

    // A previous end picks the branch the occurrence starts at.
    const geometry::CircularCurve quarter = coaxialCircle(0.0, false, {0.0, pi / 2});
    const auto nearest = cylindricalPCurve(quarter, cylinder, true, ParameterPoint2(pi / 2 - 0.1, 0), 0.0);
    ASSERT_TRUE(nearest.has_value());
    EXPECT_NEAR(nearest->evaluate(0.0).point.u, pi / 2, 1e-12);
    // Without a previous end the middle of the angular domain decides.
    const auto shifted = cylindricalPCurve(quarter, unitCylinder(pi, 3 * pi), true, std::nullopt, 0.0);
    ASSERT_TRUE(shifted.has_value());
    EXPECT_NEAR(shifted->evaluate(0.0).point.u, pi / 2 + 2 * pi, 1e-12);
    EXPECT_FALSE(cylindricalPCurve(quarter, cylinder, true, ParameterPoint2(pi / 2 + 2 * pi, 0), 0.0).has_value())
        << "that branch leaves the angular domain";

    const geometry::TrimmedCurve trimmed(curveId(), coaxialCircle(2.0, false), {0.5, 2.0}, false);
    const auto fromTrimmed = cylindricalPCurve(trimmed, cylinder, false, std::nullopt, 0.0);
    ASSERT_TRUE(fromTrimmed.has_value());
    expectCylinderAgreement(trimmed, cylinder, *fromTrimmed);
}

TEST(CylindricalEdgePCurve, RefusesWhatIsNotARulingOrCoaxialCircle) {
    const geometry::CylindricalSurface cylinder = unitCylinder();
    const std::vector<geometry::AnalyticCurve> refused = {
        geometry::StraightLineCurve(curveId(), Point3(1, 3, -1), Direction3(0, 0.01, 1), {0.0, 2.0}),   // tilted
        geometry::StraightLineCurve(curveId(), Point3(1, 3.001, -1), Direction3(0, 0, 1), {0.0, 2.0}),  // off
        geometry::CircularCurve(curveId(), AxisPlacement3(Point3(1, 1, 0), Direction3(0, 0, 1), Direction3(1, 0, 0)),
                                2.001, {0.0, 1.0}),
        geometry::CircularCurve(curveId(), AxisPlacement3(Point3(1.01, 1, 0), Direction3(0, 0, 1), Direction3(1, 0, 0)),
                                2.0, {0.0, 1.0}),
        geometry::BSplineCurve(curveId(), 1, {Point3(3, 1, 0), Point3(1, 3, 1)}, {0.0, 1.0}, {2, 2}, false, false),
    };
    for (const geometry::AnalyticCurve& curve : refused)
        EXPECT_FALSE(cylindricalPCurve(curve, cylinder, true, std::nullopt, 0.0).has_value())
            << static_cast<int>(curve.kind());
    // The projection budget widens the tolerance.
    EXPECT_TRUE(cylindricalPCurve(refused[1], cylinder, true, std::nullopt, 2e-3).has_value());
    // A half cylinder refuses a full circle.
    EXPECT_FALSE(cylindricalPCurve(coaxialCircle(0.0, false), unitCylinder(0.0, pi), true, std::nullopt, 0.0));
}

}  // namespace
}  // namespace morvi::topology

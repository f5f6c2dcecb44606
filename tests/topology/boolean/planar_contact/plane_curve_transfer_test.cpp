// Curves moved between the parameter planes of two planes, checked point by
// point through space: a transferred curve at parameter t must evaluate, on
// the target plane, to the source curve's point at t.

#include "topology/boolean/planar_contact/plane_curve_transfer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "geometry/curves/analytic_curve.h"
#include "geometry/pcurves/parametric_curve.h"
#include "geometry/surfaces/planar_surface.h"
#include "tests/topology/boolean/planar_contact/contact_test_support.h"

namespace morvi::topology::planar_contact_detail {
namespace {

using geometry::Direction3;
using geometry::ParameterPoint2;
using geometry::ParametricCurve;
using geometry::PlanarSurface;
using geometry::Point3;

PlanarSurface plane(double z, const Direction3& x, const Direction3& normal = Direction3(0, 0, 1)) {
    return PlanarSurface(geometry::SurfaceId(1, 1), Point3(0.5, -0.25, z), normal, x);
}

// The curve on `from` and its transfer on `to` project to one point of the
// common plane at every parameter.
void expectSameShadow(const ParametricCurve& curve, const PlanarSurface& from, const ParametricCurve& moved,
                      const PlanarSurface& to) {
    EXPECT_EQ(moved.domain(), curve.domain());
    for (int i = 0; i <= 8; ++i) {
        const double t = curve.domain().lower + curve.domain().width() * i / 8;
        const ParameterPoint2 p = curve.evaluate(t).point;
        const ParameterPoint2 q = moved.evaluate(t).point;
        const Point3 a = from.point(p.u, p.v);
        const Point3 b = to.point(q.u, q.v);
        EXPECT_NEAR(a.x(), b.x(), 1e-12);
        EXPECT_NEAR(a.y(), b.y(), 1e-12);
    }
}

TEST(PlaneCurveTransfer, EveryKindKeepsItsShapeAndParameterisation) {
    const PlanarSurface from = plane(0, Direction3(1, 0, 0));
    const PlanarSurface turned = plane(0, Direction3(0, 1, 0));
    const PlanarSurface above =
        PlanarSurface(geometry::SurfaceId(1, 2), Point3(3, 1, 2.5), Direction3(0, 0, -1), Direction3(1, 1, 0));
    const std::vector<ParametricCurve> curves{
        geometry::ParameterLine(ParameterPoint2(0, 0), {1, 0}, {0, 2}),
        geometry::ParameterCircle(ParameterPoint2(1, 1), {2, 0}, {0, 2}, {0, std::numbers::pi}),
        geometry::ParameterEllipse(ParameterPoint2(1, 1), {3, 0}, {0, 1}, {0.5, 2}),
        geometry::ParameterBSplineCurve(2, {{0, 0}, {1, 2}, {2, -1}, {3, 0}, {4, 1}}, {0, 1, 2, 3}, {3, 1, 1, 3}, false,
                                        false),
        geometry::ParameterRationalBSplineCurve(2, {{0, 0}, {1, 1}, {2, 0}}, {0, 1}, {3, 3}, {1, 0.5, 1}, false, false),
    };
    for (const ParametricCurve& curve : curves) {
        SCOPED_TRACE(curve.kind());
        for (const PlanarSurface* to : {&turned, &above}) {
            const ParametricCurve moved = topology::transferPlanarPCurve(curve, from, *to);
            EXPECT_EQ(moved.kind(), curve.kind());
            expectSameShadow(curve, from, moved, *to);
        }
    }
    // A frame turned a quarter about the common axis turns a line's direction.
    const ParametricCurve line = topology::transferPlanarPCurve(curves[0], from, turned);
    const auto& moved = std::get<geometry::ParameterLine>(line.value());
    EXPECT_NEAR(moved.direction().u, 0, 1e-15);
    EXPECT_NEAR(moved.direction().v, -1, 1e-15);
    // Parallel planes keep a circle's radius and square axes.
    const ParametricCurve lifted = topology::transferPlanarPCurve(curves[1], from, above);
    const auto& circle = std::get<geometry::ParameterCircle>(lifted.value());
    EXPECT_NEAR(std::hypot(circle.xAxis().u, circle.xAxis().v), 2, 1e-14);
    EXPECT_NEAR(circle.xAxis().u * circle.yAxis().u + circle.xAxis().v * circle.yAxis().v, 0, 1e-14);
}

TEST(PlaneCurveTransfer, ChargedTransfersPayOneUnitPerSplineControlPoint) {
    const PlanarSurface from = plane(0, Direction3(1, 0, 0));
    const PlanarSurface to = plane(1, Direction3(0, 1, 0));
    const ParametricCurve spline = geometry::ParameterBSplineCurve(2, {{0, 0}, {1, 2}, {2, -1}, {3, 0}, {4, 1}},
                                                                   {0, 1, 2, 3}, {3, 1, 1, 3}, false, false);
    UnitScaleBounds bounds;
    (void)transferPlanarPCurve(bounds, spline, from, to);
    EXPECT_EQ(bounds.workUsed(), 5u);
    (void)transferPlanarPCurve(bounds, geometry::ParameterLine(ParameterPoint2(0, 0), {1, 0}, {0, 2}), from, to);
    EXPECT_EQ(bounds.workUsed(), 5u) << "lines map two points and charge nothing";
}

TEST(PlaneCurveTransfer, SplineEdgesProjectToTheirShadowAndOtherKindsAreRefused) {
    const PlanarSurface floor = plane(0, Direction3(1, 0, 0));
    UnitScaleBounds bounds;
    const geometry::AnalyticCurve spline =
        geometry::BSplineCurve(geometry::CurveId(1, 5), 2, {Point3(0, 0, 1e-6), Point3(1, 2, 1e-6), Point3(3, 0, 1e-6)},
                               {0, 1}, {3, 3}, false, false);
    const ParametricCurve shadow = projectSplineEdgeToPlane(bounds, spline, floor);
    EXPECT_EQ(bounds.workUsed(), 3u);
    for (const double t : {0.0, 0.3, 1.0}) {
        const Point3 p = spline.pointAt(t);
        const ParameterPoint2 q = shadow.evaluate(t).point;
        const Point3 onFloor = floor.point(q.u, q.v);
        EXPECT_NEAR(onFloor.x(), p.x(), 1e-14);
        EXPECT_NEAR(onFloor.y(), p.y(), 1e-14);
    }
    const geometry::AnalyticCurve circle = geometry::CircularCurve(
        geometry::CurveId(1, 6), geometry::AxisPlacement3(Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0)),
        1.0, {0, 1});
    try {
        (void)projectSplineEdgeToPlane(bounds, circle, floor);
        FAIL() << "a circular edge was projected";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.code, "planar_contact_curve_unsupported");
        EXPECT_STREQ(failure.what(), "Near-planar contact edge needs a native spline projection");
    }
}

}  // namespace
}  // namespace morvi::topology::planar_contact_detail

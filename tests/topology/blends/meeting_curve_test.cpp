// Meeting curves of two surfaces: two crossing cylinders against their
// closed-form intersection and the reference library's, two planes as the
// smallest curve, and the refusals.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "geometry/curves/bspline_curve.h"
#include "geometry/primitives/direction3.h"
#include "tests/topology/blends/blend_failure_matchers.h"
#include "tests/topology/blends/blend_fixtures.h"
#include "tests/topology/blends/freeform_fixtures.h"
#include "topology/blends/meeting_curve.h"
#include "topology/blends/nearby_surface.h"

#ifdef MORVI_TEST_WITH_OCCT
#include <GeomAPI_IntSS.hxx>
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <gp_Ax3.hxx>
#endif

namespace morvi::topology::testing {
namespace {

using edge_blend_detail::NearbySurface;
using geometry::Point3;

const geometry::CurveId meetingId(7, 80);

// Radius 3 about the x axis.
geometry::AnalyticSurface crossCylinder() {
    const geometry::AxisPlacement3 alongX({0, 0, 0}, geometry::Direction3(1, 0, 0), geometry::Direction3(0, 1, 0));
    return geometry::CylindricalSurface(geometry::SurfaceId(7, 81), alongX, 3, {{0, 2 * std::numbers::pi}, {-20, 20}});
}

Point3 onBothCylinders(double y) { return {std::sqrt(25 - y * y), y, std::sqrt(9 - y * y)}; }

TEST(MeetingCurve, CrossingCylindersMeetOnTheirClosedFormCurve) {
    const geometry::AnalyticSurface upright = cylinderOf(5);
    const geometry::AnalyticSurface across = crossCylinder();
    const NearbySurface first(&upright, false);
    const NearbySurface second(&across, false);
    const double tolerance = 1e-5;
    const geometry::AnalyticCurve curve =
        edge_blend_detail::meetingCurve(first, second, onBothCylinders(-2.5), onBothCylinders(2.5), tolerance, 1e-8,
                                        meetingId);
    const auto& spline = std::get<geometry::BSplineCurve>(curve.value());
    EXPECT_EQ(spline.controlPoints().front(), onBothCylinders(-2.5));
    EXPECT_EQ(spline.controlPoints().back(), onBothCylinders(2.5));
    // The solved points (the piece ends) lie on both to 0.001 tolerance,
    // the whole curve to the tolerance.
    for (const double knot : spline.knotValues()) {
        const Point3 p = curve.evaluate(knot).point;
        EXPECT_LE(std::abs(std::hypot(p.x(), p.y()) - 5), 1e-3 * tolerance);
        EXPECT_LE(std::abs(std::hypot(p.y(), p.z()) - 3), 1e-3 * tolerance);
    }
    for (double s = 0; s <= 1; s += 1.0 / 200) {
        const Point3 p = curve.evaluate(s).point;
        EXPECT_LE(std::abs(std::hypot(p.x(), p.y()) - 5), tolerance) << s;
        EXPECT_LE(std::abs(std::hypot(p.y(), p.z()) - 3), tolerance) << s;
    }
}

TEST(MeetingCurve, TwoPlanesNeedOnlyTheFirstTwoPieces) {
    const geometry::AnalyticSurface floor = planeThrough({0, 0, 0}, {0, 0, 1});
    const geometry::AnalyticSurface wall = planeThrough({0, 0, 0}, {1, 1, 0});
    const NearbySurface first(&floor, false);
    const NearbySurface second(&wall, false);
    const geometry::AnalyticCurve curve =
        edge_blend_detail::meetingCurve(first, second, {-3, 3, 0}, {4, -4, 0}, 1e-5, 1e-8, meetingId);
    const auto& spline = std::get<geometry::BSplineCurve>(curve.value());
    EXPECT_EQ(spline.controlPoints().size(), 7U);
    EXPECT_EQ(spline.knotValues(), (std::vector<double>{0, 0.5, 1}));
    EXPECT_EQ(spline.multiplicities(), (std::vector<std::uint32_t>{4, 3, 4}));
    for (const Point3& p : spline.controlPoints()) {
        EXPECT_NEAR(p.z(), 0, 1e-12);
        EXPECT_NEAR(p.x() + p.y(), 0, 1e-12);
    }
    // A chord along x needs an auxiliary axis other than x for its planes.
    const geometry::AnalyticSurface side = planeThrough({0, 0, 0}, {0, 1, 0});
    const NearbySurface third(&side, false);
    const geometry::AnalyticCurve alongX =
        edge_blend_detail::meetingCurve(first, third, {-2, 0, 0}, {5, 0, 0}, 1e-5, 1e-8, meetingId);
    EXPECT_LT(separation(alongX.evaluate(0.5).point, Point3(1.5, 0, 0)), 1e-12);
}

TEST(MeetingCurve, RefusesShortChordsAndTangentSurfaces) {
    const geometry::AnalyticSurface upright = cylinderOf(5);
    const geometry::AnalyticSurface touching = planeThrough({5, 0, 0}, {1, 0, 0});
    const geometry::AnalyticSurface across = crossCylinder();
    const NearbySurface cylinder(&upright, false);
    const NearbySurface plane(&touching, false);
    const NearbySurface crossing(&across, false);
    const char* code = "edge_finish_unsupported_vertex";
    const char* message = "The end face cannot be continued to meet the blend.";
    EXPECT_TRUE(raisesBlendFailure(
        [&] {
            (void)edge_blend_detail::meetingCurve(cylinder, crossing, onBothCylinders(1), onBothCylinders(1 + 5e-7),
                                                  1e-5, 1e-8, meetingId);
        },
        code, message));
    EXPECT_TRUE(raisesBlendFailure(
        [&] { (void)edge_blend_detail::meetingCurve(cylinder, plane, {5, 0, -4}, {5, 0, 4}, 1e-5, 1e-8, meetingId); },
        code, message));
}

#ifdef MORVI_TEST_WITH_OCCT
TEST(MeetingCurveReference, FollowsTheReferenceSurfaceIntersection) {
    const geometry::AnalyticSurface upright = cylinderOf(5);
    const geometry::AnalyticSurface across = crossCylinder();
    const NearbySurface first(&upright, false);
    const NearbySurface second(&across, false);
    const geometry::AnalyticCurve curve =
        edge_blend_detail::meetingCurve(first, second, onBothCylinders(-2.5), onBothCylinders(2.5), 1e-5, 1e-8,
                                        meetingId);
    Handle(Geom_CylindricalSurface) a = new Geom_CylindricalSurface(gp_Ax3(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), 5);
    Handle(Geom_CylindricalSurface) b = new Geom_CylindricalSurface(gp_Ax3(gp_Pnt(0, 0, 0), gp_Dir(1, 0, 0)), 3);
    GeomAPI_IntSS intersection(a, b, 1e-9);
    ASSERT_TRUE(intersection.IsDone());
    for (double s = 0; s <= 1; s += 1.0 / 64) {
        const Point3 p = curve.evaluate(s).point;
        double nearest = 1e300;
        for (int i = 1; i <= intersection.NbLines(); ++i) {
            GeomAPI_ProjectPointOnCurve projection(gp_Pnt(p.x(), p.y(), p.z()), intersection.Line(i));
            if (projection.NbPoints() > 0) nearest = std::min(nearest, projection.LowerDistance());
        }
        EXPECT_LT(nearest, 1e-5) << s;
    }
}
#endif

}  // namespace
}  // namespace morvi::topology::testing

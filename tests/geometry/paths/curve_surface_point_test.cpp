// Certification of the unique point where a curve crosses a surface inside a
// box: proofs, exclusions, budgets and the refusal of malformed boxes.

#include "geometry/paths/curve_surface_point.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>

#include "geometry/curves/analytic_curve.h"
#include "geometry/kernel/geometry_revision.h"
#include "geometry/kernel/kernel_context.h"
#include "geometry/surfaces/analytic_surface.h"
#include "tests/geometry/geometry_test_support.h"

namespace morvi::geometry {
namespace {

using test::kPi;
const SurfaceId kSurfaceId(4, 4);
const CurveId kCurveId(5, 5);

AnalyticSurface groundPlane() {
    return PlanarSurface(kSurfaceId, Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0));
}

// Through (0.3, -0.2, 0) at t = 0, climbing one unit per unit of t.
AnalyticCurve slantedLine() {
    return StraightLineCurve(kCurveId, Point3(0.3, -0.2 - 0.5, -1.0), Direction3(0, 0.5, 1), {-10, 10});
}

void expectNotCertified(const CurveSurfacePointCertificate& c) {
    EXPECT_FALSE(c.certified);
    EXPECT_EQ(c.curveParameter.lo, 0.0);
    EXPECT_EQ(c.curveParameter.hi, 1.0);
    EXPECT_EQ(c.u.lo, 0.0);
    EXPECT_EQ(c.v.hi, 1.0);
    EXPECT_TRUE(c.point.isEmpty());
}

TEST(CurveSurfacePoint, TransverseLineAndPlaneIsProvenAndContracted) {
    const AnalyticCurve line = slantedLine();
    const double root = std::sqrt(1.25);  // the direction is normalised
    for (std::uint32_t r : {0u, 1u, 23u}) {
        const topology::GeometryRevisionScope revision(r);
        const CurveSurfacePointCertificate c =
            certifyCurveSurfacePoint(line, {root - 0.3, root + 0.2}, groundPlane(), {0.0, 1.0}, {-1.0, 0.5}, {}, {});
        ASSERT_EQ(c.code, "curve_surface_point_ready") << c.message;
        EXPECT_EQ(c.message, "Unique native curve/surface point root certified and contracted");
        EXPECT_TRUE(c.certified);
        EXPECT_FALSE(c.excluded);
        EXPECT_LE(c.curveParameter.lo, root);
        EXPECT_GE(c.curveParameter.hi, root);
        EXPECT_LT(c.curveParameter.hi - c.curveParameter.lo, 1e-12);
        EXPECT_LE(c.u.lo, 0.3);
        EXPECT_GE(c.u.hi, 0.3);
        EXPECT_LE(c.v.lo, -0.2);
        EXPECT_GE(c.v.hi, -0.2);
        EXPECT_LT(c.v.hi - c.v.lo, 1e-12);
        ASSERT_FALSE(c.point.isEmpty());
        EXPECT_LE(c.point.minimum().x(), 0.3);
        EXPECT_GE(c.point.maximum().x(), 0.3);
        EXPECT_LE(c.point.minimum().z(), 0.0);
        EXPECT_GE(c.point.maximum().z(), 0.0);
        EXPECT_EQ(c.suppliedCurveParameter.lo, root - 0.3);
        EXPECT_GT(c.work, 2u);
    }
}

TEST(CurveSurfacePoint, CurvedCurvesAndSurfaces) {
    const topology::GeometryRevisionScope revision(kNewestGeometryRevision);
    // A circle of radius 2 in the plane y = 0 crosses the plane z = 1 at the
    // angle pi / 6 (x = sqrt 3) and 5 pi / 6.
    const AxisPlacement3 upright(Point3(0, 0, 0), Direction3(0, -1, 0), Direction3(1, 0, 0));
    const AnalyticCurve circle = CircularCurve(kCurveId, upright, 2.0, {0, 2 * kPi});
    const AnalyticSurface lifted = PlanarSurface(kSurfaceId, Point3(0, 0, 1), Direction3(0, 0, 1), Direction3(1, 0, 0));
    const CurveSurfacePointCertificate onCircle =
        certifyCurveSurfacePoint(circle, {0.4, 0.6}, lifted, {1.5, 2.0}, {-0.2, 0.2}, {}, {});
    ASSERT_EQ(onCircle.code, "curve_surface_point_ready") << onCircle.message;
    EXPECT_LE(onCircle.curveParameter.lo, kPi / 6);
    EXPECT_GE(onCircle.curveParameter.hi, kPi / 6);

    // The same circle read backwards through a trim: the parameter is the
    // trimmed curve's own, lower + upper − the basis angle.
    const AnalyticCurve reversed =
        TrimmedCurve(kCurveId, CircularCurve(kCurveId, upright, 2.0, {0, 2 * kPi}), {0.0, 3.0}, false);
    const CurveSurfacePointCertificate onReversed =
        certifyCurveSurfacePoint(reversed, {3.0 - 0.6, 3.0 - 0.4}, lifted, {1.5, 2.0}, {-0.2, 0.2}, {}, {});
    ASSERT_EQ(onReversed.code, "curve_surface_point_ready") << onReversed.message;
    EXPECT_LE(onReversed.curveParameter.lo, 3.0 - kPi / 6);
    EXPECT_GE(onReversed.curveParameter.hi, 3.0 - kPi / 6);
    EXPECT_GT(onReversed.work, onCircle.work) << "the trim charges for itself and for its basis";

    // A cubic B-spline line with an interior knot through a unit sphere.
    const AnalyticCurve spline = BSplineCurve(
        kCurveId, 3, {Point3(-2, 0.1, 0), Point3(-1, 0.1, 0), Point3(0, 0.1, 0), Point3(1, 0.1, 0), Point3(2, 0.1, 0)},
        {0, 0.5, 1}, {4, 1, 4}, false, false);
    const AnalyticSurface sphere =
        SphericalSurface(kSurfaceId, AxisPlacement3(Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0)), 1,
                         {{0, 2 * kPi}, {-kPi / 2, kPi / 2}});
    const double x = std::sqrt(1 - 0.01);
    const double longitude = std::atan2(0.1, x);
    const CurveSurfacePointCertificate onSphere = certifyCurveSurfacePoint(
        spline, {0.6, 0.85}, sphere, {longitude - 0.05, longitude + 0.05}, {-0.1, 0.1}, {}, {});
    ASSERT_EQ(onSphere.code, "curve_surface_point_ready") << onSphere.message;
    EXPECT_LE(onSphere.point.minimum().x(), x);
    EXPECT_GE(onSphere.point.maximum().x(), x);
}

TEST(CurveSurfacePoint, NoCertificateWithoutATransverseRootInTheBox) {
    const AnalyticCurve line = slantedLine();
    const double root = std::sqrt(1.25);
    {
        SCOPED_TRACE("the crossing lies outside the box");
        const CurveSurfacePointCertificate c =
            certifyCurveSurfacePoint(line, {root + 0.5, root + 1.0}, groundPlane(), {0.0, 1.0}, {-1.0, 1.0}, {}, {});
        EXPECT_EQ(c.code, "curve_surface_excluded");
        EXPECT_EQ(c.message, "Krawczyk exclusion proves no point root in the supplied box");
        EXPECT_TRUE(c.excluded);
        expectNotCertified(c);
    }
    for (std::uint32_t r : {20u, 23u}) {
        SCOPED_TRACE("a line along the plane, revision " + std::to_string(r));
        const topology::GeometryRevisionScope revision(r);
        const AnalyticCurve along = StraightLineCurve(kCurveId, Point3(0, 0, 0), Direction3(1, 0, 0), {-5, 5});
        const CurveSurfacePointCertificate c =
            certifyCurveSurfacePoint(along, {-1, 1}, groundPlane(), {-1, 1}, {-1, 1}, {}, {});
        EXPECT_EQ(c.code, "curve_surface_unresolved");
        EXPECT_EQ(c.message, "No strict unique transverse point certificate in the supplied box");
        EXPECT_FALSE(c.excluded);
        expectNotCertified(c);
    }
}

TEST(CurveSurfacePoint, MalformedRequestsBudgetsAndCancellation) {
    const AnalyticCurve line = slantedLine();
    const double root = std::sqrt(1.25);
    const PatchInterval t{root - 0.3, root + 0.2};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        PatchInterval t;
        PatchInterval u;
        CurveSurfacePointLimits limits;
        const char* code;
        const char* message;
        std::uint64_t work;
    };
    const Case cases[] = {
        {"no work at all",
         t,
         {0, 1},
         {48, 0},
         "curve_surface_budget",
         "Curve/surface certification work budget exceeded",
         1},
        {"no iterations", t, {0, 1}, {0, 100}, "curve_surface_invalid", "Invalid point certification limits", 1},
        {"too many iterations",
         t,
         {0, 1},
         {129, 100},
         "curve_surface_invalid",
         "Invalid point certification limits",
         1},
        {"zero width",
         {1, 1},
         {0, 1},
         {},
         "curve_surface_invalid",
         "Point certification requires positive finite parameter widths",
         1},
        {"reversed",
         {1.2, 1.1},
         {0, 1},
         {},
         "curve_surface_invalid",
         "Point certification requires positive finite parameter widths",
         1},
        {"NaN surface range",
         t,
         {nan, 1},
         {},
         "curve_surface_invalid",
         "Point certification requires positive finite parameter widths",
         1},
        {"infinite range",
         t,
         {0, std::numeric_limits<double>::infinity()},
         {},
         "curve_surface_invalid",
         "Point certification requires positive finite parameter widths",
         1},
        {"past the curve's end",
         {9.5, std::nextafter(10.0, 11.0)},
         {0, 1},
         {},
         "curve_surface_invalid",
         "Point isolation box lies outside native curve domain",
         1},
        {"budget for two charges",
         t,
         {0, 1},
         {48, 2},
         "curve_surface_budget",
         "Curve/surface certification work budget exceeded",
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CurveSurfacePointCertificate result =
            certifyCurveSurfacePoint(line, c.t, groundPlane(), c.u, {-1, 1}, c.limits, {});
        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(result.message, c.message);
        EXPECT_EQ(result.work, c.work) << "charges made, the refused one included";
        expectNotCertified(result);
    }

    int calls = 0;
    const CurveSurfacePointCertificate cancelled =
        certifyCurveSurfacePoint(line, t, groundPlane(), {0, 1}, {-1, 1}, {}, [&calls] {
            ++calls;
            return true;
        });
    EXPECT_EQ(cancelled.code, "curve_surface_cancelled");
    EXPECT_EQ(cancelled.message, "Curve/surface point certification cancelled");
    EXPECT_EQ(cancelled.work, 0u);
    EXPECT_EQ(calls, 1);

    // A surface rectangle the surface cannot enclose is a standard failure.
    const AnalyticSurface cylinder = CylindricalSurface(
        kSurfaceId, AxisPlacement3(Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0)), 1, {{0, 1}, {-1, 1}});
    const CurveSurfacePointCertificate outside = certifyCurveSurfacePoint(line, t, cylinder, {5, 6}, {-1, 1}, {}, {});
    EXPECT_EQ(outside.code, "curve_surface_invalid");
    EXPECT_FALSE(outside.message.empty());
}

// Each knot piece of a spline surface costs one charge: a box across one
// interior knot in each direction is enclosed in four pieces.
TEST(CurveSurfacePoint, SplineSurfacesAreEnclosedPieceByPiece) {
    const topology::GeometryRevisionScope revision(kNewestGeometryRevision);
    // Control points at the Greville abscissae make the sheet linear in u, v.
    const double greville[5] = {0.0, 1.0 / 6, 0.5, 5.0 / 6, 1.0};
    ControlNet net(5);
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 5; ++j) net[i].push_back(Point3(2 * greville[i] - 1, 2 * greville[j] - 1, 0.0));
    }
    const AnalyticSurface flat = BSplineSurface(kSurfaceId, 3, 3, net, {0, 0.5, 1}, {4, 1, 4}, {0, 0.5, 1}, {4, 1, 4},
                                                false, false, false, false);
    // x = 2u − 1 and y = 2v − 1 on the sheet.
    const AnalyticCurve throughKnots = StraightLineCurve(kCurveId, Point3(0.1, 0.1, -1), Direction3(0, 0, 1), {0, 2});
    const AnalyticCurve inOneSpan = StraightLineCurve(kCurveId, Point3(-0.25, -0.25, -1), Direction3(0, 0, 1), {0, 2});
    CurveSurfacePointLimits one;
    one.maxIterations = 1;
    const CurveSurfacePointCertificate across =
        certifyCurveSurfacePoint(throughKnots, {0.9, 1.1}, flat, {0.4, 0.6}, {0.4, 0.6}, one, {});
    const CurveSurfacePointCertificate inside =
        certifyCurveSurfacePoint(inOneSpan, {0.9, 1.1}, flat, {0.3, 0.45}, {0.3, 0.45}, one, {});
    ASSERT_EQ(across.code, "curve_surface_point_ready") << across.message;
    ASSERT_EQ(inside.code, "curve_surface_point_ready") << inside.message;
    EXPECT_LE(across.u.lo, 0.55);
    EXPECT_GE(across.u.hi, 0.55);
    // The same steps, but the step's box is enclosed in four pieces instead of one.
    EXPECT_EQ(across.work - inside.work, 3u);
}

}  // namespace
}  // namespace morvi::geometry

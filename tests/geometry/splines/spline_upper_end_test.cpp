#include <gtest/gtest.h>

#include <vector>

#include "geometry/curves/rational_bspline_curve.h"
#include "geometry/enclosures/knot_spans.h"
#include "geometry/enclosures/spline_surface_enclosure.h"
#include "geometry/enclosures/surface_taylor_model.h"
#include "geometry/pcurves/parameter_bspline_curve.h"
#include "geometry/pcurves/parameter_rational_bspline_curve.h"
#include "geometry/splines/bspline_basis.h"
#include "geometry/surfaces/rational_bspline_surface.h"
#include "tests/geometry/geometry_test_support.h"
#include "tests/geometry/splines/spline_test_nets.h"

namespace morvi::geometry {
namespace {

TEST(SplineUpperEndTest, SpanSearchTakesTheLastNonEmptySpan) {
    // Unclamped upper ends: the spans past the domain's end are empty, and
    // the end itself belongs to the last span that is not.
    const std::vector<double> single{0, 1, 2, 3, 3, 4, 4};  // domain [2, 3], span 3 empty
    EXPECT_EQ(findKnotSpan(single, 2, 4, 3.0, 3.0), 2U);
    EXPECT_EQ(findKnotSpan(single, 2, 4, 3.0, 2.999), 2U);
    const std::vector<double> triple{0, 0, 0, 0, 1, 1, 1, 3, 4, 5};  // domain [0, 1], spans 4 and 5 empty
    EXPECT_EQ(findKnotSpan(triple, 3, 6, 1.0, 1.0), 3U);
    EXPECT_EQ(findKnotSpan(triple, 3, 6, 1.0, 0.5), 3U);
    // The enclosures' span look-ups for a point interval at the end agree.
    EXPECT_EQ(patchSpan(single, 2, 4, PatchInterval{3, 3}), 2U);
    EXPECT_EQ(patchSpan(triple, 3, 6, PatchInterval{1, 1}), 3U);
    EXPECT_EQ(findTaylorSpan(triple, 3, 6, PatchInterval{1, 1}), 3U);
}

// Every spline kind evaluated at an unclamped upper end gives the limit of its
// values from inside the domain, not the zero of an empty span.
TEST(SplineUpperEndTest, EveryKindEvaluatesAsItsLimitFromInside) {
    const CurveId curveId(1, 7);
    const std::vector<Point3> polygon{Point3(0, 0, 1), Point3(1, 2, 1), Point3(2, 0, 1), Point3(3, 2, 1)};
    const std::vector<double> values{0, 1, 2, 3, 4};
    const std::vector<std::uint32_t> multiplicities{1, 1, 1, 2, 2};
    const BSplineCurve curve(curveId, 2, polygon, values, multiplicities, false, false);
    ASSERT_EQ(curve.domain(), (ParameterDomain{2, 3}));
    // Worked by hand: at t = 3 only N(2, 2) = 1 remains, and the derivative is
    // 2 (P2 - P1) / (u4 - u2).
    test::expectNear(curve.evaluate(3).point, 2, 0, 1, 1e-15);
    test::expectNear(curve.evaluate(3).derivative, 2, -4, 0, 1e-14);

    const double end = 3.0;
    const double inside = end - 1e-9;
    auto expectLimit = [](const Point3& atEnd, const Point3& nearEnd, const Vector3& slopeAtEnd,
                          const Vector3& slopeNearEnd, const char* kind) {
        EXPECT_LT((atEnd - nearEnd).length(), 1e-7) << kind;
        EXPECT_LT((slopeAtEnd - slopeNearEnd).length(), 1e-6) << kind;
        EXPECT_GT(slopeAtEnd.length(), 0.1) << kind;
    };
    const RationalBSplineCurve rational(curveId, 2, polygon, values, multiplicities, {1, 2, 0.5, 3}, false, false);
    expectLimit(rational.evaluate(end).point, rational.evaluate(inside).point, rational.evaluate(end).derivative,
                rational.evaluate(inside).derivative, "rational curve");
    // Two empty spans at the end of a cubic: domain [0, 1], knots 0^4 1^3 3 4 5.
    std::vector<Point3> hexagon;
    for (int i = 0; i < 6; ++i) hexagon.emplace_back(i, (i * 7) % 5, 0.5 * i);
    const BSplineCurve cubic(curveId, 3, hexagon, {0, 1, 3, 4, 5}, {4, 3, 1, 1, 1}, false, false);
    ASSERT_EQ(cubic.domain(), (ParameterDomain{0, 1}));
    expectLimit(cubic.evaluate(1).point, cubic.evaluate(1 - 1e-9).point, cubic.evaluate(1).derivative,
                cubic.evaluate(1 - 1e-9).derivative, "cubic with two empty end spans");

    const std::vector<ParameterPoint2> flat{{0, 0}, {1, 2}, {2, 0}, {3, 2}};
    auto flatPoint = [](const ParameterCurveEvaluation& e) { return Point3(e.point.u, e.point.v, 0); };
    auto flatSlope = [](const ParameterCurveEvaluation& e) { return Vector3(e.derivative.u, e.derivative.v, 0); };
    const ParameterBSplineCurve pcurve(2, flat, values, multiplicities, false, false);
    expectLimit(flatPoint(pcurve.evaluate(end)), flatPoint(pcurve.evaluate(inside)), flatSlope(pcurve.evaluate(end)),
                flatSlope(pcurve.evaluate(inside)), "p-curve");
    const ParameterRationalBSplineCurve rationalPcurve(2, flat, values, multiplicities, {1, 2, 0.5, 3}, false, false);
    expectLimit(flatPoint(rationalPcurve.evaluate(end)), flatPoint(rationalPcurve.evaluate(inside)),
                flatSlope(rationalPcurve.evaluate(end)), flatSlope(rationalPcurve.evaluate(inside)),
                "rational p-curve");

    // Surfaces unclamped along u; the normal and the rational denominator
    // both exist at the end.
    const ControlNet net = test::wavyNet(4, 3);
    const SurfaceId surfaceId(1, 8);
    const BSplineSurface surface(surfaceId, 2, 2, net, values, multiplicities, {0, 1}, {3, 3}, false, false, false,
                                 false);
    std::vector<std::vector<double>> weights(4, std::vector<double>(3, 1.0));
    weights[2][1] = 2.5;
    weights[3][0] = 0.4;
    const RationalBSplineSurface rationalSurface(surfaceId, 2, 2, net, values, multiplicities, {0, 1}, {3, 3}, weights,
                                                 false, false, false, false);
    for (double v : {0.0, 0.4, 1.0}) {
        const SurfaceEvaluation atEnd = surface.evaluate(end, v);
        const SurfaceEvaluation nearEnd = surface.evaluate(inside, v);
        expectLimit(atEnd.point, nearEnd.point, atEnd.derivativeU, nearEnd.derivativeU, "surface along u");
        expectLimit(atEnd.point, nearEnd.point, atEnd.derivativeV, nearEnd.derivativeV, "surface along v");
        EXPECT_NEAR(dot(atEnd.normal, nearEnd.normal), 1.0, 1e-9);

        const SurfaceEvaluation rationalAtEnd = rationalSurface.evaluate(end, v);
        const SurfaceEvaluation rationalNearEnd = rationalSurface.evaluate(inside, v);
        expectLimit(rationalAtEnd.point, rationalNearEnd.point, rationalAtEnd.derivativeU, rationalNearEnd.derivativeU,
                    "rational surface along u");
        EXPECT_NEAR(dot(rationalAtEnd.normal, rationalNearEnd.normal), 1.0, 1e-9);

        // A certified enclosure of the end point holds the evaluated point (up
        // to the evaluation's own rounding).
        const PatchRectangle corner{{end, end}, {v, v}};
        const SurfaceEnclosure enclosure = splineSurfaceEnclosure(surface, corner, true);
        const SurfaceEnclosure rationalEnclosure = rationalSurfaceEnclosure(rationalSurface, corner, true);
        const double coordinates[3] = {atEnd.point.x(), atEnd.point.y(), atEnd.point.z()};
        const double rationalCoordinates[3] = {rationalAtEnd.point.x(), rationalAtEnd.point.y(),
                                               rationalAtEnd.point.z()};
        const double rounding = 1e-14;
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_LE(enclosure.point[axis].lo, coordinates[axis] + rounding);
            EXPECT_GE(enclosure.point[axis].hi, coordinates[axis] - rounding);
            EXPECT_LE(rationalEnclosure.point[axis].lo, rationalCoordinates[axis] + rounding);
            EXPECT_GE(rationalEnclosure.point[axis].hi, rationalCoordinates[axis] - rounding);
        }
    }
}

}  // namespace
}  // namespace morvi::geometry

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <vector>

#include "geometry/curves/rational_bspline_curve.h"
#include "tests/geometry/geometry_test_support.h"
#include "tests/geometry/splines/spline_test_nets.h"

namespace morvi::geometry {
namespace {

using test::expectNear;
const CurveId cid(2, 1);

std::vector<Point3> wavyPolygon(std::size_t count) {
    std::vector<Point3> points;
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i);
        points.emplace_back(t, std::sin(t) * 2, std::cos(t * 0.7));
    }
    return points;
}

TEST(BSplineCurveTest, WorkedLinearAndClampedCubicValues) {
    const BSplineCurve line(cid, 1, {Point3(0, 0, 0), Point3(10, 0, 0)}, {0, 1}, {2, 2}, false, false);
    EXPECT_EQ(line.domain(), (ParameterDomain{0, 1}));
    expectNear(line.evaluate(0.25).point, 2.5, 0, 0, 0);
    expectNear(line.evaluate(0.25).derivative, 10, 0, 0, 0);

    const std::vector<Point3> polygon = wavyPolygon(4);
    const BSplineCurve cubic(cid, 3, polygon, {0, 1}, {4, 4}, false, false);
    EXPECT_EQ(cubic.evaluate(0).point, polygon[0]);
    EXPECT_EQ(cubic.evaluate(1).point, polygon[3]);
    const Vector3 startTangent = (polygon[1] - polygon[0]) * 3.0;
    expectNear(cubic.evaluate(0).derivative, startTangent.x(), startTangent.y(), startTangent.z(), 1e-14);
    EXPECT_THROW_TEXT(cubic.evaluate(std::nextafter(1.0, 2.0)), std::out_of_range,
                      "Curve parameter is outside its domain");
    EXPECT_THROW_TEXT(cubic.evaluate(std::nan("")), std::out_of_range, "Curve parameter is outside its domain");
}

TEST(BSplineCurveTest, MultiSpanPointsMatchTheRecursionAndDerivativesTheDifferences) {
    const std::vector<Point3> polygon = wavyPolygon(7);
    const BSplineCurve curve(cid, 3, polygon, {0, 0.5, 1}, {4, 3, 4}, false, false);
    EXPECT_EQ(curve.domain(), (ParameterDomain{0, 1}));
    const double h = 1e-6;
    for (double t : {0.05, 0.3, 0.5, 0.51, 0.77, 0.95}) {
        double x = 0, y = 0, z = 0;
        for (std::size_t i = 0; i < polygon.size(); ++i) {
            const double b = test::recursiveBasis(curve.knots(), i, 3, t);
            x += b * polygon[i].x();
            y += b * polygon[i].y();
            z += b * polygon[i].z();
        }
        expectNear(curve.evaluate(t).point, x, y, z, 1e-13);
        if (t == 0.5) continue;  // a knot of multiplicity 3 breaks the tangent
        const Vector3 numeric = (curve.evaluate(t + h).point - curve.evaluate(t - h).point) / (2 * h);
        EXPECT_LT((numeric - curve.evaluate(t).derivative).length(), 1e-7 * std::max(1.0, numeric.length()));
    }
}

TEST(BSplineCurveTest, ConstructionRefusalsInOrder) {
    const std::vector<Point3> four = wavyPolygon(4);
    const std::vector<Point3> seven = wavyPolygon(7);
    struct Case {
        std::function<void()> build;
        const char* message;
    };
    const Case cases[] = {
        {[&] {
             (void)BSplineCurve(CurveId(0, 1), 3, four, {0, 1}, {4, 4}, false, false);
         },
         "Curve ID must be valid"},
        {[&] {
             (void)BSplineCurve(cid, 0, four, {0, 1}, {1, 1}, false, false);
         },
         "B-spline degree must be positive"},
        {[&] {
             (void)BSplineCurve(cid, 4, four, {0, 1}, {5, 5}, false, false);
         },
         "B-spline control-point count must exceed its degree"},
        {[&] { (void)BSplineCurve(cid, 3, four, {0}, {8}, false, false); },
         "B-spline knot values and multiplicities must have equal non-trivial counts"},
        {[&] {
             (void)BSplineCurve(cid, 3, four, {0, 1}, {4, 4, 1}, false, false);
         },
         "B-spline knot values and multiplicities must have equal non-trivial counts"},
        {[&] {
             (void)BSplineCurve(cid, 3, four, {0, INFINITY}, {4, 4}, false, false);
         },
         "B-spline knot values must be finite and strictly increasing"},
        {[&] {
             (void)BSplineCurve(cid, 3, four, {0, 0}, {4, 4}, false, false);
         },
         "B-spline knot values must be finite and strictly increasing"},
        {[&] {
             (void)BSplineCurve(cid, 3, seven, {0, 0.5, 1}, {4, 0, 4}, false, false);
         },
         "B-spline knot multiplicity must be between one and degree plus one"},
        {[&] {
             (void)BSplineCurve(cid, 3, seven, {0, 0.5, 1}, {4, 5, 4}, false, false);
         },
         "B-spline knot multiplicity must be between one and degree plus one"},
        {[&] {
             (void)BSplineCurve(cid, 3, seven, {0, 0.5, 1}, {4, 4, 4}, false, false);
         },
         "B-spline expanded knot count must equal control count plus degree plus one"},
        {[&] {
             (void)BSplineCurve(cid, 3, four, {0, 1}, {4, 4}, false, true);
         },
         "A periodic B-spline curve must also be closed"},
        {[&] {
             (void)BSplineCurve(cid, 3, four, {0, 1}, {4, 4}, true, true);
         },
         "Closed B-spline curve endpoints must coincide"},
        {[&] {
             (void)RationalBSplineCurve(cid, 3, four, {0, 1}, {4, 4}, {1, 1, 1, 1, 1}, false, false);
         },
         "Rational B-spline weight count must equal control-point count"},
        {[&] {
             (void)RationalBSplineCurve(cid, 3, four, {0, 1}, {4, 4}, {1, 0, 1, 1}, false, false);
         },
         "Rational B-spline weights must be finite and strictly positive"},
        {[&] {
             (void)RationalBSplineCurve(cid, 3, four, {0, 1}, {4, 4}, {1, std::nan(""), 1, 1}, false, false);
         },
         "Rational B-spline weights must be finite and strictly positive"},
        {[&] {
             (void)RationalBSplineCurve(cid, 3, four, {0, 1}, {4, 4}, {1, -2, 1, 1}, false, false);
         },
         "Rational B-spline weights must be finite and strictly positive"},
    };
    for (const Case& c : cases) EXPECT_THROW_TEXT(c.build(), std::invalid_argument, c.message);
}

TEST(BSplineCurveTest, ClosureToleranceScalesWithTheControlPoints) {
    auto loop = [](double gap) {
        return std::vector<Point3>{Point3(0, 0, 0), Point3(0.5, 0.9, 0), Point3(0.9, 0.2, 0.3), Point3(gap, 0, 0)};
    };
    EXPECT_THROW_TEXT(BSplineCurve(cid, 3, loop(1e-9), {0, 1}, {4, 4}, true, false), std::invalid_argument,
                      "Closed B-spline curve endpoints must coincide");
    EXPECT_NO_THROW(BSplineCurve(cid, 3, loop(1e-13), {0, 1}, {4, 4}, true, true));
}

TEST(RationalBSplineCurveTest, EqualWeightsReproduceTheNonRationalCurve) {
    const std::vector<Point3> polygon = wavyPolygon(6);
    const BSplineCurve plain(cid, 2, polygon, {0, 0.3, 0.6, 1}, {3, 1, 2, 3}, false, false);
    const RationalBSplineCurve rational(cid, 2, polygon, {0, 0.3, 0.6, 1}, {3, 1, 2, 3}, std::vector<double>(6, 7.5),
                                        false, false);
    EXPECT_EQ(rational.maximumWeight(), 7.5);
    for (double t : {0.0, 0.1, 0.3, 0.45, 0.8, 1.0}) {
        const CurveEvaluation a = plain.evaluate(t);
        const CurveEvaluation b = rational.evaluate(t);
        EXPECT_LT((a.point - b.point).length(), 1e-13);
        EXPECT_LT((a.derivative - b.derivative).length(), 1e-12);
    }
}

TEST(RationalBSplineCurveTest, QuarterCircleIsExact) {
    const double w = std::sqrt(0.5);
    const RationalBSplineCurve arc(cid, 2, {Point3(1, 0, 0), Point3(1, 1, 0), Point3(0, 1, 0)}, {0, 1}, {3, 3},
                                   {1, w, 1}, false, false);
    const double h = 1e-6;
    for (double t : {0.0, 0.2, 0.5, 0.9, 1.0}) {
        const CurveEvaluation e = arc.evaluate(t);
        EXPECT_NEAR(toVector(e.point).length(), 1.0, 1e-15);
        EXPECT_NEAR(dot(e.derivative, toVector(e.point)), 0.0, 1e-14);  // tangent to the circle
        if (t > 0 && t < 1) {
            const Vector3 numeric = (arc.evaluate(t + h).point - arc.evaluate(t - h).point) / (2 * h);
            EXPECT_LT((numeric - e.derivative).length(), 1e-8);
        }
    }
}

TEST(RationalBSplineCurveTest, ExtremeWeightRatioBreaksTheDenominator) {
    // The middle weight dominates; at the clamped ends only the tiny weights act.
    const RationalBSplineCurve lopsided(cid, 2, {Point3(0, 0, 0), Point3(1, 1, 0), Point3(2, 0, 0)}, {0, 1}, {3, 3},
                                        {1e-300, 1e10, 1e-300}, false, false);
    EXPECT_THROW_TEXT(lopsided.evaluate(0), std::runtime_error, "Rational B-spline denominator is not safely positive");
    EXPECT_NO_THROW((void)lopsided.evaluate(0.5));
}

}  // namespace
}  // namespace morvi::geometry

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "geometry/restriction/homogeneous_interval_spline.h"
#include "geometry/restriction/native_curve_restriction.h"
#include "tests/geometry/geometry_test_support.h"

namespace morvi::geometry {
namespace {

using std::numbers::pi;
const CurveId sourceId(1, 1);
const CurveId pieceId(1, 2);

AxisPlacement3 skewFrame() { return AxisPlacement3(Point3(1, -2, 3), Direction3(1, 1, 2), Direction3(0, 1, 0)); }

// A cubic with two interior knots, one of them double, over [0, 3].
BSplineCurve cubicSpline(CurveId id = sourceId) {
    return BSplineCurve(id, 3,
                        {Point3(0, 0, 0), Point3(1, 2, -1), Point3(2, -1, 0.5), Point3(3, 3, 2), Point3(4, 0, -2),
                         Point3(5, 1, 1), Point3(6, -2, 0)},
                        {0, 1, 2, 3}, {4, 1, 2, 4}, false, false);
}

// The unit circle centred at the origin in four rational quadratic arcs.
RationalBSplineCurve circleSpline() {
    const double h = std::sqrt(0.5);
    return RationalBSplineCurve(sourceId, 2,
                                {Point3(1, 0, 0), Point3(1, 1, 0), Point3(0, 1, 0), Point3(-1, 1, 0), Point3(-1, 0, 0),
                                 Point3(-1, -1, 0), Point3(0, -1, 0), Point3(1, -1, 0), Point3(1, 0, 0)},
                                {0, 1, 2, 3, 4}, {3, 2, 2, 2, 3}, {2, 2 * h, 2, 2 * h, 2, 2 * h, 2, 2 * h, 2}, false,
                                false);
}

ParameterBSplineCurve planarSpline() {
    return ParameterBSplineCurve(2, {{0, 0}, {0.5, 1}, {1.5, -1}, {2, 0.5}, {3, 0}}, {0, 0.5, 1.25, 2}, {3, 1, 1, 3},
                                 false, false);
}

ParameterRationalBSplineCurve planarRationalSpline() {
    return ParameterRationalBSplineCurve(2, {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}}, {0, 1, 2}, {3, 2, 3},
                                         {1, std::sqrt(0.5), 1, std::sqrt(0.5), 1}, false, false);
}

// The i-th of n + 1 samples, the last exactly at the upper end.
double sampleOf(const ParameterDomain& range, int i, int n) {
    return i == n ? range.upper : range.lower + range.width() * i / n;
}

double planarDistance(const ParameterPoint2& a, const ParameterPoint2& b) { return std::hypot(a.u - b.u, a.v - b.v); }

// Evaluation of either spline rounds by a few units in the last place of the
// coordinates; the bound only covers what restriction changed.
constexpr double evaluationSlack = 1e-13;

void expectClampedKnots(const std::vector<double>& knots, std::uint32_t degree, double a, double b,
                        const std::vector<double>& interior) {
    ASSERT_EQ(knots.size(), 2 * (degree + 1) + interior.size());
    for (std::uint32_t i = 0; i <= degree; ++i) {
        EXPECT_EQ(knots[i], a);
        EXPECT_EQ(knots[knots.size() - 1 - i], b);
    }
    for (std::size_t i = 0; i < interior.size(); ++i) EXPECT_EQ(knots[degree + 1 + i], interior[i]);
}

TEST(RestrictionSplineTest, ModelSplinePiecesFollowTheInputWithinTheirBound) {
    struct Case {
        double a, b;
        std::vector<double> interior;
    };
    const std::vector<Case> cases = {
        {0, 3, {1, 2, 2}},        // whole domain: nothing inserted
        {0.25, 2.75, {1, 2, 2}},  // both ends inside spans
        {1, 2, {}},               // both ends on knots, the second already double
        {0.5, 0.75, {}},          // inside one span
        {2, 3, {}},               // the double knot as the new start
    };
    const BSplineCurve source = cubicSpline();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + " " + std::to_string(c.b));
        const RestrictedNativeCurve piece = restrictNativeCurve(AnalyticCurve(source), {c.a, c.b}, pieceId);
        const auto* spline = std::get_if<BSplineCurve>(&piece.curve.value());
        ASSERT_NE(spline, nullptr);
        EXPECT_EQ(spline->id(), pieceId);
        EXPECT_EQ(spline->degree(), 3u);
        EXPECT_FALSE(spline->closed());
        EXPECT_EQ(spline->domain(), (ParameterDomain{c.a, c.b}));
        expectClampedKnots(spline->knots(), 3, c.a, c.b, c.interior);
        EXPECT_EQ(spline->knots().size(), spline->controlPoints().size() + 4);
        EXPECT_GT(piece.positionalError, 0.0);
        EXPECT_LT(piece.positionalError, 1e-13);
        for (int i = 0; i <= 200; ++i) {
            const double t = sampleOf({c.a, c.b}, i, 200);
            EXPECT_LE(test::distance(spline->evaluate(t).point, source.evaluate(t).point),
                      piece.positionalError + evaluationSlack)
                << t;
        }
    }
}

TEST(RestrictionSplineTest, WholeDomainKeepsEveryControlAndBezierHalfMatchesDeCasteljau) {
    const BSplineCurve source = cubicSpline();
    const RestrictedNativeCurve whole = restrictNativeCurve(AnalyticCurve(source), source.domain(), pieceId);
    const auto& kept = std::get<BSplineCurve>(whole.curve.value());
    ASSERT_EQ(kept.controlPoints().size(), source.controlPoints().size());
    for (std::size_t i = 0; i < kept.controlPoints().size(); ++i)
        EXPECT_EQ(kept.controlPoints()[i], source.controlPoints()[i]);

    const std::vector<Point3> bezier = {Point3(0, 0, 0), Point3(2, 4, 0), Point3(4, -4, 8), Point3(8, 0, 0)};
    const BSplineCurve cubic(sourceId, 3, bezier, {0, 1}, {4, 4}, false, false);
    const RestrictedNativeCurve half = restrictNativeCurve(AnalyticCurve(cubic), {0, 0.5}, pieceId);
    const auto& left = std::get<BSplineCurve>(half.curve.value());
    const std::vector<Point3> expected = {Point3(0, 0, 0), Point3(1, 2, 0), Point3(2, 1, 2), Point3(3.25, 0, 3)};
    ASSERT_EQ(left.controlPoints().size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_LE(test::distance(left.controlPoints()[i], expected[i]), half.positionalError);
}

TEST(RestrictionSplineTest, RationalPiecesStayOnTheCircleAndKeepUnnormalisedWeights) {
    const RationalBSplineCurve source = circleSpline();
    const RestrictedNativeCurve whole = restrictNativeCurve(AnalyticCurve(source), source.domain(), pieceId);
    const auto& kept = std::get<RationalBSplineCurve>(whole.curve.value());
    EXPECT_EQ(kept.weights(), source.weights());

    for (const ParameterDomain range : {ParameterDomain{0.3, 3.9}, ParameterDomain{1, 2}, ParameterDomain{2.5, 2.6}}) {
        const RestrictedNativeCurve piece = restrictNativeCurve(AnalyticCurve(source), range, pieceId);
        const auto& arc = std::get<RationalBSplineCurve>(piece.curve.value());
        EXPECT_EQ(arc.domain(), range);
        EXPECT_GT(piece.positionalError, 0.0);
        EXPECT_LT(piece.positionalError, 1e-13);
        // Insertion blends weights of about 2 and 1.41: none is renormalised to 1.
        for (double w : arc.weights()) EXPECT_GT(w, 1.2);
        for (int i = 0; i <= 100; ++i) {
            const double t = sampleOf(range, i, 100);
            const Point3 p = arc.evaluate(t).point;
            EXPECT_LE(test::distance(p, source.evaluate(t).point), piece.positionalError + evaluationSlack);
            EXPECT_NEAR(std::hypot(p.x(), p.y()), 1.0, 1e-13);
        }
    }
}

TEST(RestrictionSplineTest, ParameterSplinePiecesFollowTheInput) {
    const std::vector<ParametricCurve> curves = {planarSpline(), planarRationalSpline()};
    for (const ParametricCurve& curve : curves) {
        const ParameterDomain domain = curve.domain();
        for (double a : {0.0, 0.2, 0.5}) {
            const ParameterDomain range{domain.lower + a, domain.upper - a / 2};
            const RestrictedParametricCurve piece = restrictNativeCurve(curve, range);
            EXPECT_EQ(piece.curve.kind(), curve.kind());
            EXPECT_EQ(piece.curve.domain(), range);
            EXPECT_GT(piece.positionalError, 0.0);
            for (int i = 0; i <= 100; ++i) {
                const double t = sampleOf(range, i, 100);
                EXPECT_LE(planarDistance(piece.curve.evaluate(t).point, curve.evaluate(t).point),
                          piece.positionalError + evaluationSlack);
            }
        }
    }
}

TEST(RestrictionExactTest, AnalyticKindsNarrowTheirDomainOnly) {
    const StraightLineCurve line(sourceId, Point3(1, 2, 3), Direction3(1, -1, 2), {-5, 5});
    const CircularCurve circle(sourceId, skewFrame(), 2.5, {0, 2 * pi});
    const EllipticalCurve ellipse(sourceId, skewFrame(), 3, 1.5, {-pi, pi});
    const TrimmedCurve trimmed(sourceId, circle, {0.5, 2.5}, true);
    const std::vector<AnalyticCurve> curves = {line, circle, ellipse, trimmed};
    const ParameterDomain range{0.75, 2.0};
    for (const AnalyticCurve& curve : curves) {
        const RestrictedNativeCurve piece = restrictNativeCurve(curve, range, pieceId);
        EXPECT_EQ(piece.positionalError, 0.0);
        EXPECT_EQ(piece.curve.kind(), curve.kind());
        EXPECT_EQ(piece.curve.id(), pieceId);
        EXPECT_EQ(piece.curve.domain(), range);
        for (double t : {0.75, 1.1, 1.6, 2.0}) EXPECT_EQ(piece.curve.pointAt(t), curve.pointAt(t));
    }
    const RestrictedNativeCurve narrowedPiece = restrictNativeCurve(curves[3], range, pieceId);
    const auto& narrowed = std::get<TrimmedCurve>(narrowedPiece.curve.value());
    EXPECT_EQ(narrowed.basis(), trimmed.basis());
    EXPECT_TRUE(narrowed.sameSense());

    const std::vector<ParametricCurve> planar = {
        ParameterLine({0, 1}, {2, 1}, {-1, 3}),
        ParameterCircle({1, 1}, {2, 0}, {0, 2}, {0, 2 * pi}),
        ParameterEllipse({1, 1}, {3, 0}, {0, 1}, {0, 2 * pi}),
    };
    for (const ParametricCurve& curve : planar) {
        const RestrictedParametricCurve piece = restrictNativeCurve(curve, range);
        EXPECT_EQ(piece.positionalError, 0.0);
        EXPECT_EQ(piece.curve.kind(), curve.kind());
        EXPECT_EQ(piece.curve.domain(), range);
        for (double t : {0.75, 1.3, 2.0}) EXPECT_EQ(piece.curve.evaluate(t).point, curve.evaluate(t).point);
    }
}

TEST(RestrictionExactTest, ReversedTrimmedLineBecomesALineRunningBackwards) {
    const StraightLineCurve basis(sourceId, Point3(0.1, -3.7, 2.9), Direction3(0.3, 1.7, -0.2), {-10, 10});
    const TrimmedCurve reversed(sourceId, basis, {-2.3, 7.9}, false);
    for (const ParameterDomain range : {ParameterDomain{-2.3, 7.9}, ParameterDomain{0.7, 3.1}}) {
        const RestrictedNativeCurve piece = restrictNativeCurve(AnalyticCurve(reversed), range, pieceId);
        const auto* line = std::get_if<StraightLineCurve>(&piece.curve.value());
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->id(), pieceId);
        EXPECT_EQ(line->domain(), range);
        EXPECT_GT(piece.positionalError, 0.0);
        EXPECT_LT(piece.positionalError, 1e-13);
        for (int i = 0; i <= 50; ++i) {
            const double t = sampleOf(range, i, 50);
            EXPECT_LE(test::distance(line->evaluate(t).point, reversed.evaluate(t).point),
                      piece.positionalError + 1e-14);
        }
        const Vector3 d = line->direction();
        EXPECT_NEAR(d.x(), -basis.direction().x(), 1e-16);
    }
}

TEST(RestrictionFailureTest, RefusalsCarryTheirMessages) {
    const CircularCurve circle(sourceId, skewFrame(), 2.5, {0, 2 * pi});
    const AnalyticCurve spline(cubicSpline());
    const AnalyticCurve reversedCircle(TrimmedCurve(sourceId, circle, {0.5, 2}, false));
    const AnalyticCurve reversedSpline(TrimmedCurve(sourceId, cubicSpline(), {0.5, 2}, false));
    const std::string outside = "Native restriction lies outside its curve";
    const std::string adapter = "Reversed spline/angular trim restriction requires a checked parameter-map adapter";

    EXPECT_THROW_TEXT(restrictNativeCurve(spline, {0, 3 + 1e-12}, pieceId), std::invalid_argument, outside);
    EXPECT_THROW_TEXT(restrictNativeCurve(spline, {-1e-12, 1}, pieceId), std::invalid_argument, outside);
    EXPECT_THROW_TEXT(restrictNativeCurve(spline, {1, 1}, pieceId), std::invalid_argument,
                      "Curve parameter domain must be finite and increasing");
    EXPECT_THROW_TEXT(restrictNativeCurve(spline, {2, 1}, pieceId), std::invalid_argument,
                      "Curve parameter domain must be finite and increasing");
    EXPECT_THROW_TEXT(restrictNativeCurve(spline, {std::nan(""), 1}, pieceId), std::invalid_argument,
                      "Curve parameter domain must be finite and increasing");
    // The identity is looked at only once the range is known to fit.
    EXPECT_THROW_TEXT(restrictNativeCurve(spline, {1, 2}, CurveId(0, 5)), std::invalid_argument,
                      "Missing restricted curve identity");
    EXPECT_THROW_TEXT(restrictNativeCurve(spline, {1, 2}, CurveId(5, 0)), std::invalid_argument,
                      "Missing restricted curve identity");
    EXPECT_THROW_TEXT(restrictNativeCurve(spline, {1, 4}, CurveId(0, 0)), std::invalid_argument, outside);
    EXPECT_THROW_TEXT(restrictNativeCurve(reversedCircle, {0.6, 1}, pieceId), std::invalid_argument, adapter);
    EXPECT_THROW_TEXT(restrictNativeCurve(reversedSpline, {0.6, 1}, pieceId), std::invalid_argument, adapter);
    EXPECT_THROW_TEXT(restrictNativeCurve(ParametricCurve(planarSpline()), {0, 2.5}), std::invalid_argument, outside);
}

TEST(RestrictionFailureTest, BudgetsAreCheckedOnConversionAndRestriction) {
    const std::string budget = "Native restriction control or degree budget exceeded";
    std::vector<Point3> points;
    for (int i = 0; i < 34; ++i) points.emplace_back(i, i % 3, 0);
    const BSplineCurve degree33(sourceId, 33, points, {0, 1}, {34, 34}, false, false);
    EXPECT_THROW_TEXT(restrictNativeCurve(AnalyticCurve(degree33), {0.2, 0.8}, pieceId), std::length_error, budget);

    std::vector<Point3> many;
    many.reserve(100001);
    for (int i = 0; i < 100001; ++i) many.emplace_back(i, 0, 0);
    std::vector<double> values;
    std::vector<std::uint32_t> multiplicities;
    for (int i = 0; i < 100001; ++i) {
        values.push_back(i);
        multiplicities.push_back(i == 0 || i == 100000 ? 2 : 1);
    }
    const BSplineCurve tooMany(sourceId, 1, many, values, multiplicities, false, false);
    EXPECT_THROW_TEXT(restrictNativeCurve(AnalyticCurve(tooMany), {0.5, 7.5}, pieceId), std::length_error, budget);

    HomogeneousIntervalSpline workspace;
    workspace.degree = 33;
    EXPECT_THROW_TEXT(restrictHomogeneousSpline(std::move(workspace), {0, 1}), std::length_error, budget);
    EXPECT_TRUE(workspace.controls.empty());
}

TEST(RestrictionWorkspaceTest, InsertionAndResolutionRefuseBrokenWorkspaces) {
    HomogeneousIntervalSpline empty;
    empty.degree = 2;
    EXPECT_THROW_TEXT(insertRestrictionKnot(empty, 0.5), std::invalid_argument,
                      "Unsupported native knot insertion span");

    HomogeneousIntervalSpline spline = toHomogeneousIntervalSpline(cubicSpline());
    // Outside the knot vector there is no span to insert into.
    EXPECT_THROW_TEXT(insertRestrictionKnot(spline, -1.0), std::invalid_argument,
                      "Unsupported native knot insertion span");
    // An end knot already at full multiplicity is left alone.
    const std::size_t before = spline.controls.size();
    insertRestrictionKnot(spline, 0.0);
    insertRestrictionKnot(spline, 3.0);
    EXPECT_EQ(spline.controls.size(), before);
    // The double knot takes one more copy and then no further one.
    insertRestrictionKnot(spline, 2.0);
    insertRestrictionKnot(spline, 2.0);
    EXPECT_EQ(spline.controls.size(), before + 1);
    EXPECT_EQ(std::count(spline.knots.begin(), spline.knots.end(), 2.0), 3);

    HomogeneousIntervalSpline weightless = toHomogeneousIntervalSpline(cubicSpline());
    weightless.controls[2].w = {-1e-300, 1.0};
    EXPECT_THROW_TEXT(resolveRestrictedSpline(weightless, true, 3), std::invalid_argument,
                      "Restricted homogeneous weight is unresolved");

    HomogeneousIntervalSpline huge = toHomogeneousIntervalSpline(cubicSpline());
    huge.controls[1].x = {1e308, 1.7e308};
    huge.controls[1].w = {0.5, 0.5};
    EXPECT_THROW_TEXT(resolveRestrictedSpline(huge, true, 3), std::runtime_error, "Patch product overflow");

    // The weighted coordinate 2 × 1.7e308 is not a double.
    const RationalBSplineCurve far(sourceId, 1, {Point3(1e308, 0, 0), Point3(1.7e308, 0, 0)}, {0, 1}, {2, 2}, {2, 2},
                                   false, false);
    EXPECT_THROW_TEXT(restrictNativeCurve(AnalyticCurve(far), {0.25, 0.75}, pieceId), std::runtime_error,
                      "Patch product overflow");
}

}  // namespace
}  // namespace morvi::geometry

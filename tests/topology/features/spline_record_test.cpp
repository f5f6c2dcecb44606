#include "topology/features/spline_record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <string>

#include "geometry/curves/analytic_curve.h"
#include "tests/topology/support/brep_fixtures.h"
#include "topology/brep/brep_builder.h"
#include "topology/features/coded_error.h"

namespace morvi::topology {
namespace spline_record_test {

using geometry::Point3;
using geometry::Vector3;

SplineRecord wavyCubic() {
    SplineRecord record;
    record.degree = 3;
    record.controlPoints = {Point3(0, 0, 0), Point3(1, 2, 0),  Point3(3, 3, 1),
                            Point3(4, 0, 2), Point3(6, -1, 1), Point3(7, 2, 0)};
    record.knots = {0, 0, 0, 0, 0.25, 0.5, 1, 1, 1, 1};
    return record;
}

// A rational quadratic quarter of the unit circle about the origin.
SplineRecord quarterCircle() {
    SplineRecord record;
    record.degree = 2;
    record.controlPoints = {Point3(1, 0, 0), Point3(1, 1, 0), Point3(0, 1, 0)};
    record.weights = {1.0, std::cos(std::numbers::pi / 4), 1.0};
    record.knots = {0, 0, 0, 1, 1, 1};
    return record;
}

double distance(const Point3& a, const Point3& b) { return (a - b).length(); }

// The record against the kernel's own curve classes at many parameters.
void expectSameCurve(const SplineRecord& a, const SplineRecord& b, double from, double to, double tolerance) {
    for (int i = 0; i <= 64; ++i) {
        const double t = from + (to - from) * i / 64.0;
        EXPECT_LT(distance(evaluateSplineRecord(a, t).point, evaluateSplineRecord(b, t).point), tolerance) << t;
    }
}

std::string refusalOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::invalid_argument& error) {
        return error.what();
    }
    return "no refusal";
}

TEST(SplineRecord, EvaluationAgreesWithTheKernelCurveItBecomes) {
    for (const SplineRecord& record : {wavyCubic(), quarterCircle()}) {
        BrepBuilder builder(3, BrepValidationPolicy{}, testing::generousLimits());
        const geometry::CurveId id = addSplineRecordCurve(builder, record);
        const geometry::AnalyticCurve* curve = builder.findCurve(id);
        ASSERT_NE(curve, nullptr);
        for (int i = 0; i <= 40; ++i) {
            const double t = i / 40.0;
            const SplineRecordSample sample = evaluateSplineRecord(record, t);
            const geometry::CurveEvaluation expected = curve->evaluate(t);
            EXPECT_LT(distance(sample.point, expected.point), 1e-12) << t;
            EXPECT_LT((sample.derivative - expected.derivative).length(), 1e-10) << t;
            // The second derivative against central differences of the first.
            if (i == 0 || i == 40 || t == 0.25 || t == 0.5) continue;
            const double h = 1e-5;
            const Vector3 difference =
                (evaluateSplineRecord(record, t + h).derivative - evaluateSplineRecord(record, t - h).derivative) /
                (2 * h);
            EXPECT_LT((sample.secondDerivative - difference).length(), 1e-5 * (1 + difference.length())) << t;
        }
    }
}

TEST(SplineRecord, EvaluationClampsToTheKnotRangeAndRefusesNaN) {
    const SplineRecord record = wavyCubic();
    EXPECT_EQ(evaluateSplineRecord(record, -3.0).point, Point3(0, 0, 0));
    EXPECT_EQ(evaluateSplineRecord(record, 7.0).point, Point3(7, 2, 0));
    // The end derivatives of a clamped cubic: p (P1 - P0) / (u4 - u1).
    EXPECT_LT((evaluateSplineRecord(record, -3.0).derivative - Vector3(12, 24, 0)).length(), 1e-12);
    EXPECT_EQ(refusalOf([&] { (void)evaluateSplineRecord(record, std::numeric_limits<double>::quiet_NaN()); }),
              "Geometry coordinates must be finite");
    const SplineRecordSample middle = evaluateSplineRecord(quarterCircle(), 0.5);
    EXPECT_NEAR(distance(middle.point, Point3(0, 0, 0)), 1.0, 1e-15);
    EXPECT_NEAR(middle.point.x(), std::sqrt(0.5), 1e-15);
}

TEST(SplineRecord, KnotInsertionKeepsTheShape) {
    for (const SplineRecord& original : {wavyCubic(), quarterCircle()}) {
        for (const double x : {0.1, 0.25, 0.5, 0.75}) {
            SplineRecord refined = original;
            insertSplineRecordKnot(refined, x);
            EXPECT_EQ(refined.controlPoints.size(), original.controlPoints.size() + 1);
            EXPECT_EQ(refined.knots.size(), original.knots.size() + 1);
            EXPECT_TRUE(std::is_sorted(refined.knots.begin(), refined.knots.end()));
            expectSameCurve(original, refined, 0.0, 1.0, 1e-12);
        }
    }
    // Up to full multiplicity: the curve passes through a control point there.
    SplineRecord record = wavyCubic();
    for (int i = 0; i < 3; ++i) insertSplineRecordKnot(record, 0.5);
    EXPECT_EQ(std::count(record.knots.begin(), record.knots.end(), 0.5), 4);
    EXPECT_TRUE(record.weights.empty());
    bool throughControl = false;
    for (const Point3& control : record.controlPoints)
        throughControl = throughControl || distance(control, evaluateSplineRecord(wavyCubic(), 0.5).point) < 1e-12;
    EXPECT_TRUE(throughControl);
}

TEST(SplineRecord, CuttingKeepsThePieceWithClampedEnds) {
    SplineRecord cubic;
    cubic.degree = 3;
    cubic.controlPoints = {Point3(0, 0, 0), Point3(1, 3, 0), Point3(3, 3, 2), Point3(4, 0, 1)};
    cubic.knots = {0, 0, 0, 0, 1, 1, 1, 1};
    const SplineRecord piece = splineRecordSegment(cubic, 0.25, 0.75);
    EXPECT_EQ(piece.knots, (std::vector<double>{0.25, 0.25, 0.25, 0.25, 0.75, 0.75, 0.75, 0.75}));
    ASSERT_EQ(piece.controlPoints.size(), 4u);
    EXPECT_LT(distance(piece.controlPoints[0], evaluateSplineRecord(cubic, 0.25).point), 1e-12);
    EXPECT_LT(distance(piece.controlPoints[3], evaluateSplineRecord(cubic, 0.75).point), 1e-12);
    expectSameCurve(cubic, piece, 0.25, 0.75, 1e-12);

    // Cutting at an end knot inserts nothing there.
    const SplineRecord head = splineRecordSegment(wavyCubic(), 0.0, 0.6);
    EXPECT_EQ(head.controlPoints.front(), wavyCubic().controlPoints.front());
    EXPECT_EQ(head.knots.front(), 0.0);
    expectSameCurve(wavyCubic(), head, 0.0, 0.6, 1e-12);
    EXPECT_EQ(splineRecordSegment(wavyCubic(), 0.0, 1.0), wavyCubic());

    const SplineRecord arc = splineRecordSegment(quarterCircle(), 0.2, 0.9);
    ASSERT_EQ(arc.weights.size(), arc.controlPoints.size());
    expectSameCurve(quarterCircle(), arc, 0.2, 0.9, 1e-12);
}

TEST(SplineRecord, ACutOfNoLengthIsThePointThereAtEitherEndAndInside) {
    for (const SplineRecord& record : {wavyCubic(), quarterCircle()}) {
        for (const double at : {0.0, 0.4, 1.0}) {
            const SplineRecord cut = splineRecordSegment(record, at, at);
            SCOPED_TRACE(at);
            ASSERT_EQ(cut.controlPoints.size(), record.degree + 1u);
            EXPECT_EQ(cut.knots, std::vector<double>(2 * (record.degree + 1u), at));
            EXPECT_TRUE(cut.weights.empty() || cut.weights.size() == cut.controlPoints.size());
            for (const Point3& c : cut.controlPoints)
                EXPECT_LT(distance(c, evaluateSplineRecord(record, at).point), 1e-12);
        }
    }
    // A range past the last knot clamps onto it: the same point.
    EXPECT_EQ(splineRecordSegment(wavyCubic(), 1.0, 3.0).controlPoints.front(), wavyCubic().controlPoints.back());
}

TEST(SplineRecord, ACutOfARecordWhoseKnotsOutrunItsControlsIsRefused) {
    SplineRecord shortOfControls = wavyCubic();
    shortOfControls.controlPoints.erase(shortOfControls.controlPoints.begin() + 4, shortOfControls.controlPoints.end());
    EXPECT_EQ(refusalOf([&] { (void)splineRecordSegment(shortOfControls, 0.6, 1.0); }),
              "Spline record knots do not fit its control points");
}

TEST(SplineRecord, ReversalRunsBackwardsAndTwiceGivesTheRecordBack) {
    for (const SplineRecord& record : {wavyCubic(), quarterCircle()}) {
        const SplineRecord reversed = reversedSplineRecord(record);
        for (int i = 0; i <= 16; ++i) {
            const double t = i / 16.0;
            EXPECT_LT(distance(evaluateSplineRecord(reversed, t).point, evaluateSplineRecord(record, 1.0 - t).point),
                      1e-12);
        }
        EXPECT_EQ(reversedSplineRecord(reversed), record);
    }
}

TEST(SplineRecord, OnlyAWeightOtherThanExactlyOneMakesARationalCurve) {
    SplineRecord record = wavyCubic();
    record.weights.assign(record.controlPoints.size(), 1.0);
    BrepBuilder builder(3, BrepValidationPolicy{}, testing::generousLimits());
    EXPECT_EQ(builder.findCurve(addSplineRecordCurve(builder, record))->kind(), geometry::CurveKind::bspline);
    record.weights[2] = std::nextafter(1.0, 2.0);
    EXPECT_EQ(builder.findCurve(addSplineRecordCurve(builder, record))->kind(), geometry::CurveKind::rationalBSpline);
    const auto [values, multiplicities] = splineKnotMultiplicities(record.knots);
    EXPECT_EQ(values, (std::vector<double>{0, 0.25, 0.5, 1}));
    EXPECT_EQ(multiplicities, (std::vector<std::uint32_t>{4, 1, 1, 4}));
}

TEST(SplineRecord, SmallNumericHelpers) {
    EXPECT_LT((normalizedOrUnchanged(Vector3(3, 4, 0)) - Vector3(0.6, 0.8, 0)).length(), 1e-15);
    EXPECT_EQ(normalizedOrUnchanged(Vector3(0, 0, 0)), Vector3(0, 0, 0));
    EXPECT_EQ(refusalOf([] { (void)normalizedOrUnchanged(Vector3(1e200, 1e200, 0)); }),
              "Vector divisor must be finite and non-zero");

    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(relativeFitTolerance(0.0, 1.0, 1e-3), std::max(4e-5, 1e-3 / 4));
    EXPECT_EQ(relativeFitTolerance(0.0, 1.0, 1e-6), 4e-5);
    EXPECT_EQ(relativeFitTolerance(100.0, 1e-3, 0.0), 1e-3 / 500.0);
    EXPECT_EQ(relativeFitTolerance(inf, inf, 8e-6), 2e-6);  // a NaN quotient
    EXPECT_EQ(refusalOf([] { raiseCodedError("sweep_profile_invalid", "a profile curve is missing"); }),
              "sweep_profile_invalid: a profile curve is missing");
}

}  // namespace spline_record_test
}  // namespace morvi::topology

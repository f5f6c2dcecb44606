#include "topology/features/loft/loft_curve_measures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "geometry/curves/analytic_curve.h"
#include "topology/brep/brep_builder.h"
#include "topology/features/spline_record.h"
#include "topology/validation/brep_validation_policy.h"

#ifdef MORVI_TEST_WITH_OCCT
#include <GCPnts_AbscissaPoint.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <Geom_BSplineCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#endif

namespace morvi::topology {
namespace loft_curve_measures_test {

using geometry::Point3;
using geometry::Vector3;
using std::numbers::pi;

SplineRecord line(const Point3& a, const Point3& b, double first = 0.0, double last = 1.0) {
    return {1, {a, b}, {}, {first, first, last, last}};
}

// A quarter circle of radius r in the XY plane from (r, 0) to (0, r).
SplineRecord quarterCircle(double r) {
    const double w = std::sqrt(0.5);
    return {2, {Point3(r, 0, 0), Point3(r, r, 0), Point3(0, r, 0)}, {1.0, w, 1.0}, {0, 0, 0, 1, 1, 1}};
}

// A cubic with uneven speed over two spans. Its knot lies on a table step:
// a step across a knot integrates a kinked speed and loses digits.
SplineRecord wavyCubic() {
    return {3,
            {Point3(0, 0, 0), Point3(1, 3, 0), Point3(4, -2, 1), Point3(6, 5, 2), Point3(9, 0, 0)},
            {},
            {0, 0, 0, 0, 0.25, 1, 1, 1, 1}};
}

TEST(ArcLengthTable, LineLengthsAndParametersAreExact) {
    const SplineRecord straight = line(Point3(0, 0, 0), Point3(10, 0, 0), 2.0, 6.0);
    const ArcLengthTable table(straight);
    for (std::size_t i = 0; i <= ArcLengthTable::steps; ++i)
        EXPECT_NEAR(table.lengths()[i], 10.0 * double(i) / 64.0, 1e-13) << i;
    EXPECT_NEAR(table.parameterAt(2.5), 3.0, 1e-14);
    EXPECT_EQ(table.parameterAt(-1.0), 2.0);
    EXPECT_EQ(table.parameterAt(11.0), 6.0);
    EXPECT_NEAR(curveLength(straight, 6.0, 2.0), -10.0, 1e-13);
}

TEST(ArcLengthTable, ParameterAtInvertsTheLength) {
    const SplineRecord cubic = wavyCubic();
    const ArcLengthTable table(cubic);
    for (const double fraction : {0.0, 0.013, 0.25, 0.5, 0.731, 0.999, 1.0}) {
        const double s = fraction * table.total();
        const double t = table.parameterAt(s);
        // An independent measure: 64 rule pieces from the first knot to t.
        double measured = 0.0;
        for (int i = 0; i < 64; ++i) measured += curveLength(cubic, t * i / 64.0, t * (i + 1) / 64.0);
        EXPECT_NEAR(measured, s, 1e-9 * table.total()) << fraction;
    }
    const std::vector<SplineRecord> segment{cubic, quarterCircle(2.0)};
    EXPECT_NEAR(segmentLength(segment), table.total() + pi, 1e-12);
    EXPECT_EQ(segmentLength({}), 0.0);
}

TEST(ArcLengthTable, QuarterCircleIsExact) {
    const SplineRecord arc = quarterCircle(3.0);
    const ArcLengthTable table(arc);
    EXPECT_NEAR(table.total(), 1.5 * pi, 1e-13);
    // Equal arc lengths are equal angles on a circle.
    const Point3 p = evaluateSplineRecord(arc, table.parameterAt(table.total() / 3.0)).point;
    EXPECT_NEAR(std::atan2(p.y(), p.x()), pi / 6.0, 1e-12);
}

#ifdef MORVI_TEST_WITH_OCCT
double referenceLength(const SplineRecord& record) {
    const auto [values, multiplicities] = splineKnotMultiplicities(record.knots);
    TColgp_Array1OfPnt poles(1, int(record.controlPoints.size()));
    TColStd_Array1OfReal weights(1, int(record.controlPoints.size()));
    for (int i = 0; i < int(record.controlPoints.size()); ++i) {
        const Point3& p = record.controlPoints[std::size_t(i)];
        poles.SetValue(i + 1, gp_Pnt(p.x(), p.y(), p.z()));
        weights.SetValue(i + 1, record.weights.empty() ? 1.0 : record.weights[std::size_t(i)]);
    }
    TColStd_Array1OfReal knots(1, int(values.size()));
    TColStd_Array1OfInteger mults(1, int(values.size()));
    for (int i = 0; i < int(values.size()); ++i) {
        knots.SetValue(i + 1, values[std::size_t(i)]);
        mults.SetValue(i + 1, int(multiplicities[std::size_t(i)]));
    }
    Handle(Geom_BSplineCurve) curve = new Geom_BSplineCurve(poles, weights, knots, mults, int(record.degree));
    GeomAdaptor_Curve adaptor(curve);
    return GCPnts_AbscissaPoint::Length(adaptor, 1e-12);
}

TEST(ArcLengthTable, TotalsAgreeWithTheReference) {
    const SplineRecord rational{2,
                                {Point3(0, 0, 0), Point3(2, 4, 1), Point3(5, 1, -1), Point3(7, 3, 0)},
                                {1.0, 2.0, 0.5, 1.0},
                                {0, 0, 0, 0.5, 1, 1, 1}};
    for (const SplineRecord& curve : {wavyCubic(), quarterCircle(7.0), rational}) {
        const double reference = referenceLength(curve);
        EXPECT_NEAR(ArcLengthTable(curve).total(), reference, 1e-9 * reference);
    }
}
#endif

TEST(LoftAngles, RunCounterClockwiseFromTheProjectedReference) {
    const Vector3 z(0, 0, 1);
    EXPECT_NEAR(angleAbout({1, 0, 0}, z, {0, -1, 0}), 1.5 * pi, 1e-15);
    EXPECT_NEAR(angleAbout({1, 0, 5}, z, {0, 1, -3}), 0.5 * pi, 1e-15);  // v projected first
    EXPECT_EQ(angleAbout({0, 0, 2}, z, {0, 1, 0}), 0.0);                 // v along the axis
    EXPECT_NEAR(angleAbout({1, 0, 0}, {0, 0, -1}, {0, 1, 0}), 1.5 * pi, 1e-15);

    const SplineRecord arc = quarterCircle(2.0);
    const Point3 centre(0, 0, 0);
    EXPECT_NEAR(curvePointAngle({1, 0, 0}, centre, z, arc, 0.0), 0.0, 1e-15);
    EXPECT_NEAR(unwrappedCurvePointAngle({1, 0, 0}, centre, z, arc, 0.0), 2.0 * pi, 1e-15);
    EXPECT_NEAR(unwrappedCurvePointAngle({1, 0, 0}, centre, z, arc, 1.0), 2.5 * pi, 1e-15);
    EXPECT_NEAR(unwrappedCurvePointAngle({0, -1, 0}, centre, z, arc, 1.0), pi, 1e-15);
}

TEST(LoftCorners, TurnsReversalsAndZeroTangentsAreCorners) {
    const SplineRecord first = line(Point3(0, 0, 0), Point3(1, 0, 0));
    const SplineRecord onward = line(Point3(1, 0, 0), Point3(3, 0, 0));
    const SplineRecord back = line(Point3(1, 0, 0), Point3(0, 0, 0));
    const SplineRecord turn = line(Point3(1, 0, 0), Point3(1, 1, 0));
    const SplineRecord slight = line(Point3(1, 0, 0), Point3(2, 2e-6, 0));
    // Its last two controls coincide, so its end tangent is zero.
    const SplineRecord stalled{2, {Point3(0, 0, 0), Point3(1, 0, 0), Point3(1, 0, 0)}, {}, {0, 0, 0, 1, 1, 1}};
    EXPECT_FALSE(isCorner(first, onward));
    EXPECT_TRUE(isCorner(first, back));
    EXPECT_TRUE(isCorner(first, turn));
    EXPECT_TRUE(isCorner(first, slight));
    EXPECT_TRUE(isCorner(stalled, onward));
}

TEST(LoftStraightness, PolygonsLateralsAndVertices) {
    const double tol = 1e-5;
    const StraightnessTolerances tolerances{tol, 0.01 * tol};
    const auto polygon = [&](double offset) {
        return std::vector<Point3>{Point3(0, 0, 0), Point3(5, offset, 0), Point3(10, 0, 0)};
    };
    EXPECT_TRUE(isStraightPolygon(tolerances, polygon(0.005 * tol)));
    EXPECT_FALSE(isStraightPolygon(tolerances, polygon(0.02 * tol)));
    EXPECT_FALSE(isStraightPolygon(tolerances, std::vector<Point3>{Point3(0, 0, 0), Point3(tol, 0, 0)}));

    EXPECT_EQ(nextVertex(true, 4, 2), 3u);
    EXPECT_EQ(nextVertex(false, 3, 2), 0u);

    const std::vector<SplineRecord> laterals(4, line(Point3(0, 0, 0), Point3(0, 0, 10)));
    std::vector<SplineRecord> bent = laterals;
    bent[1] = {2, {Point3(0, 0, 0), Point3(1, 0, 5), Point3(0, 0, 10)}, {}, {0, 0, 0, 1, 1, 1}};
    const std::vector<bool> planar{true, false, true};
    struct Case {
        bool open;
        bool detection;
        std::size_t vertex;
        const std::vector<SplineRecord>* curves;
        bool straight;
    };
    for (const Case& c : {Case{true, true, 0, &laterals, true}, Case{true, true, 1, &laterals, false},
                          Case{true, true, 2, &laterals, false}, Case{true, true, 3, &laterals, true},
                          Case{false, true, 0, &laterals, true}, Case{true, false, 0, &laterals, false},
                          Case{true, true, 0, &bent, true}, Case{false, true, 0, &bent, true}}) {
        EXPECT_EQ(isStraightLateral(3, planar, c.open, c.detection, tolerances, *c.curves, c.vertex), c.straight)
            << c.open << c.detection << c.vertex;
    }
    std::vector<bool> lastCurved{true, true, false};
    EXPECT_FALSE(isStraightLateral(3, lastCurved, false, true, tolerances, laterals, 0));
    EXPECT_TRUE(isStraightLateral(3, lastCurved, true, true, tolerances, laterals, 0));

    const std::vector<std::vector<SplineRecord>> fitted{
        {line(Point3(0, 0, 0), Point3(1, 0, 0)), line(Point3(1, 0, 0), Point3(1, 1, 0))}};
    EXPECT_EQ(sectionVertexPoint(fitted, 2, 0, 1), Point3(1, 0, 0));
    EXPECT_EQ(sectionVertexPoint(fitted, 2, 0, 2), Point3(1, 1, 0));
}

TEST(LoftLineCurve, RunsFromStartToEndOverItsLength) {
    BrepBuilder builder(11, {}, standardBrepLimits());
    const Point3 start(1, 2, 3);
    const Point3 end(4, 6, 3);
    const geometry::CurveId id = addLineCurve(builder, start, end);
    ASSERT_EQ(builder.brep().storage.curves.size(), 1u);
    const geometry::AnalyticCurve* curve = &builder.brep().storage.curves.front();
    EXPECT_EQ(curve->id(), id);
    EXPECT_EQ(curve->domain().upper, 5.0);
    EXPECT_NEAR((curve->pointAt(5.0) - end).length(), 0.0, 1e-15);
    EXPECT_NEAR((curve->pointAt(0.0) - start).length(), 0.0, 0.0);
    EXPECT_THROW((void)addLineCurve(builder, start, start), std::invalid_argument);
}

}  // namespace loft_curve_measures_test
}  // namespace morvi::topology

// Restriction of B-spline curves and p-curves by knot insertion: control
// points and knots against the reference library's segments, points against
// the input over the range, and the refusal of ranges that would read past
// the knots.

#include <gtest/gtest.h>

#include <stdexcept>

#include "geometry/curves/bspline_curve.h"
#include "geometry/pcurves/parameter_bspline_curve.h"
#include "topology/blends/curve_restriction.h"

#ifdef MORVI_TEST_WITH_OCCT
#include <Geom2d_BSplineCurve.hxx>
#include <Geom_BSplineCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array1OfPnt2d.hxx>
#endif

namespace morvi::topology::testing {
namespace {

using edge_blend_detail::restrictCurve;
using edge_blend_detail::restrictParameterCurve;
using geometry::Point3;

const geometry::CurveId restrictedId(7, 90);

geometry::BSplineCurve cubicBezier() {
    return geometry::BSplineCurve(geometry::CurveId(7, 91), 3, {{0, 0, 0}, {1, 3, 0}, {3, 3, 1}, {4, 0, 2}}, {0, 1},
                                  {4, 4}, false, false);
}

// Quartic with interior knots of multiplicity 1 and 2 over [1, 5].
geometry::BSplineCurve quarticWithKnots() {
    std::vector<Point3> points;
    for (int i = 0; i < 8; ++i) points.emplace_back(i, std::sin(1.3 * i) * 2, std::cos(0.7 * i));
    return geometry::BSplineCurve(geometry::CurveId(7, 92), 4, points, {1, 2, 3.5, 5}, {5, 1, 2, 5}, false, false);
}

void expectSameShape(const geometry::BSplineCurve& restricted, const geometry::BSplineCurve& input, double a, double b) {
    EXPECT_EQ(restricted.domain(), (geometry::ParameterDomain{a, b}));
    for (int k = 0; k <= 50; ++k) {
        const double t = a + (b - a) * k / 50.0;
        EXPECT_NEAR((restricted.evaluate(t).point - input.evaluate(t).point).length(), 0, 1e-13);
    }
}

TEST(RestrictCurve, ABezierSpanKeepsItsShapeOverTheRange) {
    const geometry::BSplineCurve input = cubicBezier();
    const geometry::BSplineCurve middle = restrictCurve(input, restrictedId, 0.25, 0.75);
    EXPECT_EQ(middle.id(), restrictedId);
    EXPECT_EQ(middle.controlPoints().size(), 4u);
    EXPECT_EQ(middle.knotValues(), (std::vector<double>{0.25, 0.75}));
    EXPECT_EQ(middle.multiplicities(), (std::vector<std::uint32_t>{4, 4}));
    expectSameShape(middle, input, 0.25, 0.75);
    // From the start nothing is inserted there: the first point stays.
    const geometry::BSplineCurve head = restrictCurve(input, restrictedId, 0.0, 0.5);
    EXPECT_EQ(head.controlPoints().front(), input.controlPoints().front());
    expectSameShape(head, input, 0.0, 0.5);
}

TEST(RestrictCurve, InteriorKnotsKeepTheirMultiplicities) {
    const geometry::BSplineCurve input = quarticWithKnots();
    const geometry::BSplineCurve cut = restrictCurve(input, restrictedId, 1.4, 4.2);
    EXPECT_EQ(cut.knotValues(), (std::vector<double>{1.4, 2, 3.5, 4.2}));
    EXPECT_EQ(cut.multiplicities(), (std::vector<std::uint32_t>{5, 1, 2, 5}));
    expectSameShape(cut, input, 1.4, 4.2);
    // A range that starts on a knot already of full multiplicity.
    const geometry::BSplineCurve fromKnot = restrictCurve(input, restrictedId, 2, 5);
    EXPECT_EQ(fromKnot.knotValues(), (std::vector<double>{2, 3.5, 5}));
    expectSameShape(fromKnot, input, 2, 5);
}

TEST(RestrictCurve, UnclampedEndsAreClampedWithoutChangingTheShape) {
    // Uniform knots: the domain [3, 5] starts and ends on knots of
    // multiplicity 1, so a range reaching an end still needs insertion there.
    std::vector<Point3> points;
    for (int i = 0; i < 5; ++i) points.emplace_back(i, std::cos(1.1 * i), 0.3 * i * i);
    const geometry::BSplineCurve input(geometry::CurveId(7, 93), 3, points, {0, 1, 2, 3, 4, 5, 6, 7, 8},
                                       {1, 1, 1, 1, 1, 1, 1, 1, 1}, false, false);
    ASSERT_EQ(input.domain(), (geometry::ParameterDomain{3, 5}));
    const geometry::BSplineCurve whole = restrictCurve(input, restrictedId, 3, 5);
    EXPECT_EQ(whole.multiplicities().front(), 4u);
    EXPECT_EQ(whole.multiplicities().back(), 4u);
    expectSameShape(whole, input, 3, 5);
    expectSameShape(restrictCurve(input, restrictedId, 3.5, 5), input, 3.5, 5);
}

TEST(RestrictCurve, ReversedAndOutsideRangesAreClampedOrRefused) {
    const geometry::BSplineCurve input = cubicBezier();
    // Reversed: the insertion would take a negative-length range.
    EXPECT_THROW((void)restrictCurve(input, restrictedId, 0.6, 0.4), std::invalid_argument);
    EXPECT_THROW((void)restrictCurve(input, restrictedId, 0.5, 0.5), std::invalid_argument);
    // Both ends past the domain's end clamp onto it and leave nothing.
    EXPECT_THROW((void)restrictCurve(input, restrictedId, 1.5, 2.0), std::invalid_argument);
    // Ends beyond the domain clamp to it.
    const geometry::BSplineCurve whole = restrictCurve(input, restrictedId, -1, 3);
    EXPECT_EQ(whole.controlPoints(), input.controlPoints());
    EXPECT_EQ(whole.knots(), input.knots());
    const geometry::BSplineCurve tail = restrictCurve(input, restrictedId, 0.3, 7);
    expectSameShape(tail, input, 0.3, 1.0);
}

TEST(RestrictParameterCurve, KeepsTheParametersOverTheRange) {
    const geometry::ParameterBSplineCurve input(3, {{0, 0}, {1, 2}, {2, -1}, {3, 1}, {4, 0}}, {0, 0.5, 1}, {4, 1, 4},
                                                false, false);
    const geometry::ParameterBSplineCurve cut = restrictParameterCurve(input, 0.2, 0.9);
    EXPECT_EQ(cut.domain(), (geometry::ParameterDomain{0.2, 0.9}));
    EXPECT_EQ(cut.knotValues(), (std::vector<double>{0.2, 0.5, 0.9}));
    for (int k = 0; k <= 40; ++k) {
        const double t = 0.2 + 0.7 * k / 40.0;
        const geometry::ParameterPoint2 a = cut.evaluate(t).point;
        const geometry::ParameterPoint2 b = input.evaluate(t).point;
        EXPECT_NEAR(a.u, b.u, 1e-14);
        EXPECT_NEAR(a.v, b.v, 1e-14);
    }
    EXPECT_THROW((void)restrictParameterCurve(input, 0.9, 0.2), std::invalid_argument);
}

#ifdef MORVI_TEST_WITH_OCCT

template <class Array>
Array knotArrayOf(const std::vector<double>& values) {
    Array array(1, static_cast<int>(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i) array.SetValue(static_cast<int>(i) + 1, values[i]);
    return array;
}

TColStd_Array1OfInteger multiplicityArrayOf(const std::vector<std::uint32_t>& values) {
    TColStd_Array1OfInteger array(1, static_cast<int>(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i) array.SetValue(static_cast<int>(i) + 1, static_cast<int>(values[i]));
    return array;
}

TEST(RestrictCurveReference, ControlPointsAndKnotsEqualTheReferenceSegments) {
    const geometry::BSplineCurve input = quarticWithKnots();
    struct Range {
        double a;
        double b;
    };
    for (const Range range : {Range{1.4, 4.2}, Range{1, 3.5}, Range{2.2, 2.9}, Range{3.5, 5}}) {
        SCOPED_TRACE(range.a);
        TColgp_Array1OfPnt poles(1, static_cast<int>(input.controlPoints().size()));
        for (std::size_t i = 0; i < input.controlPoints().size(); ++i) {
            const Point3& p = input.controlPoints()[i];
            poles.SetValue(static_cast<int>(i) + 1, gp_Pnt(p.x(), p.y(), p.z()));
        }
        Handle(Geom_BSplineCurve) theirs =
            new Geom_BSplineCurve(poles, knotArrayOf<TColStd_Array1OfReal>(input.knotValues()),
                                  multiplicityArrayOf(input.multiplicities()), 4);
        theirs->Segment(range.a, range.b);
        const geometry::BSplineCurve ours = restrictCurve(input, restrictedId, range.a, range.b);
        ASSERT_EQ(static_cast<int>(ours.controlPoints().size()), theirs->NbPoles());
        for (int i = 1; i <= theirs->NbPoles(); ++i) {
            const gp_Pnt q = theirs->Pole(i);
            EXPECT_NEAR((ours.controlPoints()[i - 1] - Point3(q.X(), q.Y(), q.Z())).length(), 0, 1e-12);
        }
        ASSERT_EQ(static_cast<int>(ours.knotValues().size()), theirs->NbKnots());
        for (int i = 1; i <= theirs->NbKnots(); ++i) {
            EXPECT_NEAR(ours.knotValues()[i - 1], theirs->Knot(i), 1e-12);
            EXPECT_EQ(static_cast<int>(ours.multiplicities()[i - 1]), theirs->Multiplicity(i));
        }
    }
}

TEST(RestrictCurveReference, ParameterCurvesEqualTheReferenceSegments) {
    const geometry::ParameterBSplineCurve input(3, {{0, 0}, {1, 2}, {2, -1}, {3, 1}, {4, 0}, {5, 2}},
                                                {0, 0.3, 0.6, 1}, {4, 1, 1, 4}, false, false);
    TColgp_Array1OfPnt2d poles(1, 6);
    for (int i = 0; i < 6; ++i) poles.SetValue(i + 1, gp_Pnt2d(input.controlPoints()[i].u, input.controlPoints()[i].v));
    Handle(Geom2d_BSplineCurve) theirs = new Geom2d_BSplineCurve(
        poles, knotArrayOf<TColStd_Array1OfReal>(input.knotValues()), multiplicityArrayOf(input.multiplicities()), 3);
    theirs->Segment(0.1, 0.75);
    const geometry::ParameterBSplineCurve ours = restrictParameterCurve(input, 0.1, 0.75);
    ASSERT_EQ(static_cast<int>(ours.controlPoints().size()), theirs->NbPoles());
    for (int i = 1; i <= theirs->NbPoles(); ++i) {
        EXPECT_NEAR(ours.controlPoints()[i - 1].u, theirs->Pole(i).X(), 1e-12);
        EXPECT_NEAR(ours.controlPoints()[i - 1].v, theirs->Pole(i).Y(), 1e-12);
    }
    ASSERT_EQ(static_cast<int>(ours.knotValues().size()), theirs->NbKnots());
    for (int i = 1; i <= theirs->NbKnots(); ++i) EXPECT_NEAR(ours.knotValues()[i - 1], theirs->Knot(i), 1e-12);
}

#endif

}  // namespace
}  // namespace morvi::topology::testing

// Blend guides: chord-length parameters, interpolation with C2 joins and
// the given end directions, the quadratic continuation past both ends, the
// refusals, and the same spline as the reference library's interpolation.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "tests/topology/blends/blend_failure_matchers.h"
#include "tests/topology/blends/blend_fixtures.h"
#include "tests/topology/blends/freeform_fixtures.h"
#include "topology/blends/blend_guide.h"

#ifdef MORVI_TEST_WITH_OCCT
#include <GeomAPI_Interpolate.hxx>
#include <Geom_BSplineCurve.hxx>
#include <TColStd_HArray1OfReal.hxx>
#include <TColgp_HArray1OfPnt.hxx>
#include <gp_Vec.hxx>
#endif

namespace morvi::topology::testing {
namespace {

using edge_blend_detail::EdgeGuide;
using edge_blend_detail::Guide;
using edge_blend_detail::guideThrough;
using geometry::Point3;
using geometry::Vector3;


const std::vector<Point3> bentPoints{{0, 0, 0}, {3, 4, 0}, {3, 4, 12}, {7, 1, 14}, {9, 0, 20}};

TEST(BlendGuide, ParametersAreCumulativeChordLengths) {
    const EdgeGuide guide = guideThrough({{0, 0, 0}, {3, 4, 0}, {3, 4, 12}}, {1, 0, 0}, {0, 0, 1});
    EXPECT_EQ(guide.parameters, (std::vector<double>{0, 5, 17}));
}

TEST(BlendGuide, InterpolatesItsPointsWithC2JoinsAndUnitEndTangents) {
    const EdgeGuide guide = guideThrough(bentPoints, {2, 0, 0}, {0, 0, -3});
    for (std::size_t i = 0; i < bentPoints.size(); ++i)
        EXPECT_LT(separation(guide.evaluate(guide.parameters[i]).point, bentPoints[i]), 1e-12) << i;
    EXPECT_LT(separation(guide.evaluate(0).derivative, Vector3(1, 0, 0)), 1e-15);
    EXPECT_LT(separation(guide.evaluate(guide.parameters.back()).derivative, Vector3(0, 0, -1)), 1e-12);
    // Second differences from both sides of every inner point and both ends
    // agree: the guide is C2 there, the continuation included.
    const double h = 1e-4;
    for (const double s : guide.parameters) {
        const Vector3 before = (guide.evaluate(s).derivative - guide.evaluate(s - h).derivative) / h;
        const Vector3 after = (guide.evaluate(s + h).derivative - guide.evaluate(s).derivative) / h;
        EXPECT_LT(separation(before, after), 1e-3) << s;
        const Vector3 slope = (guide.evaluate(s + h).point - guide.evaluate(s - h).point) / (2 * h);
        EXPECT_LT(separation(slope, guide.evaluate(s).derivative), 1e-6) << s;
    }
}

TEST(BlendGuide, ContinuesQuadraticallyPastBothEnds) {
    const EdgeGuide guide = guideThrough(bentPoints, {1, 0, 0}, {0, 0, 1});
    for (const double end : {guide.parameters.front(), guide.parameters.back()}) {
        const double outward = end == 0 ? -1 : 1;
        const Guide at = guide.evaluate(end);
        const Guide one = guide.evaluate(end + outward);
        const Guide two = guide.evaluate(end + 2 * outward);
        // Derivatives change linearly, points by the matching quadratic.
        EXPECT_LT(separation(two.derivative - one.derivative, one.derivative - at.derivative), 1e-12);
        const Vector3 curvature = (one.derivative - at.derivative) * outward;
        const Point3 expected = at.point + at.derivative * (2 * outward) + curvature * 2.0;
        EXPECT_LT(separation(two.point, expected), 1e-12);
    }
}

TEST(BlendGuide, DirectionLengthsDoNotMatterAndStraightPointsGiveAStraightGuide) {
    const EdgeGuide a = guideThrough(bentPoints, {1, 0, 0}, {0, 0, 1});
    const EdgeGuide b = guideThrough(bentPoints, {7, 0, 0}, {0, 0, 0.01});
    for (double s = -3; s < 25; s += 0.7) EXPECT_EQ(a.evaluate(s).point, b.evaluate(s).point);

    const EdgeGuide straight = guideThrough({{1, 1, 0}, {1, 1, 2}, {1, 1, 4}, {1, 1, 6}}, {0, 0, 5}, {0, 0, 1});
    for (double s = -2; s < 8; s += 0.5) {
        EXPECT_LT(separation(straight.evaluate(s).derivative, Vector3(0, 0, 1)), 1e-14) << s;
        EXPECT_LT(separation(straight.evaluate(s).point, Point3(1, 1, s)), 1e-13) << s;
    }
}

TEST(BlendGuide, TwoPointsMakeOneHermiteSegment) {
    const EdgeGuide guide = guideThrough({{0, 0, 0}, {4, 0, 0}}, {0, 1, 0}, {0, -1, 0});
    const Guide middle = guide.evaluate(2);
    // h = 4: (P0 + P1) / 2 + h (m0 - m1) / 8.
    EXPECT_LT(separation(middle.point, Point3(2, 1, 0)), 1e-15);
    EXPECT_LT(separation(guide.evaluate(4).derivative, Vector3(0, -1, 0)), 1e-15);
}

TEST(BlendGuide, RefusesRepeatedPointsAndZeroDirections) {
    try {
        (void)guideThrough({{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {1, 0, 0}, {1, 0, 0});
        ADD_FAILURE() << "repeated point accepted";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "Vector divisor must be finite and non-zero");
    }
    EXPECT_TRUE(raisesBlendFailure([] { (void)guideThrough({{0, 0, 0}, {1, 0, 0}}, {0, 0, 0}, {1, 0, 0}); },
                                   "edge_finish_validation", "A blend direction degenerated to zero length."));
}

TEST(BlendGuide, AlongACurveStartsAndEndsAlongIt) {
    const geometry::AnalyticCurve circle = circleOf(worldFrame(), 10, 0, std::numbers::pi);
    const EdgeGuide guide = edge_blend_detail::guideAlongCurve(circle, {0.0, 0.5, 1.0, 2.0, 3.0});
    EXPECT_LT(separation(guide.evaluate(0).point, Point3(10, 0, 0)), 1e-12);
    EXPECT_LT(separation(guide.evaluate(0).derivative, Vector3(0, 1, 0)), 1e-12);
    EXPECT_LT(separation(guide.evaluate(guide.parameters.back()).point, circle.evaluate(3).point), 1e-12);
    // Chord lengths of the circle's points, not its angles.
    EXPECT_NEAR(guide.parameters[1], 20 * std::sin(0.25), 1e-12);
}

#ifdef MORVI_TEST_WITH_OCCT
TEST(BlendGuideReference, MatchesTheReferenceInterpolationWithChordParameters) {
    const EdgeGuide guide = guideThrough(bentPoints, {1, 2, 0}, {0, 1, 1});
    auto points = new TColgp_HArray1OfPnt(1, static_cast<int>(bentPoints.size()));
    auto parameters = new TColStd_HArray1OfReal(1, static_cast<int>(bentPoints.size()));
    for (std::size_t i = 0; i < bentPoints.size(); ++i) {
        points->SetValue(int(i) + 1, gp_Pnt(bentPoints[i].x(), bentPoints[i].y(), bentPoints[i].z()));
        parameters->SetValue(int(i) + 1, guide.parameters[i]);
    }
    GeomAPI_Interpolate interpolate(points, parameters, false, 1e-9);
    interpolate.Load(gp_Vec(1, 2, 0).Normalized(), gp_Vec(0, 1, 1).Normalized(), false);
    interpolate.Perform();
    ASSERT_TRUE(interpolate.IsDone());
    const Handle(Geom_BSplineCurve) reference = interpolate.Curve();
    for (double s = 0; s <= guide.parameters.back(); s += guide.parameters.back() / 97) {
        gp_Pnt p;
        gp_Vec d;
        reference->D1(s, p, d);
        const Guide ours = guide.evaluate(s);
        EXPECT_LT(separation(ours.point, Point3(p.X(), p.Y(), p.Z())), 1e-12) << s;
        EXPECT_LT(separation(ours.derivative, Vector3(d.X(), d.Y(), d.Z())), 1e-12) << s;
    }
}
#endif

}  // namespace
}  // namespace morvi::topology::testing

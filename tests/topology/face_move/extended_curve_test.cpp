// Old edge curves continued past their ends: the reach of each kind, the
// continuation agreeing with the curve on its own range, clamping beyond the
// reach, and the placement applied to every point.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "geometry/curves/analytic_curve.h"
#include "geometry/primitives/transform3.h"
#include "topology/face_move/extended_curve.h"

namespace morvi::topology::face_move::testing {
namespace {

using geometry::AnalyticCurve;
using geometry::Direction3;
using geometry::Point3;
using geometry::Vector3;
using std::numbers::pi;

const geometry::CurveId curveId(5, 1);

geometry::AxisPlacement3 tiltedCircleFrame() {
    return geometry::AxisPlacement3(Point3(1.0, 2.0, 3.0), Direction3(1.0, 2.0, 2.0), Direction3(2.0, -1.0, 0.0));
}

geometry::Transform3 shiftedBy(double x, double y, double z) {
    return geometry::Transform3::fromMatrix({1, 0, 0, x, 0, 1, 0, y, 0, 0, 1, z, 0, 0, 0, 1});
}

// A unit square traced once, closed at its start.
geometry::BSplineCurve closedSquare() {
    return geometry::BSplineCurve(
        curveId, 1,
        {Point3(0, 0, 0), Point3(1, 0, 0), Point3(1, 1, 0), Point3(0, 1, 0), Point3(0, 0, 0)},
        {0.0, 1.0, 2.0, 3.0, 4.0}, {2, 1, 1, 1, 2}, true, false);
}

geometry::BSplineCurve openCubic() {
    return geometry::BSplineCurve(curveId, 3,
                                  {Point3(0, 0, 0), Point3(1, 2, 0), Point3(2, -1, 1), Point3(3, 0, 2),
                                   Point3(4, 1, 0)},
                                  {0.0, 2.0, 4.0}, {4, 1, 4}, false, false);
}

TEST(ExtendedCurve, EachKindReachesAsFarAsItsContinuationHolds) {
    const geometry::StraightLineCurve line(curveId, Point3(1, 1, 1), Direction3(0, 0.6, 0.8), {0.0, 10.0});
    const geometry::CircularCurve arc(curveId, tiltedCircleFrame(), 2.0, {0.0, pi / 2.0});
    const geometry::EllipticalCurve ellipse(curveId, tiltedCircleFrame(), 3.0, 1.0, {0.5, 2.0});
    struct Case {
        std::string name;
        AnalyticCurve curve;
        double low;
        double high;
    } cases[] = {
        {"line", line, -1'000'000.0, 1'000'010.0},
        {"circle", arc, -pi, 1.5 * pi},
        {"ellipse", ellipse, 0.5 - pi, 2.0 + pi},
        {"closed spline", closedSquare(), 0.0, 4.0},
        // Continuing an open spline is refused for now: it stays on its range.
        {"open spline", openCubic(), 0.0, 4.0},
        {"reversed trimmed line",
         geometry::TrimmedCurve(curveId, line, {2.0, 5.0}, false), 2.0 - 1'000'000.0, 5.0 + 1'000'000.0},
        {"trimmed circle", geometry::TrimmedCurve(curveId, arc, {0.25, 1.0}, true), 0.25 - pi, 1.0 + pi},
    };
    for (const Case& c : cases) {
        const Reach reach = extendedCurve(c.curve, geometry::Transform3::identity());
        EXPECT_DOUBLE_EQ(reach.low, c.low) << c.name;
        EXPECT_DOUBLE_EQ(reach.high, c.high) << c.name;
        const geometry::ParameterDomain own = c.curve.domain();
        for (int i = 0; i <= 20; ++i) {
            const double t = own.lower + own.width() * i / 20.0;
            EXPECT_LT((reach.point(t) - c.curve.pointAt(t)).length(), 1e-12) << c.name << " t " << t;
        }
        // Beyond the reach the point function gives its end points.
        EXPECT_EQ(reach.point(reach.high + 7.0), reach.point(reach.high)) << c.name;
        EXPECT_EQ(reach.point(reach.low - 7.0), reach.point(reach.low)) << c.name;
    }
}

TEST(ExtendedCurve, ContinuationsFollowTheUnderlyingCurve) {
    const geometry::StraightLineCurve line(curveId, Point3(0, 0, 0), Direction3(1, 0, 0), {0.0, 10.0});
    EXPECT_EQ(extendedCurve(line, geometry::Transform3::identity()).point(20.0), Point3(20, 0, 0));

    const geometry::CircularCurve arc(curveId, tiltedCircleFrame(), 2.0, {0.0, pi / 2.0});
    const Reach around = extendedCurve(arc, geometry::Transform3::identity());
    const Point3 centre = tiltedCircleFrame().origin();
    for (const double t : {-3.0, -1.0, 2.5, 4.5}) {
        EXPECT_NEAR((around.point(t) - centre).length(), 2.0, 1e-12) << t;
        EXPECT_LT((around.point(t) - arc.evaluateAtAngle(t).point).length(), 1e-12) << t;
    }

    // Read backwards, the trimmed line evaluates its basis at 7 - t.
    const geometry::TrimmedCurve reversed(curveId, line, {2.0, 5.0}, false);
    const Reach back = extendedCurve(reversed, geometry::Transform3::identity());
    for (const double t : {-4.0, 2.0, 3.5, 9.0}) EXPECT_EQ(back.point(t), Point3(7.0 - t, 0, 0)) << t;
}

TEST(ExtendedCurve, ThePlacementMovesEveryPoint) {
    const geometry::CircularCurve arc(curveId, tiltedCircleFrame(), 2.0, {0.0, pi / 2.0});
    const Reach here = extendedCurve(arc, geometry::Transform3::identity());
    const Reach lifted = extendedCurve(arc, shiftedBy(0, 0, 5));
    for (const double t : {-3.0, 0.0, 1.0, 4.0})
        EXPECT_LT((lifted.point(t) - (here.point(t) + Vector3(0, 0, 5))).length(), 1e-14) << t;
    const Reach square = extendedCurve(closedSquare(), shiftedBy(0, 0, 5));
    EXPECT_EQ(square.point(9.0), Point3(0, 0, 5));
}

}  // namespace
}  // namespace morvi::topology::face_move::testing

// End curves of blends: across the blend's parameter plane and along its
// sections, on section planes (where both are the section) and tilted end
// faces; the fallback search with an unbounded margin; the refusals.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

#include "geometry/curves/bspline_curve.h"
#include "geometry/pcurves/parameter_bspline_curve.h"
#include "tests/topology/blends/blend_failure_matchers.h"
#include "tests/topology/blends/freeform_fixtures.h"
#include "topology/blends/end_curve_across.h"
#include "topology/blends/freeform_blend.h"
#include "topology/blends/freeform_fit.h"

namespace morvi::topology::testing {
namespace {

using edge_blend_detail::BlendPoint;
using edge_blend_detail::FreeformBlend;
using geometry::Point3;
using geometry::Vector3;

const geometry::CurveId endId(7, 70);

FreeformBlend blockFillet(bool traceAcross) {
    BlendedEdge block = blockEdge(true, 2);
    block.setup.relaxed = traceAcross;
    return edge_blend_detail::fitFreeformBlend(block.setup, block.guide, {0, 10});
}

struct PlaneFace {
    Point3 origin;
    Vector3 normal;
    [[nodiscard]] std::function<double(Point3)> distance() const {
        return [*this](const Point3& p) { return geometry::dot(p - origin, normal) / normal.length(); };
    }
    [[nodiscard]] std::function<Vector3(Point3)> normalFunction() const {
        return [*this](const Point3&) { return normal; };
    }
};

TEST(EndCurve, OnASectionPlaneBothTracesAreTheSection) {
    const PlaneFace end{{0, 0, 3}, {0, 0, 1}};
    const FreeformBlend across = blockFillet(true);
    const FreeformBlend along = blockFillet(false);
    const std::optional<double> a = across.crossing(0, end.distance(), 5, 10);
    const std::optional<double> b = across.crossing(1, end.distance(), 5, 10);
    ASSERT_TRUE(a && b);
    const FreeformBlend::EndCurve first = across.endCurve(end.distance(), end.normalFunction(), *a, *b, 1, endId);
    const FreeformBlend::EndCurve second = along.endCurve(end.distance(), end.normalFunction(), *a, *b, 1, endId);
    const auto& spline = std::get<geometry::BSplineCurve>(first.curve.value());
    EXPECT_GE(spline.controlPoints().size(), 7U);
    EXPECT_EQ(spline.knotValues().front(), 0);
    EXPECT_NE(std::find(spline.knotValues().begin(), spline.knotValues().end(), 0.5), spline.knotValues().end());
    EXPECT_EQ(spline.controlPoints().front(), across.railPoint(0, *a));
    EXPECT_EQ(spline.controlPoints().back(), across.railPoint(1, *b));
    for (double s = 0; s <= 1; s += 1.0 / 64) {
        const Point3 p = first.curve.evaluate(s).point;
        EXPECT_LT(separation(p, second.curve.evaluate(s).point), 1e-9) << s;
        EXPECT_NEAR(p.z(), 3, 1e-9);
        EXPECT_NEAR(std::hypot(p.x() + 2, p.y() + 2), 2, 1e-5);
        const geometry::ParameterCurveEvaluation uv = first.pcurve.evaluate(s);
        EXPECT_LT(separation(across.pointAt(uv.point.u, uv.point.v), p), 1e-5);
    }
    EXPECT_EQ(first.pcurve.evaluate(0).point, geometry::ParameterPoint2(*a, 0));
    EXPECT_EQ(second.pcurve.evaluate(1).point, geometry::ParameterPoint2(*b, 1));
}

TEST(EndCurve, TiltedEndFacesCutTheBlendAlongBothTraces) {
    const PlaneFace end{{0, 0, 5}, {0.3, 0.2, 1}};
    for (const bool traceAcross : {true, false}) {
        const FreeformBlend blend = blockFillet(traceAcross);
        const double a = *blend.crossing(0, end.distance(), 5, 10);
        const double b = *blend.crossing(1, end.distance(), 5, 10);
        EXPECT_GT(std::abs(a - b), 0.1);
        const FreeformBlend::EndCurve curve = blend.endCurve(end.distance(), end.normalFunction(), a, b, 1, endId);
        for (double s = 0; s <= 1; s += 1.0 / 64) {
            const Point3 p = curve.curve.evaluate(s).point;
            EXPECT_LT(std::abs(end.distance()(p)), 1e-5) << s;
            EXPECT_NEAR(std::hypot(p.x() + 2, p.y() + 2), 2, 1e-5) << s;
            const geometry::ParameterCurveEvaluation uv = curve.pcurve.evaluate(s);
            EXPECT_LT(separation(blend.pointAt(uv.point.u, uv.point.v), p), 1e-5) << s;
        }
    }
}

// A flat sheet z = 0 over [0, 1] x [0, 1] met by a face whose distance is
// cubic in the offset from the curve x = 0.5 + 0.1 sin(pi y): the Newton
// steps crawl, so every point comes from the fallback search.
struct CubicMeeting {
    std::function<Point3(double, double)> sheet = [](double u, double v) { return Point3(u, v, 0); };
    std::function<double(Point3)> distance = [](const Point3& p) {
        const double offset = p.x() - 0.5 - 0.1 * std::sin(std::numbers::pi * p.y());
        return offset * offset * offset;
    };
    std::function<Vector3(Point3)> normal = [](const Point3& p) {
        return Vector3(1, -0.1 * std::numbers::pi * std::cos(std::numbers::pi * p.y()), 0);
    };
    BlendPoint first{{0.5, 0, 0}, 0.5, 0};
    BlendPoint second{{0.5, 1, 0}, 0.5, 1};
};

TEST(EndCurve, AnUnboundedMarginSearchesTheWholeParameterRectangle) {
    const CubicMeeting meeting;
    for (const double margin : {0.3, std::numeric_limits<double>::infinity()}) {
        const FreeformBlend::EndCurve curve = edge_blend_detail::curveAcross(
            meeting.sheet, 0, 1, 1e-5, 1e-8, meeting.distance, meeting.normal, meeting.first, meeting.second, margin,
            endId);
        for (double s = 0; s <= 1; s += 1.0 / 50) {
            const Point3 p = curve.curve.evaluate(s).point;
            EXPECT_NEAR(p.x(), 0.5 + 0.1 * std::sin(std::numbers::pi * p.y()), 1e-5) << margin << " " << s;
        }
    }
}

TEST(EndCurve, RefusesEqualEndsAndFacesItDoesNotCross) {
    const CubicMeeting meeting;
    const auto across = [&](const BlendPoint& second, const std::function<double(Point3)>& distance) {
        return [&, second, distance] {
            (void)edge_blend_detail::curveAcross(meeting.sheet, 0, 1, 1e-5, 1e-8, distance, meeting.normal,
                                                 meeting.first, second, 0.3, endId);
        };
    };
    EXPECT_TRUE(raisesBlendFailure(across(meeting.first, meeting.distance), "edge_finish_validation",
                                   "The blend's end curve could not be fitted."));
    const auto farAway = [](const Point3& p) { return p.x() - 5; };
    EXPECT_TRUE(raisesBlendFailure(across(meeting.second, farAway), "edge_finish_unsupported_vertex",
                                   "The blend does not cross the face where it ends."));

    // A face meeting the sheet along a line with a corner at y = 0.3 (not a
    // split point): the spans around it halve until too narrow.
    const auto cornered = [](const Point3& p) { return p.x() - 0.5 - 0.1 * std::abs(p.y() - 0.3) + 0.03; };
    const auto corneredNormal = [](const Point3& p) { return Vector3(1, p.y() < 0.3 ? 0.1 : -0.1, 0); };
    EXPECT_TRUE(raisesBlendFailure(
        [&] {
            (void)edge_blend_detail::curveAcross(meeting.sheet, 0, 1, 1e-5, 1e-8, cornered, corneredNormal,
                                                 meeting.first, BlendPoint{{0.54, 1, 0}, 0.54, 1}, 0.3, endId);
        },
        "edge_finish_validation", "The blend's end curve could not be fitted."));

    const FreeformBlend along = blockFillet(false);
    const PlaneFace beyond{{0, 0, 50}, {0, 0, 1}};
    EXPECT_TRUE(raisesBlendFailure(
        [&] { (void)along.endCurve(beyond.distance(), beyond.normalFunction(), 3, 3, 1, endId); },
        "edge_finish_unsupported_vertex", "The blend does not cross the face where it ends."));
}

}  // namespace
}  // namespace morvi::topology::testing

// The prismatic engine's shared conventions: work accounting with the budget
// tested before the cancel callback, the section frame, the reading of cap
// edge curves, and the arc operations every step relies on.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "geometry/curves/analytic_curve.h"
#include "geometry/kernel/geometry_revision.h"
#include "geometry/kernel/kernel_context.h"
#include "topology/boolean/prismatic/prismatic_engine.h"
#include "topology/boolean/prismatic/section_arc.h"
#include "topology/boolean/prismatic/section_curve_view.h"
#include "topology/boolean/prismatic/section_spline.h"

namespace morvi::topology::prismatic {
namespace {

SolidUnionLimits workLimit(std::uint64_t units) {
    SolidUnionLimits limits;
    limits.maxWork = units;
    return limits;
}

std::string failureOf(Engine& engine) {
    try {
        engine.tick();
    } catch (const Error& error) {
        return error.code + ": " + error.what();
    }
    return "";
}

TEST(PrismaticEngineState, TheBudgetIsSpentBeforeTheCancelIsAsked) {
    int asked = 0;
    Engine engine({}, workLimit(3), [&] {
        ++asked;
        return false;
    });
    EXPECT_DOUBLE_EQ(engine.tolerance, 1e-7);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(failureOf(engine), "");
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(failureOf(engine), "union_budget: Curved Boolean work budget exceeded");
    EXPECT_EQ(asked, 3) << "an exhausted budget does not ask the callback";

    // Restored, the counter pays again from the earlier value.
    engine.restoreWork(1);
    EXPECT_EQ(engine.work(), 1u);
    EXPECT_EQ(failureOf(engine), "");
    EXPECT_EQ(failureOf(engine), "");
    EXPECT_EQ(failureOf(engine), "union_budget: Curved Boolean work budget exceeded");

    Engine cancelled({}, workLimit(1), [] { return true; });
    EXPECT_EQ(failureOf(cancelled), "union_cancelled: Curved Boolean cancelled");
    EXPECT_EQ(failureOf(cancelled), "union_budget: Curved Boolean work budget exceeded");
}

TEST(PrismaticEngineState, SectionFrameLiftsBackToTheSamePoint) {
    Engine engine({}, {}, {});
    engine.axis = geometry::Direction3(1, 1, 0);
    engine.xDirection = geometry::Direction3(0, 0, -1);
    engine.yDirection = geometry::Direction3(-1, 1, 0);
    const geometry::Point3 p(3.0, -1.5, 2.25);
    const geometry::Point3 back = engine.lift(engine.sectionPoint(p), engine.depth(p));
    EXPECT_NEAR(back.x(), p.x(), 1e-15);
    EXPECT_NEAR(back.y(), p.y(), 1e-15);
    EXPECT_NEAR(back.z(), p.z(), 1e-15);
    EXPECT_NEAR(engine.depth(p), 1.5 / std::sqrt(2.0), 1e-15);
    EXPECT_THROW((void)engine.lift({0.0, 1.7e308}, 1.7e308), std::invalid_argument);
}

std::string viewFailure(const geometry::AnalyticCurve& curve) {
    try {
        (void)sectionCurveView(&curve);
    } catch (const Error& error) {
        EXPECT_EQ(error.code, "union_trim_unsupported");
        return error.what();
    }
    return "";
}

TEST(PrismaticEngineState, CapEdgeCurvesAreReadAsLinesCirclesOrSplines) {
    const GeometryRevisionScope revision(geometry::kNewestGeometryRevision);
    const geometry::AxisPlacement3 frame(geometry::Point3(0, 0, 0), geometry::Direction3(0, 0, 1),
                                         geometry::Direction3(1, 0, 0));
    const geometry::AnalyticCurve line =
        geometry::StraightLineCurve({1, 1}, geometry::Point3(0, 0, 0), geometry::Direction3(1, 0, 0), {0, 1});
    const SectionCurveView lineView = sectionCurveView(&line);
    EXPECT_EQ(lineView.circle, nullptr);
    EXPECT_EQ(lineView.bspline, nullptr);
    EXPECT_EQ(lineView.rational, nullptr);

    const geometry::AnalyticCurve circle = geometry::CircularCurve({1, 2}, frame, 2.0, {0, std::numbers::pi});
    EXPECT_NE(sectionCurveView(&circle).circle, nullptr);

    const geometry::BSplineCurve spline({1, 3}, 2, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}, {0, 1}, {3, 3}, false, false);
    const geometry::AnalyticCurve plain = spline;
    EXPECT_NE(sectionCurveView(&plain).bspline, nullptr);
    const geometry::AnalyticCurve trimmed = geometry::TrimmedCurve({1, 4}, spline, {0.2, 0.9}, false);
    const SectionCurveView trimmedView = sectionCurveView(&trimmed);
    ASSERT_NE(trimmedView.bspline, nullptr);
    EXPECT_TRUE(trimmedView.reversed);
    EXPECT_EQ(trimmedView.trimStart, 0.2);
    EXPECT_EQ(trimmedView.trimEnd, 0.9);

    const geometry::AnalyticCurve periodic = geometry::BSplineCurve(
        {1, 5}, 1, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}}, {0, 1, 2, 3, 4, 5}, {1, 1, 1, 1, 1, 1}, true, true);
    EXPECT_EQ(viewFailure(periodic), "Curved Combine does not take periodic spline sections");
    const geometry::AnalyticCurve ellipse = geometry::EllipticalCurve({1, 6}, frame, 3.0, 1.0, {0, std::numbers::pi});
    EXPECT_EQ(viewFailure(ellipse), "Curved Combine currently requires line or circular cross-section edges");

    const GeometryRevisionScope before(geometry::kRevisionPrismaticSplineSections - 1);
    EXPECT_EQ(viewFailure(plain), "Curved Combine currently requires line or circular cross-section edges");
    EXPECT_NE(sectionCurveView(&circle).circle, nullptr);
}

TEST(PrismaticEngineState, ArcsReverseAndTurnTheirTangents) {
    Arc quarter;
    quarter.centre = {1.0, 1.0};
    quarter.radius = 2.0;
    quarter.startAngle = 0.0;
    quarter.sweep = std::numbers::pi / 2;
    quarter.start = quarter.pointAt(0.0);
    quarter.end = quarter.pointAt(1.0);
    const Arc back = quarter.reversed();
    EXPECT_DOUBLE_EQ(back.startAngle, std::numbers::pi / 2);
    EXPECT_DOUBLE_EQ(back.sweep, -std::numbers::pi / 2);
    EXPECT_EQ(back.centre, quarter.centre);
    EXPECT_EQ(back.radius, quarter.radius);
    EXPECT_EQ(back.start, quarter.end);
    EXPECT_NEAR(distance(back.pointAt(0.25), quarter.pointAt(0.75)), 0.0, 1e-15);
    // The tangent is the derivative by the fraction: radius times sweep long.
    EXPECT_NEAR(quarter.tangentAt(0.0).x, 0.0, 1e-15);
    EXPECT_NEAR(quarter.tangentAt(0.0).y, std::numbers::pi, 1e-15);
    EXPECT_NEAR(back.tangentAt(1.0).y, -std::numbers::pi, 1e-15);

    Arc curve;
    curve.spline =
        std::make_shared<const SectionSpline>(SectionSpline(2, {0, 0, 0, 1, 1, 1}, {{0, 0}, {1, 1}, {2, 0}}, {}));
    curve.splineStart = 0.8;
    curve.splineEnd = 0.2;
    curve.start = curve.pointAt(0.0);
    curve.end = curve.pointAt(1.0);
    EXPECT_EQ(curve.kind(), ArcKind::spline);
    // d/ds of S(0.8 - 0.6 s) is -0.6 S'(t).
    EXPECT_NEAR(curve.tangentAt(0.5).x, -0.6 * 2.0, 1e-15);
    const Arc forward = curve.reversed();
    EXPECT_EQ(forward.splineStart, 0.2);
    EXPECT_EQ(forward.splineEnd, 0.8);
    EXPECT_NEAR(distance(forward.pointAt(0.0), curve.end), 0.0, 1e-15);
}

}  // namespace
}  // namespace morvi::topology::prismatic

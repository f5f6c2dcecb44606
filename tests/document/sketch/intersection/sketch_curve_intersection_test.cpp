// The contract of sketch curve intersection around its edges: argument and
// budget checks, tangent and coincident curves, bounds, ordering, crossings
// exactly at curve ends and the work limit of the general engine.

#include "document/sketch/intersection/sketch_curve_intersection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "document/sketch/intersection/line_spline_intersection.h"
#include "document/sketch/intersection/subdivision_intersection.h"
#include "document/sketch/sketch_entity_rules.h"

namespace morvi::document {
namespace {

using geometry::ParameterPoint2;
constexpr double kCrossingTolerance = 1e-7;
constexpr double kPi = std::numbers::pi;

SketchEntity crossingLine(ParameterPoint2 a, ParameterPoint2 b) { return SketchLineEntity{{}, a, b, false}; }
SketchEntity crossingCircle(ParameterPoint2 c, double r) { return SketchCircleEntity{{}, c, r, false}; }
SketchEntity crossingArc(ParameterPoint2 c, double r, double start, double sweep) {
    return SketchArcEntity{{}, c, r, start, sweep, false};
}
SketchEntity crossingEllipse(ParameterPoint2 c, double angle, double major, double minor, double start, double end) {
    return SketchEllipseEntity{{}, c, {std::cos(angle), std::sin(angle)}, major, minor, false, start, end};
}
SketchEntity crossingSpline(std::vector<ParameterPoint2> controls, std::int32_t degree, double start = 0.0,
                            double end = 1.0) {
    SketchSplineEntity spline;
    spline.degree = degree;
    spline.knots = clampedUniformKnots(controls.size(), static_cast<std::size_t>(degree));
    spline.controls = std::move(controls);
    spline.startParameter = start;
    spline.endParameter = end;
    return spline;
}

std::string intersectionFailure(const SketchEntity& a, const SketchEntity& b, double tolerance, std::uint64_t* budget) {
    try {
        (void)intersectSketchCurves(a, b, tolerance, true, true, budget);
    } catch (const std::invalid_argument& error) {
        return error.what();
    }
    return "no failure";
}

std::size_t crossingCount(const SketchEntity& a, const SketchEntity& b, bool boundA = true, bool boundB = true) {
    std::uint64_t budget = 1u << 20;
    return intersectSketchCurves(a, b, kCrossingTolerance, boundA, boundB, &budget).size();
}

TEST(SketchCurveIntersection, RefusesToleranceAndExhaustedBudget) {
    const SketchEntity a = crossingLine({0, 0}, {1, 1});
    const SketchEntity b = crossingLine({0, 1}, {1, 0});
    for (const double tolerance : {0.0, -1e-6, std::nan(""), std::numeric_limits<double>::infinity()})
        EXPECT_EQ(intersectionFailure(a, b, tolerance, nullptr), "invalid_intersection_tolerance") << tolerance;
    std::uint64_t empty = 0;
    EXPECT_EQ(intersectionFailure(a, b, 1e-6, &empty), "intersection_resource_limit");
    EXPECT_EQ(intersectSketchCurves(a, b, 1e-6, true, true, nullptr).size(), 1u);
}

TEST(SketchCurveIntersection, PointEntitiesCrossNothingButSpendAUnit) {
    std::uint64_t budget = 5;
    const SketchEntity point = SketchPointEntity{{}, {0.5, 0.5}, false};
    EXPECT_TRUE(intersectSketchCurves(point, crossingLine({0, 0}, {1, 1}), 1e-6, true, true, &budget).empty());
    EXPECT_EQ(budget, 4u);
    EXPECT_THROW((void)sketchCurveParameter(point, {0.5, 0.5}, 1e-6, true), std::invalid_argument);
    EXPECT_THROW((void)sketchCurveParameter(crossingSpline({{0, 0}, {1, 1}, {2, 0}}, 2), {1, 0.5}, 1e-6, true),
                 std::invalid_argument);
}

// Tangent contact, coincidence and near-parallel lines are no crossings.
TEST(SketchCurveIntersection, TouchingAndCoincidentCurvesDoNotCross) {
    const struct {
        const char* what;
        SketchEntity a;
        SketchEntity b;
    } cases[] = {
        {"identical circles", crossingCircle({1, 1}, 2), crossingCircle({1, 1}, 2)},
        {"circles touching outside", crossingCircle({0, 0}, 2), crossingCircle({3, 0}, 1)},
        {"circles touching inside", crossingCircle({0, 0}, 2), crossingCircle({1, 0}, 1)},
        {"concentric circles", crossingCircle({0, 0}, 2), crossingCircle({0, 0}, 1)},
        {"line tangent to circle", crossingLine({-3, 2}, {3, 2}), crossingCircle({0, 0}, 2)},
        {"collinear overlapping lines", crossingLine({0, 0}, {2, 0}), crossingLine({1, 0}, {3, 0})},
        {"lines at an angle below tolerance", crossingLine({0, 0}, {1, 0}), crossingLine({0, -5e-8}, {1, 5e-8})},
        {"line tangent to ellipse", crossingLine({-4, 1.5}, {4, 1.5}), crossingEllipse({0, 0}, 0, 3, 1.5, 0, 2 * kPi)},
        {"ellipse turned half a turn", crossingEllipse({0, 0}, 0.3, 3, 1, 0, 2 * kPi),
         crossingEllipse({0, 0}, 0.3 + kPi, 3, 1, 0, 2 * kPi)},
        {"ellipse touching circle outside", crossingEllipse({0, 0}, 0, 3, 1.5, 0, 2 * kPi), crossingCircle({5, 0}, 2)},
        {"monotone spline over two domains", crossingSpline({{0, 0}, {1, 2}, {2, -1}, {3, 1}}, 3, 0.0, 1.0),
         crossingSpline({{0, 0}, {1, 2}, {2, -1}, {3, 1}}, 3, 0.2, 0.7)},
        {"line along a spline", crossingLine({-1, -1}, {4, 4}), crossingSpline({{0, 0}, {1, 1}, {2, 2}, {3, 3}}, 3)},
        {"line touching a spline inside a span", crossingLine({0, 0.75}, {4, 0.75}),
         crossingSpline({{0, 0}, {1, 1}, {2, 1}, {3, 0}}, 3)},
        {"line touching a spline at a knot", crossingLine({0, 1}, {4, 1}),
         crossingSpline({{0, 0}, {1, 1}, {2, 1}, {3, 0}}, 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool ellipseDefinition = c.a.index() == 4 && c.b.index() == 4;
        if (ellipseDefinition) {
            // The half-turn copy has its axis negated component by component.
            auto b = std::get<SketchEllipseEntity>(c.b);
            const auto& a = std::get<SketchEllipseEntity>(c.a);
            if (b.centre == a.centre && b.majorRadius == a.majorRadius)
                b.majorDirection = {-a.majorDirection.u, -a.majorDirection.v};
            EXPECT_EQ(crossingCount(c.a, b), 0u);
            continue;
        }
        EXPECT_EQ(crossingCount(c.a, c.b), 0u);
    }
}

// A non-monotone spline's copy over another domain goes to the general
// engine, which drops the shared stretches in either direction.
TEST(SketchCurveIntersection, SharedSplineStretchesYieldNoCrossing) {
    const std::vector<ParameterPoint2> wave{{0, 0}, {1, 2}, {2, -2}, {3, 2}, {4, 0}};
    const SketchEntity whole = crossingSpline(wave, 3);
    EXPECT_EQ(crossingCount(whole, crossingSpline(wave, 3, 0.0, 0.5)), 0u);
    const std::vector<ParameterPoint2> reversed(wave.rbegin(), wave.rend());
    EXPECT_EQ(crossingCount(whole, crossingSpline(reversed, 3)), 0u);
}

TEST(SketchCurveIntersection, NearTangentLineCrossesOnlyAboveTheDiscriminantBound) {
    // Line y = h across a unit circle: the discriminant is 4|d|^2 (1 - h^2).
    const SketchEntity circle = crossingCircle({0, 0}, 1);
    const double tolerance = 1e-3;
    const double crossingHeight = std::sqrt(1.0 - 0.3e-6);  // discriminant 4 * 4 * 0.3e-6 > 1e-6 * 4
    const double touchingHeight = std::sqrt(1.0 - 0.2e-6);  // discriminant 4 * 4 * 0.2e-6 <= 1e-6 * 4
    EXPECT_EQ(
        closedFormIntersections(crossingLine({-1, crossingHeight}, {1, crossingHeight}), circle, tolerance, true, true)
            .size(),
        2u);
    EXPECT_TRUE(
        closedFormIntersections(crossingLine({-1, touchingHeight}, {1, touchingHeight}), circle, tolerance, true, true)
            .empty());
}

TEST(SketchCurveIntersection, BoundsDecideWhichCrossingsCount) {
    const SketchEntity target = crossingLine({0, 0}, {1, 0});
    const SketchEntity shortBoundary = crossingLine({2, -1}, {2, -0.5});
    EXPECT_EQ(crossingCount(target, shortBoundary, false, true), 0u);
    const auto unbound = intersectSketchCurves(target, shortBoundary, kCrossingTolerance, false, false, nullptr);
    ASSERT_EQ(unbound.size(), 1u);
    EXPECT_NEAR(unbound[0].firstParameter, 2.0, 1e-12);

    // An unbound arc crosses beyond its sweep within one turn in the sweep's direction.
    const SketchEntity arc = crossingArc({0, 0}, 1, 0.5, -1.0);
    const auto beyond =
        intersectSketchCurves(arc, crossingLine({-2, 0.7}, {2, 0.7}), kCrossingTolerance, false, true, nullptr);
    ASSERT_EQ(beyond.size(), 2u);
    for (const auto& crossing : beyond) {
        EXPECT_LE(crossing.firstParameter, 0.5);
        EXPECT_GT(crossing.firstParameter, 0.5 - 2 * kPi);
    }
    EXPECT_EQ(crossingCount(arc, crossingLine({-2, 0.7}, {2, 0.7})), 0u);
}

TEST(SketchCurveIntersection, ResultsComeSortedByFirstParameter) {
    // The closed form finds the larger line parameter first for this line.
    const auto crossings = intersectSketchCurves(crossingLine({3, 0.1}, {-3, 0.1}), crossingCircle({0, 0}, 2),
                                                 kCrossingTolerance, true, true, nullptr);
    ASSERT_EQ(crossings.size(), 2u);
    EXPECT_LT(crossings[0].firstParameter, crossings[1].firstParameter);
    EXPECT_GT(crossings[0].point.u, 0.0);
}

// A crossing exactly at an arc's or elliptical arc's start comes out a hair
// before or after it; both sides count, in either sweep direction.
TEST(SketchCurveIntersection, CrossingsAtArcAndEllipseStartsAreKept) {
    for (int step = 0; step < 72; ++step) {
        const double start = -kPi + step * (2 * kPi / 72) + 0.013;
        for (const double sweep : {1.1, -1.1}) {
            SCOPED_TRACE(std::to_string(start) + " sweep " + std::to_string(sweep));
            const ParameterPoint2 centre{0.75, -1.25};
            const SketchEntity arc = crossingArc(centre, 1.7, start, sweep);
            const ParameterPoint2 onStart = sketchEntityPoint(arc, start);
            const SketchEntity radial =
                crossingLine(centre, {centre.u + 2 * (onStart.u - centre.u), centre.v + 2 * (onStart.v - centre.v)});
            const auto arcCrossings = intersectSketchCurves(radial, arc, kCrossingTolerance, true, true, nullptr);
            ASSERT_EQ(arcCrossings.size(), 1u);
            EXPECT_NEAR(arcCrossings[0].secondParameter, start, 1e-9);

            const SketchEntity ellipse = crossingEllipse(centre, 0.4, 2.5, 1.2, start, start + sweep);
            const ParameterPoint2 ellipseStart = sketchEntityPoint(ellipse, start);
            const SketchEntity through = crossingLine(
                centre, {centre.u + 2 * (ellipseStart.u - centre.u), centre.v + 2 * (ellipseStart.v - centre.v)});
            const auto ellipseCrossings =
                intersectSketchCurves(through, ellipse, kCrossingTolerance, true, true, nullptr);
            ASSERT_EQ(ellipseCrossings.size(), 1u);
            EXPECT_NEAR(ellipseCrossings[0].secondParameter, start, 1e-9);
        }
    }
}

TEST(SketchCurveIntersection, StraightSplineReportsItsOwnParameter) {
    SketchSplineEntity chord;
    chord.degree = 1;
    chord.controls = {{0, 0}, {4, 0}};
    chord.knots = {0, 0, 1, 1};
    chord.startParameter = 0.25;
    chord.endParameter = 0.75;
    const auto crossings =
        intersectSketchCurves(chord, crossingLine({2.5, -1}, {2.5, 1}), kCrossingTolerance, true, true, nullptr);
    ASSERT_EQ(crossings.size(), 1u);
    EXPECT_NEAR(crossings[0].firstParameter, 0.625, 1e-12);
    EXPECT_NEAR(crossings[0].secondParameter, 0.5, 1e-12);
}

TEST(LineSplineIntersection, KnotsDomainsAndBudget) {
    // Crossing exactly at the knot between two spans: one result.
    const SketchEntity zigzag = crossingSpline({{0, -1}, {1, 1}, {2, -1}}, 1);
    const auto atKnot =
        intersectLineAndSpline(crossingLine({1, -2}, {1, 2}), zigzag, kCrossingTolerance, true, nullptr);
    ASSERT_EQ(atKnot.size(), 1u);
    EXPECT_NEAR(atKnot[0].secondParameter, 0.5, 1e-12);

    // Only the domain is searched.
    const SketchEntity wave = crossingSpline({{0, -1}, {1, 3}, {2, -3}, {3, 3}, {4, -1}}, 2);
    const SketchEntity axis = crossingLine({-1, 0}, {5, 0});
    auto all = intersectLineAndSpline(axis, wave, kCrossingTolerance, true, nullptr);
    ASSERT_EQ(all.size(), 4u);
    const auto bySplineParameter = [](const SketchCurveIntersection& a, const SketchCurveIntersection& b) {
        return a.secondParameter < b.secondParameter;
    };
    std::sort(all.begin(), all.end(), bySplineParameter);
    auto cut = std::get<SketchSplineEntity>(wave);
    cut.startParameter = (all[0].secondParameter + all[1].secondParameter) / 2;
    cut.endParameter = (all[2].secondParameter + all[3].secondParameter) / 2;
    auto inside = intersectLineAndSpline(axis, cut, kCrossingTolerance, true, nullptr);
    ASSERT_EQ(inside.size(), 2u);
    std::sort(inside.begin(), inside.end(), bySplineParameter);
    EXPECT_NEAR(inside[0].secondParameter, all[1].secondParameter, 1e-12);
    EXPECT_NEAR(inside[1].secondParameter, all[2].secondParameter, 1e-12);

    std::uint64_t small = 3;
    EXPECT_THROW((void)intersectLineAndSpline(axis, wave, kCrossingTolerance, true, &small), std::invalid_argument);
    EXPECT_THROW((void)intersectLineAndSpline(axis, axis, kCrossingTolerance, true, nullptr), std::bad_variant_access);
}

TEST(SubdivisionIntersection, FailsWholeWhenTheBudgetRunsOut) {
    const SketchEntity ellipse = crossingEllipse({0, 0}, 0.2, 3, 1.5, 0, 2 * kPi);
    const SketchEntity circle = crossingCircle({0, 0}, 2.2);
    std::uint64_t plenty = 1u << 20;
    EXPECT_EQ(intersectSketchCurves(ellipse, circle, kCrossingTolerance, true, true, &plenty).size(), 4u);
    std::uint64_t small = 200;
    EXPECT_EQ(intersectionFailure(ellipse, circle, kCrossingTolerance, &small), "intersection_resource_limit");
    EXPECT_EQ(small, 0u);
}

// A spline piece's box reaches the peak inside the piece, not only its ends.
TEST(SubdivisionIntersection, SplineBoxReachesInteriorPeaks) {
    for (const std::int32_t degree : {2, 3}) {
        const SketchEntity hump = crossingSpline({{0, 0}, {1, 3}, {2, 3}, {3, 0}}, degree);
        const CurveBox box = sketchCurveBox(hump, 0.0, 1.0, 1e-6);
        double peak = 0.0;
        for (int i = 0; i <= 1000; ++i) peak = std::max(peak, sketchEntityPoint(hump, i / 1000.0).v);
        EXPECT_GE(box.maxY, peak - 1e-9) << degree;
        EXPECT_LT(box.maxY, peak + 1e-6) << degree;
    }
}

}  // namespace
}  // namespace morvi::document

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "geometry/kernel/kernel_context.h"
#include "geometry/trims/prepared_trim_curve.h"
#include "geometry/trims/trim_error.h"
#include "tests/geometry/support/trim_loop_fixtures.h"

namespace morvi::geometry {
namespace {

using trimtest::pi;

template <class F>
void expectTrimError(F&& f, const std::string& code, const std::string& message, const std::string& label) {
    try {
        f();
        ADD_FAILURE() << label << ": no error";
    } catch (const Error& error) {
        EXPECT_EQ(error.code, code) << label;
        EXPECT_EQ(std::string(error.what()), message) << label;
    }
}

ParametricCurve cubicWithKnots() {
    // Interior knot 2 has multiplicity 3 (= degree), knot 1.5 multiplicity 2.
    std::vector<ParameterPoint2> controls;
    for (int i = 0; i < 11; ++i) controls.emplace_back(i, (i % 3) - 1.0);
    return ParameterBSplineCurve(3, controls, {0.0, 1.0, 1.5, 2.0, 3.0, 4.0}, {4, 1, 2, 3, 1, 4}, false, false);
}

TEST(PreparedTrimCurve, RefusesIntervalsOutsideTheCurve) {
    const ParametricCurve line = trimtest::segment(0, 0, 1, 1);
    const ParametricCurve spline = cubicWithKnots();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double a, b;
    } bad[] = {{0.5, 0.5}, {-0.1, 1.0}, {0.0, 1.1}, {nan, 1.0}, {0.0, INFINITY}, {0.8, 0.2}};
    for (const auto& c : bad) {
        expectTrimError([&] { Curve prepared(line, c.a, c.b); }, "trim_invalid",
                        "Trim interval lies outside its native curve", "line");
    }
    expectTrimError([&] { Curve prepared(spline, 1.0, 4.5); }, "trim_invalid",
                    "Trim interval lies outside its native curve", "spline");
    EXPECT_NO_THROW(Curve(line, 0.0, 1.0));
    EXPECT_NO_THROW(Curve(spline, 0.0, 4.0));
}

TEST(PreparedTrimCurve, SpansCutAtDistinctInteriorKnotsOnly) {
    const ParametricCurve spline = cubicWithKnots();
    Curve whole(spline, 1.0, 4.0);
    ASSERT_TRUE(whole.lifted().has_value());
    std::vector<std::pair<double, double>> spans;
    for (const PatchInterval& s : whole.spans()) spans.emplace_back(s.lo, s.hi);
    EXPECT_EQ(spans, (std::vector<std::pair<double, double>>{{1.0, 1.5}, {1.5, 2.0}, {2.0, 3.0}, {3.0, 4.0}}));
    Curve part(spline, 0.25, 2.5);
    spans.clear();
    for (const PatchInterval& s : part.spans()) spans.emplace_back(s.lo, s.hi);
    EXPECT_EQ(spans, (std::vector<std::pair<double, double>>{{0.25, 1.0}, {1.0, 1.5}, {1.5, 2.0}, {2.0, 2.5}}));
    EXPECT_EQ(part.spanBoxes().size(), part.spans().size());
    EXPECT_EQ(part.controlRanges().size(), part.spans().size());
    // Every span box holds the curve over its span.
    for (std::size_t i = 0; i < part.spans().size(); ++i) {
        const TrimBox& box = part.spanBoxes()[i];
        for (int k = 0; k <= 50; ++k) {
            const double t = part.spans()[i].lo + (part.spans()[i].hi - part.spans()[i].lo) * k / 50.0;
            const ParameterPoint2 p = spline.evaluate(t).point;
            EXPECT_GE(p.u, box.uLower - 1e-12);
            EXPECT_LE(p.u, box.uUpper + 1e-12);
            EXPECT_GE(p.v, box.vLower - 1e-12);
            EXPECT_LE(p.v, box.vUpper + 1e-12);
        }
    }
    // Lines, circles and ellipses: one span, no lift.
    const ParametricCurve circle = ParameterCircle(ParameterPoint2(0, 0), {1, 0}, {0, 1}, {0.0, 2 * pi});
    Curve plain(circle, 0.5, 2.0);
    EXPECT_FALSE(plain.lifted().has_value());
    ASSERT_EQ(plain.spans().size(), 1u);
    EXPECT_EQ(plain.spans()[0].lo, 0.5);
    EXPECT_EQ(plain.spans()[0].hi, 2.0);
    EXPECT_TRUE(plain.spanBoxes().empty());
    EXPECT_FALSE(plain.spanBoxHull(0.5, 2.0).has_value());
}

TEST(PreparedTrimCurve, LiftBudgetsOnControlsAndKnots) {
    // Degree 4 with interior knots of multiplicity 5: 100000 controls over
    // 20001 distinct knot values, both at their limits.
    std::vector<double> values;
    std::vector<std::uint32_t> multiplicities;
    for (int i = 0; i <= 20000; ++i) {
        values.push_back(i);
        multiplicities.push_back(5);
    }
    std::vector<ParameterPoint2> controls;
    for (int i = 0; i < 100000; ++i) controls.emplace_back(i * 1e-3, std::sin(i * 1e-3));
    const ParametricCurve largest = ParameterBSplineCurve(4, controls, values, multiplicities, false, false);
    EXPECT_NO_THROW((void)liftTrimCurve(largest));

    const auto degreeOne = [](std::size_t count) {
        std::vector<ParameterPoint2> points;
        std::vector<double> knots;
        std::vector<std::uint32_t> mult;
        for (std::size_t i = 0; i < count; ++i) points.emplace_back(static_cast<double>(i), 0.0);
        for (std::size_t i = 0; i < count; ++i) {
            knots.push_back(static_cast<double>(i));
            mult.push_back(i == 0 || i + 1 == count ? 2 : 1);
        }
        return ParametricCurve(ParameterBSplineCurve(1, points, knots, mult, false, false));
    };
    EXPECT_NO_THROW((void)liftTrimCurve(degreeOne(20001)));
    expectTrimError([&] { (void)liftTrimCurve(degreeOne(20002)); }, "trim_budget",
                    "Native UV curve lift exceeds its control-point or knot budget", "knots");
    expectTrimError([&] { (void)liftTrimCurve(degreeOne(100001)); }, "trim_budget",
                    "Native UV curve lift exceeds its control-point or knot budget", "controls");
}

TEST(PreparedTrimCurve, RingIsSixteenSlotsRoundRobinWithExactKeys) {
    const ParametricCurve spline = cubicWithKnots();
    Curve prepared(spline, 0.0, 4.0);
    for (int i = 0; i < 16; ++i) (void)prepared.cachedEnclosure(i * 0.2, i * 0.2 + 0.1);
    EXPECT_EQ(prepared.ringCount(), 16);
    (void)prepared.cachedEnclosure(0.0, 0.1);  // a hit: nothing inserted
    EXPECT_EQ(prepared.ringCount(), 16);
    (void)prepared.cachedEnclosure(3.5, 3.6);  // the 17th piece takes slot 0
    EXPECT_EQ(prepared.ringCount(), 17);
    EXPECT_EQ(prepared.ring()[0].key.lo, 3.5);
    (void)prepared.cachedEnclosure(0.2, std::nextafter(0.30000000000000004, 1.0));  // differs in the last bit
    EXPECT_EQ(prepared.ringCount(), 18);
}

TEST(PreparedTrimCurve, EnclosuresContainPointsAndDerivativesOfEveryKind) {
    const ParametricCurve kinds[] = {
        trimtest::segment(-3, 2, 5, -1),
        ParameterCircle(ParameterPoint2(1, 2), {0, 2}, {-2, 0}, {-1.0, 5.0}),
        ParameterEllipse(ParameterPoint2(-1, 0.5), {3, 1}, {-0.2, 0.7}, {0.0, 6.0}),
        cubicWithKnots(),
        ParameterRationalBSplineCurve(2, {{0, 0}, {1, 2}, {2, -1}, {3, 3}, {4, 0}}, {0.0, 0.5, 0.7, 1.0}, {3, 1, 1, 3},
                                      {1.0, 3.0, 0.4, 2.0, 1.0}, false, false),
    };
    std::mt19937_64 random(5);
    for (const ParametricCurve& curve : kinds) {
        const ParameterDomain d = curve.domain();
        Curve prepared(curve, d.lower, d.upper);
        std::uniform_real_distribution<double> pick(d.lower, d.upper);
        for (int trial = 0; trial < 40; ++trial) {
            double a = pick(random), b = pick(random);
            if (a > b) std::swap(a, b);
            const TrimCurveEnclosure e = prepared.cachedEnclosure(a, b);
            const TrimCurveEnclosure positions = prepared.enclosure(a, b, EnclosureMode::positions);
            for (int k = 0; k <= 20; ++k) {
                const double t = a + (b - a) * k / 20.0;
                const ParameterCurveEvaluation at = curve.evaluate(t);
                EXPECT_TRUE(contains(e.u, at.point.u) && contains(e.v, at.point.v)) << curve.kind() << " t " << t;
                EXPECT_TRUE(contains(e.du, at.derivative.u) && contains(e.dv, at.derivative.v))
                    << curve.kind() << " t " << t;
                EXPECT_TRUE(contains(positions.u, at.point.u) && contains(positions.v, at.point.v));
            }
            // Pieces shrink with their interval, which bisection relies on.
            const double m = trimMidpoint(a, b);
            const TrimCurveEnclosure tiny =
                prepared.enclosure(m, m + 1e-9 * (d.upper - d.lower), EnclosureMode::positionsAndDerivatives);
            EXPECT_LT(tiny.u.hi - tiny.u.lo, 1e-6) << curve.kind();
            EXPECT_LT(tiny.v.hi - tiny.v.lo, 1e-6) << curve.kind();
        }
        const ParameterPoint2 mid = prepared.pointAt(trimMidpoint(d.lower, d.upper));
        const ParameterPoint2 exact = curve.evaluate(trimMidpoint(d.lower, d.upper)).point;
        EXPECT_NEAR(mid.u, exact.u, 1e-12);
        EXPECT_NEAR(mid.v, exact.v, 1e-12);
    }
}

TEST(PreparedTrimCurve, SpanRangesAndHulls) {
    const ParametricCurve spline = cubicWithKnots();
    Curve prepared(spline, 0.0, 4.0);  // spans [0,1] [1,1.5] [1.5,2] [2,3] [3,4]
    using Range = std::pair<std::size_t, std::size_t>;
    EXPECT_EQ(prepared.spanRange(1.0, 1.2), Range(0, 2)) << "touching the upper end of span 0";
    EXPECT_EQ(prepared.spanRange(1.2, 1.3), Range(1, 2));
    EXPECT_EQ(prepared.spanRange(std::numeric_limits<double>::quiet_NaN(), 2.0), Range(0, 5));
    EXPECT_EQ(prepared.spanRange(2.5, 2.0), Range(0, 0));
    EXPECT_EQ(prepared.spanRange(5.0, 6.0).first, prepared.spanRange(5.0, 6.0).second);
    const std::optional<TrimCurveEnclosure> hull = prepared.spanBoxHull(1.2, 2.5);
    ASSERT_TRUE(hull.has_value());
    EXPECT_EQ(hull->du.lo, 0.0);
    expectTrimError([&] { (void)prepared.enclosure(5.0, 6.0, EnclosureMode::positionsAndDerivatives); }, "trim_invalid",
                    "Trim bound has no native span", "outside");
}

TEST(PreparedTrimCurve, LineEnclosureIsExactOnAZeroDirectionOnceARevisionIsSet) {
    const ParametricCurve vertical = ParameterLine(ParameterPoint2(0.1, 0.0), {0.0, 1.0}, {0.0, 1.0});
    Curve prepared(vertical, 0.0, 1.0);
    {
        topology::GeometryRevisionScope scope(5);
        const TrimCurveEnclosure e = prepared.enclosure(0.2, 0.4, EnclosureMode::positions);
        EXPECT_EQ(e.u.lo, 0.1);
        EXPECT_EQ(e.u.hi, 0.1);
    }
    topology::GeometryRevisionScope none(0);
    topology::KernelFlagScope inactive(&topology::KernelContext::revisionActive, false);
    const TrimCurveEnclosure e = prepared.enclosure(0.2, 0.4, EnclosureMode::positions);
    EXPECT_LT(e.u.lo, 0.1);
    EXPECT_GT(e.u.hi, 0.1);
}

TEST(PreparedTrimCurve, ExactPointsAndParameters) {
    const ParametricCurve line = ParameterLine(ParameterPoint2(0, 0), {0.1, 1.0}, {0.0, 5.0});
    EXPECT_FALSE(exactTrimPoint(line, 3.0).has_value()) << "0.3 is not exact";
    const std::optional<ParameterPoint2> two = exactTrimPoint(line, 2.0);
    ASSERT_TRUE(two.has_value());
    EXPECT_EQ(two->u, 0.2);
    EXPECT_EQ(two->v, 2.0);

    const ParametricCurve spline = cubicWithKnots();
    const auto& controls = std::get<ParameterBSplineCurve>(spline.value()).controlPoints();
    EXPECT_EQ(knotInterpolatedPoint(2.0, spline), std::optional<ParameterPoint2>(controls[6]))
        << "multiplicity 3 = degree";
    EXPECT_FALSE(knotInterpolatedPoint(1.5, spline).has_value()) << "multiplicity 2";
    EXPECT_FALSE(knotInterpolatedPoint(2.2, spline).has_value()) << "not a knot";
    EXPECT_EQ(knotInterpolatedPoint(0.0, spline), std::optional<ParameterPoint2>(controls.front()));
    EXPECT_EQ(knotInterpolatedPoint(4.0, spline), std::optional<ParameterPoint2>(controls.back()));
    EXPECT_EQ(exactTrimPoint(spline, 4.0), std::optional<ParameterPoint2>(controls.back()));
    EXPECT_FALSE(exactTrimPoint(spline, 2.0).has_value());
    // The knot point is exactly on the curve.
    const ParameterPoint2 onCurve = spline.evaluate(2.0).point;
    EXPECT_NEAR(onCurve.u, controls[6].u, 1e-12);
    EXPECT_NEAR(onCurve.v, controls[6].v, 1e-12);

    EXPECT_EQ(exactProductSum(0.5, 3.0, 0.25), std::optional<double>(1.25));
    EXPECT_FALSE(exactProductSum(0.0, 0.1, 3.0).has_value());
    EXPECT_FALSE(exactProductSum(1.0, 1e-300, 1e-300).has_value()) << "underflow hides rounding";
    EXPECT_FALSE(exactProductSum(1.0, 1e-17, 1.0).has_value()) << "the sum rounds";
    EXPECT_FALSE(exactProductSum(1.0, 1e300, 1e300).has_value());

    Curve start(line, 0.0, 5.0);
    const std::vector<PatchInterval> atStart = start.exactParameters(ParameterPoint2(0.0, 0.0));
    ASSERT_EQ(atStart.size(), 1u);
    EXPECT_EQ(atStart[0].lo, 0.0);
    EXPECT_EQ(atStart[0].hi, 0.0);

    const ParametricCurve horizontal = ParameterLine(ParameterPoint2(0, 1), {3.0, 0.0}, {0.0, 1.0});
    Curve flat(horizontal, 0.0, 1.0);
    const ParameterPoint2 inexact(0.1, 1.0);  // parameter 1/30 is not exact
    {
        topology::GeometryRevisionScope scope(3);
        const std::vector<PatchInterval> found = flat.exactParameters(inexact);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].hi, std::nextafter(std::nextafter(found[0].lo, 1.0), 1.0));
        EXPECT_LE(found[0].lo, 0.1 / 3.0);
        EXPECT_GE(found[0].hi, 0.1 / 3.0);
    }
    topology::GeometryRevisionScope old(2);
    EXPECT_TRUE(flat.exactParameters(inexact).empty());
}

TEST(PreparedTrimCurve, ParameterBoundsAreNeverSmallerThanTheCurve) {
    const ParametricCurve line = trimtest::segment(0.1, 0.7, 0.3, -0.2);
    const SurfaceParameterDomain box = parameterBounds(line, {0.0, 1.0});
    EXPECT_LT(box.u.lower, 0.1);
    EXPECT_GT(box.u.upper, 0.3);
    EXPECT_LT(box.v.lower, -0.2);
    EXPECT_GT(box.v.upper, 0.7);
    EXPECT_LT(box.u.upper - 0.3, 1e-15);

    const ParametricCurve spline = cubicWithKnots();
    const SurfaceParameterDomain splineBox = parameterBounds(spline, {0.5, 3.5});
    for (int k = 0; k <= 300; ++k) {
        const ParameterPoint2 p = spline.evaluate(0.5 + 3.0 * k / 300.0).point;
        EXPECT_TRUE(splineBox.u.lower <= p.u && p.u <= splineBox.u.upper);
        EXPECT_TRUE(splineBox.v.lower <= p.v && p.v <= splineBox.v.upper);
    }
    EXPECT_THROW((void)parameterBounds(spline, {3.5, 0.5}), Error);
}

TEST(PreparedTrimCurve, FarTestAndConicErrors) {
    const PatchInterval u{0.0, 1.0}, v{0.0, 1.0};
    EXPECT_FALSE(farFromTrimBox(u, v, ParameterPoint2(1.05, 0.5), 0.1));
    EXPECT_TRUE(farFromTrimBox(u, v, ParameterPoint2(1.2, 0.5), 0.1));
    EXPECT_TRUE(farFromTrimBox(u, v, ParameterPoint2(0.5, -0.2), 0.1));
    EXPECT_FALSE(farFromTrimBox(u, v, ParameterPoint2(0.5, 0.5), 0.1));
    EXPECT_THROW((void)farFromTrimBox({-1e308, 1.0}, v, ParameterPoint2(1e308, 0.5), 0.1), std::runtime_error);
    EXPECT_THROW((void)conicTrimEnclosure(ParameterPoint2(0, 0), {1, 0}, {0, 1}, 2.0, 1.0), std::invalid_argument);
    EXPECT_THROW((void)conicTrimEnclosure(ParameterPoint2(0, 0), {1.7e308, 0}, {1.7e308, 0}, 0.0, 1.0),
                 std::runtime_error);
}

TEST(PreparedTrimCurve, QuickTestsNeverClearAPieceThatMeetsTheOtherCurve) {
    // A cubic arch crossing the line v = 0.5 and staying inside the unit circle.
    const ParametricCurve arch =
        ParameterBSplineCurve(3, {{-0.5, 0.0}, {-0.3, 0.8}, {0.3, 0.8}, {0.5, 0.0}}, {0.0, 1.0}, {4, 4}, false, false);
    Curve prepared(arch, 0.0, 1.0);
    const ParametricCurve crossing = ParameterLine(ParameterPoint2(-1, 0.5), {1.0, 0.0}, {0.0, 2.0});
    const ParametricCurve above = ParameterLine(ParameterPoint2(-1, 0.9), {1.0, 0.0}, {0.0, 2.0});
    Curve crossingLine(crossing, 0.0, 2.0), aboveLine(above, 0.0, 2.0);
    EXPECT_FALSE(prepared.clearOfLine(0.0, 1.0, crossingLine, 0.0, 2.0, 1e-7));
    EXPECT_TRUE(prepared.clearOfLine(0.0, 1.0, aboveLine, 0.0, 2.0, 1e-7));
    // The segment ends before the arch: clear by the line parameter.
    EXPECT_TRUE(prepared.clearOfLine(0.0, 1.0, crossingLine, 0.0, 0.3, 1e-7));

    const ParametricCurve unit = ParameterCircle(ParameterPoint2(0, 0), {1, 0}, {0, 1}, {0.0, 2 * pi});
    const ParametricCurve small = ParameterCircle(ParameterPoint2(0, 0), {0.6, 0}, {0, 0.6}, {0.0, 2 * pi});
    const ParametricCurve oval = ParameterEllipse(ParameterPoint2(0, 0), {2, 0}, {0, 1.5}, {0.0, 2 * pi});
    Curve unitCircle(unit, 0.0, 2 * pi), smallCircle(small, 0.0, 2 * pi), ovalCurve(oval, 0.0, 2 * pi);
    EXPECT_TRUE(prepared.clearOfCircle(0.0, 1.0, unitCircle, 1e-7));
    EXPECT_FALSE(prepared.clearOfCircle(0.0, 1.0, smallCircle, 1e-7));
    EXPECT_FALSE(prepared.clearOfCircle(0.0, 1.0, ovalCurve, 1e-7));
}

}  // namespace
}  // namespace morvi::geometry

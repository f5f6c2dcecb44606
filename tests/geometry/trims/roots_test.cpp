#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geometry/kernel/kernel_context.h"
#include "geometry/trims/trim_contacts.h"
#include "geometry/trims/trim_error.h"
#include "geometry/trims/trim_root_enclosures.h"
#include "tests/geometry/support/trim_loop_fixtures.h"

namespace morvi::geometry {
namespace {

using topology::GeometryRevisionScope;
using trimtest::pi;

using trimtest::tolerance;

ParametricCurve circleCurve(double cu, double cv, double r) {
    return ParameterCircle(ParameterPoint2(cu, cv), {r, 0.0}, {0.0, r}, {0.0, 2 * pi});
}

// A wavy cubic from (0, 0) to (6, 0) with several knot spans.
ParametricCurve wave() {
    return ParameterBSplineCurve(3, {{0, 0}, {1, 2}, {2, -2}, {3, 2}, {4, -2}, {5, 2}, {6, 0}},
                                 {0.0, 1.0, 2.0, 3.0, 4.0}, {4, 1, 1, 1, 4}, false, false);
}

std::string failureCode(const std::function<void()>& f, std::string* message = nullptr) {
    try {
        f();
    } catch (const Error& error) {
        if (message != nullptr) *message = error.what();
        return error.code;
    }
    return "";
}

struct Pair {
    ParametricCurve a;
    ParametricCurve b;
    Curve ca;
    Curve cb;
    Pair(ParametricCurve first, ParametricCurve second)
        : a(std::move(first)),
          b(std::move(second)),
          ca(a, a.domain().lower, a.domain().upper),
          cb(b, b.domain().lower, b.domain().upper) {}
};

TEST(TrimContacts, SharedEndsAndNearEndsOfTrimCurves) {
    GeometryRevisionScope scope(18);
    TrimContext context(tolerance, {}, {});
    Pair corner(trimtest::segment(0, 0, 1, 0), trimtest::segment(1, 0, 1, 1));
    EndpointContacts contacts{context, {}, {}};
    collectEndpointContacts(contacts, corner.ca, corner.cb, false);
    collectEndpointContacts(contacts, corner.cb, corner.ca, true);
    ASSERT_EQ(contacts.all.size(), 1u);
    EXPECT_EQ(contacts.all[0].first.lo, 1.0);
    EXPECT_EQ(contacts.all[0].second.hi, 0.0);
    EXPECT_TRUE(contacts.located.empty());

    // A clamped spline ending 4e-11 off the interior of a line.
    const ParametricCurve spline =
        ParameterBSplineCurve(2, {{0.5, 1.0}, {0.4, 0.5}, {0.5, 4e-11}}, {0.0, 1.0}, {3, 3}, false, false);
    Pair near(spline, trimtest::segment(0, 0, 1, 0));
    EndpointContacts located{context, {}, {}};
    collectEndpointContacts(located, near.ca, near.cb, false);
    ASSERT_EQ(located.all.size(), 1u);
    ASSERT_EQ(located.located.size(), 1u);
    EXPECT_NEAR(located.all[0].second.lo, 0.5, 1e-9);
    {
        GeometryRevisionScope old(17);
        EndpointContacts none{context, {}, {}};
        collectEndpointContacts(none, near.ca, near.cb, false);
        EXPECT_TRUE(none.all.empty()) << "proximity search starts at revision 18";
    }
    // A circle's ends have no exact point; from revision 24 they are located.
    Pair arc(ParameterCircle(ParameterPoint2(0, 0), {1, 0}, {0, 1}, {0.0, pi / 2}), trimtest::segment(1, -1, 1, 1));
    EndpointContacts early{context, {}, {}};
    collectEndpointContacts(early, arc.ca, arc.cb, false);
    EXPECT_TRUE(early.all.empty());
    GeometryRevisionScope late(24);
    EndpointContacts found{context, {}, {}};
    collectEndpointContacts(found, arc.ca, arc.cb, false);
    ASSERT_EQ(found.all.size(), 1u);
    EXPECT_NEAR(found.all[0].second.lo, 0.5, 1e-9);
    EXPECT_TRUE(found.located.empty()) << "only exact ends are recorded as located";
}

TEST(TrimContacts, LineCircleStraightAndProjectionPrimitives) {
    const ParametricCurve circle = circleCurve(0, 0, 2);
    Curve full(circle, 0.0, 2 * pi);
    const LineOrCircle round = lineOrCircle(full);
    ASSERT_TRUE(round.valid);
    EXPECT_EQ(round.radius, 2.0);
    bool nearEnd = false;
    EXPECT_TRUE(lineOrCircleParameters(tolerance, round, ParameterPoint2(2, 0), nearEnd).empty());
    EXPECT_TRUE(nearEnd);
    nearEnd = false;
    const std::vector<double> half = lineOrCircleParameters(tolerance, round, ParameterPoint2(-2, 0), nearEnd);
    ASSERT_EQ(half.size(), 1u);
    EXPECT_NEAR(half[0], pi, 1e-15);
    EXPECT_FALSE(nearEnd);
    const ParametricCurve ellipse = ParameterEllipse(ParameterPoint2(0, 0), {2, 0}, {0, 1}, {0.0, 2 * pi});
    EXPECT_FALSE(lineOrCircle(Curve(ellipse, 0.0, 1.0)).valid);

    const auto collinear = [](double offset) {
        return ParametricCurve(
            ParameterBSplineCurve(3, {{0, 0}, {0.3, 0}, {0.6, offset}, {1, 0}}, {0.0, 1.0}, {4, 4}, false, false));
    };
    const ParametricCurve straight = collinear(0.0), bent = collinear(1e-9);
    EXPECT_TRUE(straightTrimCurve(Curve(straight, 0.0, 1.0)).valid);
    EXPECT_FALSE(straightTrimCurve(Curve(bent, 0.0, 1.0)).valid);
    EXPECT_FALSE(straightTrimCurve(Curve(circle, 0.0, 1.0)).valid);

    std::optional<TrimBox> box;
    const ParametricCurve w = wave();
    coarseTrimCurveBox(box, w, 0.0, 0.1);
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->uUpper, 6.0);
    EXPECT_EQ(box->vLower, -2.0);
    std::optional<TrimBox> circleBox;
    coarseTrimCurveBox(circleBox, circle, 0.0, 0.1);
    EXPECT_EQ(circleBox->uLower, -2.0);

    // Projection of the wave's chord direction: reaches 3 in the middle.
    const StraightTrimCurve axis{ParameterPoint2(0, 0), {1, 0}, true};
    EXPECT_FALSE(projectionParameter(w, 0.0, 4.0, axis, 1.0, 0.0, 6.0, 0.0).has_value());
    const std::optional<double> middle = projectionParameter(w, 0.0, 4.0, axis, 1.0, 0.0, 6.0, 3.0);
    ASSERT_TRUE(middle.has_value());
    EXPECT_NEAR(w.evaluate(*middle).point.u, 3.0, 1e-12);

    TrimContext context(tolerance, {}, {});
    Curve preparedWave(w, 0.0, 4.0);
    EXPECT_TRUE(trimParametersNearPoint(context, preparedWave, w.evaluate(1.3).point).empty()) << "before revision 18";
    GeometryRevisionScope scope(18);
    const std::vector<PatchInterval> near = trimParametersNearPoint(context, preparedWave, w.evaluate(1.3).point);
    ASSERT_EQ(near.size(), 1u);
    EXPECT_NEAR(near[0].lo, 1.3, 1e-6);
}

TEST(TrimRootEnclosures, ClosedFormCases) {
    GeometryRevisionScope scope(18);
    TrimContext context(tolerance, {}, {});
    Pair crossing(trimtest::segment(0, 0, 2, 2), trimtest::segment(0, 2, 2, 0));
    const std::vector<TrimRootEnclosure> one = trimRootEnclosures(crossing.ca, crossing.cb, context);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_TRUE(contains(one[0].first, 0.5) && contains(one[0].second, 0.5));
    EXPECT_LT(one[0].first.hi - one[0].first.lo, 1e-14) << "contracted to a few representable values";

    Pair parallel(trimtest::segment(0, 0, 2, 0), trimtest::segment(0, 1, 2, 1));
    EXPECT_TRUE(trimRootEnclosures(parallel.ca, parallel.cb, context).empty());
    Pair overlapping(trimtest::segment(0, 0, 2, 0), trimtest::segment(1, 0, 3, 0));
    EXPECT_EQ(failureCode([&] { (void)trimRootEnclosures(overlapping.ca, overlapping.cb, context); }),
              "trim_unresolved");

    Pair touching(circleCurve(0, 0, 1), circleCurve(2, 0, 1));
    EXPECT_TRUE(trimRootEnclosures(touching.ca, touching.cb, context).empty());

    // The circle starts at its top, away from both crossings.
    Pair through(trimtest::segment(-3, 0.5, 3, 0.5),
                 ParameterCircle(ParameterPoint2(0, 0.5), {0.0, 1.0}, {-1.0, 0.0}, {0.0, 2 * pi}));
    const std::vector<TrimRootEnclosure> two = trimRootEnclosures(through.ca, through.cb, context);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_LT(two[0].first.hi, two[1].first.lo) << "smaller line parameter first";
    EXPECT_TRUE(contains(two[0].first, 2.0 / 6.0) || std::fabs(two[0].first.lo - 2.0 / 6.0) < 1e-14);
}

TEST(TrimRootEnclosures, GeneralMethodEnclosesEveryCrossingOnce) {
    for (std::uint32_t revision : {1u, 18u, 24u}) {
        GeometryRevisionScope scope(revision);
        for (double level : {0.3, -0.7, 1.1}) {
            TrimContext context(tolerance, {}, {});
            Pair pair(wave(), trimtest::segment(-1, level, 7, level));
            const std::vector<TrimRootEnclosure> roots = trimRootEnclosures(pair.ca, pair.cb, context);
            // Independent count: sign changes of v(t) - level on a fine grid.
            std::vector<double> changes;
            double previous = pair.a.evaluate(0.0).point.v - level;
            for (int i = 1; i <= 40000; ++i) {
                const double t = 4.0 * i / 40000.0;
                const double value = pair.a.evaluate(t).point.v - level;
                if ((previous < 0) != (value < 0)) changes.push_back(t);
                previous = value;
            }
            ASSERT_EQ(roots.size(), changes.size()) << "revision " << revision << " level " << level;
            for (const double t : changes) {
                const bool enclosed = std::any_of(roots.begin(), roots.end(), [t](const TrimRootEnclosure& r) {
                    return r.first.lo - 1e-4 <= t && t <= r.first.hi + 1e-4;
                });
                EXPECT_TRUE(enclosed) << "crossing near t = " << t;
            }
            for (const TrimRootEnclosure& root : roots) {
                const ParameterPoint2 p = pair.a.evaluate(trimMidpoint(root.first.lo, root.first.hi)).point;
                EXPECT_NEAR(p.v, level, 1e-9);
                EXPECT_NEAR(pair.b.evaluate(trimMidpoint(root.second.lo, root.second.hi)).point.u, p.u, 1e-9);
            }
        }
    }
}

TEST(TrimRootEnclosures, SharedEndIsOneRootAndTangencyIsUnresolved) {
    TrimContext context(tolerance, {}, {});
    Pair corner(trimtest::segment(0, 0, 1, 0), trimtest::segment(1, 0, 1, 1));
    const std::vector<TrimRootEnclosure> roots = trimRootEnclosures(corner.ca, corner.cb, context);
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_EQ(roots[0].first.lo, 1.0);
    EXPECT_EQ(roots[0].second.lo, 0.0);

    // The wave's peak at v = 2 never reaches; a line at its maximum touches.
    const ParametricCurve parabola =
        ParameterBSplineCurve(2, {{0, 0}, {1, 2}, {2, 0}}, {0.0, 1.0}, {3, 3}, false, false);
    Pair tangent(parabola, trimtest::segment(-1, 1, 3, 1));
    TrimContext shallow(tolerance, {200000, 4096, 20000, 20}, {});
    std::string message;
    EXPECT_EQ(failureCode([&] { (void)trimRootEnclosures(tangent.ca, tangent.cb, shallow); }, &message),
              "trim_unresolved");
    EXPECT_EQ(message, "Trim tangency, endpoint or knot event remains unresolved");
}

TEST(TrimRootEnclosures, BudgetsOfPairsCandidatesAndRoots) {
    Pair pair(wave(), trimtest::segment(-1, 0.3, 7, 0.3));
    {
        GeometryRevisionScope scope(17);
        TrimContext context(tolerance, {200000, 4096, 3, 80}, {});
        std::string message;
        EXPECT_EQ(failureCode([&] { (void)trimRootEnclosures(pair.ca, pair.cb, context); }, &message), "trim_budget");
        EXPECT_EQ(message, "Initial trim knot-pair budget exceeded");
    }
    {
        // From revision 18 only the span pairs whose boxes overlap count:
        // here all four spans of the wave reach v = 0.3.
        GeometryRevisionScope scope(18);
        TrimContext context(tolerance, {200000, 4096, 3, 80}, {});
        std::string message;
        EXPECT_EQ(failureCode([&] { (void)trimRootEnclosures(pair.ca, pair.cb, context); }, &message), "trim_budget");
        EXPECT_EQ(message, "Initial trim knot-pair budget exceeded");
        Pair high(wave(), trimtest::segment(-1, 5, 7, 5));
        TrimContext far(tolerance, {200000, 4096, 3, 80}, {});
        EXPECT_TRUE(trimRootEnclosures(high.ca, high.cb, far).empty());
    }
    TrimContext oneRoot(tolerance, {200000, 1, 20000, 80}, {});
    std::string message;
    EXPECT_EQ(failureCode([&] { (void)trimRootEnclosures(pair.ca, pair.cb, oneRoot); }, &message), "trim_budget");
    EXPECT_EQ(message, "Trim event budget exceeded");
    TrimContext little(tolerance, {20, 4096, 20000, 80}, {});
    EXPECT_EQ(failureCode([&] { (void)trimRootEnclosures(pair.ca, pair.cb, little); }, &message), "trim_budget");
    EXPECT_EQ(message, "Trim reconstruction work budget exceeded");
}

TEST(TrimRootEnclosures, KnotRefinementDropsEmptyPiecesOnlyWhenSwitchedOn) {
    const ParametricCurve w = wave();
    const double level = w.evaluate(2.25).point.v;
    const double u = w.evaluate(2.25).point.u;
    Pair pair(w, trimtest::segment(-1, level, 7, level));
    TrimContext context(tolerance, {}, {});
    const double s = (u + 1.0) / 8.0;
    // The wave peaks at its knot t = 2; the piece before the knot stays above
    // the line.
    const TrimRootEnclosure wide{{1.99, 2.3}, {s - 0.01, s + 0.01}};
    EXPECT_FALSE(trimKnotRefinementEnabled());
    const TrimRootEnclosure same = refineTrimRootAcrossKnots(pair.ca, pair.cb, wide, context);
    EXPECT_EQ(same.first.lo, 1.99);
    EXPECT_EQ(same.first.hi, 2.3);
    TrimKnotRefinementScope on(true);
    const TrimRootEnclosure refined = refineTrimRootAcrossKnots(pair.ca, pair.cb, wide, context);
    EXPECT_GE(refined.first.lo, 2.0) << "the piece before the knot holds no root";
    EXPECT_LE(refined.first.hi, 2.3);
    EXPECT_TRUE(contains(refined.first, 2.25) || std::fabs(refined.first.lo - 2.25) < 1e-9);
    EXPECT_TRUE(refined.second.lo >= wide.second.lo && refined.second.hi <= wide.second.hi);
    // A root inside one span is left as it is.
    const TrimRootEnclosure inner{{2.22, 2.28}, {s - 0.01, s + 0.01}};
    const TrimRootEnclosure kept = refineTrimRootAcrossKnots(pair.ca, pair.cb, inner, context);
    EXPECT_EQ(kept.first.lo, 2.22);
    EXPECT_EQ(kept.first.hi, 2.28);
}

TEST(TrimRootEnclosures, KrawczykStepProvesEmptyBoxesAndRefusesUncertainOnes) {
    Pair crossing(trimtest::segment(0, 0, 2, 2), trimtest::segment(0, 2, 2, 0));
    bool empty = false;
    EXPECT_FALSE(krawczykTrimStep(crossing.ca, crossing.cb, {{0.0, 0.2}, {0.0, 0.2}}, true, false, &empty));
    EXPECT_FALSE(empty) << "certification refuses the box before narrowing it";
    EXPECT_FALSE(krawczykTrimStep(crossing.ca, crossing.cb, {{0.0, 0.2}, {0.0, 0.2}}, false, false, &empty));
    EXPECT_TRUE(empty);
    const std::optional<TrimRootEnclosure> certified =
        krawczykTrimStep(crossing.ca, crossing.cb, {{0.4, 0.6}, {0.4, 0.6}}, true, false);
    ASSERT_TRUE(certified.has_value());
    EXPECT_TRUE(contains(certified->first, 0.5));
    // Parallel lines: the Jacobian is singular.
    Pair parallel(trimtest::segment(0, 0, 2, 0), trimtest::segment(0, 0, 2, 0));
    EXPECT_FALSE(krawczykTrimStep(parallel.ca, parallel.cb, {{0.4, 0.6}, {0.4, 0.6}}, true, false));
}

}  // namespace
}  // namespace morvi::geometry

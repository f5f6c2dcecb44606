// Outward-rounded interval arithmetic of the certified intersection: soundness
// of every operation against exact error terms, the fixed failure texts, knot
// span location and B-spline piece enclosures.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "geometry/enclosures/knot_spans.h"
#include "geometry/enclosures/segment_enclosure.h"
#include "geometry/interval/patch_interval.h"
#include "geometry/primitives/vector3.h"

namespace morvi::geometry {
namespace {

constexpr double kTiny = std::numeric_limits<double>::denorm_min();

template <typename Exception, typename F>
void expectThrowWithText(F&& f, const std::string& text) {
    try {
        f();
        ADD_FAILURE() << "expected an exception with text \"" << text << "\"";
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()), text);
    }
}

// x + y == s + e exactly (two-sum); the enclosure must contain s + e.
void expectContainsExactSum(const PatchInterval& r, double s, double e) {
    // s - lo and hi - s are exact (the bounds are one step from s).
    EXPECT_GE(s - r.lo, -e) << "lower bound above the exact value";
    EXPECT_GE(r.hi - s, e) << "upper bound below the exact value";
    EXPECT_LT(r.lo, s);
    EXPECT_GT(r.hi, s);
}

double twoSumError(double a, double b, double s) {
    const double bv = s - a;
    const double av = s - bv;
    return (a - av) + (b - bv);
}

TEST(PatchArithmetic, SumDifferenceAndProductContainExactResults) {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-60, 60);
    auto draw = [&] { return std::ldexp(mantissa(rng), exponent(rng)); };
    for (int i = 0; i < 4000; ++i) {
        const double a = draw();
        const double b = draw();
        const double s = a + b;
        expectContainsExactSum(pointInterval(a) + pointInterval(b), s, twoSumError(a, b, s));
        const double d = a - b;
        expectContainsExactSum(pointInterval(a) - pointInterval(b), d, twoSumError(a, -b, d));
        expectContainsExactSum(differenceOf(a, b), d, twoSumError(a, -b, d));
        const double p = a * b;
        expectContainsExactSum(pointInterval(a) * pointInterval(b), p, std::fma(a, b, -p));
        const PatchInterval n = -pointInterval(a);
        EXPECT_LT(n.lo, -a);
        EXPECT_GT(n.hi, -a);
    }
}

TEST(PatchArithmetic, IntervalOperandsEncloseEveryRealCombination) {
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> value(-5.0, 5.0);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < 500; ++i) {
        double a0 = value(rng), a1 = value(rng), b0 = value(rng), b1 = value(rng);
        if (a0 > a1) std::swap(a0, a1);
        if (b0 > b1) std::swap(b0, b1);
        const PatchInterval a{a0, a1};
        const PatchInterval b{b0, b1};
        const PatchInterval sum = a + b, diff = a - b, prod = a * b;
        for (int j = 0; j < 20; ++j) {
            const long double x = a0 + (a1 - a0) * unit(rng);
            const long double y = b0 + (b1 - b0) * unit(rng);
            EXPECT_TRUE(sum.lo <= x + y && x + y <= sum.hi);
            EXPECT_TRUE(diff.lo <= x - y && x - y <= diff.hi);
            EXPECT_TRUE(prod.lo <= x * y && x * y <= prod.hi);
            if (b0 > 0.0 || b1 < 0.0) {
                const PatchInterval q = a / b;
                EXPECT_TRUE(q.lo <= x / y && x / y <= q.hi) << x << "/" << y;
            }
        }
    }
}

TEST(PatchArithmetic, FailuresCarryTheirFixedTexts) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::function<void()> op;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"product overflow",
         [] {
             (void)(PatchInterval{1e200, 1e200} * PatchInterval{1e200, 1e200});
         },
         "Patch product overflow"},
        {"product with NaN",
         [&] {
             (void)(PatchInterval{nan, 1.0} * PatchInterval{1.0, 2.0});
         },
         "Patch product overflow"},
        {"product with infinity",
         [&] {
             (void)(PatchInterval{0.0, inf} * PatchInterval{0.0, 0.0});
         },
         "Patch product overflow"},
        {"scalar product overflow",
         [] {
             (void)(1e300 * PatchInterval{-1e300, 1.0});
         },
         "Patch product overflow"},
        {"sum overflow",
         [] {
             (void)(PatchInterval{1e308, 1.7e308} + PatchInterval{1e308, 1.7e308});
         },
         "Non-finite patch arithmetic"},
        {"difference overflow",
         [] {
             (void)(PatchInterval{-1.7e308, 0} - PatchInterval{0, 1.7e308});
         },
         "Non-finite patch arithmetic"},
        {"sum with NaN",
         [&] {
             (void)(PatchInterval{nan, nan} + PatchInterval{1.0, 1.0});
         },
         "Non-finite patch arithmetic"},
        {"negation of infinity",
         [&] {
             (void)(-PatchInterval{0.0, inf});
         },
         "Non-finite patch arithmetic"},
        {"step below infinity", [&] { (void)topology::nextBelow(inf); }, "Non-finite patch arithmetic"},
        {"step above NaN", [&] { (void)topology::nextAbove(nan); }, "Non-finite patch arithmetic"},
        {"reciprocal straddling zero",
         [] {
             (void)reciprocal(PatchInterval{-1.0, 1.0});
         },
         "Unresolved patch denominator"},
        {"reciprocal touching zero",
         [] {
             (void)reciprocal(PatchInterval{0.0, 2.0});
         },
         "Unresolved patch denominator"},
        {"reciprocal ending at zero",
         [] {
             (void)reciprocal(PatchInterval{-3.0, 0.0});
         },
         "Unresolved patch denominator"},
        {"quotient by zero point",
         [] {
             (void)(PatchInterval{1.0, 2.0} / PatchInterval{0.0, 0.0});
         },
         "Unresolved patch denominator"},
        {"reciprocal of NaN",
         [&] {
             (void)reciprocal(PatchInterval{nan, nan});
         },
         "Non-finite patch arithmetic"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectThrowWithText<std::runtime_error>(c.op, c.text);
    }
}

TEST(PatchArithmetic, EdgeValuesRoundOutwardBySmallestSteps) {
    EXPECT_EQ(topology::nextBelow(0.0), -kTiny);
    EXPECT_EQ(topology::nextAbove(0.0), kTiny);
    EXPECT_EQ(topology::nextAbove(-0.0), kTiny);
    EXPECT_EQ(topology::nextBelow(-0.0), -kTiny);
    const double max = std::numeric_limits<double>::max();
    const double minNormal = std::numeric_limits<double>::min();
    const double inf = std::numeric_limits<double>::infinity();
    for (const double x : {1.0, -1.0, 0.1, -3e-310, 3e-310, kTiny, -kTiny, minNormal, -minNormal, 1e300, -1e300, max,
                           -max, 2.0, -2.0, 0.5}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(topology::nextBelow(x), std::nextafter(x, -inf));
        EXPECT_EQ(topology::nextAbove(x), std::nextafter(x, inf));
    }

    const PatchInterval zeroTimesHuge = topology::intervalProduct({0.0, 0.0}, {1e308, 1e308});
    EXPECT_EQ(zeroTimesHuge.lo, -kTiny);
    EXPECT_EQ(zeroTimesHuge.hi, kTiny);

    const PatchInterval r = reciprocal({-2.0, -1.0});
    EXPECT_EQ(r.lo, topology::nextBelow(-1.0));
    EXPECT_EQ(r.hi, topology::nextAbove(-0.5));

    // Largest finite magnitudes still round (to the neighbouring double), never to infinity.
    const double big = std::numeric_limits<double>::max();
    const PatchInterval nearMax = PatchInterval{big / 2, big / 2} + PatchInterval{0.0, 0.0};
    EXPECT_LT(nearMax.lo, big / 2);
    EXPECT_GT(nearMax.hi, big / 2);
}

TEST(PatchArithmetic, HullClampAndVectorDot) {
    const PatchInterval h = hull(PatchInterval{1.0, 2.0}, PatchInterval{-1.0, 0.5});
    EXPECT_EQ(h.lo, -1.0);
    EXPECT_EQ(h.hi, 2.0);
    const PatchInterval c = clampTo(PatchInterval{-1.0, 3.0}, PatchInterval{0.0, 1.0});
    EXPECT_EQ(c.lo, 0.0);
    EXPECT_EQ(c.hi, 1.0);
    const PatchInterval disjoint = clampTo(PatchInterval{2.0, 3.0}, PatchInterval{0.0, 1.0});
    EXPECT_GT(disjoint.lo, disjoint.hi);

    const PatchInterval n[3] = {{0.5, 1.0}, {-1.0, -0.5}, {2.0, 2.0}};
    const PatchInterval d = vectorDotInterval(Vector3(1.0, 2.0, -3.0), n);
    // Exact range: [0.5 - 2 - 6, 1 - 1 - 6] = [-7.5, -6].
    EXPECT_LT(d.lo, -7.5);
    EXPECT_GT(d.lo, -7.5 - 1e-14);
    EXPECT_GT(d.hi, -6.0);
    EXPECT_LT(d.hi, -6.0 + 1e-14);
}

TEST(PatchArithmetic, BlendStaysInsideHullOfItsEndsAndEnclosesCombinations) {
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> value(-10.0, 10.0);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < 300; ++i) {
        const PatchPoint p{{value(rng), 0}, {1, 1}, {-2, -2}, {1, 1}};
        const PatchPoint q{{value(rng), 0}, {1, 1}, {5, 5}, {1, 1}};
        PatchPoint pp = p, qq = q;
        pp.x.hi = pp.x.lo;
        qq.x.hi = qq.x.lo;
        double a0 = unit(rng), a1 = unit(rng);
        if (a0 > a1) std::swap(a0, a1);
        const PatchPoint b = blendPatchPoints(pp, qq, {a0, a1});
        EXPECT_GE(b.x.lo, std::min(pp.x.lo, qq.x.lo));
        EXPECT_LE(b.x.hi, std::max(pp.x.hi, qq.x.hi));
        // Equal end coordinates come back exactly (the clamp removes the rounding).
        EXPECT_EQ(b.y.lo, 1.0);
        EXPECT_EQ(b.y.hi, 1.0);
        for (int j = 0; j < 10; ++j) {
            const long double alpha = a0 + (a1 - a0) * unit(rng);
            const long double x = alpha * qq.x.lo + (1 - alpha) * pp.x.lo;
            const long double z = alpha * 5 + (1 - alpha) * -2;
            EXPECT_TRUE(b.x.lo <= x && x <= b.x.hi);
            EXPECT_TRUE(b.z.lo <= z && z <= b.z.hi);
        }
    }
}

TEST(PatchKnotSpans, LocatesIntervalsAndRefusesCrossings) {
    // Degree 2, 6 control points: knots 0 0 0 1 2 2 3 3 3 (2 has multiplicity 2).
    const std::vector<double> knots = {0, 0, 0, 1, 2, 2, 3, 3, 3};
    struct Case {
        PatchInterval range;
        long expected;  // -1: invalid argument with the text below
        const char* text;
    };
    const std::vector<Case> cases = {
        {{0.0, 0.5}, 2, nullptr},
        {{0.0, 1.0}, 2, nullptr},
        {{1.0, 1.0}, 3, nullptr},
        {{1.0, 2.0}, 3, nullptr},
        {{2.0, 3.0}, 5, nullptr},
        {{3.0, 3.0}, 5, nullptr},
        {{0.5, 1.5}, -1, "Patch crosses an interior knot"},
        {{-0.1, 0.5}, -1, "Patch is outside the surface domain"},
        {{2.5, 3.1}, -1, "Patch is outside the surface domain"},
        {{0.5, 0.4}, -1, "Patch is outside the surface domain"},
        {{std::nan(""), 0.5}, -1, "Patch is outside the surface domain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "[" << c.range.lo << ", " << c.range.hi << "]");
        if (c.expected >= 0) {
            EXPECT_EQ(static_cast<long>(patchSpan(knots, 2, 6, c.range)), c.expected);
        } else {
            expectThrowWithText<std::invalid_argument>([&] { (void)patchSpan(knots, 2, 6, c.range); }, c.text);
        }
    }
    // A knot of multiplicity degree + 1 inside the domain is a discontinuity.
    const std::vector<double> broken = {0, 0, 0, 1, 1, 1, 2, 2, 2};
    expectThrowWithText<std::invalid_argument>(
        [&] {
            (void)patchSpan(broken, 2, 6, {0.5, 1.0});
        },
        "Discontinuous spline boundary requires separate face domains");
    // A knot vector of the wrong length is refused rather than read past its end.
    expectThrowWithText<std::invalid_argument>(
        [&] {
            (void)patchSpan(knots, 2, 7, {0.0, 0.5});
        },
        "Patch knot vector disagrees with its control count");
}

TEST(PatchKnotSpans, CutsAtInteriorValuesWithinBudget) {
    const std::vector<double> values = {0.0, 0.5, 1.0};
    const auto pieces = knotSpansOf({0.0, 1.0}, values, 64);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].lo, 0.0);
    EXPECT_EQ(pieces[0].hi, 0.5);
    EXPECT_EQ(pieces[1].lo, 0.5);
    EXPECT_EQ(pieces[1].hi, 1.0);
    // Values equal to an end never cut.
    EXPECT_EQ(knotSpansOf({0.5, 1.0}, values, 64).size(), 1u);
    EXPECT_EQ(knotSpansOf({0.2, 0.2}, values, 64).size(), 1u);

    std::vector<double> many;
    for (int i = 1; i <= 64; ++i) many.push_back(i / 65.0);
    std::vector<double> fewer(many.begin(), many.end() - 1);
    EXPECT_EQ(knotSpansOf({0.0, 1.0}, fewer, 64).size(), 64u);
    expectThrowWithText<std::length_error>(
        [&] {
            (void)knotSpansOf({0.0, 1.0}, many, 64);
        },
        "Knot-span budget exceeded");
}

// Reference evaluation of a scalar B-spline and its derivative in extended
// precision (de Boor), far more accurate than the one-ulp steps checked.
long double deBoor(const std::vector<double>& c, const std::vector<double>& u, int p, int k, long double t) {
    std::vector<long double> d(p + 1);
    for (int j = 0; j <= p; ++j) d[j] = c[j + k - p];
    for (int r = 1; r <= p; ++r) {
        for (int j = p; j >= r; --j) {
            const int g = j + k - p;
            const long double alpha = (t - u[g]) / ((long double)u[g + 1 + p - r] - u[g]);
            d[j] = (1 - alpha) * d[j - 1] + alpha * d[j];
        }
    }
    return d[p];
}

long double deBoorDerivative(const std::vector<double>& c, const std::vector<double>& u, int p, int k, long double t) {
    if (p == 0) return 0;
    std::vector<double> q;
    std::vector<long double> ql;
    for (int i = 0; i < static_cast<int>(c.size()) - 1; ++i) {
        const long double den = (long double)u[i + p + 1] - u[i + 1];
        ql.push_back(den > 0 ? p * ((long double)c[i + 1] - c[i]) / den : 0);
    }
    // Degree p − 1 on the same knots, control i ↔ basis i + 1.
    std::vector<long double> d(p);
    for (int j = 0; j < p; ++j) d[j] = ql[j + k - p];
    for (int r = 1; r <= p - 1; ++r) {
        for (int j = p - 1; j >= r; --j) {
            const int g = j + k - p + 1;
            const long double alpha = (t - u[g]) / ((long double)u[g + p - r] - u[g]);
            d[j] = (1 - alpha) * d[j - 1] + alpha * d[j];
        }
    }
    return d[p - 1];
}

struct SplineCase {
    const char* name;
    int degree;
    std::vector<double> knots;
};

TEST(PatchSegmentEnclosure, EnclosesPieceAndDerivativeOverSubIntervals) {
    const std::vector<SplineCase> cases = {
        {"clamped cubic Bezier", 3, {0, 0, 0, 0, 1, 1, 1, 1}},
        {"clamped quintic Bezier on [2, 5]", 5, {2, 2, 2, 2, 2, 2, 5, 5, 5, 5, 5, 5}},
        {"uniform cubic", 3, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"non-uniform quadratic", 2, {0, 0, 0, 0.3, 0.35, 1.2, 2, 2, 2}},
        {"linear", 1, {0, 0, 0.25, 1, 1}},
        {"degree 0", 0, {0, 0.5, 1}},
    };
    std::mt19937_64 rng(19);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_real_distribution<double> coord(-50.0, 50.0);
    for (const SplineCase& sc : cases) {
        SCOPED_TRACE(sc.name);
        const int p = sc.degree;
        const int n = static_cast<int>(sc.knots.size()) - p - 1;
        std::vector<double> control(n);
        for (double& c : control) c = coord(rng);
        for (int trial = 0; trial < 200; ++trial) {
            const double t0raw = sc.knots[p] + (sc.knots[n] - sc.knots[p]) * unit(rng);
            const auto above = std::upper_bound(sc.knots.begin(), sc.knots.end(), t0raw);
            const int k = std::min<int>(static_cast<int>(above - sc.knots.begin()) - 1, n - 1);
            const double a = sc.knots[k], b = sc.knots[k + 1];
            double t0 = a + (b - a) * unit(rng), t1 = a + (b - a) * unit(rng);
            if (t0 > t1) std::swap(t0, t1);
            if (trial % 10 == 0) t1 = t0;  // a single point
            if (trial % 10 == 1) {
                t0 = a;
                t1 = b;
            }  // the whole span
            std::vector<PatchPoint> points;
            for (int j = k - p; j <= k; ++j) {
                points.push_back({{control[j], control[j]}, {0, 0}, {0, 0}, {1, 1}});
            }
            if (p >= 1) {
                ASSERT_EQ(static_cast<int>(patchSpan(sc.knots, p, n, {t0, t1})), k);
            }
            const PatchPoint e = segmentEnclosure(points, p, sc.knots, k, {t0, t1});
            const PatchPoint d = segmentDerivativeEnclosure(points, p, sc.knots, k, {t0, t1});
            double boxLo = points[0].x.lo, boxHi = points[0].x.hi;
            for (const PatchPoint& q : points) {
                boxLo = std::min(boxLo, q.x.lo);
                boxHi = std::max(boxHi, q.x.hi);
            }
            EXPECT_GE(e.x.lo, boxLo);
            EXPECT_LE(e.x.hi, boxHi);
            EXPECT_TRUE(contains(e.w, 1.0));
            for (int s = 0; s <= 20; ++s) {
                const long double t = t0 + (t1 - t0) * (s / 20.0L);
                const long double value = deBoor(control, sc.knots, p, k, t);
                const long double slope = deBoorDerivative(control, sc.knots, p, k, t);
                ASSERT_TRUE(e.x.lo <= value && value <= e.x.hi)
                    << "t=" << (double)t << " value=" << (double)value << " in [" << e.x.lo << ", " << e.x.hi << "]";
                ASSERT_TRUE(d.x.lo <= slope && slope <= d.x.hi)
                    << "t=" << (double)t << " slope=" << (double)slope << " in [" << d.x.lo << ", " << d.x.hi << "]";
            }
            if (t0 == t1) {
                // A single parameter gives a tight enclosure of the single value.
                EXPECT_LT(e.x.hi - e.x.lo, 1e-9);
            }
        }
    }
}

TEST(PatchSegmentEnclosure, DegreeZeroDerivativeIsZeroAndBadShapesAreRefused) {
    const std::vector<double> knots = {0, 0.5, 1};
    const std::vector<PatchPoint> one = {{{3, 3}, {4, 4}, {5, 5}, {1, 1}}};
    const PatchPoint d = segmentDerivativeEnclosure(one, 0, knots, 0, {0.0, 0.5});
    for (const PatchInterval& c : {d.x, d.y, d.z, d.w}) {
        EXPECT_EQ(c.lo, 0.0);
        EXPECT_EQ(c.hi, 0.0);
    }
    const std::vector<double> cubic = {0, 0, 0, 0, 1, 1, 1, 1};
    EXPECT_THROW((void)segmentEnclosure(one, 3, cubic, 3, {0.0, 1.0}), std::invalid_argument);
    const std::vector<PatchPoint> four(4, one[0]);
    EXPECT_THROW((void)segmentEnclosure(four, 3, cubic, 5, {0.0, 1.0}), std::invalid_argument);
    EXPECT_THROW((void)segmentEnclosure(four, 3, cubic, 2, {0.0, 1.0}), std::invalid_argument);
}

TEST(PatchSegmentEnclosure, RationalPieceEnclosesHomogeneousCoordinates) {
    // Quarter circle as a rational quadratic Bézier: weights 1, 1/√2, 1.
    const double w = std::sqrt(0.5);
    const std::vector<double> knots = {0, 0, 0, 1, 1, 1};
    const std::vector<PatchPoint> pts = {
        {{1, 1}, {0, 0}, {0, 0}, {1, 1}}, {{w, w}, {w, w}, {0, 0}, {w, w}}, {{0, 0}, {1, 1}, {0, 0}, {1, 1}}};
    const PatchPoint e = segmentEnclosure(pts, 2, knots, 2, {0.25, 0.75});
    for (int s = 0; s <= 50; ++s) {
        const long double t = 0.25L + 0.5L * s / 50;
        const long double b0 = (1 - t) * (1 - t), b1 = 2 * t * (1 - t), b2 = t * t;
        const long double X = b0 + b1 * w, Y = b1 * w + b2, W = b0 + b1 * w + b2;
        EXPECT_TRUE(e.x.lo <= X && X <= e.x.hi);
        EXPECT_TRUE(e.y.lo <= Y && Y <= e.y.hi);
        EXPECT_TRUE(e.w.lo <= W && W <= e.w.hi);
    }
    // Subdivision to the middle half shrinks the box well inside the control hull.
    EXPECT_GT(e.x.lo, 0.1);
    EXPECT_LT(e.y.hi, 0.95);
}

}  // namespace
}  // namespace morvi::geometry

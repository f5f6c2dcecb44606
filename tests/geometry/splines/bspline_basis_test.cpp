#include "geometry/splines/bspline_basis.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

#include "geometry/curves/rational_bspline_curve.h"
#include "geometry/pcurves/parameter_bspline_curve.h"
#include "geometry/surfaces/bspline_surface.h"
#include "geometry/surfaces/rational_bspline_surface.h"
#include "tests/geometry/splines/spline_test_nets.h"

// Counts heap allocations of the calling thread so the tests below can prove
// that spline evaluation allocates nothing up to degree 15.
namespace {
thread_local std::size_t allocationsOnThisThread = 0;
}

void* operator new(std::size_t size) {
    ++allocationsOnThisThread;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
// Not inlined: GCC otherwise takes the free() behind an inlined delete for a
// mismatch with the new-expression that allocated (a false warning that
// appears once other tests share this unit).
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
// The no-throw forms must come from the same heap, or a sanitizer's own
// no-throw allocation would be freed here (std::stable_sort's buffer, say).
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    ++allocationsOnThisThread;
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return ::operator new(size, tag); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace morvi::geometry {
namespace {

using test::clampedUniformKnots;
using test::recursiveBasis;

std::vector<double> expanded(const test::CompactKnots& k, std::uint32_t degree, std::size_t controls) {
    return expandSurfaceKnots(k.values, k.multiplicities, degree, controls);
}

TEST(BSplineBasisTest, SpanSearchFindsTheLastSpanWithKnotNotAboveT) {
    // Degree 2, knots 0 0 0 1 2 2 3 3 3 (six controls, a double knot at 2).
    const std::vector<double> knots{0, 0, 0, 1, 2, 2, 3, 3, 3};
    struct Case {
        double t;
        std::size_t span;
    };
    const Case cases[] = {{0, 2}, {0.5, 2}, {1, 3}, {1.999, 3}, {2, 5}, {2.5, 5}, {3, 5}};
    for (const Case& c : cases) EXPECT_EQ(findKnotSpan(knots, 2, 6, 3.0, c.t), c.span) << "t " << c.t;
    // A single span never searches.
    const std::vector<double> bezier{0, 0, 0, 0, 1, 1, 1, 1};
    EXPECT_EQ(findKnotSpan(bezier, 3, 4, 1.0, 0.3), 3U);
    EXPECT_EQ(findKnotSpan(bezier, 3, 4, 1.0, 1.0), 3U);
}

TEST(BSplineBasisTest, MatchesTheDefiningRecursionAndSumsToOne) {
    std::mt19937 random(11);
    for (std::uint32_t degree = 1; degree <= 17; ++degree) {
        // Non-uniform knots with an interior double knot.
        const std::size_t controls = degree + 6;
        std::vector<double> knots(degree + 1, 0.0);
        std::uniform_real_distribution<double> step(0.2, 1.5);
        double value = 0.0;
        for (int k = 0; k < 4; ++k) {
            value += step(random);
            knots.push_back(value);
            if (k == 1) knots.push_back(value);
        }
        value += step(random);
        knots.insert(knots.end(), degree + 1, value);
        ASSERT_EQ(knots.size(), controls + degree + 1);
        std::uniform_real_distribution<double> where(0.0, value);
        for (int sample = 0; sample < 40; ++sample) {
            const double t = where(random);
            const std::size_t span = findKnotSpan(knots, degree, controls, value, t);
            ASSERT_LE(knots[span], t);
            ASSERT_LT(t, knots[span + 1]);
            const BasisValues basis = bsplineBasisFunctions(span, degree, knots, t);
            ASSERT_EQ(basis.size(), degree + 1U);
            double sum = 0.0;
            for (std::size_t i = 0; i <= degree; ++i) {
                EXPECT_GE(basis[i], -1e-15);
                EXPECT_NEAR(basis[i], recursiveBasis(knots, span - degree + i, degree, t), 1e-12)
                    << "degree " << degree << " t " << t;
                sum += basis[i];
            }
            EXPECT_NEAR(sum, 1.0, 1e-13);
        }
    }
}

TEST(BSplineBasisTest, DegreeZeroIsTheSingleValueOne) {
    const std::vector<double> knots{0, 1, 2};
    const BasisValues basis = bsplineBasisFunctions(1, 0, knots, 1.5);
    ASSERT_EQ(basis.size(), 1U);
    EXPECT_EQ(basis[0], 1.0);
}

TEST(BSplineBasisTest, EvaluationAllocatesNothingUpToDegreeFifteen) {
    const std::uint32_t degree = 15;
    const test::CompactKnots compact = clampedUniformKnots(18, degree);
    const std::vector<double> knots = expanded(compact, degree, 18);

    std::size_t before = allocationsOnThisThread;
    double checksum = 0.0;
    for (double t : {0.0, 0.2, 0.5, 0.99, 1.0}) {
        const std::size_t span = findKnotSpan(knots, degree, 18, 1.0, t);
        checksum += bsplineBasisFunctions(span, degree, knots, t)[0];
    }
    EXPECT_EQ(allocationsOnThisThread, before);

    // Degree 15 along u and v: point and both derivatives without the heap.
    const test::CompactKnots compactV = clampedUniformKnots(17, degree);
    const BSplineSurface surface(SurfaceId(1, 1), degree, degree, test::wavyNet(18, 17), compact.values,
                                 compact.multiplicities, compactV.values, compactV.multiplicities, false, false, false,
                                 false);
    std::vector<std::vector<double>> weights(18, std::vector<double>(17, 1.0));
    weights[5][6] = 3.0;
    const RationalBSplineSurface rational(SurfaceId(1, 2), degree, degree, test::wavyNet(18, 17), compact.values,
                                          compact.multiplicities, compactV.values, compactV.multiplicities, weights,
                                          false, false, false, false);
    before = allocationsOnThisThread;
    for (double u : {0.0, 0.3, 1.0}) {
        for (double v : {0.0, 0.7, 1.0}) {
            checksum += surface.derivatives(u, v).derivativeU.x();
            checksum += rational.derivatives(u, v).derivativeV.y();
        }
    }
    EXPECT_EQ(allocationsOnThisThread, before);

    // Curves and p-curves of degree 15 too.
    std::vector<Point3> polygon;
    std::vector<ParameterPoint2> flat;
    for (int i = 0; i < 18; ++i) {
        polygon.emplace_back(i, i % 3, 0.5 * i);
        flat.emplace_back(i, i % 4);
    }
    const BSplineCurve curve(CurveId(1, 3), degree, polygon, compact.values, compact.multiplicities, false, false);
    const RationalBSplineCurve rationalCurve(CurveId(1, 4), degree, polygon, compact.values, compact.multiplicities,
                                             std::vector<double>(18, 2.0), false, false);
    const ParameterBSplineCurve pcurve(degree, flat, compact.values, compact.multiplicities, false, false);
    before = allocationsOnThisThread;
    for (double t : {0.0, 0.45, 1.0}) {
        checksum += curve.evaluate(t).derivative.x();
        checksum += rationalCurve.evaluate(t).point.y();
        checksum += pcurve.evaluate(t).derivative.u;
    }
    EXPECT_EQ(allocationsOnThisThread, before);

    // Degree 16 needs the heap: the counter does see allocations.
    const test::CompactKnots compact16 = clampedUniformKnots(17, 16);
    const std::vector<double> knots16 = expanded(compact16, 16, 17);
    before = allocationsOnThisThread;
    const BasisValues wide = bsplineBasisFunctions(16, 16, knots16, 0.5);
    EXPECT_GT(allocationsOnThisThread, before);
    EXPECT_FALSE(wide.isInline());
    double sum = 0.0;
    for (std::size_t i = 0; i < wide.size(); ++i) sum += wide[i];
    EXPECT_NEAR(sum, 1.0, 1e-13);
    EXPECT_TRUE(std::isfinite(checksum));
}

TEST(BSplineBasisTest, KnotExpansionRules) {
    struct Case {
        std::vector<double> values;
        std::vector<std::uint32_t> multiplicities;
        std::uint32_t degree;
        std::size_t controls;
        const char* message;
    };
    const Case cases[] = {
        {{0}, {4}, 3, 4, "B-spline surface knot values and multiplicities are inconsistent"},
        {{0, 1}, {4}, 3, 4, "B-spline surface knot values and multiplicities are inconsistent"},
        {{0, 1, 1}, {4, 1, 4}, 3, 5, "B-spline surface knots must be finite and strictly increasing"},
        {{0, std::nan("")}, {4, 4}, 3, 4, "B-spline surface knots must be finite and strictly increasing"},
        {{1, 0}, {4, 4}, 3, 4, "B-spline surface knots must be finite and strictly increasing"},
        {{0, 0.5, 1}, {4, 0, 4}, 3, 4, "B-spline surface multiplicity exceeds its degree limit"},
        {{0, 1}, {5, 4}, 3, 5, "B-spline surface multiplicity exceeds its degree limit"},
        {{0, 1}, {3, 3}, 2, 4, "B-spline surface expanded knots disagree with the control count"},
        // A huge multiplicity is refused before anything is expanded.
        {{0, 1}, {0xFFFFFFFFu, 2}, 0xFFFFFFFEu, 3, "B-spline surface expanded knots disagree with the control count"},
    };
    for (const Case& c : cases) {
        try {
            (void)expandSurfaceKnots(c.values, c.multiplicities, c.degree, c.controls);
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
    const std::vector<double> knots = expandSurfaceKnots({0, 1}, {4, 4}, 3, 4);
    EXPECT_EQ(knots, (std::vector<double>{0, 0, 0, 0, 1, 1, 1, 1}));
}

}  // namespace
}  // namespace morvi::geometry

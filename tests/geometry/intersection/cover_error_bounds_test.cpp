// Surface Taylor models and the certified error bounds of cubic and quintic
// fits of intersection curves, checked against the true curve found by
// Newton iteration.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "geometry/enclosures/surface_taylor_model.h"
#include "geometry/intersection/graph_operator.h"
#include "geometry/intersection/intersection_error_bounds.h"
#include "geometry/kernel/geometry_revision.h"
#include "geometry/kernel/kernel_context.h"
#include "geometry/pcurves/parameter_bspline_curve.h"
#include "geometry/surfaces/analytic_surface.h"
#include "tests/geometry/geometry_test_support.h"
#include "tests/geometry/intersection/cover_truth.h"
#include "tests/geometry/intersection/intersection_test_surfaces.h"

namespace morvi::geometry {
namespace {

using test::kId;
using test::kPi;
using test::kX;
using test::kY;
using test::kZ;
const AxisPlacement3 kTilted(Point3(0.3, -0.2, 0.5), Direction3(0.2, 0.1, 1), Direction3(1, 0.3, 0));

using Series = IntervalTaylorSeries;

Series pointSeries(std::initializer_list<double> c) {
    Series s{};
    int i = 0;
    for (double x : c) s[i++] = {x, x};
    for (; i < 5; ++i) s[i] = {0, 0};
    return s;
}

std::string codeOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const SurfaceTaylorError& e) {
        return e.code + ": " + e.what();
    }
    return "no error";
}

AnalyticSurface bicubic() {
    ControlNet net(5);
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 5; ++j) net[i].emplace_back(i, j, 0.3 * std::sin(i + 0.5 * j));
    }
    return BSplineSurface(kId, 3, 3, net, {0, 0.5, 1}, {4, 1, 4}, {0, 0.5, 1}, {4, 1, 4}, false, false, false, false);
}

TEST(SurfaceTaylorModel, SeriesOfEveryKindFollowTheSurface) {
    ControlNet net(5);
    std::vector<std::vector<double>> weights(5);
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 5; ++j) {
            net[i].emplace_back(i, j, 0.3 * std::cos(i - j));
            weights[i].push_back(1 + 0.2 * ((i + j) % 3));
        }
    }
    const ParameterBSplineCurve profile(3,
                                        {ParameterPoint2(2, 0), ParameterPoint2(3, 1), ParameterPoint2(1, 2),
                                         ParameterPoint2(1.5, 3), ParameterPoint2(2.5, 4)},
                                        {0, 0.5, 1}, {4, 1, 4}, false, false);
    struct Case {
        const char* name;
        AnalyticSurface surface;
        double u0, v0;
    };
    const Case cases[] = {
        {"plane", PlanarSurface(kId, Point3(1, 2, 3), Direction3(0.2, 0.1, 1), kX), 0.4, -0.7},
        {"cylinder", CylindricalSurface(kId, kTilted, 1.5, {{0, 2 * kPi}, {-3, 3}}), 1.1, 0.4},
        {"cone", ConicalSurface(kId, kTilted, 1, 0.3, {{0, 2 * kPi}, {-1, 2}}), 2.0, 0.5},
        {"sphere", SphericalSurface(kId, kTilted, 2, {{0, 2 * kPi}, {-kPi / 2, kPi / 2}}), 0.6, 0.3},
        {"torus", ToroidalSurface(kId, kTilted, 2, 0.5, {{0, 2 * kPi}, {0, 2 * kPi}}), 4.0, 1.2},
        {"revolution", RevolutionSurface(kId, kTilted, profile, {{0, 2 * kPi}, {0, 1}}), 0.8, 0.3},
        {"bspline", bicubic(), 0.3, 0.7},
        {"rational",
         RationalBSplineSurface(kId, 3, 3, net, {0, 0.5, 1}, {4, 1, 4}, {0, 0.5, 1}, {4, 1, 4}, weights, false, false,
                                false, false),
         0.6, 0.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // u(s) = u0 + 0.7 s − 0.2 s², v(s) = v0 − 0.4 s + 0.3 s² (as Taylor series).
        const Series u = pointSeries({c.u0, 0.7, -0.2});
        const Series v = pointSeries({c.v0, -0.4, 0.3});
        const SurfaceTaylorModel m = nativeSurfaceTaylorModel(c.surface, u, v);
        const auto at = [&](double s) {
            return test::evaluateAt(c.surface, c.u0 + 0.7 * s - 0.2 * s * s, c.v0 - 0.4 * s + 0.3 * s * s);
        };
        const auto base = at(0);
        ASSERT_TRUE(base);
        const Series* coords[3] = {&m.x, &m.y, &m.z};
        const double exact0[3] = {base->point.x(), base->point.y(), base->point.z()};
        const Vector3 velocity = 0.7 * base->derivativeU - 0.4 * base->derivativeV;
        const double exact1[3] = {velocity.x(), velocity.y(), velocity.z()};
        for (int k = 0; k < 3; ++k) {
            EXPECT_LE((*coords[k])[0].lo, exact0[k]);
            EXPECT_GE((*coords[k])[0].hi, exact0[k]);
            EXPECT_NEAR(((*coords[k])[1].lo + (*coords[k])[1].hi) / 2, exact1[k], 1e-9);
            for (const PatchInterval& x : *coords[k]) EXPECT_LT(x.hi - x.lo, 1e-8) << "point input, loose output";
        }
        // The truncated series agrees with the surface to fifth order in s.
        for (double s : {0.01, -0.01}) {
            const auto p = at(s);
            ASSERT_TRUE(p);
            const double exact[3] = {p->point.x(), p->point.y(), p->point.z()};
            for (int k = 0; k < 3; ++k) {
                double sum = 0;
                for (int i = 4; i >= 0; --i) sum = sum * s + ((*coords[k])[i].lo + (*coords[k])[i].hi) / 2;
                EXPECT_NEAR(sum, exact[k], 1e-9) << "coordinate " << k << " at s = " << s;
            }
        }
    }
}

TEST(SurfaceTaylorModel, CylinderSeriesAndFailures) {
    const AxisPlacement3 frame(Point3(1, 2, 3), kZ, kX);
    const AnalyticSurface cylinder = CylindricalSurface(kId, frame, 2, {{0, 2 * kPi}, {-3, 3}});
    const SurfaceTaylorModel m = nativeSurfaceTaylorModel(cylinder, pointSeries({0, 1}), pointSeries({0}));
    const double x[5] = {3, 0, -1, 0, 2.0 / 24};
    const double y[5] = {2, 2, 0, -2.0 / 6, 0};
    for (int i = 0; i < 5; ++i) {
        EXPECT_LE(m.x[i].lo, x[i]);
        EXPECT_GE(m.x[i].hi, x[i]);
        EXPECT_LE(m.y[i].lo, y[i]);
        EXPECT_GE(m.y[i].hi, y[i]);
        EXPECT_LT(m.x[i].hi - m.x[i].lo, 1e-12);
    }
    Series bad = pointSeries({0, 1});
    bad[2] = {1, 0};
    EXPECT_EQ(codeOf([&] { nativeSurfaceTaylorModel(cylinder, bad, pointSeries({0})); }),
              "surface_taylor_invalid: Taylor coefficients must be finite ordered intervals");
    bad[2] = {0, std::numeric_limits<double>::quiet_NaN()};
    EXPECT_EQ(codeOf([&] { nativeSurfaceTaylorModel(cylinder, bad, pointSeries({0})); }),
              "surface_taylor_invalid: Taylor coefficients must be finite ordered intervals");
    EXPECT_EQ(codeOf([&] {
                  nativeSurfaceTaylorModel(cylinder, pointSeries({0, 1e200, 1e200}), pointSeries({0}));
              }),
              "surface_taylor_numerical: Patch product overflow");

    const AnalyticSurface spline = bicubic();
    EXPECT_EQ(codeOf([&] {
                  nativeSurfaceTaylorModel(spline, Series{PatchInterval{0.4, 0.6}, {}, {}, {}, {}}, pointSeries({0.2}));
              }),
              "surface_taylor_knot: Taylor base interval crosses a native knot");
    EXPECT_EQ(codeOf([&] { nativeSurfaceTaylorModel(spline, pointSeries({0.5}), pointSeries({0.2})); }),
              "surface_taylor_knot: Singleton interior knot needs an explicit one-sided span");
    EXPECT_EQ(codeOf([&] { nativeSurfaceTaylorModel(spline, pointSeries({1.5}), pointSeries({0.2})); }),
              "surface_taylor_domain: Taylor base interval is outside the native surface domain");
    EXPECT_EQ(codeOf([&] { nativeSurfaceTaylorModel(spline, pointSeries({1}), pointSeries({0.2})); }), "no error");
    EXPECT_EQ(
        codeOf([&] {
            nativeSurfaceTaylorModel(spline, Series{PatchInterval{0.25, 0.5}, {}, {}, {}, {}}, pointSeries({0.2}));
        }),
        "no error");
    ControlNet tall(34);
    for (int i = 0; i < 34; ++i) tall[i] = {Point3(i, 0, 0), Point3(i, 1, 0)};
    const AnalyticSurface high =
        BSplineSurface(kId, 33, 1, tall, {0, 1}, {34, 34}, {0, 1}, {2, 2}, false, false, false, false);
    EXPECT_EQ(codeOf([&] { nativeSurfaceTaylorModel(high, pointSeries({0.5}), pointSeries({0.5})); }),
              "surface_taylor_degree: Native surface Taylor degree limit is 32");
    // The coefficients list is the model, x then y then z.
    const auto flat = surfaceTaylorCoefficients(cylinder, pointSeries({0, 1}), pointSeries({0}));
    EXPECT_EQ(flat[2].lo, m.x[2].lo);
    EXPECT_EQ(flat[6].hi, m.y[1].hi);
}

// --- error bounds on a known curve ---

// Two perpendicular cylinders of radii 2 and 1 (axes z and x): the branch
// over the thin cylinder's angle near u2 = 0.4 is a single graph.
struct CrossedPair {
    AnalyticSurface thick =
        CylindricalSurface(kId, AxisPlacement3(Point3(0, 0, 0), kZ, kX), 2, {{0, 2 * kPi}, {-3, 3}});
    AnalyticSurface thin = CylindricalSurface(kId, AxisPlacement3(Point3(0, 0, 0), kX, kY), 1, {{0, 2 * kPi}, {-3, 3}});
    double a = 0.3;
    double b = 0.5;

    // The true point at thin angle w: thin (x, cos w, sin w) with x² + cos² w = 4.
    test::Root rootAt(double w) const {
        const double x = std::sqrt(4 - std::cos(w) * std::cos(w));
        return {std::atan2(std::cos(w), x), std::sin(w), w, x};
    }
    SurfaceIntersectionChart chart() const {
        const test::Root lo = rootAt(0.25);
        const test::Root hi = rootAt(0.55);
        const auto around = [](double x, double y) {
            return PatchInterval{std::min(x, y) - 0.02, std::max(x, y) + 0.02};
        };
        return certifyGraphChart(thick, {around(lo[0], hi[0]), around(lo[1], hi[1])}, thin,
                                 {{0.25, 0.55}, around(lo[3], hi[3])}, 2);
    }
    Point3 pointAt(double w) const { return Point3(rootAt(w)[3], std::cos(w), std::sin(w)); }
    Vector3 velocityAt(double w) const {
        const double x = rootAt(w)[3];
        return Vector3(std::cos(w) * std::sin(w) / x, -std::sin(w), std::cos(w));
    }
};

// The cubic Hermite interpolant of the exact ends over [a, b].
SpaceCubic hermiteOf(const CrossedPair& p) {
    const double h = p.b - p.a;
    const Point3 P0 = p.pointAt(p.a);
    const Point3 P1 = p.pointAt(p.b);
    return {P0, P0 + p.velocityAt(p.a) * (h / 3), P1 - p.velocityAt(p.b) * (h / 3), P1};
}

template <std::size_t N>
Point3 bezier(const std::array<Point3, N>& c, double t) {
    std::array<Vector3, N> v{Vector3(0, 0, 0), Vector3(0, 0, 0), Vector3(0, 0, 0), Vector3(0, 0, 0)};
    for (std::size_t k = 0; k < N; ++k) v[k] = toVector(c[k]);
    for (std::size_t level = 1; level < N; ++level) {
        for (std::size_t k = 0; k + level < N; ++k) v[k] = (1 - t) * v[k] + t * v[k + 1];
    }
    return Point3(v[0].x(), v[0].y(), v[0].z());
}

ParameterCubic parameterHermite(double p0, double d0, double p1, double d1, double q0, double e0, double q1, double e1,
                                double h) {
    return {ParameterPoint2(p0, q0), ParameterPoint2(p0 + d0 * h / 3, q0 + e0 * h / 3),
            ParameterPoint2(p1 - d1 * h / 3, q1 - e1 * h / 3), ParameterPoint2(p1, q1)};
}

double deviation(const CrossedPair& p, const SpaceCubic& cubic, const ParameterCubic& onThick) {
    double worst = 0;
    for (int i = 0; i <= 64; ++i) {
        const double t = i / 64.0;
        const double w = p.a + t * (p.b - p.a);
        const Point3 fitted = bezier(cubic, t);
        worst = std::max(worst, test::distance(fitted, p.pointAt(w)));
        ParameterPoint2 q(0, 0);
        {
            double u = 0, v = 0;
            const double s = 1 - t;
            const double basis[4] = {s * s * s, 3 * s * s * t, 3 * s * t * t, t * t * t};
            for (int k = 0; k < 4; ++k) {
                u += basis[k] * onThick[k].u;
                v += basis[k] * onThick[k].v;
            }
            q = ParameterPoint2(u, v);
        }
        const auto onSurface = test::evaluateAt(p.thick, q.u, q.v);
        worst = std::max(worst, test::distance(fitted, onSurface->point));
    }
    return worst;
}

TEST(IntersectionErrorBounds, HermiteAndQuinticBoundsHoldTheTrueCurve) {
    const topology::GeometryRevisionScope revision(kNewestGeometryRevision);
    const CrossedPair p;
    const SurfaceIntersectionChart chart = p.chart();
    ASSERT_TRUE(chart.certified) << chart.reason;
    const double h = p.b - p.a;
    const SpaceCubic cubic = hermiteOf(p);
    const test::Root ra = p.rootAt(p.a);
    const test::Root rb = p.rootAt(p.b);
    // Parameter rates along the branch, by finite differences of the closed form.
    const auto rate = [&](double w, int k) { return (p.rootAt(w + 1e-6)[k] - p.rootAt(w - 1e-6)[k]) / 2e-6; };
    const ParameterCubic onThick =
        parameterHermite(ra[0], rate(p.a, 0), rb[0], rate(p.b, 0), ra[1], rate(p.a, 1), rb[1], rate(p.b, 1), h);
    const ParameterCubic onThin = parameterHermite(ra[2], 1, rb[2], 1, ra[3], rate(p.a, 3), rb[3], rate(p.b, 3), h);

    const double actual = deviation(p, cubic, onThick);
    const double hermite = hermiteErrorBound(p.thick, p.thin, chart, p.a, p.b, cubic, onThick, onThin);
    EXPECT_GE(hermite, actual);
    EXPECT_LT(hermite, 1e-3) << "a bound too loose to use";
    const double viaCubic = cubicErrorBound(p.thick, p.thin, chart, p.a, p.b, cubic, onThick, onThin);
    EXPECT_EQ(viaCubic, hermite);

    // A worse fit (the middle control points pushed off) must get a bound
    // that still holds it.
    SpaceCubic off = cubic;
    off[1] = off[1] + Vector3(0, 0.01, 0);
    const double offBound = cubicErrorBound(p.thick, p.thin, chart, p.a, p.b, off, onThick, onThin);
    EXPECT_GE(offBound, deviation(p, off, onThick));

    // The same cubic elevated to a quintic.
    const auto elevate = [](const auto& c3) {
        std::array<Vector3, 4> v{toVector(c3[0]), toVector(c3[1]), toVector(c3[2]), toVector(c3[3])};
        const Vector3 q1 = 0.6 * v[1] + 0.4 * v[0];
        const Vector3 q2 = 0.1 * v[0] + 0.6 * v[1] + 0.3 * v[2];
        const Vector3 q3 = 0.3 * v[1] + 0.6 * v[2] + 0.1 * v[3];
        const Vector3 q4 = 0.4 * v[3] + 0.6 * v[2];
        const auto pt = [](const Vector3& x) { return Point3(x.x(), x.y(), x.z()); };
        return SpaceQuintic{c3[0], pt(q1), pt(q2), pt(q3), pt(q4), c3[3]};
    };
    const auto elevate2 = [](const ParameterCubic& c) {
        const auto mix = [&](double a0, double a1, double a2, double a3) {
            return ParameterPoint2(a0 * c[0].u + a1 * c[1].u + a2 * c[2].u + a3 * c[3].u,
                                   a0 * c[0].v + a1 * c[1].v + a2 * c[2].v + a3 * c[3].v);
        };
        return ParameterQuintic{
            c[0], mix(0.4, 0.6, 0, 0), mix(0.1, 0.6, 0.3, 0), mix(0, 0.3, 0.6, 0.1), mix(0, 0, 0.6, 0.4), c[3]};
    };
    const double quintic =
        quinticErrorBound(p.thick, p.thin, chart, p.a, p.b, elevate(cubic), elevate2(onThick), elevate2(onThin));
    EXPECT_GE(quintic, actual);
    EXPECT_LT(quintic, 1e-3);

    // Bad ranges.
    EXPECT_THROW_TEXT(cubicErrorBound(p.thick, p.thin, chart, p.a, p.a, cubic, onThick, onThin), std::invalid_argument,
                      "Cubic error bound requires a positive interval");
    EXPECT_THROW_TEXT(hermiteErrorBound(p.thick, p.thin, chart, p.a, p.a, cubic, onThick, onThin), std::runtime_error,
                      "Hermite requires a positive range");
    EXPECT_THROW_TEXT(
        quinticErrorBound(p.thick, p.thin, chart, p.b, p.a, elevate(cubic), elevate2(onThick), elevate2(onThin)),
        std::runtime_error, "Quintic bound requires a positive range");
    // Outside the chart the refinement fails.
    EXPECT_THROW_TEXT(hermiteErrorBound(p.thick, p.thin, chart, 0.1, 0.2, cubic, onThick, onThin), std::runtime_error,
                      "Hermite graph refinement failed");
}

TEST(IntersectionErrorBounds, FallbackAndMemo) {
    const topology::GeometryRevisionScope revision(kNewestGeometryRevision);
    const CrossedPair p;
    const SurfaceIntersectionChart chart = p.chart();
    ASSERT_TRUE(chart.certified);
    const double h = p.b - p.a;
    const SpaceCubic cubic = hermiteOf(p);
    const test::Root ra = p.rootAt(p.a);
    const test::Root rb = p.rootAt(p.b);
    const ParameterCubic onThick = parameterHermite(ra[0], 0, rb[0], 0, ra[1], 0, rb[1], 0, h);
    // The mean value bound also holds the curve.
    CubicBoundContext context{{h, h}, {0.5, 0.5}, {}, h / 2};
    for (int c = 0; c < 3; ++c) {
        std::array<double, 4> b;
        for (int k = 0; k < 4; ++k) b[k] = c == 0 ? cubic[k].x() : c == 1 ? cubic[k].y() : cubic[k].z();
        context.space[c] = cubicScalarEnclosure(b, {h, h}, {0.5, 0.5});
    }
    const double alongThick = surfaceCubicDeviationBound(context, p.thick, onThick);
    EXPECT_GE(alongThick, deviation(p, cubic, onThick));

    // Memo: the same point twice gives the same intervals.
    beginGraphTaylorMemo();
    const CurveTaylorEnclosure first = graphPointTaylor(p.thick, p.thin, chart, 0.4);
    const CurveTaylorEnclosure second = graphPointTaylor(p.thick, p.thin, chart, 0.4);
    endGraphTaylorMemo();
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(first[i].lo, second[i].lo);
        EXPECT_EQ(first[i].hi, second[i].hi);
    }
    const Point3 truth = p.pointAt(0.4);
    EXPECT_LE(first[0].lo, truth.x());
    EXPECT_GE(first[0].hi, truth.x());
    EXPECT_NEAR((first[6].lo + first[6].hi) / 2, p.velocityAt(0.4).y(), 1e-9);
    const std::array<PatchInterval, 7> second2 = graphSecondOrder(p.thick, p.thin, chart, 0.4);
    EXPECT_LE(second2[5].lo, 0.0);  // u2 is the graph parameter: no curvature
    EXPECT_GE(second2[5].hi, 0.0);

    // Bernstein pieces: the cubic's fourth order is zero and its value over
    // [0, 1] holds the whole segment.
    const IntervalTaylorSeries t = cubicTaylor({0, 1, -1, 2}, {0, 1}, {1, 1});
    EXPECT_EQ(t[4].lo, 0.0);
    EXPECT_EQ(t[4].hi, 0.0);
    for (int i = 0; i <= 16; ++i) {
        const double x = i / 16.0;
        const double y = 3 * (1 - x) * (1 - x) * x - 3 * (1 - x) * x * x + 2 * x * x * x;
        EXPECT_LE(t[0].lo, y);
        EXPECT_GE(t[0].hi, y);
    }
    const IntervalTaylorSeries at0 = cubicTaylor({0, 1, -1, 2}, {0, 0}, {2, 2});
    EXPECT_NEAR(at0[1].lo, 1.5, 1e-12);  // 3·(1 − 0) / h
}

}  // namespace
}  // namespace morvi::geometry

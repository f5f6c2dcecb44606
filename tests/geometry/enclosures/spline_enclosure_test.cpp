// Enclosures of B-spline, rational B-spline and revolution surfaces and of
// revolution profiles, checked against the surfaces' own evaluators; the
// dispatcher, the knot-crossing mode and the initial intersection splits.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <stdexcept>
#include <string>

#include "geometry/enclosures/knot_crossing_mode.h"
#include "geometry/enclosures/profile_enclosure.h"
#include "geometry/enclosures/spline_surface_enclosure.h"
#include "geometry/enclosures/surface_enclosure.h"
#include "geometry/kernel/kernel_context.h"
#include "geometry/surfaces/analytic_surface.h"
#include "tests/geometry/enclosures/enclosure_sampling.h"
#include "tests/geometry/geometry_test_support.h"

namespace morvi::geometry {
namespace {

using test::enclosureHoldsSamples;

using test::kPi;

const SurfaceId kSplineId(1, 7);

template <typename Exception, typename F>
void expectThrowWithText(F&& f, const std::string& text) {
    try {
        f();
        ADD_FAILURE() << "expected \"" << text << "\"";
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()), text);
    }
}

ControlNet randomNet(std::size_t rows, std::size_t columns, double offset, unsigned seed) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> jitter(-1.5, 1.5);
    ControlNet net(rows);
    for (std::size_t i = 0; i < rows; ++i) {
        for (std::size_t j = 0; j < columns; ++j) {
            net[i].emplace_back(offset + 2.0 * i + jitter(rng), -offset + 3.0 * j + jitter(rng), jitter(rng) * 4);
        }
    }
    return net;
}

std::vector<std::vector<double>> randomWeights(std::size_t rows, std::size_t columns, unsigned seed) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> weight(0.2, 5.0);
    std::vector<std::vector<double>> w(rows, std::vector<double>(columns));
    for (auto& row : w) {
        for (double& x : row) x = weight(rng);
    }
    return w;
}

// Bicubic in u over knots 0, 1, 2.5, 3 (simple interior knots), quadratic in v
// over 0, 0.5, 1.
BSplineSurface multiSpanSurface(double offset) {
    return BSplineSurface(kSplineId, 3, 2, randomNet(6, 4, offset, 41), {0, 1, 2.5, 3}, {4, 1, 1, 4}, {0, 0.5, 1},
                          {3, 1, 3}, false, false, false, false);
}

RationalBSplineSurface multiSpanRational(double offset) {
    return RationalBSplineSurface(kSplineId, 3, 2, randomNet(6, 4, offset, 41), {0, 1, 2.5, 3}, {4, 1, 1, 4},
                                  {0, 0.5, 1}, {3, 1, 3}, randomWeights(6, 4, 9), false, false, false, false);
}

// Rectangles inside one span in each direction: whole spans, strips, small
// cells and points.
std::vector<PatchRectangle> oneSpanRectangles(const std::vector<double>& uValues, const std::vector<double>& vValues,
                                              int count, unsigned seed) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<PatchRectangle> out;
    for (int i = 0; i < count; ++i) {
        const std::size_t su = rng() % (uValues.size() - 1);
        const std::size_t sv = rng() % (vValues.size() - 1);
        const PatchRectangle span{{uValues[su], uValues[su + 1]}, {vValues[sv], vValues[sv + 1]}};
        out.push_back(test::sampleRectangles(span, 1 + i % 7, seed + i).back());
    }
    return out;
}

SurfaceDerivatives sampledDerivatives(const AnalyticSurface& s, double u, double v) {
    return std::visit(
        [&](const auto& kind) -> SurfaceDerivatives {
            using Kind = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<Kind, BSplineSurface> || std::is_same_v<Kind, RationalBSplineSurface>) {
                return kind.derivatives(u, v);
            } else if constexpr (std::is_same_v<Kind, PlanarSurface>) {
                const SurfaceEvaluation e = kind.evaluate(u, v);
                return {e.point, e.derivativeU, e.derivativeV};
            } else {
                const SurfaceEvaluation e = kind.evaluatePeriodic(u, v);
                return {e.point, e.derivativeU, e.derivativeV};
            }
        },
        s.value());
}

TEST(PatchSplineEnclosure, OneSpanEnclosuresOfSplineKindsAreSound) {
    struct Case {
        const char* name;
        AnalyticSurface surface;
        std::uint32_t revision;
        double scale;
    };
    const Case cases[] = {
        {"B-spline", multiSpanSurface(0.0), 1, 20.0},
        {"B-spline far from the origin", multiSpanSurface(1e4), 1, 1e4},
        {"rational, local origin", multiSpanRational(0.0), 1, 20.0},
        {"rational far away, local origin", multiSpanRational(1e4), 1, 1e4},
        {"rational without a revision", multiSpanRational(3.0), 0, 20.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        topology::GeometryRevisionScope scope(c.revision);
        for (const PatchRectangle& r : oneSpanRectangles({0, 1, 2.5, 3}, {0, 0.5, 1}, 60, 5)) {
            SCOPED_TRACE(testing::Message()
                         << "u [" << r.u.lo << ", " << r.u.hi << "] v [" << r.v.lo << ", " << r.v.hi << "]");
            const SurfaceEnclosure e = surfaceEnclosure(c.surface, r, true);
            ASSERT_TRUE(enclosureHoldsSamples(
                e, r, [&](double u, double v) { return sampledDerivatives(c.surface, u, v); }, c.scale, true, 80));
            const SurfaceEnclosure pointsOnly = surfaceEnclosure(c.surface, r, false);
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(pointsOnly.derivativeU[i].lo, 0.0);
                EXPECT_EQ(pointsOnly.derivativeV[i].hi, 0.0);
                EXPECT_EQ(pointsOnly.point[i].lo, e.point[i].lo);
            }
        }
    }
}

TEST(PatchSplineEnclosure, PointsStayInsideTheControlBoxAndPointRectanglesAreTight) {
    const BSplineSurface surface(kSplineId, 3, 3, randomNet(4, 4, 0.0, 3), {0, 1}, {4, 4}, {0, 1}, {4, 4}, false, false,
                                 false, false);
    const SurfaceEnclosure whole = splineSurfaceEnclosure(surface, {{0, 1}, {0, 1}}, true);
    for (int i = 0; i < 3; ++i) {
        double lo = 1e300, hi = -1e300;
        for (const auto& row : surface.controlNet()) {
            for (const Point3& p : row) {
                const double c[3] = {p.x(), p.y(), p.z()};
                lo = std::min(lo, c[i]);
                hi = std::max(hi, c[i]);
            }
        }
        EXPECT_GE(whole.point[i].lo, lo);
        EXPECT_LE(whole.point[i].hi, hi);
    }
    const SurfaceEnclosure point = splineSurfaceEnclosure(surface, {{0.3, 0.3}, {0.8, 0.8}}, true);
    const SurfaceDerivatives d = surface.derivatives(0.3, 0.8);
    const double c[3] = {d.point.x(), d.point.y(), d.point.z()};
    for (int i = 0; i < 3; ++i) {
        EXPECT_LT(point.point[i].hi - point.point[i].lo, 1e-12);
        EXPECT_TRUE(test::within(point.point[i], c[i], test::evaluatorSlack(10)));
    }
}

TEST(PatchSplineEnclosure, EqualWeightsMatchTheNonRationalEnclosure) {
    const ControlNet net = randomNet(6, 4, 0.0, 41);
    const BSplineSurface plain(kSplineId, 3, 2, net, {0, 1, 2.5, 3}, {4, 1, 1, 4}, {0, 0.5, 1}, {3, 1, 3}, false, false,
                               false, false);
    const RationalBSplineSurface rational(kSplineId, 3, 2, net, {0, 1, 2.5, 3}, {4, 1, 1, 4}, {0, 0.5, 1}, {3, 1, 3},
                                          std::vector<std::vector<double>>(6, std::vector<double>(4, 2.5)), false,
                                          false, false, false);
    const PatchRectangle r{{1.2, 2.0}, {0.1, 0.4}};
    const SurfaceEnclosure a = splineSurfaceEnclosure(plain, r, true);
    const SurfaceEnclosure b = rationalSurfaceEnclosure(rational, r, true);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(a.point[i].lo, b.point[i].lo, 1e-12);
        EXPECT_NEAR(a.point[i].hi, b.point[i].hi, 1e-12);
        EXPECT_NEAR(a.derivativeU[i].lo, b.derivativeU[i].lo, 1e-9);
        EXPECT_NEAR(a.derivativeV[i].hi, b.derivativeV[i].hi, 1e-9);
    }
}

TEST(PatchSplineEnclosure, KnotCrossingRectanglesNeedTheSplitForm) {
    const AnalyticSurface plain = multiSpanSurface(0.0);
    const AnalyticSurface rational = multiSpanRational(0.0);
    const PatchRectangle crossing{{0.5, 2.8}, {0.2, 0.9}};
    for (const AnalyticSurface* s : {&plain, &rational}) {
        expectThrowWithText<std::invalid_argument>([&] { (void)surfaceEnclosure(*s, crossing, true); },
                                                   "Patch crosses an interior knot");
        KnotCrossingModeScope mode(true);
        // Sound over the union of the pieces, and over the whole domain.
        for (const PatchRectangle& r : {crossing, PatchRectangle{{0, 3}, {0, 1}}}) {
            const SurfaceEnclosure e = surfaceEnclosure(*s, r, true);
            ASSERT_TRUE(enclosureHoldsSamples(
                e, r, [&](double u, double v) { return sampledDerivatives(*s, u, v); }, 20.0, true, 2000));
        }
    }
    EXPECT_FALSE(knotCrossingModeOn());

    // An interior knot of full multiplicity is a discontinuity the split refuses.
    const BSplineSurface broken(kSplineId, 2, 1, randomNet(6, 2, 0.0, 2), {0, 1, 2}, {3, 3, 3}, {0, 1}, {2, 2}, false,
                                false, false, false);
    expectThrowWithText<std::invalid_argument>(
        [&] {
            (void)splitSplineSurfaceEnclosure(broken, {{0.5, 1.5}, {0, 1}}, true);
        },
        "Patch crosses a discontinuous knot");
    EXPECT_NO_THROW((void)splitSplineSurfaceEnclosure(broken, {{1.0, 1.5}, {0, 1}}, true));
}

TEST(PatchSplineEnclosure, ModeScopesRaiseNeverLowerAndRestoreOnExceptions) {
    EXPECT_FALSE(enterKnotCrossingMode(false));
    EXPECT_FALSE(knotCrossingModeOn());
    const bool saved = enterKnotCrossingMode(true);
    EXPECT_TRUE(knotCrossingModeOn());
    EXPECT_TRUE(enterKnotCrossingMode(false));  // raising with false keeps it on
    EXPECT_TRUE(knotCrossingModeOn());
    restoreKnotCrossingMode(saved);
    EXPECT_FALSE(knotCrossingModeOn());
    try {
        KnotCrossingModeScope scope(true);
        throw std::runtime_error("leaving");
    } catch (const std::runtime_error&) {}
    EXPECT_FALSE(knotCrossingModeOn());
}

TEST(PatchSplineEnclosure, DegreeBudgetsAreCheckedBeforeArithmetic) {
    const BSplineSurface high(kSplineId, 33, 1, randomNet(34, 2, 0.0, 5), {0, 1}, {34, 34}, {0, 1}, {2, 2}, false,
                              false, false, false);
    expectThrowWithText<std::length_error>(
        [&] {
            (void)splineSurfaceEnclosure(high, {{0, 1}, {0, 1}}, false);
        },
        "Surface patch degree budget exceeded (maximum 32)");
    std::vector<ParameterPoint2> controls;
    for (int i = 0; i < 34; ++i) controls.emplace_back(1.0 + i * 0.1, i * 1.0);
    const ParameterBSplineCurve profile(33, controls, {0, 1}, {34, 34}, false, false);
    expectThrowWithText<std::length_error>(
        [&] {
            (void)profileEnclosure(profile, {0.0, 1.0});
        },
        "Profile degree budget exceeded (maximum 32)");
}

TEST(PatchSplineEnclosure, HeightsAboveAPlaneAreSound) {
    const BSplineSurface plain = multiSpanSurface(0.0);
    const RationalBSplineSurface rational = multiSpanRational(0.0);
    const Point3 origin(1.0, -2.0, 0.5);
    const double n[3] = {0.48, -0.6, 0.64};
    const PatchInterval direction[3] = {pointInterval(n[0]), pointInterval(n[1]), pointInterval(n[2])};
    for (const PatchRectangle& r : oneSpanRectangles({0, 1, 2.5, 3}, {0, 0.5, 1}, 40, 13)) {
        const PatchInterval hp = splineSurfaceHeight(plain, r, origin, direction);
        const PatchInterval hr = rationalSurfaceHeight(rational, r, origin, direction);
        std::mt19937_64 rng(1);
        std::uniform_real_distribution<double> unit(0, 1);
        for (int i = 0; i < 100; ++i) {
            const double u = r.u.lo + (r.u.hi - r.u.lo) * unit(rng);
            const double v = r.v.lo + (r.v.hi - r.v.lo) * unit(rng);
            const Vector3 dp = plain.derivatives(u, v).point - origin;
            const Vector3 dr = rational.derivatives(u, v).point - origin;
            const double slack = test::evaluatorSlack(20);
            ASSERT_TRUE(test::within(hp, dp.x() * n[0] + dp.y() * n[1] + dp.z() * n[2], slack));
            ASSERT_TRUE(test::within(hr, dr.x() * n[0] + dr.y() * n[1] + dr.z() * n[2], slack));
        }
    }
}

AxisPlacement3 axisPlacement() {
    return AxisPlacement3(Point3(2.0, 1.0, -3.0), Direction3(0.2, 0.1, 1.0), Direction3(1.0, 0.0, 0.0));
}

TEST(PatchSplineEnclosure, RevolutionSurfacesOfEveryProfileKindAreSound) {
    const double w = std::sqrt(0.5);
    struct Case {
        const char* name;
        ParametricCurve profile;
        ParameterDomain v;
    };
    const Case cases[] = {
        {"line", ParameterLine(ParameterPoint2(2.0, -1.0), ParameterVector2{0.5, 2.0}, {0.0, 3.0}), {0.0, 3.0}},
        {"circle",
         ParameterCircle(ParameterPoint2(6.0, 0.0), ParameterVector2{2.0, 0.0}, ParameterVector2{0.0, 2.0},
                         {0.0, 2 * kPi}),
         {0.0, 2 * kPi}},
        {"ellipse",
         ParameterEllipse(ParameterPoint2(5.0, 1.0), ParameterVector2{1.0, 1.0}, ParameterVector2{-2.0, 2.0},
                          {-1.0, 2.0}),
         {-1.0, 2.0}},
        {"B-spline",
         ParameterBSplineCurve(3,
                               {ParameterPoint2(1.0, 0.0), ParameterPoint2(3.0, 1.0), ParameterPoint2(2.0, 3.0),
                                ParameterPoint2(4.0, 4.0), ParameterPoint2(1.5, 6.0)},
                               {0.0, 0.4, 1.0}, {4, 1, 4}, false, false),
         {0.0, 1.0}},
        {"rational quarter circle touching the axis",
         ParameterRationalBSplineCurve(
             2, {ParameterPoint2(3.0, 0.0), ParameterPoint2(3.0, 3.0), ParameterPoint2(0.0, 3.0)}, {0.0, 1.0}, {3, 3},
             {1.0, w, 1.0}, false, false),
         {0.0, 1.0}},
    };
    KnotCrossingModeScope mode(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RevolutionSurface surface(kSplineId, axisPlacement(), c.profile, {{0.0, 2 * kPi}, c.v});
        const AnalyticSurface any = surface;
        for (const PatchRectangle& r : test::sampleRectangles({{0.0, 2 * kPi}, {c.v.lower, c.v.upper}}, 42, 3)) {
            SCOPED_TRACE(testing::Message()
                         << "u [" << r.u.lo << ", " << r.u.hi << "] v [" << r.v.lo << ", " << r.v.hi << "]");
            const SurfaceEnclosure e = surfaceEnclosure(any, r, true);
            ASSERT_TRUE(enclosureHoldsSamples(
                e, r, [&](double u, double v) { return sampledDerivatives(any, u, v); }, 20.0, true, 100));
        }
    }
}

TEST(PatchSplineEnclosure, SplineProfilesSplitOnlyInKnotCrossingMode) {
    const ParameterBSplineCurve simple(
        2, {ParameterPoint2(1.0, 0.0), ParameterPoint2(2.0, 1.0), ParameterPoint2(2.0, 2.0), ParameterPoint2(1.0, 3.0)},
        {0.0, 0.5, 1.0}, {3, 1, 3}, false, false);
    const ParameterBSplineCurve broken(
        2,
        {ParameterPoint2(1.0, 0.0), ParameterPoint2(2.0, 1.0), ParameterPoint2(2.0, 2.0), ParameterPoint2(3.0, 3.0),
         ParameterPoint2(2.0, 4.0), ParameterPoint2(1.0, 5.0)},
        {0.0, 0.5, 1.0}, {3, 3, 3}, false, false);
    const ParametricCurve simpleProfile = simple;
    const ParametricCurve brokenProfile = broken;
    EXPECT_NO_THROW((void)profileEnclosure(simpleProfile, {0.1, 0.5}));
    expectThrowWithText<std::invalid_argument>(
        [&] {
            (void)profileEnclosure(simpleProfile, {0.1, 0.9});
        },
        "Patch crosses an interior knot");
    KnotCrossingModeScope mode(true);
    const ProfileEnclosure split = profileEnclosure(simpleProfile, {0.1, 0.9});
    for (int i = 0; i <= 100; ++i) {
        const ParameterCurveEvaluation e = simple.evaluate(0.1 + 0.8 * i / 100);
        const double slack = test::evaluatorSlack(4);
        EXPECT_TRUE(test::within(split.radius, e.point.u, slack));
        EXPECT_TRUE(test::within(split.height, e.point.v, slack));
        EXPECT_TRUE(test::within(split.dradius, e.derivative.u, slack));
        EXPECT_TRUE(test::within(split.dheight, e.derivative.v, slack));
    }
    expectThrowWithText<std::invalid_argument>(
        [&] {
            (void)profileEnclosure(brokenProfile, {0.1, 0.9});
        },
        "Patch crosses a discontinuous profile knot");

    // 63 interior knot values give 64 pieces; 64 are one too many.
    auto manyKnots = [](int interior) {
        std::vector<double> values{0.0};
        std::vector<std::uint32_t> multiplicities{2};
        std::vector<ParameterPoint2> controls;
        for (int i = 1; i <= interior; ++i) {
            values.push_back(static_cast<double>(i) / (interior + 1));
            multiplicities.push_back(1);
        }
        values.push_back(1.0);
        multiplicities.push_back(2);
        for (int i = 0; i < interior + 2; ++i) controls.emplace_back(2.0 + 0.1 * (i % 3), i * 0.5);
        return ParametricCurve(ParameterBSplineCurve(1, controls, values, multiplicities, false, false));
    };
    EXPECT_NO_THROW((void)profileEnclosure(manyKnots(63), {0.0, 1.0}));
    expectThrowWithText<std::length_error>(
        [&] {
            (void)profileEnclosure(manyKnots(64), {0.0, 1.0});
        },
        "Knot-span budget exceeded");
}

TEST(PatchSplineEnclosure, InitialIntersectionSplits) {
    const BSplineSurface surface = multiSpanSurface(0.0);
    const auto patches = splineIntersectionPatches(surface, {{0.5, 3.0}, {0.0, 1.0}}, 64);
    // u cut at 1 and 2.5, v at 0.5: u outer, v inner, increasing.
    ASSERT_EQ(patches.size(), 6u);
    const double uStarts[] = {0.5, 0.5, 1.0, 1.0, 2.5, 2.5};
    const double vStarts[] = {0.0, 0.5, 0.0, 0.5, 0.0, 0.5};
    for (std::size_t i = 0; i < patches.size(); ++i) {
        EXPECT_EQ(patches[i].u.lo, uStarts[i]);
        EXPECT_EQ(patches[i].v.lo, vStarts[i]);
    }
    EXPECT_EQ(patches.back().u.hi, 3.0);
    // Budget 5: 5 / 2 = 2 < 3 u pieces.
    expectThrowWithText<std::length_error>(
        [&] {
            (void)splineIntersectionPatches(surface, {{0.5, 3.0}, {0.0, 1.0}}, 5);
        },
        "Patch budget exceeded");
    expectThrowWithText<std::length_error>(
        [&] {
            (void)splineIntersectionPatches(surface, {{0.5, 3.0}, {0.0, 1.0}}, 2);
        },
        "Knot-span budget exceeded");
    expectThrowWithText<std::invalid_argument>(
        [&] {
            (void)splineIntersectionPatches(surface, {{-0.5, 3.0}, {0.0, 1.0}}, 64);
        },
        "Intersection rectangle is outside surface domain");

    const RevolutionSurface revolution(
        kSplineId, axisPlacement(),
        ParameterBSplineCurve(
            2, {ParameterPoint2(1, 0), ParameterPoint2(2, 1), ParameterPoint2(2, 2), ParameterPoint2(1, 3)},
            {0.0, 0.5, 1.0}, {3, 1, 3}, false, false),
        {{0.0, kPi}, {0.0, 1.0}});
    const auto bands = revolutionIntersectionPatches(revolution, {{0.2, 1.0}, {0.0, 1.0}}, 64);
    ASSERT_EQ(bands.size(), 2u);
    EXPECT_EQ(bands[0].u.lo, 0.2);
    EXPECT_EQ(bands[1].u.hi, 1.0);
    EXPECT_EQ(bands[0].v.hi, 0.5);
    EXPECT_EQ(revolutionProfileKnots(revolution).size(), 7u);
    const RevolutionSurface lineRevolution(kSplineId, axisPlacement(),
                                           ParameterLine(ParameterPoint2(1, 0), ParameterVector2{0, 1}, {0, 2}),
                                           {{0, kPi}, {0, 2}});
    EXPECT_TRUE(revolutionProfileKnots(lineRevolution).empty());
    EXPECT_EQ(revolutionIntersectionPatches(lineRevolution, {{0, 1}, {0, 2}}, 64).size(), 1u);
}

}  // namespace
}  // namespace morvi::geometry

#include "geometry/surfaces/bspline_surface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <vector>

#include "geometry/surfaces/analytic_surface.h"
#include "tests/geometry/geometry_test_support.h"
#include "tests/geometry/splines/spline_test_nets.h"

namespace morvi::geometry {
namespace {

using test::expectNear;
const SurfaceId bsplineId(3, 1);

// A Bezier curve by repeated linear interpolation.
Point3 deCasteljau(std::vector<Point3> points, double t) {
    for (std::size_t level = points.size() - 1; level > 0; --level) {
        for (std::size_t i = 0; i < level; ++i) points[i] = points[i] + (points[i + 1] - points[i]) * t;
    }
    return points[0];
}

Point3 bezierPatch(const ControlNet& net, double u, double v) {
    std::vector<Point3> columnPoints;
    for (const auto& row : net) columnPoints.push_back(deCasteljau(row, v));
    return deCasteljau(columnPoints, u);
}

BSplineSurface multiSpanSurface() {
    // Cubic along u over 0, 0.4, 1, 2.5 with a double knot at 1; quadratic along v.
    return BSplineSurface(bsplineId, 3, 2, test::wavyNet(7, 5), {0, 0.4, 1, 2.5}, {4, 1, 2, 4}, {-1, 0, 0.5, 2},
                          {3, 1, 1, 3}, false, false, false, false);
}

TEST(BSplineSurfaceTest, BilinearAndBezierPatchesMatchIndependentFormulas) {
    const ControlNet quad{{Point3(0, 0, 0), Point3(0, 2, 1)}, {Point3(3, 0, 2), Point3(4, 5, -1)}};
    const BSplineSurface bilinear(bsplineId, 1, 1, quad, {0, 1}, {2, 2}, {0, 1}, {2, 2}, false, false, false, false);
    const ControlNet bezierNet = test::wavyNet(4, 3);
    const BSplineSurface bezier(bsplineId, 3, 2, bezierNet, {0, 1}, {4, 4}, {0, 1}, {3, 3}, false, false, false, false);
    for (double u : {0.0, 0.25, 0.6, 1.0}) {
        for (double v : {0.0, 0.1, 0.5, 1.0}) {
            const Point3 p = bilinear.derivatives(u, v).point;
            const Point3 expected = Point3(0, 0, 0) + toVector(quad[0][0]) * ((1 - u) * (1 - v)) +
                                    toVector(quad[0][1]) * ((1 - u) * v) + toVector(quad[1][0]) * (u * (1 - v)) +
                                    toVector(quad[1][1]) * (u * v);
            expectNear(p, expected.x(), expected.y(), expected.z(), 1e-14);
            const Point3 b = bezierPatch(bezierNet, u, v);
            expectNear(bezier.derivatives(u, v).point, b.x(), b.y(), b.z(), 1e-13);
        }
    }
    // Clamped ends reproduce the corner control points exactly.
    EXPECT_EQ(bezier.derivatives(1, 1).point, bezierNet[3][2]);
    EXPECT_EQ(bezier.derivatives(0, 0).point, bezierNet[0][0]);
}

TEST(BSplineSurfaceTest, MultiSpanPointsMatchTheDefiningRecursion) {
    const BSplineSurface surface = multiSpanSurface();
    const ControlNet& net = surface.controlNet();
    for (double u : {0.05, 0.4, 0.7, 1.0, 1.3, 2.4}) {
        for (double v : {-0.9, 0.0, 0.3, 1.7}) {
            double x = 0, y = 0, z = 0;
            for (std::size_t i = 0; i < net.size(); ++i) {
                const double bu = test::recursiveBasis(surface.knotsU(), i, 3, u);
                for (std::size_t j = 0; j < net[i].size(); ++j) {
                    const double b = bu * test::recursiveBasis(surface.knotsV(), j, 2, v);
                    x += b * net[i][j].x();
                    y += b * net[i][j].y();
                    z += b * net[i][j].z();
                }
            }
            expectNear(surface.derivatives(u, v).point, x, y, z, 1e-13);
        }
    }
    EXPECT_EQ(surface.domain().u, (ParameterDomain{0, 2.5}));
    EXPECT_EQ(surface.domain().v, (ParameterDomain{-1, 2}));
}

TEST(BSplineSurfaceTest, DerivativesMatchFiniteDifferencesAndNormalIsTheirCross) {
    const BSplineSurface surface = multiSpanSurface();
    const double h = 1e-6;
    for (double u : {0.1, 0.7, 1.6, 2.2}) {
        for (double v : {-0.6, 0.2, 1.1}) {
            const SurfaceEvaluation e = surface.evaluate(u, v);
            const Vector3 du = (surface.derivatives(u + h, v).point - surface.derivatives(u - h, v).point) / (2 * h);
            const Vector3 dv = (surface.derivatives(u, v + h).point - surface.derivatives(u, v - h).point) / (2 * h);
            EXPECT_LT((du - e.derivativeU).length(), 1e-7 * std::max(1.0, du.length()));
            EXPECT_LT((dv - e.derivativeV).length(), 1e-7 * std::max(1.0, dv.length()));
            const Direction3 expected(cross(e.derivativeU, e.derivativeV));
            EXPECT_NEAR(dot(expected, e.normal), 1.0, 1e-14);
            EXPECT_NEAR(dot(expected, surface.normalAt(e.point)), 1.0, 1e-6);
        }
    }
}

TEST(BSplineSurfaceTest, DerivativesAreTheThreeNetEvaluations) {
    // The shared-basis evaluation must give exactly the sums of evaluating
    // each net on its own knots.
    const BSplineSurface surface = multiSpanSurface();
    const auto& nets = *surface.nets();
    for (double u : {0.0, 0.4, 0.99, 1.0, 2.5}) {
        for (double v : {-1.0, 0.0, 0.25, 2.0}) {
            const SurfaceDerivatives d = surface.derivatives(u, v);
            EXPECT_EQ(d.point, evaluateSurfaceNet(surface.controlNet(), 3, 2, surface.knotsU(), surface.knotsV(),
                                                  surface.domain(), u, v));
            EXPECT_EQ(toVector(evaluateSurfaceNet(nets.derivativeNetU, 2, 2, nets.derivativeKnotsU, surface.knotsV(),
                                                  surface.domain(), u, v)),
                      d.derivativeU);
            EXPECT_EQ(toVector(evaluateSurfaceNet(nets.derivativeNetV, 3, 1, surface.knotsU(), nets.derivativeKnotsV,
                                                  surface.domain(), u, v)),
                      d.derivativeV);
        }
    }
}

TEST(BSplineSurfaceTest, UpperEndUsesTheLastSpan) {
    const BSplineSurface surface = multiSpanSurface();
    const auto& net = surface.controlNet();
    expectNear(surface.derivatives(2.5, 2).point, net[6][4].x(), net[6][4].y(), net[6][4].z(), 0);
    EXPECT_THROW_TEXT(surface.derivatives(std::nextafter(2.5, 3.0), 0), std::out_of_range,
                      "Surface parameters are outside their domains");
    EXPECT_THROW_TEXT(surface.derivatives(0, std::nan("")), std::out_of_range,
                      "Surface parameters are outside their domains");
    EXPECT_THROW_TEXT(surface.evaluate(-INFINITY, 0), std::out_of_range,
                      "Surface parameters are outside their domains");
}

TEST(BSplineSurfaceTest, ConstructionRefusalsInOrder) {
    const ControlNet net = test::wavyNet(4, 4);
    ControlNet ragged = net;
    ragged[2].pop_back();
    ControlNet overflowing = net;
    overflowing[1][1] = Point3(1e308, 0, 0);
    overflowing[0][1] = Point3(-1e308, 0, 0);
    struct Case {
        std::function<void()> build;
        const char* message;
    };
    const std::vector<double> k01{0, 1};
    const std::vector<std::uint32_t> m44{4, 4};
    const Case cases[] = {
        {[&] { (void)BSplineSurface(SurfaceId(0, 1), 3, 3, net, k01, m44, k01, m44, false, false, false, false); },
         "Surface ID must be valid"},
        {[&] {
             (void)BSplineSurface(bsplineId, 0, 3, net, k01, {1, 1}, k01, m44, false, false, false, false);
         },
         "B-spline surface degrees must be positive and below control counts"},
        {[&] {
             (void)BSplineSurface(bsplineId, 4, 3, net, k01, {5, 5}, k01, m44, false, false, false, false);
         },
         "B-spline surface degrees must be positive and below control counts"},
        {[&] { (void)BSplineSurface(bsplineId, 3, 3, ControlNet{}, k01, m44, k01, m44, false, false, false, false); },
         "B-spline surface degrees must be positive and below control counts"},
        {[&] {
             (void)BSplineSurface(bsplineId, 3, 4, net, k01, m44, k01, {5, 5}, false, false, false, false);
         },
         "B-spline surface control net must be rectangular"},
        {[&] { (void)BSplineSurface(bsplineId, 3, 3, ragged, k01, m44, k01, m44, false, false, false, false); },
         "B-spline surface control net must be rectangular"},
        {[&] {
             (void)BSplineSurface(bsplineId, 3, 3, net, k01, {4, 0}, k01, m44, false, false, false, false);
         },
         "B-spline surface multiplicity exceeds its degree limit"},
        {[&] {
             (void)BSplineSurface(bsplineId, 3, 3, net, k01, m44, {0, 0.5, 1}, {4, 5, 4}, false, false, false, false);
         },
         "B-spline surface multiplicity exceeds its degree limit"},
        {[&] {
             (void)BSplineSurface(bsplineId, 3, 3, net, k01, m44, {0, 0.5}, m44, true, false, false, false);
         },
         "Closed B-spline surface boundaries must coincide"},
        {[&] { (void)BSplineSurface(bsplineId, 3, 3, net, k01, m44, k01, m44, false, false, true, false); },
         "Periodic surface directions must also be closed"},
        {[&] { (void)BSplineSurface(bsplineId, 3, 3, net, k01, m44, k01, m44, false, false, false, true); },
         "Periodic surface directions must also be closed"},
        {[&] { (void)BSplineSurface(bsplineId, 3, 3, overflowing, k01, m44, k01, m44, false, false, false, false); },
         "Geometry coordinates must be finite"},
    };
    for (const Case& c : cases) EXPECT_THROW_TEXT(c.build(), std::invalid_argument, c.message);
}

TEST(BSplineSurfaceTest, ClosedBoundariesAcceptExactlyTheTolerance) {
    // Rows 0 and 2 differ by d along x; the middle row carries the coordinate
    // that sets the scale so that 1e-12 x scale is exactly d.
    const double d = std::ldexp(1.0, -39);
    double scale = d / 1e-12;
    for (int step = 0; step < 8 && 1e-12 * scale != d; ++step)
        scale = std::nextafter(scale, 1e-12 * scale < d ? 10.0 : 0.0);
    ASSERT_EQ(1e-12 * scale, d);
    auto net = [&](double offset) {
        return ControlNet{{Point3(0, 0, 0), Point3(0, 1, 0)},
                          {Point3(0.5, 0, scale), Point3(0.5, 1, 0)},
                          {Point3(offset, 0, 0), Point3(offset, 1, 0)}};
    };
    EXPECT_NO_THROW(BSplineSurface(bsplineId, 2, 1, net(d), {0, 1}, {3, 3}, {0, 1}, {2, 2}, true, false, true, false));
    EXPECT_THROW_TEXT(BSplineSurface(bsplineId, 2, 1, net(std::nextafter(d, 1.0)), {0, 1}, {3, 3}, {0, 1}, {2, 2}, true,
                                     false, false, false),
                      std::invalid_argument, "Closed B-spline surface boundaries must coincide");
    // Coinciding boundaries without the flag are simply an open surface.
    EXPECT_NO_THROW(
        BSplineSurface(bsplineId, 2, 1, net(0), {0, 1}, {3, 3}, {0, 1}, {2, 2}, false, false, false, false));
}

TEST(BSplineSurfaceTest, FullMultiplicityKnotGivesZeroDerivativeRows) {
    // Degree 2 along u with an interior knot of multiplicity 3: a break.
    const BSplineSurface surface(bsplineId, 2, 1, test::wavyNet(6, 2), {0, 1, 2}, {3, 3, 3}, {0, 1}, {2, 2}, false,
                                 false, false, false);
    const auto& derivativeRows = surface.nets()->derivativeNetU;
    ASSERT_EQ(derivativeRows.size(), 5U);
    for (const Point3& p : derivativeRows[2]) EXPECT_EQ(p, Point3(0, 0, 0));
    EXPECT_EQ(surface.nets()->derivativeKnotsU.size(), 6U + 2 - 1);
    EXPECT_EQ(surface.nets()->derivativeNetV.size(), 6U);
    EXPECT_EQ(surface.nets()->derivativeNetV[0].size(), 1U);
    EXPECT_NO_THROW((void)surface.evaluate(1.0, 0.5));
}

TEST(BSplineSurfaceTest, PoleHasDerivativesButNoNormal) {
    ControlNet net = test::wavyNet(4, 4);
    for (Point3& p : net[0]) p = Point3(1, 2, 3);
    const BSplineSurface surface(bsplineId, 3, 3, net, {0, 1}, {4, 4}, {0, 1}, {4, 4}, false, false, false, false);
    EXPECT_THROW_TEXT(surface.evaluate(0, 0.5), std::runtime_error,
                      "B-spline surface derivative singularity has no normal");
    const SurfaceDerivatives d = surface.derivatives(0, 0.5);
    EXPECT_EQ(d.derivativeV.length(), 0.0);
    EXPECT_GT(d.derivativeU.length(), 0.0);
}

TEST(BSplineSurfaceTest, HighDegreeSurfaceEvaluatesThroughTheHeapBuffer) {
    // Degree 17 along u: the basis leaves its inline buffer but the result
    // still matches the defining recursion.
    const test::CompactKnots u = test::clampedUniformKnots(20, 17);
    const BSplineSurface surface(bsplineId, 17, 1, test::wavyNet(20, 2), u.values, u.multiplicities, {0, 1}, {2, 2},
                                 false, false, false, false);
    const double s = 0.37;
    double x = 0;
    for (std::size_t i = 0; i < 20; ++i) {
        const double b = test::recursiveBasis(surface.knotsU(), i, 17, s);
        x += b * (surface.controlNet()[i][0].x() * 0.5 + surface.controlNet()[i][1].x() * 0.5);
    }
    EXPECT_NEAR(surface.derivatives(s, 0.5).point.x(), x, 1e-12);
}

TEST(BSplineSurfaceTest, CopiesShareTheirDerivativeNets) {
    const BSplineSurface surface = multiSpanSurface();
    const AnalyticSurface held = surface;
    const AnalyticSurface renamed = held.withId(SurfaceId(8, 8));
    const auto& copy = std::get<BSplineSurface>(renamed.value());
    EXPECT_EQ(copy.id(), SurfaceId(8, 8));
    EXPECT_EQ(copy.nets().get(), surface.nets().get());
    EXPECT_EQ(renamed.kind(), SurfaceKind::bspline);
    EXPECT_THROW_TEXT(surface.withId(SurfaceId(0, 0)), std::invalid_argument, "Surface identity must be valid");
}

}  // namespace
}  // namespace morvi::geometry

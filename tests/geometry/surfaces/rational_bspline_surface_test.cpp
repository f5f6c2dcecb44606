#include "geometry/surfaces/rational_bspline_surface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "geometry/surfaces/analytic_surface.h"
#include "tests/geometry/geometry_test_support.h"
#include "tests/geometry/splines/spline_test_nets.h"

namespace morvi::geometry {
namespace {

const SurfaceId rationalId(4, 1);
using Weights = std::vector<std::vector<double>>;

RationalBSplineSurface rationalOf(const Weights& weights, ControlNet net = test::wavyNet(5, 4)) {
    return RationalBSplineSurface(rationalId, 2, 2, std::move(net), {0, 0.5, 1}, {3, 2, 3}, {0, 1, 3}, {3, 1, 3},
                                  weights, false, false, false, false);
}

Weights uniformWeights(double w) { return Weights(5, std::vector<double>(4, w)); }

Weights variedWeights(double factor) {
    Weights w = uniformWeights(factor);
    for (std::size_t i = 0; i < 5; ++i)
        for (std::size_t j = 0; j < 4; ++j) w[i][j] = factor * (0.5 + 0.3 * static_cast<double>((i * 3 + j) % 5));
    return w;
}

TEST(RationalBSplineSurfaceTest, EqualWeightsReproduceTheNonRationalSurface) {
    const RationalBSplineSurface rational = rationalOf(uniformWeights(3.7));
    const BSplineSurface& plain = rational.base();
    for (double u : {0.0, 0.2, 0.5, 0.8, 1.0}) {
        for (double v : {0.0, 0.7, 1.0, 2.2, 3.0}) {
            const SurfaceDerivatives a = plain.derivatives(u, v);
            const SurfaceDerivatives b = rational.derivatives(u, v);
            EXPECT_LT((a.point - b.point).length(), 1e-13);
            EXPECT_LT((a.derivativeU - b.derivativeU).length(), 1e-12);
            EXPECT_LT((a.derivativeV - b.derivativeV).length(), 1e-12);
        }
    }
}

TEST(RationalBSplineSurfaceTest, PowerOfTwoWeightScalingChangesNothing) {
    const RationalBSplineSurface a = rationalOf(variedWeights(1.0));
    const RationalBSplineSurface b = rationalOf(variedWeights(1024.0));
    const RationalBSplineSurface c = rationalOf(variedWeights(3.3));
    for (double u : {0.1, 0.6}) {
        for (double v : {0.4, 2.5}) {
            const SurfaceDerivatives da = a.derivatives(u, v);
            const SurfaceDerivatives db = b.derivatives(u, v);
            EXPECT_EQ(da.point, db.point);
            EXPECT_EQ(da.derivativeU, db.derivativeU);
            EXPECT_LT((c.derivatives(u, v).point - da.point).length(), 1e-13);
        }
    }
}

TEST(RationalBSplineSurfaceTest, DerivativesMatchFiniteDifferences) {
    const RationalBSplineSurface surface = rationalOf(variedWeights(2.0));
    const double h = 1e-6;
    for (double u : {0.1, 0.45, 0.7}) {
        for (double v : {0.3, 1.5, 2.8}) {
            const SurfaceEvaluation e = surface.evaluate(u, v);
            const Vector3 du = (surface.derivatives(u + h, v).point - surface.derivatives(u - h, v).point) / (2 * h);
            const Vector3 dv = (surface.derivatives(u, v + h).point - surface.derivatives(u, v - h).point) / (2 * h);
            EXPECT_LT((du - e.derivativeU).length(), 1e-7 * std::max(1.0, du.length()));
            EXPECT_LT((dv - e.derivativeV).length(), 1e-7 * std::max(1.0, dv.length()));
            EXPECT_NEAR(dot(Direction3(cross(e.derivativeU, e.derivativeV)), e.normal), 1.0, 1e-14);
        }
    }
}

TEST(RationalBSplineSurfaceTest, DerivativesFollowTheHomogeneousNetEvaluations) {
    const RationalBSplineSurface surface = rationalOf(variedWeights(2.0));
    const auto& nets = *surface.rationalNets();
    for (double u : {0.0, 0.5, 0.8, 1.0}) {
        for (double v : {0.0, 1.0, 2.9, 3.0}) {
            const HomogeneousPoint a = evaluateHomogeneousSurfaceNet(nets.homogeneousNet, 2, 2, surface.knotsU(),
                                                                     surface.knotsV(), surface.domain(), u, v);
            const HomogeneousPoint au = evaluateHomogeneousSurfaceNet(nets.derivativeNetU, 1, 2, nets.derivativeKnotsU,
                                                                      surface.knotsV(), surface.domain(), u, v);
            const SurfaceDerivatives d = surface.derivatives(u, v);
            EXPECT_EQ(d.point, Point3(a.x * (1 / a.w), a.y * (1 / a.w), a.z * (1 / a.w)));
            const double inverseSquared = 1 / (a.w * a.w);
            EXPECT_EQ(d.derivativeU.x(), (au.x * a.w - a.x * au.w) * inverseSquared);
        }
    }
}

TEST(RationalBSplineSurfaceTest, QuarterCylinderIsExact) {
    // A quadratic arc of radius 2 swept along z.
    const double w = std::sqrt(0.5);
    const ControlNet net{
        {Point3(2, 0, 0), Point3(2, 0, 5)}, {Point3(2, 2, 0), Point3(2, 2, 5)}, {Point3(0, 2, 0), Point3(0, 2, 5)}};
    const RationalBSplineSurface cylinder(rationalId, 2, 1, net, {0, 1}, {3, 3}, {0, 1}, {2, 2},
                                          {{1, 1}, {w, w}, {1, 1}}, false, false, false, false);
    for (double u : {0.0, 0.3, 0.5, 1.0}) {
        for (double v : {0.0, 0.4, 1.0}) {
            const SurfaceEvaluation e = cylinder.evaluate(u, v);
            EXPECT_NEAR(std::hypot(e.point.x(), e.point.y()), 2.0, 1e-14);
            EXPECT_NEAR(e.point.z(), 5 * v, 1e-14);
            // Normal toward -radial for this orientation (u runs counter-clockwise, v up).
            EXPECT_NEAR(std::fabs(e.normal.x() * e.point.x() + e.normal.y() * e.point.y()), 2.0, 1e-13);
            // The normal found from the point alone is the one at its parameters.
            EXPECT_NEAR(dot(e.normal, cylinder.normalAt(e.point)), 1.0, 1e-9);
        }
    }
}

TEST(RationalBSplineSurfaceTest, WeightRefusals) {
    Weights shortRow = uniformWeights(1);
    shortRow[3].pop_back();
    Weights missingRow = uniformWeights(1);
    missingRow.pop_back();
    struct Case {
        Weights weights;
        const char* message;
    };
    const Case cases[] = {
        {shortRow, "Rational B-spline surface weight net must match its control net"},
        {missingRow, "Rational B-spline surface weight net must match its control net"},
        {[] {
             Weights w = uniformWeights(1);
             w[2][2] = 0;
             return w;
         }(),
         "Rational B-spline surface weights must be finite and strictly positive"},
        {[] {
             Weights w = uniformWeights(1);
             w[0][1] = -1;
             return w;
         }(),
         "Rational B-spline surface weights must be finite and strictly positive"},
        {[] {
             Weights w = uniformWeights(1);
             w[4][3] = INFINITY;
             return w;
         }(),
         "Rational B-spline surface weights must be finite and strictly positive"},
        {[] {
             Weights w = uniformWeights(1);
             w[1][0] = std::nan("");
             return w;
         }(),
         "Rational B-spline surface weights must be finite and strictly positive"},
    };
    for (const Case& c : cases) EXPECT_THROW_TEXT(rationalOf(c.weights), std::invalid_argument, c.message);
}

TEST(RationalBSplineSurfaceTest, DenominatorBreakdowns) {
    // Tiny weights everywhere but one interior control point: the clamped
    // corner sees only the tiny ones.
    Weights lopsided = uniformWeights(1e-300);
    lopsided[2][1] = 1e10;
    const RationalBSplineSurface surface = rationalOf(lopsided);
    EXPECT_THROW_TEXT(surface.derivatives(0, 0), std::runtime_error,
                      "Rational B-spline surface denominator is not safely positive");
    EXPECT_NO_THROW((void)surface.derivatives(0.5, 1.0));

    // A denominator above 2^-1012 whose square underflows.
    Weights underflowing = uniformWeights(std::ldexp(1.0, -1000));
    underflowing[2][1] = 1.0;
    const RationalBSplineSurface fragile = rationalOf(underflowing);
    EXPECT_THROW_TEXT(fragile.derivatives(0, 0), std::invalid_argument, "Vector divisor must be finite and non-zero");
}

TEST(RationalBSplineSurfaceTest, ClosureIgnoresWeightsAndCopiesShareNets) {
    // Rows 0 and 2 coincide: closed along u whatever the weights.
    const ControlNet net{
        {Point3(0, 0, 0), Point3(0, 1, 0)}, {Point3(1, 0, 1), Point3(1, 1, 1)}, {Point3(0, 0, 0), Point3(0, 1, 0)}};
    const RationalBSplineSurface closed(rationalId, 2, 1, net, {0, 1}, {3, 3}, {0, 1}, {2, 2},
                                        {{1, 5}, {2, 2}, {9, 0.1}}, true, false, true, false);
    const AnalyticSurface held = closed;
    EXPECT_EQ(held.kind(), SurfaceKind::rationalBSpline);
    const AnalyticSurface renamed = held.withId(SurfaceId(6, 6));
    const auto& copy = std::get<RationalBSplineSurface>(renamed.value());
    EXPECT_EQ(copy.id(), SurfaceId(6, 6));
    EXPECT_EQ(copy.rationalNets().get(), closed.rationalNets().get());
    EXPECT_EQ(copy.base().nets().get(), closed.base().nets().get());
    EXPECT_THROW_TEXT(closed.derivatives(1.5, 0), std::out_of_range, "Surface parameters are outside their domains");
}

}  // namespace
}  // namespace morvi::geometry

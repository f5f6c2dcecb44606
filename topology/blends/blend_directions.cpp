#include "topology/blends/blend_directions.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <variant>
#include <vector>

#include "geometry/curves/analytic_curve.h"
#include "geometry/primitives/two_pi.h"
#include "geometry/surfaces/analytic_surface.h"
#include "geometry/surfaces/surface_axis_functions.h"
#include "topology/blends/blend_failure.h"

namespace morvi::topology::edge_blend_detail {

namespace {

using geometry::Point3;
using geometry::Vector3;

constexpr int curveSampleIntervals = 256;
constexpr int curveNewtonSteps = 50;

// The eccentric angle of p on an ellipse with these semi-axes.
double ellipseAngleOf(const geometry::AxisPlacement3& placement, const Point3& p, double scaleX, double scaleY) {
    const Vector3 d = p - placement.origin();
    return std::atan2(geometry::dot(d, placement.yDirection().vector()) / scaleY,
                      geometry::dot(d, placement.xDirection().vector()) / scaleX);
}

double nearestSplineParameter(const geometry::BSplineCurve& curve, const Point3& p,
                              std::span<const Point3> samples) {
    const geometry::ParameterDomain domain = curve.domain();
    auto sampleParameter = [&](int i) {
        return domain.lower + (domain.upper - domain.lower) * (static_cast<double>(i) / curveSampleIntervals);
    };
    std::vector<Point3> evaluated;
    if (samples.empty()) {
        evaluated.reserve(curveSampleIntervals + 1);
        for (int i = 0; i <= curveSampleIntervals; ++i) evaluated.push_back(curve.evaluate(sampleParameter(i)).point);
        samples = evaluated;
    }
    std::size_t best = 0;
    double bestDistance = (samples[0] - p).length();
    for (std::size_t i = 1; i < samples.size(); ++i) {
        const double d = (samples[i] - p).length();
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    double t = sampleParameter(static_cast<int>(best));
    for (int step = 0; step < curveNewtonSteps; ++step) {
        const geometry::CurveEvaluation c = curve.evaluate(t);
        const double speed = geometry::dot(c.derivative, c.derivative);
        if (!(speed > 1e-300)) return t;
        const double next =
            std::clamp(geometry::checkedValue(t - geometry::dot(c.point - p, c.derivative) / speed), domain.lower,
                       domain.upper);
        if (std::abs(next - t) <= std::max(std::abs(t), 1.0) * 1e-15) return next;
        t = next;
    }
    return t;
}

}  // namespace

Vector3 blendDirection(const Vector3& v) {
    const double length = v.length();
    if (!(length > 1e-300)) throwBlendFailure(blendValidationCode, "A blend direction degenerated to zero length.");
    return v / length;
}

Vector3 curveDirectionAt(const geometry::AnalyticCurve& curve, double t) {
    return blendDirection(curve.evaluate(t).derivative);
}

Vector3 chamferLineDirection(const Point3& p, const Point3& x0, const Vector3& otherInward, double angle) {
    const Vector3 u = blendDirection(p - x0);
    const Vector3 q = otherInward - u * geometry::dot(otherInward, u);
    if (q.length() < 1e-12)
        throwBlendFailure(unsupportedEdgeCode, "The faces are too flat for a distance-angle chamfer.");
    return u * std::cos(angle) + blendDirection(q) * std::sin(angle);
}

std::optional<Vector3> planeNewtonStep(const Vector3& n0, double g0, const Vector3& n1, double g1, const Vector3& e1,
                                       const Vector3& e2, double determinantLimit) {
    const double a = geometry::dot(n0, e1);
    const double b = geometry::dot(n0, e2);
    const double c = geometry::dot(n1, e1);
    const double d = geometry::dot(n1, e2);
    const double det = d * a - c * b;
    if (!(std::abs(det) > determinantLimit)) return std::nullopt;
    const double alpha = (b * g1 - d * g0) / det;
    const double beta = (c * g0 - a * g1) / det;
    return e2 * beta + e1 * alpha;
}

std::optional<geometry::Direction3> surfaceNormalNear(const geometry::AnalyticSurface* surface, const Point3& p) {
    if (surface == nullptr) return std::nullopt;
    return std::visit(
        [&](const auto& kind) -> std::optional<geometry::Direction3> {
            using Kind = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<Kind, geometry::PlanarSurface>) {
                return kind.placement().axis();
            } else {
                return kind.normalAt(p);
            }
        },
        surface->value());
}

double angleIntoDomain(double x, const geometry::ParameterDomain& domain) {
    auto gap = [&](double c) {
        if (c < domain.lower) return domain.lower - c;
        if (c > domain.upper) return c - domain.upper;
        return 0.0;
    };
    double best = x - 2 * geometry::twoPi;
    double bestGap = gap(best);
    for (int k = -1; k <= 2; ++k) {
        const double candidate = x + k * geometry::twoPi;
        const double candidateGap = gap(candidate);
        if (candidateGap < bestGap - 1e-15) {
            best = candidate;
            bestGap = candidateGap;
        }
    }
    return best;
}

double curveParameterOf(const geometry::AnalyticCurve* curve, const Point3& p, std::span<const Point3> samples) {
    constexpr const char* unsupported = "An edge next to the blend is not a line, circle, ellipse or B-spline.";
    if (curve == nullptr) throwBlendFailure(unsupportedEdgeCode, unsupported);
    return std::visit(
        [&](const auto& kind) -> double {
            using Kind = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<Kind, geometry::StraightLineCurve>) {
                return geometry::dot(p - kind.origin(), kind.direction().vector());
            } else if constexpr (std::is_same_v<Kind, geometry::CircularCurve>) {
                return angleIntoDomain(geometry::angleAboutSurfaceAxis(kind.placement(), p), kind.domain());
            } else if constexpr (std::is_same_v<Kind, geometry::EllipticalCurve>) {
                return angleIntoDomain(ellipseAngleOf(kind.placement(), p, kind.semiAxisX(), kind.semiAxisY()),
                                       kind.domain());
            } else if constexpr (std::is_same_v<Kind, geometry::BSplineCurve>) {
                return nearestSplineParameter(kind, p, samples);
            } else {
                throwBlendFailure(unsupportedEdgeCode, unsupported);
            }
        },
        curve->value());
}

}  // namespace morvi::topology::edge_blend_detail

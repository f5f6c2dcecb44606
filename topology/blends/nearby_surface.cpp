#include "topology/blends/nearby_surface.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <variant>

#include "geometry/pcurves/parametric_curve.h"
#include "geometry/surfaces/analytic_surface.h"
#include "geometry/surfaces/surface_axis_functions.h"
#include "topology/blends/blend_directions.h"
#include "topology/blends/blend_failure.h"
#include "topology/blends/closed_form_distance.h"

namespace morvi::topology::edge_blend_detail {

namespace {

using geometry::Point3;
using geometry::Vector3;

// A query this close to the previous one starts from its answer.
constexpr double warmStartRadius = 0.05;
constexpr int sampleColumnsU = 49;
constexpr int sampleRowsV = 13;
constexpr int splineSearchSteps = 32;

double lerpDomain(const geometry::ParameterDomain& domain, double s) {
    return domain.lower + (domain.upper - domain.lower) * s;
}

double squaredLength(const Vector3& v) { return geometry::dot(v, v); }

double clampTo(double x, const geometry::ParameterDomain& domain) {
    return std::clamp(x, domain.lower, domain.upper);
}

bool stepIsNegligible(double next, double current) {
    return std::abs(next - current) <= std::max(std::abs(current), 1.0) * 1e-15;
}

}  // namespace

SurfaceEvaluator::~SurfaceEvaluator() = default;
void SurfaceEvaluator::focusAt(double) const {}
void SurfaceEvaluator::setHint(bool) const {}

NearbySurface::NearbySurface(const geometry::AnalyticSurface* surface, bool extend)
    : surface_(surface),
      revolution_(surface != nullptr ? std::get_if<geometry::RevolutionSurface>(&surface->value()) : nullptr),
      bspline_(surface != nullptr ? std::get_if<geometry::BSplineSurface>(&surface->value()) : nullptr),
      rational_(surface != nullptr ? std::get_if<geometry::RationalBSplineSurface>(&surface->value()) : nullptr),
      extend_(extend) {}

double NearbySurface::signedDistance(const Point3& point) const {
    if (bspline_ != nullptr || rational_ != nullptr) {
        const geometry::SurfaceEvaluation e = nearestEvaluation(point);
        return geometry::dot(point - e.point, e.normal.vector());
    }
    if (revolution_ != nullptr) {
        const geometry::ParameterPoint2 q = revolution_->radialAxialOf(point);
        const geometry::ParameterCurveEvaluation c = revolution_->profile().evaluate(profileParameterNear(point));
        const double du = q.u - c.point.u;
        const double dv = q.v - c.point.v;
        const double d = geometry::checkedValue(std::hypot(du, dv));
        return c.derivative.v * du - c.derivative.u * dv < 0 ? -d : d;
    }
    return closedFormDistance(surface_, point);
}

Vector3 NearbySurface::normalNear(const Point3& point) const {
    if (bspline_ != nullptr || rational_ != nullptr) return nearestEvaluation(point).normal.vector();
    if (revolution_ != nullptr) {
        const double angle = geometry::angleAboutSurfaceAxis(revolution_->placement(), point);
        return revolution_->evaluatePeriodic(angle, profileParameterNear(point)).normal.vector();
    }
    const std::optional<geometry::Direction3> normal = surfaceNormalNear(surface_, point);
    if (!normal) throwBlendFailure(unsupportedEdgeCode, "A face next to the edge has no normal.");
    return blendDirection(normal->vector());
}

bool NearbySurface::nearLast(const Point3& point) const {
    return hasLast_ && (point - lastPoint_).length() < warmStartRadius;
}

double NearbySurface::profileParameterNear(const Point3& point) const {
    const geometry::ParameterPoint2 q = revolution_->radialAxialOf(point);
    const geometry::ParametricCurve& profile = revolution_->profile();
    const geometry::ParameterDomain domain = revolution_->domain().v;
    auto squaredGap = [&](const geometry::ParameterPoint2& c) {
        return (q.u - c.u) * (q.u - c.u) + (q.v - c.v) * (q.v - c.v);
    };
    // Gauss-Newton steps from the last answer, or from the surface's own
    // global search. They stop on a negligible step: where the distance is
    // flat to rounding, a test on its growth alone stops at random up to
    // 1e-8 short of the foot, and warm and cold answers part by as much.
    double t = nearLast(point) ? lastProfileParameter_ : revolution_->profileParameterOf(point);
    for (int step = 0; step < splineSearchSteps; ++step) {
        const geometry::ParameterCurveEvaluation c = profile.evaluate(t);
        const double speed = c.derivative.u * c.derivative.u + c.derivative.v * c.derivative.v;
        if (!(speed > 0)) break;
        const double along = (c.point.u - q.u) * c.derivative.u + (c.point.v - q.v) * c.derivative.v;
        const double next = clampTo(geometry::checkedValue(t - along / speed), domain);
        const double here = squaredGap(c.point);
        if (next == t || squaredGap(profile.evaluate(next).point) > here + 1e-12 * std::max(here, 1e-300)) break;
        const bool settled = stepIsNegligible(next, t);
        t = next;
        if (settled) break;
    }
    hasLast_ = true;
    lastPoint_ = point;
    lastProfileParameter_ = t;
    return t;
}

const geometry::SurfaceParameterDomain& NearbySurface::splineDomain() const {
    return bspline_ != nullptr ? bspline_->domain() : rational_->domain();
}

namespace {

// The surface evaluated at the parameters clamped into its domain; past the
// domain the point continues along the edge tangents there.
template <class Evaluation, class Evaluate>
Evaluation evaluatedPastEdge(const geometry::SurfaceParameterDomain& domain, double u, double v,
                             const Evaluate& evaluate) {
    const double uc = clampTo(u, domain.u);
    const double vc = clampTo(v, domain.v);
    Evaluation e = evaluate(uc, vc);
    if (uc != u || vc != v) e.point = e.point + e.derivativeU * (u - uc) + e.derivativeV * (v - vc);
    return e;
}

}  // namespace

geometry::SurfaceDerivatives NearbySurface::derivativesExtended(double u, double v) const {
    return evaluatedPastEdge<geometry::SurfaceDerivatives>(splineDomain(), u, v, [&](double a, double b) {
        return bspline_ != nullptr ? bspline_->derivatives(a, b) : rational_->derivatives(a, b);
    });
}

geometry::SurfaceEvaluation NearbySurface::evaluateExtended(double u, double v) const {
    return evaluatedPastEdge<geometry::SurfaceEvaluation>(splineDomain(), u, v, [&](double a, double b) {
        return bspline_ != nullptr ? bspline_->evaluate(a, b) : rational_->evaluate(a, b);
    });
}

void NearbySurface::fillSamples() const {
    const geometry::SurfaceParameterDomain& domain = splineDomain();
    samples_.reserve(sampleColumnsU * sampleRowsV);
    for (int i = 0; i < sampleColumnsU; ++i) {
        const double u = lerpDomain(domain.u, static_cast<double>(i) / (sampleColumnsU - 1));
        for (int j = 0; j < sampleRowsV; ++j) {
            const double v = lerpDomain(domain.v, static_cast<double>(j) / (sampleRowsV - 1));
            samples_.push_back(bspline_ != nullptr ? bspline_->derivatives(u, v).point
                                                   : rational_->derivatives(u, v).point);
        }
    }
}

geometry::SurfaceEvaluation NearbySurface::nearestEvaluation(const Point3& point) const {
    const geometry::SurfaceParameterDomain& domain = splineDomain();
    const double marginU = extend_ ? domain.u.width() : 0.0;
    const double marginV = extend_ ? domain.v.width() : 0.0;
    double u = 0.0;
    double v = 0.0;
    if (nearLast(point)) {
        u = lastU_;
        v = lastV_;
    } else {
        if (samples_.empty()) fillSamples();
        std::size_t best = 0;
        double bestDistance = squaredLength(samples_[0] - point);
        for (std::size_t k = 1; k < samples_.size(); ++k) {
            const double d = squaredLength(samples_[k] - point);
            if (d < bestDistance) {
                best = k;
                bestDistance = d;
            }
        }
        u = lerpDomain(domain.u, static_cast<double>(best / sampleRowsV) / (sampleColumnsU - 1));
        v = lerpDomain(domain.v, static_cast<double>(best % sampleRowsV) / (sampleRowsV - 1));
    }
    for (int step = 0; step < splineSearchSteps; ++step) {
        const geometry::SurfaceDerivatives e = derivativesExtended(u, v);
        const Vector3 d = e.point - point;
        const double a = squaredLength(e.derivativeU);
        const double b = geometry::dot(e.derivativeU, e.derivativeV);
        const double c = squaredLength(e.derivativeV);
        const double det = a * c - b * b;
        if (!(det > 1e-24)) break;
        const double du = geometry::dot(d, e.derivativeU);
        const double dv = geometry::dot(d, e.derivativeV);
        const double nextU =
            std::clamp(geometry::checkedValue(u + (b * dv - c * du) / det), domain.u.lower - marginU, domain.u.upper + marginU);
        const double nextV =
            std::clamp(geometry::checkedValue(v + (b * du - a * dv) / det), domain.v.lower - marginV, domain.v.upper + marginV);
        const bool settled = stepIsNegligible(nextU, u) && stepIsNegligible(nextV, v);
        u = nextU;
        v = nextV;
        if (settled) break;
    }
    hasLast_ = true;
    lastPoint_ = point;
    lastU_ = u;
    lastV_ = v;
    return evaluateExtended(u, v);
}

}  // namespace morvi::topology::edge_blend_detail

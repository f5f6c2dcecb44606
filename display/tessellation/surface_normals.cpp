#include "display/tessellation/surface_normals.h"

#include <algorithm>
#include <stdexcept>

#include "display/tessellation/parameter_snap.h"
#include "geometry/primitives/direction3.h"
#include "geometry/primitives/finite.h"
#include "geometry/surfaces/bspline_surface.h"
#include "geometry/surfaces/conical_surface.h"
#include "geometry/surfaces/cylindrical_surface.h"
#include "geometry/surfaces/rational_bspline_surface.h"
#include "geometry/surfaces/revolution_surface.h"
#include "geometry/surfaces/spherical_surface.h"
#include "geometry/surfaces/surface_evaluation.h"
#include "geometry/surfaces/toroidal_surface.h"

namespace morvi::display {
namespace {

using geometry::Direction3;
using geometry::SurfaceParameterDomain;
using geometry::Vector3;

constexpr double kSingularCrossLength = 1e-15;
constexpr double kNudgeFraction = 1e-7;

double clampIntoDomain(double value, const geometry::ParameterDomain& domain) {
    if (value > domain.upper) return domain.upper;
    if (value < domain.lower) return domain.lower;
    return value;
}

// du x dv of either evaluation record normalised, none when it is too short
// to have a direction. cross throws the coordinate message for a non-finite
// component.
template <class Evaluation>
std::optional<Direction3> unitCross(const Evaluation& evaluation) {
    const Vector3 n = geometry::cross(evaluation.derivativeU, evaluation.derivativeV);
    if (!(n.length() > kSingularCrossLength)) return std::nullopt;
    return Direction3(n);
}

double nudgedInside(double value, const geometry::ParameterDomain& domain) {
    const double delta = (domain.upper - domain.lower) * kNudgeFraction;
    if (value <= domain.lower + delta) return domain.lower + delta;
    if (value > domain.upper - delta) return domain.upper - delta;
    return value;
}

template <class Surface>
Direction3 inwardNormalOf(const Surface& surface, double u, double v, const SurfaceParameterDomain& domain) {
    // A NaN parameter gets this message before any evaluation could refuse
    // it with its own domain error.
    if (!geometry::isFinite(u) || !geometry::isFinite(v)) {
        throw std::invalid_argument("Parameter-space point must be finite");
    }
    if (const auto regular = surfaceNormalAt(surface, u, v)) return *regular;
    const double nudgedU = nudgedInside(u, domain.u);
    const double nudgedV = nudgedInside(v, domain.v);
    if (!geometry::isFinite(nudgedU) || !geometry::isFinite(nudgedV)) {
        throw std::invalid_argument("Parameter-space point must be finite");
    }
    const double candidates[3][2] = {{nudgedU, nudgedV}, {nudgedU, v}, {u, nudgedV}};
    for (const auto& candidate : candidates) {
        if (const auto normal = surfaceNormalAt(surface, candidate[0], candidate[1])) return *normal;
    }
    throw std::runtime_error("B-spline surface singularity has no deterministic inward normal");
}

template <class Spline>
geometry::SurfaceDerivatives snappedDerivatives(const Spline& surface, double u, double v) {
    const SurfaceParameterDomain& domain = surface.domain();
    return surface.derivatives(snapParameterToDomain(u, domain.u), snapParameterToDomain(v, domain.v));
}

// Any angle u; v clamped into the v domain.
template <class Surface>
geometry::SurfaceEvaluation evaluationClampedInV(const Surface& surface, double u, double v) {
    return surface.evaluatePeriodic(u, clampIntoDomain(v, surface.domain().v));
}

}  // namespace

geometry::SurfaceDerivatives surfaceDerivativesAt(const geometry::BSplineSurface& surface, double u, double v) {
    return snappedDerivatives(surface, u, v);
}
geometry::SurfaceDerivatives surfaceDerivativesAt(const geometry::RationalBSplineSurface& surface, double u,
                                                  double v) {
    return snappedDerivatives(surface, u, v);
}

geometry::SurfaceEvaluation surfaceEvaluationAt(const geometry::CylindricalSurface& surface, double u, double v) {
    const geometry::Point3& origin = surface.placement().origin();
    const double originSize = geometry::checkedValue(geometry::toVector(origin).length());
    const double size = std::max({1.0, surface.radius(), originSize});
    return surface.evaluatePeriodic(u, snapParameterToDomain(v, surface.domain().v, size));
}

geometry::SurfaceEvaluation surfaceEvaluationAt(const geometry::ConicalSurface& surface, double u, double v) {
    return evaluationClampedInV(surface, u, v);
}
geometry::SurfaceEvaluation surfaceEvaluationAt(const geometry::SphericalSurface& surface, double u, double v) {
    return evaluationClampedInV(surface, u, v);
}
geometry::SurfaceEvaluation surfaceEvaluationAt(const geometry::RevolutionSurface& surface, double u, double v) {
    return evaluationClampedInV(surface, u, v);
}

geometry::Point3 surfacePointAt(const geometry::BSplineSurface& surface, double u, double v) {
    return surfaceDerivativesAt(surface, u, v).point;
}
geometry::Point3 surfacePointAt(const geometry::RationalBSplineSurface& surface, double u, double v) {
    return surfaceDerivativesAt(surface, u, v).point;
}
geometry::Point3 surfacePointAt(const geometry::CylindricalSurface& surface, double u, double v) {
    return surfaceEvaluationAt(surface, u, v).point;
}
geometry::Point3 surfacePointAt(const geometry::ConicalSurface& surface, double u, double v) {
    return surfaceEvaluationAt(surface, u, v).point;
}
geometry::Point3 surfacePointAt(const geometry::SphericalSurface& surface, double u, double v) {
    return surfaceEvaluationAt(surface, u, v).point;
}
geometry::Point3 surfacePointAt(const geometry::RevolutionSurface& surface, double u, double v) {
    return surfaceEvaluationAt(surface, u, v).point;
}

std::optional<Direction3> surfaceNormalAt(const geometry::BSplineSurface& surface, double u, double v) {
    return unitCross(surfaceDerivativesAt(surface, u, v));
}
std::optional<Direction3> surfaceNormalAt(const geometry::RationalBSplineSurface& surface, double u, double v) {
    return unitCross(surfaceDerivativesAt(surface, u, v));
}
std::optional<Direction3> surfaceNormalAt(const geometry::CylindricalSurface& surface, double u, double v) {
    return unitCross(surfaceEvaluationAt(surface, u, v));
}
std::optional<Direction3> surfaceNormalAt(const geometry::ConicalSurface& surface, double u, double v) {
    return unitCross(surfaceEvaluationAt(surface, u, v));
}
std::optional<Direction3> surfaceNormalAt(const geometry::SphericalSurface& surface, double u, double v) {
    return unitCross(surfaceEvaluationAt(surface, u, v));
}
std::optional<Direction3> surfaceNormalAt(const geometry::ToroidalSurface& surface, double u, double v) {
    return unitCross(surface.evaluatePeriodic(u, v));
}
std::optional<Direction3> surfaceNormalAt(const geometry::RevolutionSurface& surface, double u, double v) {
    return unitCross(surfaceEvaluationAt(surface, u, v));
}

Direction3 inwardSurfaceNormal(const geometry::BSplineSurface& surface, double u, double v,
                               const SurfaceParameterDomain& domain) {
    return inwardNormalOf(surface, u, v, domain);
}
Direction3 inwardSurfaceNormal(const geometry::RationalBSplineSurface& surface, double u, double v,
                               const SurfaceParameterDomain& domain) {
    return inwardNormalOf(surface, u, v, domain);
}
Direction3 inwardSurfaceNormal(const geometry::CylindricalSurface& surface, double u, double v,
                               const SurfaceParameterDomain& domain) {
    return inwardNormalOf(surface, u, v, domain);
}
Direction3 inwardSurfaceNormal(const geometry::ConicalSurface& surface, double u, double v,
                               const SurfaceParameterDomain& domain) {
    return inwardNormalOf(surface, u, v, domain);
}
Direction3 inwardSurfaceNormal(const geometry::SphericalSurface& surface, double u, double v,
                               const SurfaceParameterDomain& domain) {
    return inwardNormalOf(surface, u, v, domain);
}
Direction3 inwardSurfaceNormal(const geometry::ToroidalSurface& surface, double u, double v,
                               const SurfaceParameterDomain& domain) {
    return inwardNormalOf(surface, u, v, domain);
}
Direction3 inwardSurfaceNormal(const geometry::RevolutionSurface& surface, double u, double v,
                               const SurfaceParameterDomain& domain) {
    return inwardNormalOf(surface, u, v, domain);
}

}  // namespace morvi::display

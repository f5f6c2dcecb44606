#include "topology/boolean/freeform/restricted_surface.h"

#include <algorithm>
#include <exception>
#include <numbers>
#include <variant>

#include "geometry/kernel/geometry_revision.h"

namespace morvi::topology::freeform_detail {

namespace {

constexpr double periodicThreshold = 6.283185306179586;
constexpr double farAway = 1e300;

geometry::ParameterDomain widenedAngle(const geometry::ParameterDomain& u, double du, double referenceU) {
    if ((u.upper - u.lower) + 2.0 * du <= 2.0 * std::numbers::pi) return {u.lower - du, u.upper + du};
    if (geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformPeriodicEvents) &&
        u.upper - u.lower >= periodicThreshold)
        return {referenceU - std::numbers::pi, referenceU + std::numbers::pi};
    return u;
}

geometry::ParameterDomain widenedLength(const geometry::ParameterDomain& v, double dv) {
    return {std::max(v.lower - dv, -farAway), std::min(v.upper + dv, farAway)};
}

}  // namespace

std::optional<RestrictedSurface> restrictedAnalyticSurface(const geometry::AnalyticSurface& surface, double du,
                                                           double dv, double referenceU) {
    try {
        if (const auto* cylinder = std::get_if<geometry::CylindricalSurface>(&surface.value())) {
            const geometry::SurfaceParameterDomain d{widenedAngle(cylinder->domain().u, du, referenceU),
                                                     widenedLength(cylinder->domain().v, dv)};
            return RestrictedSurface{
                geometry::CylindricalSurface(cylinder->id(), cylinder->placement(), cylinder->radius(), d), d.u, d.v};
        }
        if (const auto* cone = std::get_if<geometry::ConicalSurface>(&surface.value())) {
            const geometry::SurfaceParameterDomain d{widenedAngle(cone->domain().u, du, referenceU),
                                                     widenedLength(cone->domain().v, dv)};
            return RestrictedSurface{
                geometry::ConicalSurface(cone->id(), cone->placement(), cone->referenceRadius(), cone->semiAngle(), d),
                d.u, d.v};
        }
        if (const auto* sphere = std::get_if<geometry::SphericalSurface>(&surface.value())) {
            const double pole = std::numbers::pi / 2.0;
            const geometry::SurfaceParameterDomain d{
                widenedAngle(sphere->domain().u, du, referenceU),
                {std::max(sphere->domain().v.lower - dv, -pole), std::min(sphere->domain().v.upper + dv, pole)}};
            return RestrictedSurface{geometry::SphericalSurface(sphere->id(), sphere->placement(), sphere->radius(), d),
                                     d.u, d.v};
        }
        if (const auto* torus = std::get_if<geometry::ToroidalSurface>(&surface.value())) {
            const geometry::ParameterDomain& v = torus->domain().v;
            const geometry::SurfaceParameterDomain d{
                widenedAngle(torus->domain().u, du, referenceU),
                (v.upper - v.lower) + 2.0 * dv <= 2.0 * std::numbers::pi ? widenedLength(v, dv) : v};
            return RestrictedSurface{geometry::ToroidalSurface(torus->id(), torus->placement(), torus->majorRadius(),
                                                               torus->minorRadius(), d),
                                     d.u, d.v};
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace morvi::topology::freeform_detail

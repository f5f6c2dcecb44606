#include "geometry/enclosures/surface_enclosure.h"

#include <stdexcept>
#include <variant>

#include "geometry/enclosures/elementary_enclosures.h"
#include "geometry/enclosures/enclosure_cache.h"
#include "geometry/enclosures/knot_crossing_mode.h"
#include "geometry/enclosures/knot_spans.h"
#include "geometry/enclosures/profile_enclosure.h"
#include "geometry/enclosures/spline_surface_enclosure.h"
#include "geometry/interval/patch_trig.h"
#include "geometry/surfaces/analytic_surface.h"

namespace morvi::geometry {
namespace {

// The surface point uses max(r, 0) as its distance from the axis, so a profile
// that dips a rounding error below the axis at a pole still sweeps the axis.
PatchInterval nonNegative(const PatchInterval& radius) { return {std::max(radius.lo, 0.0), std::max(radius.hi, 0.0)}; }

std::vector<double> knotValuesOf(const ParametricCurve& profile) {
    if (const auto* spline = std::get_if<ParameterBSplineCurve>(&profile.value())) return spline->knotValues();
    if (const auto* rational = std::get_if<ParameterRationalBSplineCurve>(&profile.value())) {
        return rational->numerator().knotValues();
    }
    return {};
}

ProfileEnclosure rememberedProfileEnclosure(const ParametricCurve& profile, const PatchInterval& range) {
    const ProfileEnclosureLookup lookup = findProfileEnclosure(&profile, range);
    if (lookup.hit) return *lookup.hit;
    const ProfileEnclosure p = profileEnclosure(profile, range);
    rememberProfileEnclosure(lookup, p);
    return p;
}

}  // namespace

SurfaceEnclosure revolutionEnclosure(const RevolutionSurface& surface, const PatchRectangle& r) {
    requireRectangleInAngularDomain(surface.domain(), r);
    const AxisPlacement3& placement = surface.placement();
    const double o[3] = {placement.origin().x(), placement.origin().y(), placement.origin().z()};
    const double x[3] = {placement.xDirection().x(), placement.xDirection().y(), placement.xDirection().z()};
    const double y[3] = {placement.yDirection().x(), placement.yDirection().y(), placement.yDirection().z()};
    const double a[3] = {placement.axis().x(), placement.axis().y(), placement.axis().z()};
    const PatchCosSin u = angleCosSin(r.u);
    const ProfileEnclosure p = rememberedProfileEnclosure(surface.profile(), r.v);
    const PatchInterval rho = nonNegative(p.radius);
    SurfaceEnclosure e;
    for (int i = 0; i < 3; ++i) {
        const PatchInterval radial = y[i] * u.sin + x[i] * u.cos;
        e.point[i] = (rho * radial + pointInterval(o[i])) + a[i] * p.height;
        e.derivativeU[i] = rho * (y[i] * u.cos - x[i] * u.sin);
        e.derivativeV[i] = a[i] * p.dheight + p.dradius * radial;
    }
    return e;
}

namespace {

SurfaceEnclosure evaluateSurfaceEnclosure(const AnalyticSurface& surface, const PatchRectangle& r,
                                          bool withDerivatives) {
    return std::visit(
        [&](const auto& s) -> SurfaceEnclosure {
            using Kind = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<Kind, PlanarSurface>) {
                return planeEnclosure(s, r);
            } else if constexpr (std::is_same_v<Kind, CylindricalSurface>) {
                return cylinderEnclosure(s, r);
            } else if constexpr (std::is_same_v<Kind, ConicalSurface>) {
                return coneEnclosure(s, r);
            } else if constexpr (std::is_same_v<Kind, SphericalSurface>) {
                return sphereEnclosure(s, r);
            } else if constexpr (std::is_same_v<Kind, ToroidalSurface>) {
                return torusEnclosure(s, r);
            } else if constexpr (std::is_same_v<Kind, BSplineSurface>) {
                return knotCrossingModeOn() ? splitSplineSurfaceEnclosure(s, r, withDerivatives)
                                            : splineSurfaceEnclosure(s, r, withDerivatives);
            } else if constexpr (std::is_same_v<Kind, RationalBSplineSurface>) {
                return knotCrossingModeOn() ? splitRationalSurfaceEnclosure(s, r, withDerivatives)
                                            : rationalSurfaceEnclosure(s, r, withDerivatives);
            } else {
                return revolutionEnclosure(s, r);
            }
        },
        surface.value());
}

// Only the spline kinds read the derivative request; the others answer both
// requests alike and share one memo entry.
bool readsDerivativeRequest(const AnalyticSurface& surface) { return isSplineSurface(surface); }

}  // namespace

SurfaceEnclosure surfaceEnclosure(const AnalyticSurface& surface, const PatchRectangle& r, bool withDerivatives) {
    const SurfaceEnclosureLookup lookup =
        findSurfaceEnclosure(surface, r, withDerivatives || !readsDerivativeRequest(surface));
    if (lookup.hit) return *lookup.hit;
    const SurfaceEnclosure e = evaluateSurfaceEnclosure(surface, r, withDerivatives);
    rememberSurfaceEnclosure(lookup, e);
    return e;
}

bool hasConservativePatchAdapter(const AnalyticSurface& surface) {
    // Every alternative of the variant has an adapter above; a variant left
    // empty by a failed assignment has none.
    return !surface.value().valueless_by_exception();
}

std::vector<double> revolutionProfileKnots(const RevolutionSurface& surface) {
    const ParametricCurve& profile = surface.profile();
    if (const auto* spline = std::get_if<ParameterBSplineCurve>(&profile.value())) return spline->knots();
    if (const auto* rational = std::get_if<ParameterRationalBSplineCurve>(&profile.value())) {
        return rational->numerator().knots();
    }
    return {};
}

std::vector<PatchRectangle> splineIntersectionPatches(const BSplineSurface& surface, const PatchRectangle& r,
                                                      std::size_t budget) {
    const SurfaceParameterDomain& domain = surface.domain();
    if (!insideDomain(domain.u, r.u) || !insideDomain(domain.v, r.v)) {
        throw std::invalid_argument("Intersection rectangle is outside surface domain");
    }
    const std::vector<PatchInterval> uPieces = knotSpansOf(r.u, surface.knotValuesU(), budget);
    const std::vector<PatchInterval> vPieces = knotSpansOf(r.v, surface.knotValuesV(), budget);
    if (budget / vPieces.size() < uPieces.size()) throw std::length_error("Patch budget exceeded");
    std::vector<PatchRectangle> patches;
    patches.reserve(uPieces.size() * vPieces.size());
    for (const PatchInterval& u : uPieces) {
        for (const PatchInterval& v : vPieces) patches.push_back({u, v});
    }
    return patches;
}

std::vector<PatchRectangle> splineIntersectionPatches(const RationalBSplineSurface& surface, const PatchRectangle& r,
                                                      std::size_t budget) {
    return splineIntersectionPatches(surface.base(), r, budget);
}

std::vector<PatchRectangle> revolutionIntersectionPatches(const RevolutionSurface& surface, const PatchRectangle& r,
                                                          std::size_t budget) {
    std::vector<PatchRectangle> patches;
    for (const PatchInterval& v : knotSpansOf(r.v, knotValuesOf(surface.profile()), budget)) {
        patches.push_back({r.u, v});
    }
    return patches;
}

}  // namespace morvi::geometry

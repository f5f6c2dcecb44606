#include "topology/face_move/surf_construction.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "geometry/primitives/two_pi.h"
#include "geometry/surfaces/analytic_surface.h"
#include "topology/face_move/freeform_surf.h"
#include "topology/face_move/surf.h"
#include "topology/face_move/surf_evaluation.h"
#include "topology/face_move/surf_measures.h"

namespace morvi::topology::face_move {

namespace {

using geometry::ParameterPoint2;
using geometry::Point3;
using geometry::Vector3;

constexpr std::size_t profileSampleCount = 17;

void placeFrame(Surf& surf, const geometry::AxisPlacement3& frame, const geometry::Transform3& placement) {
    transformFrame(surf, frame.origin(), frame.axis().vector(), frame.xDirection().vector(), placement);
}

void takeBox(Surf& surf, const geometry::SurfaceParameterDomain& domain) {
    surf.uLow = domain.u.lower;
    surf.uHigh = domain.u.upper;
    surf.vLow = domain.v.lower;
    surf.vHigh = domain.v.upper;
}

struct PlacedSurfOf {
    const geometry::Transform3& placement;

    Surf operator()(const geometry::PlanarSurface& plane) const {
        Surf surf;
        surf.kind = planeSurf;
        placeFrame(surf, plane.placement(), placement);
        return surf;
    }
    Surf operator()(const geometry::CylindricalSurface& cylinder) const {
        Surf surf;
        surf.kind = cylinderSurf;
        placeFrame(surf, cylinder.placement(), placement);
        surf.radius = cylinder.radius();
        takeBox(surf, cylinder.domain());
        return surf;
    }
    Surf operator()(const geometry::ConicalSurface& cone) const {
        Surf surf;
        surf.kind = coneSurf;
        placeFrame(surf, cone.placement(), placement);
        surf.radius = cone.referenceRadius();
        surf.halfAngle = cone.semiAngle();
        takeBox(surf, cone.domain());
        return surf;
    }
    Surf operator()(const geometry::SphericalSurface& sphere) const {
        Surf surf;
        surf.kind = sphereSurf;
        placeFrame(surf, sphere.placement(), placement);
        surf.radius = sphere.radius();
        takeBox(surf, sphere.domain());
        return surf;
    }
    Surf operator()(const geometry::ToroidalSurface& torus) const {
        Surf surf;
        surf.kind = torusSurf;
        placeFrame(surf, torus.placement(), placement);
        surf.radius = torus.majorRadius();
        surf.minorRadius = torus.minorRadius();
        takeBox(surf, torus.domain());
        return surf;
    }
    Surf operator()(const geometry::RevolutionSurface& revolution) const {
        if (std::optional<Surf> recognised = revolvedSurf(revolution, placement)) return *std::move(recognised);
        return freeformSurf(revolution, placement);
    }
    Surf operator()(const geometry::BSplineSurface& spline) const { return freeformSurf(spline, placement); }
    Surf operator()(const geometry::RationalBSplineSurface& spline) const {
        return freeformSurf(spline, placement);
    }
};

double lerp(double a, double b, std::size_t i, std::size_t n) {
    return a + (b - a) * static_cast<double>(i) / static_cast<double>(n);
}

}  // namespace

Surf placedSurf(const geometry::AnalyticSurface& surface, const geometry::Transform3& placement) {
    return std::visit(PlacedSurfOf{placement}, surface.value());
}

std::optional<Surf> revolvedSurf(const geometry::RevolutionSurface& surface, const geometry::Transform3& placement) {
    const geometry::SurfaceParameterDomain& domain = surface.domain();
    const std::size_t steps = profileSampleCount - 1;
    std::vector<ParameterPoint2> profile;
    profile.reserve(profileSampleCount);
    for (std::size_t i = 0; i <= steps; ++i)
        profile.push_back(surface.profile().pointAt(lerp(domain.v.lower, domain.v.upper, i, steps)));

    Surf frame;
    placeFrame(frame, surface.placement(), placement);
    std::optional<Surf> recognised = profileSurf(profile, frame.origin, frame.axis, frame.referenceDirection);
    if (!recognised) return std::nullopt;

    const double middleAngle = (domain.u.lower + domain.u.upper) / 2.0;
    std::vector<Point3> meridian;
    meridian.reserve(profileSampleCount);
    for (std::size_t j = 0; j <= steps; ++j)
        meridian.push_back(placement.applyToPoint(
            surface.evaluate(middleAngle, lerp(domain.v.lower, domain.v.upper, j, steps)).point));
    const geometry::SurfaceEvaluation middle =
        surface.evaluate(middleAngle, (domain.v.lower + domain.v.upper) / 2.0);
    recognised->fitRange(meridian, placement.applyToPoint(middle.point),
                         placement.applyToVector(middle.normal.vector()));

    if (dot(recognised->axis, frame.axis) < 0.0) {
        recognised->mirrored = true;
        recognised->uLow = geometry::twoPi - domain.u.upper;
        recognised->uHigh = geometry::twoPi - domain.u.lower;
    } else {
        recognised->mirrored = false;
        recognised->uLow = domain.u.lower;
        recognised->uHigh = domain.u.upper;
    }
    return recognised;
}

std::optional<Surf> profileSurf(const std::vector<ParameterPoint2>& profile, const Point3& axisPoint,
                                const Vector3& axis, const Vector3& reference) {
    if (profile.size() < 2) return std::nullopt;
    const ParameterPoint2& first = profile.front();
    const ParameterPoint2& last = profile.back();
    const double r0 = first.u, z0 = first.v, rL = last.u, zL = last.v;
    const double dr = rL - r0;
    const double dz = zL - z0;
    const double chord = std::hypot(dr, dz);
    const double scale = std::max({1.0, std::abs(r0), std::abs(rL), std::abs(z0), std::abs(zL)});
    const double g = 1e-9 * scale;
    if (chord <= g) return std::nullopt;

    Surf surf;
    surf.axis = axis;
    surf.referenceDirection = reference;

    const bool straight = std::all_of(profile.begin(), profile.end(), [&](const ParameterPoint2& p) {
        return std::abs((p.u - r0) * dz - (p.v - z0) * dr) / chord <= g;
    });
    if (straight) {
        if (std::abs(dz) <= g) {
            surf.kind = planeSurf;
            surf.origin = axisPoint + axis * z0;
        } else if (std::abs(dr) <= g) {
            surf.kind = cylinderSurf;
            surf.origin = axisPoint;
            surf.radius = r0;
        } else {
            // Oriented so that the radius grows along the axis.
            surf.kind = coneSurf;
            surf.axis = dr * dz > 0.0 ? axis : -axis;
            surf.halfAngle = std::atan(std::abs(dr) / std::abs(dz));
            surf.origin = axisPoint + axis * (r0 < rL ? zL : z0);
            surf.radius = std::max(r0, rL);
        }
        return surf;
    }

    const ParameterPoint2& middle = profile[(profile.size() - 1) / 2];
    const double rM = middle.u, zM = middle.v;
    const double d = 2.0 * (r0 * (zM - zL) + rM * (zL - z0) + rL * (z0 - zM));
    if (std::abs(d) <= g * scale) return std::nullopt;
    const double s0 = r0 * r0 + z0 * z0, sM = rM * rM + zM * zM, sL = rL * rL + zL * zL;
    const double cr = (s0 * (zM - zL) + sM * (zL - z0) + sL * (z0 - zM)) / d;
    const double cz = (s0 * (rL - rM) + sM * (r0 - rL) + sL * (rM - r0)) / d;
    const double arcRadius = std::hypot(r0 - cr, z0 - cz);
    const bool onCircle = std::all_of(profile.begin(), profile.end(), [&](const ParameterPoint2& p) {
        return std::abs(std::hypot(p.u - cr, p.v - cz) - arcRadius) <= g;
    });
    if (!onCircle) return std::nullopt;
    surf.origin = axisPoint + axis * cz;
    if (std::abs(cr) <= g) {
        surf.kind = sphereSurf;
        surf.radius = arcRadius;
        return surf;
    }
    if (cr > arcRadius) {
        surf.kind = torusSurf;
        surf.radius = cr;
        surf.minorRadius = arcRadius;
        return surf;
    }
    return std::nullopt;  // the arc reaches or crosses the axis
}

void Surf::fitRange(const std::vector<Point3>& samples, const Point3& p, const Vector3& n) {
    double low = 1e300;
    double high = -1e300;
    bool first = true;
    double previous = 0.0;
    for (const Point3& sample : samples) {
        double v = parametersOf(sample).second;
        if (kind == torusSurf && !first) v = unwrappedAngle(v, previous);
        low = std::min(low, v);
        high = std::max(high, v);
        previous = v;
        first = false;
    }
    vLow = low;
    vHigh = high;
    if (kind == planeSurf && dot(axis, n) < 0.0) axis = -axis;
    reversed = dot(normal(p), n) < 0.0;
    fitted = true;
}

}  // namespace morvi::topology::face_move

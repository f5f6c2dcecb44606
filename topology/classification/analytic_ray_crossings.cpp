#include <cmath>
#include <stdexcept>

#include "geometry/primitives/two_pi.h"
#include "geometry/surfaces/analytic_surface.h"
#include "geometry/surfaces/surface_axis_functions.h"
#include "geometry/trims/trim_point_classification.h"
#include "topology/classification/prepared_solid_state.h"
#include "topology/classification/ray_crossings.h"

namespace morvi::topology {

namespace {

using geometry::twoPi;

using geometry::Point3;
using geometry::Vector3;

const geometry::AxisPlacement3& placementOf(const geometry::AnalyticSurface& surface) {
    return std::visit(
        [](const auto& kind) -> const geometry::AxisPlacement3& {
            if constexpr (requires { kind.placement(); }) {
                return kind.placement();
            } else {
                throw std::logic_error("Closed-form crossings need an elementary surface");
            }
        },
        surface.value());
}

SolidPointLocation trimLocation(const PreparedFace& face, double u, double v, std::uint64_t trimWorkBudget,
                                const SolidCancel& cancel) {
    const geometry::ParameterPoint2 point(u, v);
    const geometry::TrimPointClassification answer = geometry::classifyTrimPoint(
        face.trims.loops, point, face.uvTolerance, geometry::TrimLimits{trimWorkBudget, 4096, 20000, 80}, cancel);
    checkSolidCancel(cancel);
    return static_cast<SolidPointLocation>(static_cast<std::uint32_t>(answer.location));
}

Vector3 unitNormalAt(const geometry::AnalyticSurface& surface, const Point3& point) {
    return std::visit(
        [&](const auto& kind) -> Vector3 {
            using Kind = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<Kind, geometry::PlanarSurface>) {
                return kind.placement().axis().vector();
            } else if constexpr (std::is_same_v<Kind, geometry::CylindricalSurface> ||
                                 std::is_same_v<Kind, geometry::ConicalSurface> ||
                                 std::is_same_v<Kind, geometry::SphericalSurface>) {
                return kind.normalAt(point).vector();
            } else {
                throw std::logic_error("Closed-form crossings need an elementary surface");
            }
        },
        surface.value());
}

struct Quadratic {
    double a = 0.0;
    double b = 0.0;  // half the linear coefficient
    double c = 0.0;
    double coneSlope = 0.0;
};

Quadratic rayQuadratic(const geometry::AnalyticSurface& surface, const Point3& p, const Vector3& d) {
    const geometry::AxisPlacement3& frame = placementOf(surface);
    const Vector3 w = p - frame.origin();
    const Vector3 axis = frame.axis().vector();
    switch (surface.kind()) {
        case geometry::SurfaceKind::planar:
            return {0.0, dot(axis, d) / 2.0, dot(axis, w), 0.0};
        case geometry::SurfaceKind::spherical: {
            const double radius = std::get<geometry::SphericalSurface>(surface.value()).radius();
            return {1.0, dot(d, w), dot(w, w) - radius * radius, 0.0};
        }
        default: {
            double radius = 0.0;
            double slope = 0.0;
            if (const auto* cylinder = std::get_if<geometry::CylindricalSurface>(&surface.value())) {
                radius = cylinder->radius();
            } else {
                const auto& cone = std::get<geometry::ConicalSurface>(surface.value());
                radius = cone.referenceRadius();
                slope = std::tan(cone.semiAngle());
            }
            const double h0 = dot(axis, w);
            const double hd = dot(axis, d);
            const Vector3 wAcross = w - axis * h0;
            const Vector3 dAcross = d - axis * hd;
            const double rho = radius + slope * h0;
            return {dot(dAcross, dAcross) - slope * slope * hd * hd, dot(dAcross, wAcross) - rho * slope * hd,
                    dot(wAcross, wAcross) - rho * rho, slope};
        }
    }
}

double coneReferenceRadius(const geometry::AnalyticSurface& surface) {
    return std::get<geometry::ConicalSurface>(surface.value()).referenceRadius();
}

}  // namespace

bool isClosedFormAnalytic(const geometry::AnalyticSurface& surface) noexcept {
    const auto kind = surface.kind();
    return kind == geometry::SurfaceKind::planar || kind == geometry::SurfaceKind::cylindrical ||
           kind == geometry::SurfaceKind::conical || kind == geometry::SurfaceKind::spherical;
}

double analyticSignedDistance(const geometry::AnalyticSurface& surface, const Point3& point) {
    return std::visit(
        [&](const auto& kind) -> double {
            using Kind = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<Kind, geometry::PlanarSurface>) {
                return geometry::heightAlongSurfaceAxis(kind.placement(), point);
            } else if constexpr (std::is_same_v<Kind, geometry::CylindricalSurface> ||
                                 std::is_same_v<Kind, geometry::ConicalSurface> ||
                                 std::is_same_v<Kind, geometry::SphericalSurface>) {
                return kind.signedDistance(point);
            } else {
                throw std::logic_error("Closed-form crossings need an elementary surface");
            }
        },
        surface.value());
}

SolidPointLocation classifyAnalyticHit(const PreparedFace& face, const Point3& point, std::uint64_t trimWorkBudget,
                                       const SolidCancel& cancel) {
    const geometry::AnalyticSurface& surface = *face.surface;
    const geometry::AxisPlacement3& frame = placementOf(surface);
    if (surface.kind() == geometry::SurfaceKind::planar) {
        const Vector3 offset = point - frame.origin();
        return trimLocation(face, dot(offset, frame.xDirection().vector()), dot(offset, frame.yDirection().vector()),
                            trimWorkBudget, cancel);
    }
    double u = geometry::angleAboutSurfaceAxis(frame, point);
    double v = 0.0;
    switch (surface.kind()) {
        case geometry::SurfaceKind::cylindrical:
            v = geometry::heightAlongSurfaceAxis(frame, point);
            break;
        case geometry::SurfaceKind::conical:
            v = std::get<geometry::ConicalSurface>(surface.value()).axialParameterOf(point);
            break;
        default:
            v = std::get<geometry::SphericalSurface>(surface.value()).latitudeOf(point);
            break;
    }
    const auto& box = face.parameterBox;
    if (v < box[2] || v > box[3]) return SolidPointLocation::outside;
    while (u > box[1]) u -= twoPi;
    while (u < box[0]) u += twoPi;
    if (u > box[1]) return SolidPointLocation::outside;
    if (box[1] >= u + twoPi) return SolidPointLocation::unresolved;
    return trimLocation(face, u, v, trimWorkBudget, cancel);
}

FaceCrossing analyticRayCrossings(const PreparedFace& face, const SolidRay& ray, std::uint64_t& count) {
    const geometry::AnalyticSurface& surface = *face.surface;
    const Point3& p = ray.origin;
    const Vector3& d = ray.direction;
    const double epsilon = ray.linearTolerance;
    const Quadratic q = rayQuadratic(surface, p, d);
    const double originDistance = analyticSignedDistance(surface, p);

    std::vector<double> roots;
    if (std::fabs(q.a) <= (std::fabs(q.b) + std::fabs(q.a) + 1e-300) * 1e-12) {
        if (std::fabs(q.b) > 1e-9) {
            roots.push_back(-q.c / (2.0 * q.b));
        } else if (std::fabs(originDistance) <= epsilon) {
            return FaceCrossing::abandoned;  // the ray runs in the surface
        }
    } else {
        const double nearest = -q.b / q.a;
        const double touching = analyticSignedDistance(surface, p + d * nearest);
        if (std::fabs(touching) <= epsilon && -epsilon < nearest && nearest < ray.extent)
            return FaceCrossing::abandoned;
        const double discriminant = q.b * q.b - q.a * q.c;
        if (discriminant > 0.0) {
            const double half = std::sqrt(discriminant) / std::fabs(q.a);
            roots = {nearest - half, nearest + half};
        }
    }

    if (std::fabs(originDistance) <= ray.tightTolerance) {
        if (roots.empty() ||
            classifyAnalyticHit(face, p, ray.trimWorkBudget, *ray.cancel) != SolidPointLocation::outside)
            return FaceCrossing::abandoned;
        std::size_t own = 0;
        if (roots.size() == 2 && std::fabs(roots[0]) > std::fabs(roots[1])) own = 1;
        const double slant = std::max(std::fabs(dot(unitNormalAt(surface, p), d)), 0.001);
        if (std::fabs(roots[own]) > std::fabs(originDistance) * 8.0 / slant + 64.0 * epsilon)
            return FaceCrossing::abandoned;
        roots[own] = roots.back();
        roots.pop_back();
    }

    const bool cone = surface.kind() == geometry::SurfaceKind::conical;
    const geometry::AxisPlacement3& frame = placementOf(surface);
    for (double t : roots) {
        if (!(t > 0.0 && t < ray.extent)) continue;
        const Point3 hit = p + d * t;
        if (cone && q.coneSlope * dot(hit - frame.origin(), frame.axis().vector()) + coneReferenceRadius(surface) < 0.0)
            continue;  // the mirrored nappe
        const SolidPointLocation location = classifyAnalyticHit(face, hit, ray.trimWorkBudget, *ray.cancel);
        if (location == SolidPointLocation::unresolved) return FaceCrossing::abandoned;
        if (location == SolidPointLocation::inside) ++count;
    }
    return FaceCrossing::finished;
}

FaceCrossing planeOriginCheck(const PreparedFace& face, const SolidRay& ray) {
    const geometry::AxisPlacement3& frame = placementOf(*face.surface);
    const Vector3 axis = frame.axis().vector();
    const double height = dot(axis, ray.origin - frame.origin());
    const double slope = dot(axis, ray.direction);
    if (!(std::fabs(height) <= ray.tightTolerance && std::fabs(slope) >= 0.125)) return FaceCrossing::handedOn;
    const Point3 foot = ray.origin - ray.direction * (height / slope);
    const Vector3 offset = foot - frame.origin();
    const SolidPointLocation location =
        trimLocation(face, dot(offset, frame.xDirection().vector()), dot(offset, frame.yDirection().vector()),
                     ray.trimWorkBudget, *ray.cancel);
    return location == SolidPointLocation::outside ? FaceCrossing::finished : FaceCrossing::handedOn;
}

FaceCrossing cylinderOriginPath(const PreparedFace& face, const SolidRay& ray, std::uint64_t& count) {
    const auto& cylinder = std::get<geometry::CylindricalSurface>(face.surface->value());
    if (!(std::fabs(cylinder.signedDistance(ray.origin)) <= ray.tightTolerance)) return FaceCrossing::handedOn;
    const Vector3 normal = cylinder.normalAt(ray.origin).vector();
    const double slope = dot(normal, ray.direction);
    if (std::fabs(slope) < 0.125) return FaceCrossing::handedOn;
    if (classifyAnalyticHit(face, ray.origin, ray.trimWorkBudget, *ray.cancel) != SolidPointLocation::outside)
        return FaceCrossing::handedOn;
    const Vector3 axis = cylinder.placement().axis().vector();
    const Vector3 across = ray.direction - axis * dot(ray.direction, axis);
    const double t = -2.0 * cylinder.radius() * slope / dot(across, across);
    if (t > 0.0 && t < ray.extent) {
        const SolidPointLocation location =
            classifyAnalyticHit(face, ray.origin + ray.direction * t, ray.trimWorkBudget, *ray.cancel);
        if (location == SolidPointLocation::unresolved) return FaceCrossing::abandoned;
        if (location == SolidPointLocation::inside) ++count;
    }
    return FaceCrossing::finished;
}

}  // namespace morvi::topology

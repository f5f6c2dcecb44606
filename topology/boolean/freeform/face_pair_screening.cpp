// Cheap proofs that two faces of different operands cannot meet, or that
// their meeting is already represented: boxes, and analytic faces sharing an
// axis. Each answers true only when its claim is certain within the
// tolerance; false only means not proven.

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>

#include "geometry/kernel/geometry_revision.h"
#include "geometry/primitives/two_pi.h"
#include "geometry/surfaces/analytic_surface.h"
#include "topology/boolean/freeform/freeform_engine.h"
#include "topology/boolean/freeform/freeform_failure.h"
#include "topology/boolean/freeform/freeform_measures.h"
#include "topology/brep/brep.h"

namespace morvi::topology::freeform_detail {

namespace {

using geometry::Point3;
using geometry::Vector3;

Vector3 circleHalfExtents(const Vector3& axis, double radius) {
    auto half = [&](double component) { return radius * std::sqrt(std::max(0.0, 1.0 - component * component)); };
    return Vector3(half(axis.x()), half(axis.y()), half(axis.z()));
}

void includeCircle(geometry::BoundingBox3& box, const Point3& centre, const Vector3& axis, double radius) {
    const Vector3 h = circleHalfExtents(axis, radius);
    box.include(centre - h);
    box.include(centre + h);
}

// The range of sin over [a + shift, b + shift].
std::pair<double, double> sineRange(double a, double b, double shift) {
    const double lo = a + shift;
    const double hi = b + shift;
    double low = std::min(std::sin(lo), std::sin(hi));
    double high = std::max(std::sin(lo), std::sin(hi));
    constexpr double halfPi = std::numbers::pi / 2;
    const double peak = halfPi + geometry::twoPi * std::ceil((lo - halfPi) / geometry::twoPi);
    if (peak <= hi) high = 1.0;
    const double trough = -halfPi + geometry::twoPi * std::ceil((lo + halfPi) / geometry::twoPi);
    if (trough <= hi) low = -1.0;
    return {low, high};
}

// The centre and radius of a cone's section at v: the midpoint and half the
// distance of its points at angles 0 and pi.
struct ConeSection {
    Point3 centre;
    double radius;
};

ConeSection coneSection(const geometry::ConicalSurface& cone, double v) {
    const bool periodic = geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformPeriodicConeSections);
    const Point3 p0 = periodic ? cone.evaluatePeriodic(0.0, v).point : cone.evaluate(0.0, v).point;
    const Point3 pi =
        periodic ? cone.evaluatePeriodic(std::numbers::pi, v).point : cone.evaluate(std::numbers::pi, v).point;
    const Point3 centre(safeMidpoint(p0.x(), pi.x()), safeMidpoint(p0.y(), pi.y()), safeMidpoint(p0.z(), pi.z()));
    return {centre, (pi - p0).length() / 2.0};
}

double lineDistance(const Point3& p, const Point3& linePoint, const Vector3& lineDirection) {
    const Vector3 d = p - linePoint;
    return (d - lineDirection * dot(lineDirection, d)).length();
}

bool boxInsideCylinder(const geometry::BoundingBox3& box, const geometry::AnalyticSurface* surface, double tolerance) {
    const auto* cylinder = surface != nullptr ? std::get_if<geometry::CylindricalSurface>(&surface->value()) : nullptr;
    if (cylinder == nullptr) return false;
    const Point3& lo = box.minimum();
    const Point3& hi = box.maximum();
    for (int corner = 0; corner < 8; ++corner) {
        const Point3 p((corner & 4) ? hi.x() : lo.x(), (corner & 2) ? hi.y() : lo.y(), (corner & 1) ? hi.z() : lo.z());
        const double w = lineDistance(p, cylinder->placement().origin(), cylinder->placement().axis());
        if (w >= cylinder->radius() - tolerance) return false;
    }
    return true;
}

}  // namespace

std::optional<geometry::BoundingBox3> Engine::faceBox(std::size_t face) const {
    const FaceData& data = faces.at(face);
    const std::optional<geometry::SurfaceParameterDomain> box = trimBox(data.trims);
    if (!box) return std::nullopt;
    const geometry::AnalyticSurface* surface = brep->findSurface(data.surface);
    if (surface == nullptr) return std::nullopt;
    const double uLow = box->u.lower;
    const double uHigh = box->u.upper;
    double vLow = box->v.lower;
    double vHigh = box->v.upper;
    geometry::BoundingBox3 result;
    switch (surface->kind()) {
        case geometry::SurfaceKind::planar: {
            const auto& plane = std::get<geometry::PlanarSurface>(surface->value());
            for (double u : {uLow, uHigh})
                for (double v : {vLow, vHigh}) result.include(plane.point(u, v));
            return result;
        }
        case geometry::SurfaceKind::cylindrical: {
            const auto& cylinder = std::get<geometry::CylindricalSurface>(surface->value());
            const Vector3 axis = cylinder.placement().axis();
            for (double v : {vLow, vHigh})
                includeCircle(result, cylinder.placement().origin() + axis * v, axis, cylinder.radius());
            return result;
        }
        case geometry::SurfaceKind::conical: {
            const auto& cone = std::get<geometry::ConicalSurface>(surface->value());
            if (geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformCylinderBoxes)) {
                vLow = std::max(vLow, cone.domain().v.lower);
                vHigh = std::min(vHigh, cone.domain().v.upper);
            }
            for (double v : {vLow, vHigh}) {
                const ConeSection section = coneSection(cone, v);
                includeCircle(result, section.centre, cone.placement().axis(), section.radius);
            }
            return result;
        }
        case geometry::SurfaceKind::spherical: {
            const auto& sphere = std::get<geometry::SphericalSurface>(surface->value());
            const double r = sphere.radius();
            result.include(sphere.placement().origin() - Vector3(r, r, r));
            result.include(sphere.placement().origin() + Vector3(r, r, r));
            return result;
        }
        case geometry::SurfaceKind::toroidal: {
            const auto& torus = std::get<geometry::ToroidalSurface>(surface->value());
            const Vector3 axis = torus.placement().axis();
            const auto s = sineRange(vLow, vHigh, 0.0);
            const auto c = sineRange(vLow, vHigh, std::numbers::pi / 2);
            const double reach = torus.majorRadius() + torus.minorRadius() * c.second;
            for (double offset : {torus.minorRadius() * s.first, torus.minorRadius() * s.second})
                includeCircle(result, torus.placement().origin() + axis * offset, axis, reach);
            return result;
        }
        default:
            return std::nullopt;
    }
}

bool Engine::separatedFaceBounds(std::size_t a, std::size_t b) {
    throwIfStopped();
    std::optional<geometry::BoundingBox3> boxA;
    std::optional<geometry::BoundingBox3> boxB;
    try {
        boxA = faceBox(a);
        boxB = faceBox(b);
    } catch (const Failure&) {
        throw;
    } catch (const std::exception&) {
        return false;
    }
    if (!boxA || !boxB || boxA->isEmpty() || boxB->isEmpty()) return false;
    const Point3& aMin = boxA->minimum();
    const Point3& aMax = boxA->maximum();
    const Point3& bMin = boxB->minimum();
    const Point3& bMax = boxB->maximum();
    if (std::max(bMin.x() - aMax.x(), aMin.x() - bMax.x()) > tolerance ||
        std::max(bMin.y() - aMax.y(), aMin.y() - bMax.y()) > tolerance ||
        std::max(bMin.z() - aMax.z(), aMin.z() - bMax.z()) > tolerance)
        return true;
    if (!geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformCylinderBoxes)) return false;
    return boxInsideCylinder(*boxA, brep->findSurface(faces[b].surface), tolerance) ||
           boxInsideCylinder(*boxB, brep->findSurface(faces[a].surface), tolerance);
}

bool Engine::nestedCylinderPair(std::size_t i, std::size_t j) {
    const auto* q = std::get_if<geometry::CylindricalSurface>(&brep->findSurface(faces.at(i).surface)->value());
    const auto* s = std::get_if<geometry::CylindricalSurface>(&brep->findSurface(faces.at(j).surface)->value());
    if (q == nullptr || s == nullptr) return false;
    throwIfStopped();
    const geometry::ParameterDomain& v = faces[j].window.v;
    const Point3& qPoint = q->placement().origin();
    const Vector3 qAxis = q->placement().axis();
    const double c = std::max(axisDistanceAt(s->placement(), v.upper, qPoint, qAxis),
                              axisDistanceAt(s->placement(), v.lower, qPoint, qAxis));
    if (q->radius() > s->radius() + c + tolerance) return true;
    const double cosine = std::min(std::fabs(dot(qAxis, s->placement().axis())), 1.0);
    return q->radius() < cosine * s->radius() - c - tolerance;
}

bool Engine::cylinderConeApart(std::size_t i, std::size_t j) const {
    const geometry::AnalyticSurface* si = brep->findSurface(faces.at(i).surface);
    const geometry::AnalyticSurface* sj = brep->findSurface(faces.at(j).surface);
    const geometry::CylindricalSurface* cylinder = std::get_if<geometry::CylindricalSurface>(&si->value());
    const geometry::ConicalSurface* cone = std::get_if<geometry::ConicalSurface>(&sj->value());
    std::size_t coneFace = j;
    if (cylinder == nullptr || cone == nullptr) {
        cylinder = std::get_if<geometry::CylindricalSurface>(&sj->value());
        cone = std::get_if<geometry::ConicalSurface>(&si->value());
        coneFace = i;
    }
    if (cylinder == nullptr || cone == nullptr) return false;
    const geometry::ParameterDomain& window = faces[coneFace].window.v;
    double vLow = window.lower;
    double vHigh = window.upper;
    if (const std::optional<geometry::SurfaceParameterDomain> box = trimBox(faces[coneFace].trims)) {
        vLow = std::max(box->v.lower, window.lower);
        vHigh = std::min(box->v.upper, window.upper);
    }
    const Vector3 cylinderAxis = cylinder->placement().axis();
    const double cosine = std::min(std::fabs(dot(cylinderAxis, cone->placement().axis())), 1.0);
    double far = -std::numeric_limits<double>::infinity();
    double near = std::numeric_limits<double>::infinity();
    for (double v : {vLow, vHigh}) {
        const ConeSection section = coneSection(*cone, v);
        const double g = lineDistance(section.centre, cylinder->placement().origin(), cylinderAxis);
        far = std::max(far, geometry::checkedValue(g + section.radius));
        near = std::min(near, geometry::checkedValue(section.radius * cosine - g));
    }
    const double r = cylinder->radius();
    if (!geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformInclusiveConeScreen))
        return r > far + tolerance || r < near - tolerance;
    return r >= far - tolerance || r <= near + tolerance;
}

bool Engine::torusCylinderApart(std::size_t a, std::size_t b) const {
    for (const auto& [torusFace, cylinderFace] : {std::pair{a, b}, std::pair{b, a}}) {
        const auto* torus =
            std::get_if<geometry::ToroidalSurface>(&brep->findSurface(faces.at(torusFace).surface)->value());
        const auto* cylinder =
            std::get_if<geometry::CylindricalSurface>(&brep->findSurface(faces.at(cylinderFace).surface)->value());
        if (torus == nullptr || cylinder == nullptr) continue;
        const Vector3 cylinderAxis = cylinder->placement().axis();
        if (cross(torus->placement().axis(), cylinderAxis).length() > policy.tolerance.angular) continue;
        if (lineDistance(torus->placement().origin(), cylinder->placement().origin(), cylinderAxis) > tolerance)
            continue;
        const double r = cylinder->radius();
        return r >= torus->majorRadius() + torus->minorRadius() - tolerance ||
               r <= torus->majorRadius() - torus->minorRadius() + tolerance;
    }
    return false;
}

bool Engine::coincidentCylinderPair(std::size_t i, std::size_t j) const {
    const auto* q = std::get_if<geometry::CylindricalSurface>(&brep->findSurface(faces.at(i).surface)->value());
    const auto* s = std::get_if<geometry::CylindricalSurface>(&brep->findSurface(faces.at(j).surface)->value());
    if (q == nullptr || s == nullptr || std::fabs(q->radius() - s->radius()) > tolerance) return false;
    const geometry::ParameterDomain& v = faces[j].window.v;
    const Point3& qPoint = q->placement().origin();
    const Vector3 qAxis = q->placement().axis();
    return axisDistanceAt(s->placement(), v.lower, qPoint, qAxis) <= tolerance &&
           axisDistanceAt(s->placement(), v.upper, qPoint, qAxis) <= tolerance;
}

}  // namespace morvi::topology::freeform_detail

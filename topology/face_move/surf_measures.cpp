#include "topology/face_move/surf_measures.h"

#include <algorithm>
#include <cmath>

#include "geometry/primitives/transform3.h"
#include "topology/face_move/freeform_surf.h"
#include "topology/face_move/nearest.h"
#include "topology/face_move/surf.h"
#include "topology/face_move/surf_evaluation.h"

namespace morvi::topology::face_move {

namespace {

using geometry::Point3;
using geometry::Vector3;

constexpr double parallelSine = 1e-9;

}  // namespace

double Surf::signedDistance(const Point3& p) const {
    if (kind == generalSurf) {
        const Nearest& answer = nearestPoint(p);
        const double along = dot(p - answer.foot, answer.normal);
        if (!answer.offsetLeavesNormal) return along;
        const double distance = (p - answer.foot).length();
        return along < 0.0 ? -distance : distance;
    }
    const Vector3 w = p - origin;
    const double e = dot(w, axis);
    const double rho = (w - axis * e).length();
    switch (kind) {
        case planeSurf:
            return e;
        case cylinderSurf:
            return rho - radius;
        case coneSurf:
            return (rho - radius) * std::cos(halfAngle) - e * std::sin(halfAngle);
        case sphereSurf:
            return w.length() - radius;
        case torusSurf:
            return std::hypot(rho - radius, e) - minorRadius;
        default:
            return 0.0;
    }
}

bool Surf::translationKeeps(const Vector3& v) const {
    const double length = v.length();
    if (length <= 1e-15) return true;
    const Vector3 u = v / length;
    switch (kind) {
        case planeSurf:
            return std::abs(dot(u, axis)) <= parallelSine;
        case cylinderSurf:
            return cross(u, axis).length() <= parallelSine;
        case generalSurf: {
            const std::optional<Vector3> direction = extrusionDirection(*evaluationSurface);
            if (!direction) return false;
            return cross(u, *direction / direction->length()).length() <= parallelSine;
        }
        default:
            return false;
    }
}

Point3 Surf::apex() const { return origin - axis * geometry::checkedValue(radius / std::tan(halfAngle)); }

Vector3 radialOffset(const Surf& surf, const Point3& p) {
    const Vector3 w = p - surf.origin;
    return w - surf.axis * dot(w, surf.axis);
}

bool onAxis(const Surf& surf, const Point3& p) {
    switch (surf.kind) {
        case planeSurf:
        case torusSurf:
        case noSurf:
            return false;
        case generalSurf:
            if (!isRevolved(surf)) return false;
            break;
        default:
            break;
    }
    return radialOffset(surf, p).length() <= std::max(surf.radius, 1.0) * 1e-9;
}

std::optional<AxisLine> commonAxis(const Surf& a, const Surf& b, bool aIsPlane, bool bIsPlane, double tolerance) {
    if (aIsPlane || bIsPlane) {
        const Surf& plane = aIsPlane ? a : b;
        const Surf& other = aIsPlane ? b : a;
        if (cross(other.axis, plane.axis).length() > parallelSine && other.kind != sphereSurf) return std::nullopt;
        return AxisLine{other.origin, plane.axis};
    }
    if (a.kind == sphereSurf && b.kind == sphereSurf) {
        const Vector3 between = b.origin - a.origin;
        if (between.length() <= tolerance) return std::nullopt;
        return AxisLine{a.origin, between / between.length()};
    }
    const Surf& round = a.kind == sphereSurf ? b : a;
    const Surf& other = a.kind == sphereSurf ? a : b;
    if (other.kind != sphereSurf && cross(other.axis, round.axis).length() > parallelSine) return std::nullopt;
    if (radialOffset(round, other.origin).length() > tolerance) return std::nullopt;
    return AxisLine{round.origin, round.axis};
}

void transformFrame(Surf& target, const Point3& origin, const Vector3& axis, const Vector3& referenceDirection,
                    const geometry::Transform3& t) {
    target.origin = t.applyToPoint(origin);
    target.axis = unitDirection(t.applyToVector(axis));
    target.referenceDirection = unitDirection(t.applyToVector(referenceDirection));
}

}  // namespace morvi::topology::face_move

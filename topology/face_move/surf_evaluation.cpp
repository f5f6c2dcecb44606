#include "topology/face_move/surf_evaluation.h"

#include <algorithm>
#include <cmath>

#include "geometry/primitives/finite.h"
#include "geometry/primitives/two_pi.h"
#include "topology/face_move/face_move_failure.h"
#include "topology/face_move/freeform_surf.h"
#include "topology/face_move/nearest.h"
#include "topology/face_move/surf.h"

namespace morvi::topology::face_move {

namespace {

using geometry::Point3;
using geometry::Vector3;

// A point's coordinates in the Surf's axis frame.
struct AxisFrameCoordinates {
    Vector3 fromOrigin;
    double height;
    Vector3 radial;
    double radialLength;
    double angle;
};

AxisFrameCoordinates axisFrameCoordinates(const Surf& surf, const Point3& p) {
    const Vector3 d = p - surf.origin;
    const double h = dot(surf.axis, d);
    const Vector3 w = d - surf.axis * h;
    const Vector3 y = cross(surf.axis, surf.referenceDirection);
    const double angle = std::atan2(dot(y, d), dot(surf.referenceDirection, d));
    return {d, h, w, w.length(), geometry::checkedValue(angle)};
}

// Callers refuse a face that cannot move before they evaluate its surface;
// reaching here is an internal fault, never a point to build on.
[[noreturn]] void refuseNoSurf() {
    raiseFailure("face_move_invalid", "A face that cannot move has no surface to evaluate");
}

}  // namespace

Vector3 unitDirection(const Vector3& v) {
    // An overflowing length is infinite and the division refuses it.
    const double length = v.length();
    if (length > 0.0) return v / length;
    raiseFailure("face_operation_degenerate", "A face has a degenerate direction");
}

double unwrappedAngle(double angle, double reference) {
    return geometry::checkedValue(angle + std::round((reference - angle) / geometry::twoPi) * geometry::twoPi);
}

Vector3 Surf::normal(const Point3& p) const {
    if (kind == generalSurf) {
        const Nearest& answer = nearestPoint(p);
        if (answer.offsetLeavesNormal && !(p == answer.foot)) {
            const Vector3 outward = unitDirection(p - answer.foot);
            return dot(outward, answer.normal) < 0.0 ? -outward : outward;
        }
        return answer.normal;
    }
    if (kind == noSurf) refuseNoSurf();
    const AxisFrameCoordinates c = axisFrameCoordinates(*this, p);
    const Vector3 radialDirection = c.radialLength > 0.0 ? c.radial / c.radialLength : referenceDirection;
    Vector3 raw = axis;
    switch (kind) {
        case cylinderSurf:
            raw = radialDirection;
            break;
        case coneSurf:
            raw = radialDirection * std::cos(halfAngle) - axis * std::sin(halfAngle);
            break;
        case sphereSurf:
            raw = c.fromOrigin;
            break;
        case torusSurf:
            raw = radialDirection * (c.radialLength - radius) + axis * c.height;
            break;
        default:
            break;
    }
    const double length = raw.length();
    if (length == 0.0) return axis;
    return raw / length;
}

std::pair<double, double> Surf::parametersOf(const Point3& p) const {
    if (kind == generalSurf) {
        const Nearest& answer = nearestPoint(p);
        return {answer.u, answer.v};
    }
    if (kind == noSurf) refuseNoSurf();
    const AxisFrameCoordinates c = axisFrameCoordinates(*this, p);
    switch (kind) {
        case planeSurf: {
            const Vector3 y = cross(axis, referenceDirection);
            return {dot(referenceDirection, c.fromOrigin), dot(y, c.fromOrigin)};
        }
        case cylinderSurf:
            return {c.angle, c.height};
        case coneSurf:
            return {c.angle, geometry::checkedValue(c.height / std::cos(halfAngle))};
        case sphereSurf: {
            const double distance = c.fromOrigin.length();
            const double sine = std::clamp(geometry::checkedValue(c.height / distance), -1.0, 1.0);
            return {c.angle, std::asin(sine)};
        }
        case torusSurf:
            return {c.angle, std::atan2(c.height, c.radialLength - radius)};
        default:
            return {0.0, 0.0};  // unreachable: every kind is handled above
    }
}

Point3 Surf::pointAt(double u, double v) const {
    if (kind == generalSurf) return freeformPointAt(*this, u, v);
    if (kind == noSurf) refuseNoSurf();
    const Vector3 y = cross(axis, referenceDirection);
    const Vector3 around = referenceDirection * std::cos(u) + y * std::sin(u);
    switch (kind) {
        case planeSurf:
            return origin + referenceDirection * u + y * v;
        case cylinderSurf:
            return origin + around * radius + axis * v;
        case coneSurf:
            return origin + around * (radius + v * std::sin(halfAngle)) + axis * (v * std::cos(halfAngle));
        case sphereSurf:
            return origin + (around * std::cos(v) + axis * std::sin(v)) * radius;
        case torusSurf:
            return origin + around * (radius + minorRadius * std::cos(v)) + axis * (minorRadius * std::sin(v));
        default:
            return origin;  // unreachable: every kind is handled above
    }
}

}  // namespace morvi::topology::face_move

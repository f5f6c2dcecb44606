#include "tests/topology/face_move/surf_fixtures.h"

#include <cmath>
#include <numbers>

namespace morvi::topology::face_move::testing {

using geometry::Point3;
using geometry::Vector3;

Vector3 tiltedAxis() {
    const Vector3 v(1.0, 2.0, 2.0);
    return v / v.length();
}

Vector3 tiltedReference() {
    // Across (1, 2, 2): (2, -1, 0) / sqrt(5).
    const Vector3 v(2.0, -1.0, 0.0);
    return v / v.length();
}

namespace {

Surf framedSurf(std::uint32_t kind, const Point3& origin, const Vector3& axis, const Vector3& reference) {
    Surf surf;
    surf.kind = kind;
    surf.origin = origin;
    surf.axis = axis;
    surf.referenceDirection = reference;
    return surf;
}

Vector3 acrossOf(const Vector3& axis) {
    const Vector3 seed = std::abs(axis.x()) < 0.9 ? Vector3(1.0, 0.0, 0.0) : Vector3(0.0, 1.0, 0.0);
    const Vector3 across = seed - axis * dot(seed, axis);
    return across / across.length();
}

}  // namespace

Surf planeSurfAt(const Point3& origin, const Vector3& normal, const Vector3& reference) {
    return framedSurf(planeSurf, origin, normal, reference);
}

Surf cylinderSurfAt(const Point3& origin, const Vector3& axis, double radius) {
    Surf surf = framedSurf(cylinderSurf, origin, axis, acrossOf(axis));
    surf.radius = radius;
    surf.uHigh = 2.0 * std::numbers::pi;
    return surf;
}

Surf coneSurfAt(const Point3& origin, const Vector3& axis, double radius, double halfAngle) {
    Surf surf = framedSurf(coneSurf, origin, axis, acrossOf(axis));
    surf.radius = radius;
    surf.halfAngle = halfAngle;
    return surf;
}

Surf sphereSurfAt(const Point3& centre, double radius) {
    Surf surf = framedSurf(sphereSurf, centre, Vector3(0.0, 0.0, 1.0), Vector3(1.0, 0.0, 0.0));
    surf.radius = radius;
    return surf;
}

std::vector<NamedSurf> analyticSurfs() {
    const Point3 origin(1.5, -2.0, 3.25);
    Surf plane = framedSurf(planeSurf, origin, tiltedAxis(), tiltedReference());
    Surf cylinder = framedSurf(cylinderSurf, origin, tiltedAxis(), tiltedReference());
    cylinder.radius = 4.0;
    Surf cone = framedSurf(coneSurf, origin, tiltedAxis(), tiltedReference());
    cone.radius = 3.0;
    cone.halfAngle = 0.4;
    Surf sphere = framedSurf(sphereSurf, origin, tiltedAxis(), tiltedReference());
    sphere.radius = 5.0;
    Surf torus = framedSurf(torusSurf, origin, tiltedAxis(), tiltedReference());
    torus.radius = 6.0;
    torus.minorRadius = 1.5;
    return {{"plane", plane}, {"cylinder", cylinder}, {"cone", cone}, {"sphere", sphere}, {"torus", torus}};
}

}  // namespace morvi::topology::face_move::testing

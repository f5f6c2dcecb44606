// Rays against the analytic primitives: spheres, frusta (the lamp parts),
// boxes and pyramids.

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

#include "viewport/scene_primitive.h"
#include "viewport/scene_ray.h"
#include "viewport/scene_ray_intersection.h"

namespace morvi::viewport {

namespace {

constexpr double kBoxHalfSize = 0.72;
constexpr double kPyramidHalfBase = 0.76;

bool withinPrimitiveBound(double t, double bound) noexcept { return t > kSceneRayEpsilon && t < bound; }

void keepNearer(std::optional<PrimitiveIntersection>& best, double t, const Vec3& normal) noexcept {
    if (!best || t < best->distance) best = PrimitiveIntersection{t, normal};
}

std::optional<PrimitiveIntersection> sphereHit(const RenderPrimitive& p, const SceneRay& ray, double bound) noexcept {
    const Vec3 oc = ray.origin - p.start;
    const double b = dot(ray.direction, oc);
    const double disc = b * b - (dot(oc, oc) - p.startRadius * p.startRadius);
    if (disc < 0.0) return std::nullopt;
    const double root = std::sqrt(disc);
    double t = -b - root;
    if (!(t > kSceneRayEpsilon)) t = -b + root;
    if (!withinPrimitiveBound(t, bound)) return std::nullopt;
    return PrimitiveIntersection{t, normalized(ray.origin + ray.direction * t - p.start)};
}

std::optional<PrimitiveIntersection> frustumHit(const RenderPrimitive& p, const SceneRay& ray,
                                                double bound) noexcept {
    const Vec3 span = p.end - p.start;
    const double height = span.length();
    if (!(height > 1e-10)) return std::nullopt;
    const Vec3 axis = span / height;
    const double slope = (p.endRadius - p.startRadius) / height;
    const Vec3 oc = ray.origin - p.start;
    const double originAxial = dot(oc, axis);
    const double directionAxial = dot(ray.direction, axis);
    const Vec3 originRadial = oc - axis * originAxial;
    const Vec3 directionRadial = ray.direction - axis * directionAxial;
    const double radiusAtOrigin = p.startRadius + slope * originAxial;
    const double a = dot(directionRadial, directionRadial) - slope * slope * directionAxial * directionAxial;
    const double b = 2.0 * (dot(originRadial, directionRadial) - radiusAtOrigin * slope * directionAxial);
    const double c = dot(originRadial, originRadial) - radiusAtOrigin * radiusAtOrigin;

    std::optional<PrimitiveIntersection> best;
    const auto tryMantle = [&](double t) {
        if (!withinPrimitiveBound(t, bound)) return;
        const double axial = originAxial + t * directionAxial;
        if (axial < 0.0 || axial > height) return;
        const Vec3 radial = oc + ray.direction * t - axis * axial;
        const double radius = p.startRadius + slope * axial;
        keepNearer(best, t, normalized(radial - axis * (slope * radius)));
    };
    if (std::abs(a) > 1e-12) {
        const double disc = b * b - 4.0 * a * c;
        if (disc >= 0.0) {
            const double root = std::sqrt(disc);
            const double t0 = (-b - root) / (2.0 * a);
            const double t1 = (-b + root) / (2.0 * a);
            tryMantle(std::min(t0, t1));
            tryMantle(std::max(t0, t1));
        }
    } else if (std::abs(b) > 1e-12) {
        tryMantle(-c / b);
    }
    if (std::abs(directionAxial) > 1e-12) {
        const auto tryDisc = [&](double axial, double radius, const Vec3& normal) {
            const double t = (axial - originAxial) / directionAxial;
            if (!withinPrimitiveBound(t, bound)) return;
            const Vec3 radial = oc + ray.direction * t - axis * axial;
            if (radial.length() > radius) return;
            keepNearer(best, t, normal);
        };
        tryDisc(0.0, p.startRadius, -axis);
        tryDisc(height, p.endRadius, axis);
    }
    return best;
}

Vec3 toLocal(const PrimitiveAxes& frame, const Vec3& v) noexcept {
    return {dot(v, frame.x), dot(v, frame.y), dot(v, frame.z)};
}

Vec3 toWorld(const PrimitiveAxes& frame, const Vec3& v) noexcept {
    return frame.x * v.x + frame.y * v.y + frame.z * v.z;
}

std::optional<PrimitiveIntersection> boxHit(const RenderPrimitive& p, const SceneRay& ray, double bound) noexcept {
    const PrimitiveAxes frame = primitiveFrame(p);
    const Vec3 originLocal = toLocal(frame, ray.origin - p.start);
    const Vec3 directionLocal = toLocal(frame, ray.direction);
    const double o[3] = {originLocal.x, originLocal.y, originLocal.z};
    const double d[3] = {directionLocal.x, directionLocal.y, directionLocal.z};
    const double half = kBoxHalfSize * p.startRadius;
    double entry = -std::numeric_limits<double>::infinity();
    double exit = std::numeric_limits<double>::infinity();
    int entryAxis = -1;
    int exitAxis = -1;
    for (int axis = 0; axis < 3; ++axis) {
        if (std::abs(d[axis]) < 1e-12) {
            if (o[axis] < -half || o[axis] > half) return std::nullopt;
            continue;
        }
        const double t0 = (-half - o[axis]) / d[axis];
        const double t1 = (half - o[axis]) / d[axis];
        const double near = std::min(t0, t1);
        const double far = std::max(t0, t1);
        if (near > entry) {
            entry = near;
            entryAxis = axis;
        }
        if (far < exit) {
            exit = far;
            exitAxis = axis;
        }
    }
    if (entry > exit) return std::nullopt;
    const bool fromOutside = entry > kSceneRayEpsilon;
    const double t = fromOutside ? entry : exit;
    const int axis = fromOutside ? entryAxis : exitAxis;
    if (axis < 0 || !withinPrimitiveBound(t, bound)) return std::nullopt;
    // The entered face looks back at the ray; so does the inner side of the
    // face a ray from inside leaves through.
    Vec3 local;
    const double facing = d[axis] > 0.0 ? -1.0 : 1.0;
    (axis == 0 ? local.x : axis == 1 ? local.y : local.z) = facing;
    return PrimitiveIntersection{t, toWorld(frame, local)};
}

std::optional<PrimitiveIntersection> pyramidHit(const RenderPrimitive& p, const SceneRay& ray,
                                                double bound) noexcept {
    const PrimitiveAxes frame = primitiveFrame(p);
    const Vec3 o = toLocal(frame, ray.origin - p.start);
    const Vec3 d = toLocal(frame, ray.direction);
    const double r = p.startRadius;
    const double h = kPyramidHalfBase * r;
    const std::array<Vec3, 5> corners = {Vec3{-h, -h, -r}, Vec3{h, -h, -r}, Vec3{h, h, -r}, Vec3{-h, h, -r},
                                         Vec3{0, 0, r}};
    constexpr int kFaces[6][3] = {{0, 2, 1}, {0, 3, 2}, {0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}};
    std::optional<PrimitiveIntersection> best;
    for (const auto& face : kFaces) {
        const Vec3& v0 = corners[face[0]];
        const Vec3 e1 = corners[face[1]] - v0;
        const Vec3 e2 = corners[face[2]] - v0;
        const Vec3 pv = cross(d, e2);
        const double det = dot(e1, pv);
        if (std::abs(det) < 1e-12) continue;
        const double inverse = 1.0 / det;
        const Vec3 tv = o - v0;
        const double u = dot(tv, pv) * inverse;
        if (u < 0.0 || u > 1.0) continue;
        const Vec3 qv = cross(tv, e1);
        const double v = dot(d, qv) * inverse;
        if (v < 0.0 || u + v > 1.0) continue;
        const double t = dot(e2, qv) * inverse;
        if (!withinPrimitiveBound(t, bound) || (best && t >= best->distance)) continue;
        Vec3 normal = normalized(cross(e1, e2));
        if (dot(normal, d) > 0.0) normal = -normal;
        best = PrimitiveIntersection{t, toWorld(frame, normal)};
    }
    return best;
}

}  // namespace

std::optional<PrimitiveIntersection> intersectRenderPrimitive(const RenderPrimitive& primitive, const SceneRay& ray,
                                                              double bound) noexcept {
    switch (primitive.kind) {
        case 0:
            return sphereHit(primitive, ray, bound);
        case 1:
            return frustumHit(primitive, ray, bound);
        case 2:
            return boxHit(primitive, ray, bound);
        case 3:
            return pyramidHit(primitive, ray, bound);
        default:
            return std::nullopt;
    }
}

}  // namespace morvi::viewport

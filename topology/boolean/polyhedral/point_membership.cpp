#include "topology/boolean/polyhedral/point_membership.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "geometry/primitives/direction3.h"

namespace morvi::topology::polyhedral {

namespace {

using geometry::Point3;
using geometry::Vector3;

// The loop test of classifyPointInLoop on raw coordinates, with the in-plane
// axes given.
int classifyInLoop(PlanarUnionContext& context, const Point3& x, const std::vector<Point3>& loop, const Vector3& u,
                   const Vector3& w) {
    if (loop.empty()) return -1;
    const double su = u.x() * x.x() + u.y() * x.y() + u.z() * x.z();
    const double sw = w.x() * x.x() + w.y() * x.y() + w.z() * x.z();
    const double tol = context.tolerance();
    bool odd = false;
    for (std::size_t i = 0; i < loop.size(); ++i) {
        context.charge(1);
        const Point3& p = loop[i];
        const Point3& q = loop[(i + 1) % loop.size()];
        const double ex = q.x() - p.x(), ey = q.y() - p.y(), ez = q.z() - p.z();
        const double length2 = ex * ex + ey * ey + ez * ez;
        if (length2 <= tol * tol) throw Failure("union_degenerate", "Degenerate trim edge");
        const double fx = x.x() - p.x(), fy = x.y() - p.y(), fz = x.z() - p.z();
        const double s = (fx * ex + fy * ey + fz * ez) / length2;
        if (s >= 0.0 && s <= 1.0) {
            const double dx = fx - ex * s, dy = fy - ey * s, dz = fz - ez * s;
            if (std::sqrt(dx * dx + dy * dy + dz * dz) < tol) return 0;
        }
        const double a = w.x() * p.x() + w.y() * p.y() + w.z() * p.z();
        const double b = w.x() * q.x() + w.y() * q.y() + w.z() * q.z();
        if ((a > sw) != (b > sw)) {
            const double up = u.x() * p.x() + u.y() * p.y() + u.z() * p.z();
            const double uq = u.x() * q.x() + u.y() * q.y() + u.z() * q.z();
            const double xc = up + (uq - up) * (sw - a) / (b - a);
            if (xc > su) odd = !odd;
        }
    }
    return odd ? 1 : -1;
}

// The hit parameters along one ray, or none when the ray met a loop boundary.
bool castRay(PlanarUnionContext& context, const Point3& x, const Vector3& direction, std::span<const PlanarFace> faces,
             std::vector<double>& hits) {
    hits.clear();
    const double tol = context.tolerance();
    for (const PlanarFace& face : faces) {
        context.charge(1);
        const double den = dot(direction, face.normal);
        if (std::abs(den) < 1e-12) continue;
        const double t = -(dot(face.normal, geometry::toVector(x)) - face.offset) / den;
        if (t <= tol) continue;
        const Point3 h = x + direction * t;
        const int outer = classifyInLoop(context, h, face.loops.front(), face.u, face.w);
        if (outer == 0) return false;
        if (outer < 0) continue;
        bool inHole = false;
        for (std::size_t k = 1; k < face.loops.size() && !inHole; ++k) {
            const int hole = classifyInLoop(context, h, face.loops[k], face.u, face.w);
            if (hole == 0) return false;
            inHole = hole > 0;
        }
        if (!inHole) hits.push_back(t);
    }
    return true;
}

}  // namespace

Vector3 perpendicularDirection(const Vector3& n) {
    const Vector3 h = std::abs(n.x()) < 0.7 ? Vector3(1, 0, 0) : Vector3(0, 1, 0);
    return geometry::Direction3(cross(h, n)).vector();
}

PlanarFace makePlanarFace(const Vector3& normal, double offset, std::vector<std::vector<Point3>> loops,
                          const IdentityWords& operand, const FaceId& face) {
    const Vector3 u = perpendicularDirection(normal);
    return {normal, offset, std::move(loops), operand, face, u, cross(normal, u)};
}

int classifyPointInLoop(PlanarUnionContext& context, const Point3& x, const std::vector<Point3>& loop,
                        const Vector3& n) {
    const Vector3 u = perpendicularDirection(n);
    return classifyInLoop(context, x, loop, u, cross(n, u));
}

int classifyPointOnFace(PlanarUnionContext& context, const Point3& x, const PlanarFace& face) {
    const int outer = classifyInLoop(context, x, face.loops.front(), face.u, face.w);
    if (outer <= 0) return outer;
    for (std::size_t k = 1; k < face.loops.size(); ++k) {
        const int hole = classifyInLoop(context, x, face.loops[k], face.u, face.w);
        if (hole == 0) return 0;
        if (hole > 0) return -1;
    }
    return 1;
}

bool classifyPointInSolid(PlanarUnionContext& context, const Point3& x, std::span<const PlanarFace> faces) {
    std::vector<double> hits;
    for (int k = 0; k < 16; ++k) {
        const Vector3 direction = geometry::Direction3(Vector3(1.0, 0.371 + 0.173 * k, 0.713 + 0.137 * k)).vector();
        if (!castRay(context, x, direction, faces, hits)) continue;
        std::sort(hits.begin(), hits.end());
        for (std::size_t i = 1; i < hits.size(); ++i) {
            if (hits[i] - hits[i - 1] < context.tolerance())
                throw Failure("union_ambiguous", "Coincident boundaries within one operand");
        }
        return hits.size() % 2 == 1;
    }
    throw Failure("union_ambiguous", "Solid classification remained on a trim boundary");
}

BooleanMembership::BooleanMembership(SolidBooleanOperation operation, const std::vector<std::vector<PlanarFace>>& faces,
                                     PlanarUnionContext& context, const IdentityWords& callerBase)
    : operation_(operation), faces_(faces), context_(context), callerBase_(callerBase) {}

bool BooleanMembership::contains(const Point3& x) {
    switch (operation_) {
        case SolidBooleanOperation::unite:
            for (const std::vector<PlanarFace>& operand : faces_)
                if (classifyPointInSolid(context_, x, operand)) return true;
            return false;
        case SolidBooleanOperation::intersect:
            for (const std::vector<PlanarFace>& operand : faces_)
                if (!classifyPointInSolid(context_, x, operand)) return false;
            return true;
        default:
            break;
    }
    bool inBase = false;
    bool inTool = false;
    for (const std::vector<PlanarFace>& operand : faces_) {
        // Every operand is asked, even after the answer is known.
        const bool inside = classifyPointInSolid(context_, x, operand);
        if (!operand.empty() && operand.front().operand == callerBase_)
            inBase = inside;
        else
            inTool = inTool || inside;
    }
    if (inBase && inTool) context_.materialRemoved = true;
    return inBase && !inTool;
}

}  // namespace morvi::topology::polyhedral

#include "topology/boolean/polyhedral/plane_arrangement.h"

#include <algorithm>
#include <cmath>

namespace morvi::topology::polyhedral {

namespace {

using geometry::Point3;
using geometry::Vector3;

void appendUnlessNear(std::vector<Point3>& out, const Point3& p, double tol) {
    if (!out.empty() && !((out.back() - p).length() > tol)) return;
    out.push_back(p);
}

std::vector<Point3> coveringRectangle(const PlaneEquation& plane, const std::vector<Point3>& pool, double linear) {
    const Vector3 n = plane.normal();
    const Vector3 u = perpendicularDirection(n);
    const Vector3 v = cross(n, u);
    const Point3 o = Point3(0, 0, 0) + n * plane.d;
    double umin = 1e300;
    double umax = -1e300;
    double vmin = 1e300;
    double vmax = -1e300;
    for (const Point3& p : pool) {
        const Vector3 r = p - o;
        const double a = dot(u, r);
        const double b = dot(v, r);
        umin = std::min(umin, a);
        umax = std::max(umax, a);
        vmin = std::min(vmin, b);
        vmax = std::max(vmax, b);
    }
    const double m = std::max(16.0 * linear, 1.0);
    return {o + u * (umin - m) + v * (vmin - m), o + u * (umax + m) + v * (vmin - m),
            o + u * (umax + m) + v * (vmax + m), o + u * (umin - m) + v * (vmax + m)};
}

std::vector<std::vector<Point3>> cutIntoCells(std::vector<Point3> rectangle, const PlaneLists& planes,
                                              PlanarUnionContext& context) {
    const double tol = context.tolerance();
    std::vector<std::vector<Point3>> cells{std::move(rectangle)};
    std::vector<std::vector<Point3>> next;
    for (const PlaneEquation& q : planes.splittingPlanes) {
        next.clear();
        for (std::vector<Point3>& cell : cells) {
            bool below = false;
            bool above = false;
            for (const Point3& p : cell) {
                const double s = q.signedDistance(p);
                below = below || s < -tol;
                above = above || s > tol;
            }
            if (below && above) {
                std::vector<Point3> positive = clipPolygonToPlane(cell, q, true, context);
                std::vector<Point3> negative = clipPolygonToPlane(cell, q, false, context);
                if (positive.size() > 2) next.push_back(std::move(positive));
                if (negative.size() > 2) next.push_back(std::move(negative));
            } else {
                next.push_back(std::move(cell));
            }
            if (next.size() > context.limits().maxCells)
                throw Failure("union_budget", "Union arrangement cell budget exceeded");
        }
        std::swap(cells, next);
    }
    return cells;
}

// The faces parallel to a candidate plane, in operand and face order: only
// they can hold one of its cells.
std::vector<const PlanarFace*> parallelFaces(const Vector3& n, const std::vector<std::vector<PlanarFace>>& faces) {
    std::vector<const PlanarFace*> parallel;
    for (const std::vector<PlanarFace>& operand : faces) {
        for (const PlanarFace& face : operand) {
            if (std::abs(dot(face.normal, n)) > 0.999999999999) parallel.push_back(&face);
        }
    }
    return parallel;
}

std::vector<FaceSource> sourcesOf(const Point3& g, const std::vector<const PlanarFace*>& parallel,
                                  PlanarUnionContext& context) {
    std::vector<FaceSource> sources;
    for (const PlanarFace* face : parallel) {
        if (!(std::abs(dot(face->normal, geometry::toVector(g)) - face->offset) < context.tolerance())) continue;
        if (classifyPointOnFace(context, g, *face) == 1) sources.push_back({face->operand, face->face});
    }
    return sources;
}

double probingStep(const Point3& g, const Vector3& n, const PlaneLists& planes, const PlanarUnionContext& context) {
    const double tol = context.tolerance();
    double step = 4.0 * context.linearTolerance();
    for (const PlaneEquation& q : planes.splittingPlanes) {
        const double dq = std::abs(q.signedDistance(g));
        const double c = std::abs(q.nx * n.x() + q.ny * n.y() + q.nz * n.z());
        if (dq > tol && c > 1e-12 && dq / (4.0 * c) < step) step = dq / (4.0 * c);
    }
    if (step < 4.0 * tol)
        throw Failure("union_ambiguous", "Union boundary lies below reliable classification resolution");
    return step;
}

}  // namespace

std::vector<Point3> clipPolygonToPlane(const std::vector<Point3>& polygon, const PlaneEquation& plane,
                                       bool keepPositive, PlanarUnionContext& context) {
    const double tol = context.tolerance();
    const double sign = keepPositive ? 1.0 : -1.0;
    std::vector<Point3> out;
    const std::size_t k = polygon.size();
    for (std::size_t i = 0; i < k; ++i) {
        context.charge(1);
        const Point3& p = polygon[i];
        const Point3& q = polygon[(i + 1) % k];
        const double sp = sign * plane.signedDistance(p);
        const double sq = sign * plane.signedDistance(q);
        if (sp >= -tol) appendUnlessNear(out, p, tol);
        if ((sp > tol && sq < -tol) || (sp < -tol && sq > tol))
            appendUnlessNear(out, p + (q - p) * (sp / (sp - sq)), tol);
    }
    if (out.size() >= 2 && (out.front() - out.back()).length() < tol) out.pop_back();
    return out;
}

void collectBoundaryCells(const PlaneLists& planes, const std::vector<std::vector<PlanarFace>>& faces,
                          BooleanMembership& membership, PlanarUnionContext& context,
                          std::vector<BoundaryCell>& cells) {
    for (const PlaneEquation& candidate : planes.facePlanes) {
        const Vector3 n = candidate.normal();
        const std::vector<const PlanarFace*> parallel = parallelFaces(n, faces);
        std::vector<std::vector<Point3>> pieces =
            cutIntoCells(coveringRectangle(candidate, planes.vertexPool, context.linearTolerance()), planes, context);
        for (std::vector<Point3>& piece : pieces) {
            Vector3 sum(0, 0, 0);
            for (const Point3& p : piece) sum = sum + geometry::toVector(p);
            const Point3 g = Point3(0, 0, 0) + sum / static_cast<double>(piece.size());
            std::vector<FaceSource> sources = sourcesOf(g, parallel, context);
            if (sources.empty()) continue;
            const double step = probingStep(g, n, planes, context);
            const bool inFront = membership.contains(g + n * step);
            const bool inBack = membership.contains(g - n * step);
            if (inFront == inBack) continue;
            BoundaryCell cell{std::move(piece), n, candidate.d, std::move(sources)};
            if (inFront) {
                std::reverse(cell.points.begin(), cell.points.end());
                cell.normal = -n;
                cell.offset = -candidate.d;
            }
            cells.push_back(std::move(cell));
            if (cells.size() > context.limits().maxCells) throw Failure("union_budget", "Union output budget exceeded");
        }
    }
}

}  // namespace morvi::topology::polyhedral

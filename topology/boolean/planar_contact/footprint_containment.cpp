#include "topology/boolean/planar_contact/footprint_containment.h"

#include <algorithm>
#include <cmath>
#include <variant>
#include <vector>

#include "geometry/curves/analytic_curve.h"
#include "geometry/surfaces/planar_surface.h"
#include "topology/boolean/planar_contact/contact_support_bounds.h"
#include "topology/boolean/planar_contact/planar_contact_frame.h"
#include "topology/brep/brep.h"

namespace morvi::topology::planar_contact_detail {

namespace {

using geometry::Point3;
using geometry::Vector3;

// A circular edge of the container's outline: its ends and the arc's middle.
struct BoundaryArc {
    Point3 start;
    Point3 end;
    Point3 middle;
};

double footprintFarthestReach(const SupportBound& x, const SupportBound& y) {
    return std::hypot(std::max(std::abs(x.lower), std::abs(x.upper)), std::max(std::abs(y.lower), std::abs(y.upper)));
}

bool isStraightContainerEdge(const geometry::AnalyticCurve& curve) {
    if (curve.kind() == geometry::CurveKind::straightLine) return true;
    const auto* trimmed = std::get_if<geometry::TrimmedCurve>(&curve.value());
    return trimmed != nullptr && std::holds_alternative<geometry::StraightLineCurve>(trimmed->basis());
}

BoundaryArc boundaryArcOf(const Brep& brep, const Edge& edge, const geometry::CircularCurve& circle) {
    const geometry::AxisPlacement3& frame = circle.placement();
    const Point3& start = positionOf(brep, edge.start);
    const Point3& end = positionOf(brep, edge.end);
    const Point3& from = edge.sameSense ? start : end;
    const Point3& to = edge.sameSense ? end : start;
    const auto angle = [&](const Point3& p) {
        const Vector3 offset = p - frame.origin();
        return std::atan2(dot(offset, frame.yDirection()), dot(offset, frame.xDirection()));
    };
    const double theta0 = angle(from);
    double theta1 = angle(to);
    while (theta0 >= theta1) theta1 += geometry::twoPi;
    const double m = 0.5 * (theta0 + theta1);
    const Point3 middle = frame.origin() + Vector3(frame.xDirection()) * (circle.radius() * std::cos(m)) +
                          Vector3(frame.yDirection()) * (circle.radius() * std::sin(m));
    return {start, end, middle};
}

// The footprint's plan box lies inside a polygon that is not convex: every
// polygon edge is apart from the box, and the box centre is inside.
bool rectangleInPolygon(Bounds& bounds, const Brep& brep, const FaceBound& footprintOuter,
                        const std::vector<Point3>& polygon, const geometry::AxisPlacement3& frame) {
    const Point3& origin = frame.origin();
    const Vector3 xAxis = frame.xDirection();
    const Vector3 yAxis = frame.yDirection();
    const SupportBound x = loopSupportBound(bounds, brep, footprintOuter, origin, xAxis);
    const SupportBound y = loopSupportBound(bounds, brep, footprintOuter, origin, yAxis);
    const Point3 corners[4] = {origin + xAxis * x.lower + yAxis * y.lower, origin + xAxis * x.upper + yAxis * y.lower,
                               origin + xAxis * x.upper + yAxis * y.upper, origin + xAxis * x.lower + yAxis * y.upper};
    const double cx = x.lower + (x.upper - x.lower) * 0.5;
    const double cy = y.lower + (y.upper - y.lower) * 0.5;
    const Vector3 normal = frame.axis();
    bool inside = false;
    const std::size_t count = polygon.size();
    for (std::size_t i = 0; i < count; ++i) {
        chargeWork(bounds, 1);
        const Point3& a = polygon[i];
        const Point3& b = polygon[(i + 1) % count];
        const auto separatedOn = [&](const Vector3& u) {
            double cornerLow = dot(u, corners[0] - origin);
            double cornerHigh = cornerLow;
            for (const Point3& corner : corners) {
                cornerLow = std::min(cornerLow, dot(u, corner - origin));
                cornerHigh = std::max(cornerHigh, dot(u, corner - origin));
            }
            const double endLow = std::min(dot(u, a - origin), dot(u, b - origin));
            const double endHigh = std::max(dot(u, a - origin), dot(u, b - origin));
            return cornerLow > bounds.contactTolerance + endHigh || endLow > bounds.contactTolerance + cornerHigh;
        };
        if (!separatedOn(xAxis) && !separatedOn(yAxis) && !separatedOn(unitVector(cross(normal, b - a)))) return false;
        const double xi = dot(a - origin, xAxis);
        const double yi = dot(a - origin, yAxis);
        const double xj = dot(b - origin, xAxis);
        const double yj = dot(b - origin, yAxis);
        if ((yi > cy) != (yj > cy) && xi + (xj - xi) * (cy - yi) / (yj - yi) > cx) inside = !inside;
    }
    return inside;
}

// Every container hole the footprint might reach lies inside the
// footprint's own circular hole.
bool containerHolesClear(Bounds& bounds, const Brep& brep, const Face& container, const FaceBound& footprintOuter,
                         const std::optional<geometry::CircularCurve>& footprintHole,
                         const geometry::AxisPlacement3& frame, const std::set<FaceBoundId>* knownHoles) {
    const Vector3 xAxis = frame.xDirection();
    const Vector3 yAxis = frame.yDirection();
    for (const FaceBoundId& id : container.bounds) {
        const FaceBound& hole = faceBoundOf(brep, id);
        if (hole.role != FaceBoundRole::inner || (knownHoles != nullptr && knownHoles->count(id) != 0)) continue;
        bool apart = false;
        for (const Vector3& axis : {xAxis, yAxis}) {
            const SupportBound f = loopSupportBound(bounds, brep, footprintOuter, frame.origin(), axis);
            const SupportBound h = loopSupportBound(bounds, brep, hole, frame.origin(), axis);
            apart = apart || h.lower > bounds.contactTolerance + f.upper || f.lower > bounds.contactTolerance + h.upper;
        }
        if (apart) continue;
        if (!footprintHole) return false;
        const Point3& centre = footprintHole->placement().origin();
        const double reach = footprintFarthestReach(loopSupportBound(bounds, brep, hole, centre, xAxis),
                                                    loopSupportBound(bounds, brep, hole, centre, yAxis));
        if (!(footprintHole->radius() > reach + bounds.contactTolerance)) return false;
    }
    return true;
}

}  // namespace

const FaceBound* outerBound(Bounds&, const Brep& brep, const Face& face) {
    for (const FaceBoundId& id : face.bounds) {
        const FaceBound* bound = brep.findFaceBound(id);
        if (bound != nullptr && bound->role == FaceBoundRole::outer) return bound;
    }
    return nullptr;
}

std::optional<geometry::CircularCurve> circularBound(Bounds& bounds, const Brep& brep, const FaceBound& bound,
                                                     const Vector3& direction) {
    std::optional<geometry::CircularCurve> reference;
    double turn = 0.0;
    for (const EdgeUseId& useId : loopOf(brep, bound.loop).edgeUses) {
        chargeWork(bounds, 1);
        const EdgeUse& use = edgeUseOf(brep, useId);
        const Edge& edge = edgeOf(brep, use.edge);
        const geometry::AnalyticCurve& curve = curveOf(brep, edge.curve);
        const std::optional<CircleView> view = circleViewOf(curve);
        if (!view) return std::nullopt;
        const geometry::CircularCurve* circle = view->circle;
        const double sign = (edge.sameSense == use.orientation ? 1.0 : -1.0) * (view->sense ? 1.0 : -1.0);
        const Vector3 axis = circle->placement().axis();
        const double along = dot(direction, axis);
        if ((axis - direction * along).length() > 1e-12) return std::nullopt;
        if (!reference) {
            reference = *circle;
        } else if ((circle->placement().origin() - reference->placement().origin()).length() >
                       bounds.coplanarTolerance ||
                   std::abs(circle->radius() - reference->radius()) > bounds.coplanarTolerance) {
            return std::nullopt;
        }
        turn += view->domain.width() * sign * (along > 0.0 ? 1.0 : -1.0);
    }
    if (!reference || std::abs(std::abs(turn) - 2.0 * std::acos(-1.0)) > 1e-12) return std::nullopt;
    return reference;
}

std::optional<geometry::CircularCurve> circularHole(Bounds& bounds, const Brep& brep, const Face& face,
                                                    const Vector3& direction) {
    if (face.bounds.size() != 2) return std::nullopt;
    for (const FaceBoundId& id : face.bounds) {
        const FaceBound& bound = faceBoundOf(brep, id);
        if (bound.role == FaceBoundRole::inner) return circularBound(bounds, brep, bound, direction);
    }
    return std::nullopt;
}

bool circleContainsBound(Bounds& bounds, const Brep& brep, const FaceBound& containerOuter,
                         const FaceBound& footprintOuter, const Vector3& direction,
                         const geometry::PlanarSurface* containerPlane) {
    const std::optional<geometry::CircularCurve> r = circularBound(bounds, brep, containerOuter, direction);
    if (!r) return false;
    const Point3& centre = r->placement().origin();
    if (const std::optional<geometry::CircularCurve> s = circularBound(bounds, brep, footprintOuter, direction))
        return r->radius() > (s->placement().origin() - centre).length() + s->radius() + bounds.contactTolerance;
    if (containerPlane == nullptr) return false;
    const geometry::AxisPlacement3& frame = containerPlane->placement();
    const double reach =
        footprintFarthestReach(loopSupportBound(bounds, brep, footprintOuter, centre, frame.xDirection()),
                               loopSupportBound(bounds, brep, footprintOuter, centre, frame.yDirection()));
    return r->radius() > reach + bounds.contactTolerance;
}

bool footprintContained(Bounds& bounds, const Brep& brep, const Face& container, const Face& footprint,
                        const Vector3& normal, bool allowCircularHole, const std::set<FaceBoundId>* knownHoles) {
    const geometry::PlanarSurface* plane = planeOf(brep, container);
    if (plane == nullptr) return false;
    const geometry::AxisPlacement3& frame = plane->placement();
    const std::optional<geometry::CircularCurve> hole =
        allowCircularHole ? circularHole(bounds, brep, footprint, normal) : std::nullopt;
    const FaceBound* footprintOuter = outerBound(bounds, brep, footprint);
    if (footprintOuter == nullptr) return false;
    const std::size_t n = footprint.bounds.size();
    if (n != 1 && !hole && !(knownHoles != nullptr && n == knownHoles->size() + 1)) return false;
    const FaceBound* containerOuter = nullptr;
    for (const FaceBoundId& id : container.bounds) {
        const FaceBound& bound = faceBoundOf(brep, id);
        if (bound.role == FaceBoundRole::outer) containerOuter = &bound;
    }
    if (containerOuter == nullptr) return false;
    if (circleContainsBound(bounds, brep, *containerOuter, *footprintOuter, normal, plane))
        return containerHolesClear(bounds, brep, container, *footprintOuter, hole, frame, knownHoles);

    std::vector<Point3> polygon;
    std::vector<BoundaryArc> arcs;
    for (const EdgeUseId& useId : loopOf(brep, containerOuter->loop).edgeUses) {
        chargeWork(bounds, 1);
        const EdgeUse& use = edgeUseOf(brep, useId);
        const Edge& edge = edgeOf(brep, use.edge);
        const geometry::AnalyticCurve& curve = curveOf(brep, edge.curve);
        if (!isStraightContainerEdge(curve)) {
            const auto* circle = std::get_if<geometry::CircularCurve>(&curve.value());
            if (!bounds.curvedSupport || circle == nullptr || edge.start == edge.end) return false;
            arcs.push_back(boundaryArcOf(brep, edge, *circle));
        }
        polygon.push_back(positionOf(brep, useStartVertex(edge, use)));
    }
    if (!containerOuter->orientation) std::reverse(polygon.begin(), polygon.end());
    const std::size_t count = polygon.size();
    if (count < 3) return false;
    double area = 0.0;
    for (std::size_t j = 0; j < count; ++j)
        area += dot(normal, cross(polygon[j] - polygon[0], polygon[(j + 1) % count] - polygon[0]));
    if (area < 0.0) std::reverse(polygon.begin(), polygon.end());

    bool convex = true;
    bool inside = true;
    for (std::size_t k = 0; k < count; ++k) {
        const Point3& a = polygon[k];
        const Point3& b = polygon[(k + 1) % count];
        if (!((b - a).length() > bounds.contactTolerance)) return false;
        const Vector3 inward = unitVector(cross(normal, b - a));
        for (const Point3& p : polygon) convex = convex && dot(inward, p - a) >= -bounds.coplanarTolerance;
        inside = inside && loopSupportBound(bounds, brep, *footprintOuter, a, inward).lower > bounds.contactTolerance;
    }
    if (!arcs.empty()) {
        if (!convex) return false;
        Vector3 mean(0, 0, 0);
        for (const Point3& p : polygon) mean = mean + (p - polygon[0]);
        const Point3 centroid = polygon[0] + mean / static_cast<double>(count);
        for (const BoundaryArc& arc : arcs) {
            Vector3 inward = unitVector(cross(normal, arc.end - arc.start));
            if (dot(inward, centroid - arc.start) < 0.0) inward = -inward;
            if (dot(inward, arc.middle - arc.start) >= -bounds.contactTolerance) return false;
        }
        if (!inside) return false;
    } else if (convex) {
        if (!inside) return false;
    } else if (!rectangleInPolygon(bounds, brep, *footprintOuter, polygon, frame)) {
        return false;
    }
    return containerHolesClear(bounds, brep, container, *footprintOuter, hole, frame, knownHoles);
}

}  // namespace morvi::topology::planar_contact_detail

#include <algorithm>
#include <cmath>

#include "geometry/curves/analytic_curve.h"
#include "geometry/kernel/geometry_revision.h"
#include "geometry/primitives/two_pi.h"
#include "topology/boolean/freeform/freeform_engine.h"
#include "topology/boolean/freeform/freeform_measures.h"
#include "topology/brep/brep.h"

namespace morvi::topology::freeform_detail {

namespace {

geometry::Point3 linkCirclePoint(const geometry::CircularCurve& circle, double angle) {
    const geometry::AxisPlacement3& frame = circle.placement();
    return frame.origin() +
           (frame.xDirection().vector() * std::cos(angle) + frame.yDirection().vector() * std::sin(angle)) *
               circle.radius();
}

// The angle nearest `previous` among those equivalent to `angle`.
double unwrappedNear(double angle, double previous) {
    return angle + geometry::twoPi * std::round((previous - angle) / geometry::twoPi);
}

// An end parameter snapped onto the domain's end within the tolerance.
double snappedToDomain(double t, const geometry::ParameterDomain& domain, double tolerance) {
    if (std::fabs(t - domain.lower) <= tolerance) return domain.lower;
    if (std::fabs(t - domain.upper) <= tolerance) return domain.upper;
    return t;
}

}  // namespace

std::optional<SplineCircleMap> splineAlongCircle(const geometry::AnalyticCurve& spline,
                                                 const geometry::AnalyticCurve& circleCurve, double tolerance) {
    const auto* s = std::get_if<geometry::BSplineCurve>(&spline.value());
    const auto* circle = std::get_if<geometry::CircularCurve>(&circleCurve.value());
    if (s == nullptr || s->periodic() || linearForm(&spline).linear || circle == nullptr) return std::nullopt;
    const double t0 = s->domain().lower;
    const double t1 = s->domain().upper;
    const double r = circle->radius();
    if (!(t1 > t0) || !(r > tolerance)) return std::nullopt;
    const geometry::AxisPlacement3& frame = circle->placement();
    constexpr int samples = 64;
    std::vector<double> angles;
    angles.reserve(samples + 1);
    for (int j = 0; j <= samples; ++j) {
        const geometry::Point3 p = spline.pointAt(std::lerp(t0, t1, static_cast<double>(j) / samples));
        const geometry::Vector3 d = p - frame.origin();
        const double m = dot(frame.axis(), d);
        if (std::fabs(m) > tolerance) return std::nullopt;
        const geometry::Vector3 radial = d - frame.axis().vector() * m;
        if (std::fabs(radial.length() - r) > tolerance) return std::nullopt;
        double angle = std::atan2(dot(radial, frame.yDirection()), dot(radial, frame.xDirection()));
        if (!angles.empty()) angle = unwrappedNear(angle, angles.back());
        angles.push_back(angle);
        if (angles.size() >= 3) {
            const std::size_t k = angles.size() - 1;
            if ((angles[k] - angles[k - 1]) * (angles[k - 1] - angles[k - 2]) <= 0.0) return std::nullopt;
        }
    }
    const double w = angles.back() - angles.front();
    if (!(std::fabs(w) * r > 4.0 * tolerance) || std::fabs(w) > geometry::twoPi + 1e-9) return std::nullopt;
    const double a = w / (t1 - t0);
    const double b = angles.front() - a * t0;
    for (int j = 0; j <= samples; ++j) {
        const double t = std::lerp(t0, t1, static_cast<double>(j) / samples);
        if ((linkCirclePoint(*circle, a * t + b) - spline.pointAt(t)).length() > tolerance) return std::nullopt;
    }
    return SplineCircleMap{a, b, r};
}

bool Engine::coincidentEdges(EdgeId first, EdgeId second) {
    const double b = tolerance / 4.0;
    const geometry::AnalyticCurve& c1 = edgeCurve(edgeRecord(first));
    const geometry::AnalyticCurve& c2 = edgeCurve(edgeRecord(second));
    const geometry::ParameterDomain d1 = c1.domain();
    double x = 1.0;
    double c = 0.0;
    double period = 0.0;
    double firstTolerance = b;
    double secondTolerance = b;

    if (geometry::geometryRevisionAtLeast(geometry::kRevisionSplineAlongCircleLinks)) {
        if (c1.kind() == geometry::CurveKind::circular && splineAlongCircle(c2, c1, b)) {
            return coincidentEdges(second, first);
        }
        if (const std::optional<SplineCircleMap> map = splineAlongCircle(c1, c2, b)) {
            return addSharedEdgeLink(first, second, map->scale, map->offset, geometry::twoPi,
                                     b / (std::fabs(map->scale) * map->radius), b / map->radius);
        }
    }
    const LinearCurveForm form1 = linearForm(&c1);
    if (form1.linear) {
        const LinearCurveForm form2 = linearForm(&c2);
        if (!form2.linear) return false;
        const double alignment = dot(form1.direction, form2.direction);
        if (std::fabs(alignment) < 0.5) return false;
        const double s = alignment > 0.0 ? 1.0 : -1.0;
        const double along = dot(form2.direction, form1.origin - form2.origin);
        const bool plain = form1.scale == 1.0 && form1.offset == 0.0 && form2.scale == 1.0 && form2.offset == 0.0;
        if (plain) {
            x = s;
            c = along;
        } else {
            x = s * form1.scale / form2.scale;
            c = (along + s * form1.offset - form2.offset) / form2.scale;
            firstTolerance = b / form1.scale;
            secondTolerance = b / form2.scale;
        }
        for (double t : {d1.lower, d1.upper}) {
            const geometry::Point3 mapped = form2.origin + form2.direction * (form2.scale * (x * t + c) + form2.offset);
            if ((mapped - c1.pointAt(t)).length() > b) return false;
        }
        return addSharedEdgeLink(first, second, x, c, 0.0, firstTolerance, secondTolerance);
    }
    const auto* circle1 = std::get_if<geometry::CircularCurve>(&c1.value());
    const auto* circle2 = std::get_if<geometry::CircularCurve>(&c2.value());
    if (circle1 == nullptr || circle2 == nullptr) return false;
    const geometry::AxisPlacement3& f1 = circle1->placement();
    const geometry::AxisPlacement3& f2 = circle2->placement();
    const double alignment = dot(f1.axis(), f2.axis());
    if (std::fabs(alignment) < 0.5 || std::fabs(circle1->radius() - circle2->radius()) > b ||
        (f1.origin() - f2.origin()).length() > b)
        return false;
    x = alignment > 0.0 ? 1.0 : -1.0;
    const geometry::Vector3 start = linkCirclePoint(*circle1, 0.0) - f2.origin();
    c = std::atan2(dot(start, f2.yDirection()), dot(start, f2.xDirection()));
    for (double t : {d1.lower, safeMidpoint(d1.lower, d1.upper), d1.upper}) {
        if ((linkCirclePoint(*circle2, x * t + c) - linkCirclePoint(*circle1, t)).length() > b) return false;
    }
    period = geometry::twoPi;
    firstTolerance = secondTolerance = b / circle1->radius();
    return addSharedEdgeLink(first, second, x, c, period, firstTolerance, secondTolerance);
}

bool Engine::addSharedEdgeLink(EdgeId first, EdgeId second, double x, double c, double period, double firstTolerance,
                               double secondTolerance) {
    const Edge& edge1 = edgeRecord(first);
    const Edge& edge2 = edgeRecord(second);
    const geometry::ParameterDomain d1 = edgeCurve(edge1).domain();
    const geometry::ParameterDomain d2 = edgeCurve(edge2).domain();
    bool linked = false;
    const int turns = period > 0.0 ? 2 : 0;
    for (int k = -turns; k <= turns; ++k) {
        throwIfStopped();
        const double q = k * period + c;
        const double imageA = x * d1.lower + q;
        const double imageB = x * d1.upper + q;
        const double u = std::max(d2.lower, std::min(imageA, imageB));
        const double w = std::min(d2.upper, std::max(imageA, imageB));
        if (!(w - u > 2.0 * secondTolerance)) continue;
        for (double end : {u, w}) {
            const double y = (end - q) / x;
            const bool firstAtStart = std::fabs(y - d1.lower) <= firstTolerance;
            const bool firstAtEnd = firstAtStart || std::fabs(y - d1.upper) <= firstTolerance;
            const bool secondAtStart = std::fabs(end - d2.lower) <= secondTolerance;
            const bool secondAtEnd = secondAtStart || std::fabs(end - d2.upper) <= secondTolerance;
            const VertexId firstVertex = firstAtStart ? vertexAtCurveStart(edge1) : vertexAtCurveEnd(edge1);
            const VertexId secondVertex = secondAtStart ? vertexAtCurveStart(edge2) : vertexAtCurveEnd(edge2);
            if (firstAtEnd && secondAtEnd) {
                joinVertices(firstVertex, secondVertex);
            } else if (firstAtEnd) {
                addEdgeEvent(second, end, vertexJunction(firstVertex), secondTolerance);
            } else if (secondAtEnd) {
                addEdgeEvent(first, y, vertexJunction(secondVertex), firstTolerance);
            }
        }
        const double y0 = snappedToDomain((u - q) / x, d1, firstTolerance);
        const double y1 = snappedToDomain((w - q) / x, d1, firstTolerance);
        SharedEdgeLink link{first,
                            second,
                            std::min(y0, y1),
                            std::max(y0, y1),
                            snappedToDomain(u, d2, secondTolerance),
                            snappedToDomain(w, d2, secondTolerance),
                            x < 0.0,
                            firstTolerance,
                            std::fabs(x),
                            secondTolerance};
        const bool known = std::any_of(sharedEdgeLinks.begin(), sharedEdgeLinks.end(), [&](const SharedEdgeLink& l) {
            return l.edgeA == first && l.edgeB == second && std::fabs(l.aLower - link.aLower) <= firstTolerance &&
                   std::fabs(l.aUpper - link.aUpper) <= firstTolerance;
        });
        if (!known) sharedEdgeLinks.push_back(link);
        linked = true;
    }
    return linked;
}

void Engine::mirrorSharedEdgeEvents() {
    for (std::size_t i = 0; i < sharedEdgeLinks.size(); ++i) {
        throwIfStopped();
        const SharedEdgeLink link = sharedEdgeLinks[i];
        const std::vector<EdgeEvent> eventsA = edgeContactJunctions[link.edgeA];
        const std::vector<EdgeEvent> eventsB = edgeContactJunctions[link.edgeB];
        for (const EdgeEvent& event : eventsA) {
            const double t = event.parameter;
            if (!(link.aLower + link.aMargin < t && t < link.aUpper - link.aMargin)) continue;
            const double mapped = link.reversed ? link.bUpper - (t - link.aLower) * link.scale
                                                : link.bLower + (t - link.aLower) * link.scale;
            addEdgeEvent(link.edgeB, mapped, event.junction, link.bMargin);
        }
        for (const EdgeEvent& event : eventsB) {
            const double t = event.parameter;
            if (!(link.bLower + link.bMargin < t && t < link.bUpper - link.bMargin)) continue;
            const double mapped = (link.reversed ? link.bUpper - t : t - link.bLower) / link.scale + link.aLower;
            addEdgeEvent(link.edgeA, mapped, event.junction, link.aMargin);
        }
    }
}

}  // namespace morvi::topology::freeform_detail

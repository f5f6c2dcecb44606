#include "topology/boolean/prismatic/section_arc.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "geometry/kernel/geometry_revision.h"
#include "topology/boolean/prismatic/section_spline.h"

namespace morvi::topology::prismatic {

ArcKind Arc::kind() const noexcept {
    if (spline) return ArcKind::spline;
    return radius != 0.0 ? ArcKind::circle : ArcKind::line;
}

bool Arc::wholeCircle() const noexcept {
    return radius != 0.0 && !spline && std::fabs(std::fabs(sweep) - 2.0 * std::numbers::pi) < 1e-9;
}

SectionPoint Arc::pointAt(double s) const {
    switch (kind()) {
        case ArcKind::spline:
            return spline->evaluate(splineStart + s * (splineEnd - splineStart)).point;
        case ArcKind::circle: {
            const double theta = startAngle + s * sweep;
            return {centre.x + radius * std::cos(theta), centre.y + radius * std::sin(theta)};
        }
        case ArcKind::line:
            break;
    }
    return start + (end - start) * s;
}

SectionPoint Arc::tangentAt(double s) const {
    switch (kind()) {
        case ArcKind::spline: {
            const double span = splineEnd - splineStart;
            return spline->evaluate(splineStart + s * span).derivative * span;
        }
        case ArcKind::circle: {
            const double theta = startAngle + s * sweep;
            return SectionPoint{-std::sin(theta), std::cos(theta)} * (radius * sweep);
        }
        case ArcKind::line:
            break;
    }
    return end - start;
}

Arc Arc::reversed() const {
    Arc r = *this;
    r.start = end;
    r.end = start;
    r.startAngle = startAngle + sweep;
    r.sweep = -sweep;
    r.splineStart = splineEnd;
    r.splineEnd = splineStart;
    return r;
}

Arc Arc::piece(double s0, double s1) const {
    Arc p = *this;
    const bool keepEnds =
        kind() != ArcKind::spline && geometry::geometryRevisionAtLeast(geometry::kRevisionPrismaticExactSectionEnds);
    p.start = keepEnds && s0 == 0.0 ? start : pointAt(s0);
    p.end = keepEnds && s1 == 1.0 ? end : pointAt(s1);
    p.startAngle = startAngle + s0 * sweep;
    p.sweep = (s1 - s0) * sweep;
    const double span = splineEnd - splineStart;
    p.splineStart = splineStart + s0 * span;
    p.splineEnd = splineStart + s1 * span;
    return p;
}

SectionBox arcBounds(const Arc& arc) {
    switch (arc.kind()) {
        case ArcKind::spline: {
            SectionBox box{1e300, 1e300, -1e300, -1e300};
            for (const SectionPoint& c : arc.spline->controlPoints()) {
                box.minX = std::min(box.minX, c.x);
                box.minY = std::min(box.minY, c.y);
                box.maxX = std::max(box.maxX, c.x);
                box.maxY = std::max(box.maxY, c.y);
            }
            return box;
        }
        case ArcKind::circle:
            return {arc.centre.x - arc.radius, arc.centre.y - arc.radius, arc.centre.x + arc.radius,
                    arc.centre.y + arc.radius};
        case ArcKind::line:
            break;
    }
    return {std::min(arc.start.x, arc.end.x), std::min(arc.start.y, arc.end.y), std::max(arc.start.x, arc.end.x),
            std::max(arc.start.y, arc.end.y)};
}

double arcAreaTerm(const Arc& arc) {
    switch (arc.kind()) {
        case ArcKind::spline:
            return 0.5 * arc.spline->areaIntegral(arc.splineStart, arc.splineEnd);
        case ArcKind::circle:
            return 0.5 * ((arc.end.y - arc.start.y) * arc.centre.x - (arc.end.x - arc.start.x) * arc.centre.y +
                          arc.radius * arc.radius * arc.sweep);
        case ArcKind::line:
            break;
    }
    return 0.5 * (arc.start.x * arc.end.y - arc.end.x * arc.start.y);
}

}  // namespace morvi::topology::prismatic

#include "topology/boolean/prismatic/section_intersections.h"

#include <algorithm>
#include <cmath>

#include "geometry/kernel/geometry_revision.h"
#include "topology/boolean/prismatic/prismatic_engine.h"
#include "topology/boolean/prismatic/section_spline.h"

namespace morvi::topology::prismatic {

namespace {

using geometry::geometryRevisionAtLeast;

// Appends a meeting point that lies on both arcs as its two fractions.
class MeetingRecorder {
public:
    MeetingRecorder(const Engine& engine, const Arc& a, const Arc& b, std::vector<double>& onA,
                    std::vector<double>& onB)
        : engine_(engine), a_(a), b_(b), onA_(onA), onB_(onB) {}

    void operator()(SectionPoint p) const {
        if (!liesOnArc(engine_, a_, p) || !liesOnArc(engine_, b_, p)) return;
        onA_.push_back(std::clamp(arcFraction(a_, p), 0.0, 1.0));
        onB_.push_back(std::clamp(arcFraction(b_, p), 0.0, 1.0));
    }

private:
    const Engine& engine_;
    const Arc& a_;
    const Arc& b_;
    std::vector<double>& onA_;
    std::vector<double>& onB_;
};

[[noreturn]] void throwSplinesRunAlong() {
    throw Error("union_ambiguous", "Spline cross-sections run along each other");
}

// One curve: equal degree, knots and weights, and control points within the
// tolerance. Overlapping arcs of one curve are cut only at their end points.
bool sameSectionCurve(const SectionSpline& a, const SectionSpline& b, double tolerance) {
    if (a.degree() != b.degree() || a.knots() != b.knots() || a.weights() != b.weights() ||
        a.controlPoints().size() != b.controlPoints().size())
        return false;
    for (std::size_t i = 0; i < a.controlPoints().size(); ++i) {
        if (!(distance(a.controlPoints()[i], b.controlPoints()[i]) <= tolerance)) return false;
    }
    return true;
}

void splineMeetings(const Engine& engine, const Arc& a, const Arc& b, const MeetingRecorder& record) {
    if (a.spline && b.spline) {
        if (a.spline == b.spline || sameSectionCurve(*a.spline, *b.spline, engine.tolerance)) return;
        const SplineMeetingPairs pairs = splineMeetingPairs(*a.spline, a.splineStart, a.splineEnd, *b.spline,
                                                            b.splineStart, b.splineEnd, engine.tolerance);
        if (!pairs.ok) throwSplinesRunAlong();
        for (const auto& [ta, tb] : pairs.pairs)
            record((a.spline->evaluate(ta).point + b.spline->evaluate(tb).point) * 0.5);
        return;
    }
    const Arc& curve = a.spline ? a : b;
    const Arc& other = a.spline ? b : a;
    const SectionSpline& spline = *curve.spline;
    std::function<double(double)> gap;
    if (other.kind() == ArcKind::circle) {
        gap = [&](double t) { return distance(spline.evaluate(t).point, other.centre) - other.radius; };
    } else {
        const SectionPoint direction = other.end - other.start;
        const double span = length(direction);
        if (!(span > 0.0)) return;
        gap = [&, direction, span](double t) {
            const SectionPoint p = spline.evaluate(t).point;
            return ((p.y - other.start.y) * direction.x - (p.x - other.start.x) * direction.y) / span;
        };
    }
    const BoundedRoots roots =
        boundedRoots(gap, std::min(curve.splineStart, curve.splineEnd), std::max(curve.splineStart, curve.splineEnd),
                     spline.derivativeBound(), engine.tolerance);
    if (!roots.ok) throwSplinesRunAlong();
    for (const double t : roots.roots) record(spline.evaluate(t).point);
}

void lineMeetings(const Engine& engine, const Arc& a, const Arc& b, const MeetingRecorder& record) {
    const SectionPoint da = a.end - a.start;
    const SectionPoint db = b.end - b.start;
    const double c = crossZ(da, db);
    // Parallel lines meet only where one's end point lies on the other.
    if (!(std::fabs(c) > std::max(length(da), length(db)) * engine.tolerance)) return;
    const SectionPoint w = b.start - a.start;
    record(a.start + da * (crossZ(w, db) / c));
}

// Whether a meeting of half chord w, or of two circles (or a circle and a
// line) whose gap is `gap`, counts as a tangency.
bool nearTangent(const Engine& engine, double halfChord, double gap) {
    if (halfChord < 20.0 * engine.tolerance) return true;
    return geometryRevisionAtLeast(geometry::kRevisionPrismaticNearTangentGap) && gap < 0.001 * engine.tolerance;
}

void noteTangency(Engine& engine, const Arc& a, const Arc& b, bool tangent, SectionPoint snapped) {
    if (engine.tangentSeen || !tangent) return;
    if (liesOnArc(engine, a, snapped) && liesOnArc(engine, b, snapped)) engine.tangentSeen = true;
}

void circleMeetings(Engine& engine, const Arc& a, const Arc& b, const MeetingRecorder& record) {
    const double tolerance = engine.tolerance;
    const double ra = a.radius;
    const double rb = b.radius;
    const SectionPoint e = b.centre - a.centre;
    const double d = length(e);
    if (d < tolerance || d > ra + rb + tolerance || std::fabs(ra - rb) - tolerance > d) return;
    const double t = (ra * ra - rb * rb + d * d) / (2.0 * d);
    double u = ra * ra - t * t;
    if (u < 0.0) {
        if (!(u > -tolerance * tolerance)) return;
        u = 0.0;
    }
    const SectionPoint m = a.centre + e * (t / d);
    const double h = std::sqrt(u) / d;
    double halfChord = std::sqrt(u);
    if (geometryRevisionAtLeast(geometry::kRevisionPrismaticStableHalfChord)) {
        const double product = (ra + d - rb) * (ra + rb - d) * (d - ra + rb) * (ra + rb + d);
        halfChord = std::sqrt(std::max(0.0, product)) / (2.0 * d);
    }
    const double gap = std::min(std::fabs(d - std::fabs(ra - rb)), std::fabs(ra + rb - d));
    const bool tangent = nearTangent(engine, halfChord, gap);
    const SectionPoint snapped = snapMeeting(engine, a, b, m);
    noteTangency(engine, a, b, tangent, snapped);
    if (engine.mergeTangents && tangent) {
        record(snapped);
        return;
    }
    const SectionPoint across{-e.y * h, e.x * h};
    record(m + across);
    record(m - across);
}

void lineCircleMeetings(Engine& engine, const Arc& a, const Arc& b, const MeetingRecorder& record) {
    const Arc& line = a.kind() == ArcKind::line ? a : b;
    const Arc& circle = a.kind() == ArcKind::line ? b : a;
    const SectionPoint g = line.start;
    const SectionPoint v = line.end - line.start;
    const SectionPoint f = g - circle.centre;
    const double r = circle.radius;
    const double qa = dot(v, v);
    const double qb = 2.0 * dot(f, v);
    const double qc = dot(f, f) - r * r;
    const double disc = qb * qb - 4.0 * qa * qc;
    if (!(disc >= 0.0)) return;
    const SectionPoint foot = g + v * (-qb / (2.0 * qa));
    const double axisDistance = std::fabs(crossZ(f, v)) / length(v);
    const double halfChord = geometryRevisionAtLeast(geometry::kRevisionPrismaticStableHalfChord)
                                 ? std::sqrt(std::max(0.0, (r - axisDistance) * (r + axisDistance)))
                                 : std::sqrt(disc) / (2.0 * length(v));
    const bool tangent = nearTangent(engine, halfChord, std::fabs(r - axisDistance));
    const SectionPoint snapped = snapMeeting(engine, a, b, foot);
    noteTangency(engine, a, b, tangent, snapped);
    if (engine.mergeTangents && tangent) {
        record(snapped);
        return;
    }
    record(g + v * ((-qb - std::sqrt(disc)) / (2.0 * qa)));
    record(g + v * ((-qb + std::sqrt(disc)) / (2.0 * qa)));
}

// Whole circles in whole-circles mode have only a seam where their ends lie.
bool seamOnly(const Engine& engine, const Arc& arc) { return engine.wholeCircles && arc.wholeCircle(); }

}  // namespace

void intersections(Engine& engine, const Arc& a, const Arc& b, std::vector<double>& onA, std::vector<double>& onB) {
    engine.tick();
    const MeetingRecorder record(engine, a, b, onA, onB);
    if (!seamOnly(engine, a)) {
        record(a.start);
        record(a.end);
    }
    if (!seamOnly(engine, b)) {
        record(b.start);
        record(b.end);
    }
    if (a.spline || b.spline) {
        splineMeetings(engine, a, b, record);
        return;
    }
    const ArcKind ka = a.kind();
    const ArcKind kb = b.kind();
    if (ka == ArcKind::line && kb == ArcKind::line) {
        lineMeetings(engine, a, b, record);
    } else if (ka == ArcKind::circle && kb == ArcKind::circle) {
        circleMeetings(engine, a, b, record);
    } else {
        lineCircleMeetings(engine, a, b, record);
    }
}

double arcFraction(const Arc& arc, SectionPoint p) {
    switch (arc.kind()) {
        case ArcKind::spline: {
            if (arc.splineStart == arc.splineEnd) return 0.0;
            const double t = arc.spline->nearestParameter(arc.splineStart, arc.splineEnd, p);
            return (t - arc.splineStart) / (arc.splineEnd - arc.splineStart);
        }
        case ArcKind::circle:
            return sectionCircleFraction(arc.centre, arc.startAngle, arc.sweep, p,
                                         geometryRevisionAtLeast(geometry::kRevisionPrismaticArcWrapRule));
        case ArcKind::line:
            break;
    }
    const SectionPoint d = arc.end - arc.start;
    return dot(p - arc.start, d) / dot(d, d);
}

bool liesOnArc(const Engine& engine, const Arc& arc, SectionPoint p) {
    const double s = arcFraction(arc, p);
    if (!(s >= -1e-9 && s <= 1.000000001)) return false;
    return distance(arc.pointAt(std::clamp(s, 0.0, 1.0)), p) < engine.tolerance;
}

SectionPoint snapMeeting(const Engine& engine, const Arc& a, const Arc& b, SectionPoint p) {
    if (!geometryRevisionAtLeast(geometry::kRevisionPrismaticExactSectionEnds)) return p;
    for (const Arc* arc : {&a, &b}) {
        if (seamOnly(engine, *arc)) continue;
        for (const SectionPoint q : {arc->start, arc->end}) {
            if (distance(q, p) < 20.0 * engine.tolerance && liesOnArc(engine, a, q) && liesOnArc(engine, b, q))
                return q;
        }
    }
    return p;
}

}  // namespace morvi::topology::prismatic

#include <cmath>
#include <optional>
#include <utility>

#include "document/sketch/solver/equation_context.h"
#include "geometry/primitives/two_pi.h"
#include "topology/boolean/prismatic/section_spline.h"

namespace morvi::document::sketch_solver {

namespace {

// Zero while x lies within the arc's angular span; nothing for other kinds,
// so the residual count depends only on entity kinds.
void appendArcSpanResidual(EquationContext& context, const SketchEntityId& id, Vec2 x) {
    const SketchEntity* entity = context.entity(id);
    const auto* arc = entity != nullptr ? std::get_if<SketchArcEntity>(entity) : nullptr;
    if (arc == nullptr) return;
    const double s = arc->sweep;
    const double angle = std::atan2(x.v - arc->centre.v, x.u - arc->centre.u);
    const double offset = std::fabs(std::remainder(angle - (arc->startAngle + s * 0.5), geometry::twoPi));
    context.push(std::max(0.0, offset - std::fabs(s) * 0.5) / std::fabs(s));
}

Vec2 mirrorPoint(Vec2 x, const Line2& axis) {
    const Vec2 b = axis.direction();
    const Vec2 d = x - axis.start;
    const double e = 2.0 * dot(d, b) / dot(b, b);
    return finitePoint(axis.start + b * e - d);
}

std::optional<Vec2> splineEndTangent(const SketchSplineEntity& spline, bool atStart) {
    const SketchParameterRange range = sketchEntityDomain(SketchEntity(spline));
    if (!std::isfinite(range.start) || !std::isfinite(range.end)) return std::nullopt;
    const double t0 = range.lower();
    const double t1 = range.upper();
    if (spline.degree < 16) {
        std::vector<topology::prismatic::SectionPoint> controls;
        controls.reserve(spline.controls.size());
        for (const geometry::ParameterPoint2& c : spline.controls) controls.push_back({c.u, c.v});
        const topology::prismatic::SectionSpline section(static_cast<std::uint32_t>(spline.degree), spline.knots,
                                                         std::move(controls), {});
        const topology::prismatic::SectionSample sample = section.evaluate(atStart ? t0 : t1);
        return finitePoint({sample.derivative.x, sample.derivative.y});
    }
    const SketchEntity entity(spline);
    const double h = (t1 - t0) * 1e-7;
    const Vec2 a = vec(sketchEntityPoint(entity, atStart ? t0 : t1 - h));
    const Vec2 b = vec(sketchEntityPoint(entity, atStart ? t0 + h : t1));
    return finitePoint(b - a);
}

std::optional<Vec2> endTangent(const SketchEntity& entity, bool atStart) {
    if (const auto* line = std::get_if<SketchLineEntity>(&entity)) return vec(line->end) - vec(line->start);
    if (const auto* arc = std::get_if<SketchArcEntity>(&entity)) {
        const double phi = atStart ? arc->startAngle : arc->startAngle + arc->sweep;
        return Vec2{-std::sin(phi), std::cos(phi)};
    }
    if (const auto* spline = std::get_if<SketchSplineEntity>(&entity)) return splineEndTangent(*spline, atStart);
    return std::nullopt;
}

std::optional<Vec2> endTangentOf(const EquationContext& context, const SketchEndpointReference& endpoint) {
    const SketchEntity* entity = context.entity(endpoint.entity);
    if (entity == nullptr) return std::nullopt;
    return endTangent(*entity, endpoint.end == 1);
}

bool isSpline(const SketchEntity* entity) {
    return entity != nullptr && std::holds_alternative<SketchSplineEntity>(*entity);
}

bool appendSplineTangency(EquationContext& context, std::size_t record) {
    const auto& meeting = context.problem.meetingTangentEndpoints(record);
    if (!meeting) return false;
    const std::optional<Vec2> t0 = endTangentOf(context, meeting->first);
    const std::optional<Vec2> t1 = endTangentOf(context, meeting->second);
    if (!t0 || !t1) return false;
    context.push(cross(*t0, *t1) / (norm(*t0) * norm(*t1)));
    return true;
}

// The outward normal of an arc at one of its own ends.
std::optional<Vec2> arcEndNormal(const EquationContext& context, const SketchEndpointReference& end) {
    const SketchEntity* entity = context.entity(end.entity);
    const auto* arc = entity != nullptr ? std::get_if<SketchArcEntity>(entity) : nullptr;
    if (arc == nullptr) return std::nullopt;
    const double phi = end.end == 1 ? arc->startAngle : arc->startAngle + arc->sweep;
    return Vec2{std::cos(phi), std::sin(phi)};
}

// The outward unit normals of two round members where a relation holds them
// together: an arc's own end where it is that end, else the direction from
// the centre to the held point. None where they are not held together.
std::optional<std::pair<Vec2, Vec2>> meetingNormals(const EquationContext& context, std::size_t record,
                                                    const SketchConstraint& relation, const Circle2& c0,
                                                    const Circle2& c1) {
    if (const auto& meeting = context.problem.meetingTangentEndpoints(record)) {
        const std::optional<Vec2> n0 = arcEndNormal(context, meeting->first);
        const std::optional<Vec2> n1 = arcEndNormal(context, meeting->second);
        if (n0 && n1) return std::make_pair(*n0, *n1);
    }
    const auto& held = context.problem.heldTangentEnd(record);
    if (!held) return std::nullopt;
    const std::optional<Vec2> x = context.endpointPosition(*held);
    if (!x) return std::nullopt;
    auto normalOf = [&](const SketchSelectionReference& member, const Circle2& circle) {
        if (member.entity == held->entity) {
            if (const std::optional<Vec2> own = arcEndNormal(context, *held)) return *own;
        }
        const Vec2 radius = *x - circle.centre;
        return radius * (1.0 / norm(radius));
    };
    return std::make_pair(normalOf(relation.members[0], c0), normalOf(relation.members[1], c1));
}

// Where two circles or arcs meet at a held point they are tangent when their
// normals there are parallel: the same for internal tangency, opposite for
// external. The residual is the sine of the angle between the first normal
// and the sense the second should have, continued past a right angle (up to
// 2 at the wrong sense) so that only the asked-for sense is a solution. The
// distance of the centres would be second order in that angle there.
bool appendMeetingCircleTangency(EquationContext& context, const SketchConstraint& relation, Vec2 n0, Vec2 n1) {
    const Vec2 wanted = relation.internal ? n1 : n1 * -1.0;
    const double sine = cross(n0, wanted);
    const double cosine = dot(n0, wanted);
    context.push(cosine >= 0.0 ? sine : std::copysign(2.0, sine) - sine);
    return true;
}

bool appendCircleTangency(EquationContext& context, std::size_t record, const SketchConstraint& relation,
                          const Circle2& c0, const Circle2& c1) {
    if (context.problem.tangentAtSharedEndpoint) {
        if (const auto normals = meetingNormals(context, record, relation, c0, c1))
            return appendMeetingCircleTangency(context, relation, normals->first, normals->second);
    }
    const double between = norm(c1.centre - c0.centre);
    const double target = relation.internal ? std::fabs(c0.radius - c1.radius) : c0.radius + c1.radius;
    context.push((between - target) / context.scale);
    if (between < 1e-12) return false;
    const Vec2 u = (c1.centre - c0.centre) * (1.0 / between);
    const double k = relation.internal && c0.radius < c1.radius ? -c0.radius : c0.radius;
    const Vec2 contact = finitePoint(c0.centre + u * k);
    appendArcSpanResidual(context, relation.members[0].entity, contact);
    appendArcSpanResidual(context, relation.members[1].entity, contact);
    return true;
}

bool appendLineCircleTangency(EquationContext& context, std::size_t record, const SketchSelectionReference& lineMember,
                              const Line2& line, const SketchSelectionReference& circleMember, const Circle2& circle) {
    const Vec2 d = line.direction();
    if (context.problem.tangentAtSharedEndpoint && !lineMember.external) {
        // At a shared end, else at an end one of them holds on the other:
        // the cosine between the line and the radius there.
        const auto& shared = context.problem.sharedTangentEndpoint(record);
        const auto& held = shared ? shared : context.problem.heldTangentEnd(record);
        if (held) {
            if (const std::optional<Vec2> x = context.endpointPosition(*held)) {
                const Vec2 radius = *x - circle.centre;
                context.push(dot(d, radius) / (norm(d) * norm(radius)));
                return true;
            }
        }
    }
    context.push((std::fabs(cross(d, circle.centre - line.start)) / norm(d) - circle.radius) / context.scale);
    const Vec2 foot = finitePoint(line.start + d * (dot(circle.centre - line.start, d) / dot(d, d)));
    appendArcSpanResidual(context, circleMember.entity, foot);
    return true;
}

void mirroredPair(EquationContext& context, Vec2 p, const Line2& axis, Vec2 q) {
    context.pair(mirrorPoint(p, axis), q);
}

bool appendEllipseSymmetry(EquationContext& context, const Line2& axis, const SketchEllipseEntity& e0,
                           const SketchEllipseEntity& e1) {
    const Vec2 c0 = vec(e0.centre);
    const Vec2 c1 = vec(e1.centre);
    mirroredPair(context, c0, axis, c1);
    const Vec2 a0{e0.majorDirection.u, e0.majorDirection.v};
    const Vec2 w = mirrorPoint(c0 + a0, axis) - mirrorPoint(c0, axis);
    context.push(w.u - e1.majorDirection.u);
    context.push(w.v - e1.majorDirection.v);
    context.push((e0.majorRadius - e1.majorRadius) / context.scale);
    context.push((e0.minorRadius - e1.minorRadius) / context.scale);
    if (isFullEllipse(e0) && isFullEllipse(e1)) return true;
    const SketchEntity entity0(e0);
    const SketchEntity entity1(e1);
    mirroredPair(context, vec(sketchEntityPoint(entity0, e0.startParameter)), axis,
                 vec(sketchEntityPoint(entity1, e1.startParameter)));
    mirroredPair(context, vec(sketchEntityPoint(entity0, e0.endParameter)), axis,
                 vec(sketchEntityPoint(entity1, e1.endParameter)));
    context.push((e1.endParameter - e1.startParameter) + (e0.endParameter - e0.startParameter));
    return true;
}

}  // namespace

bool sameSplineShape(const SketchSplineEntity& a, const SketchSplineEntity& b) {
    return a.degree == b.degree && a.knots == b.knots && a.controls.size() == b.controls.size() &&
           a.startParameter == b.startParameter && a.endParameter == b.endParameter;
}

bool appendTangentResiduals(EquationContext& context, std::size_t record, const SketchConstraint& relation) {
    const SketchSelectionReference& m0 = relation.members[0];
    const SketchSelectionReference& m1 = relation.members[1];
    const SketchEntity* e0 = m0.external ? nullptr : context.entity(m0.entity);
    const SketchEntity* e1 = m1.external ? nullptr : context.entity(m1.entity);
    if (e0 != nullptr && e1 != nullptr && (isSpline(e0) || isSpline(e1))) return appendSplineTangency(context, record);
    const std::optional<Circle2> c0 = context.circleOf(m0);
    const std::optional<Circle2> c1 = context.circleOf(m1);
    if (c0 && c1) return appendCircleTangency(context, record, relation, *c0, *c1);
    const std::optional<Line2> l0 = context.memberStraightLine(m0);
    const std::optional<Line2> l1 = context.memberStraightLine(m1);
    if ((l0 || l1) && (c0 || c1)) {
        const bool lineFirst = l0.has_value();
        const bool circleFirst = c0.has_value();
        return appendLineCircleTangency(context, record, lineFirst ? m0 : m1, lineFirst ? *l0 : *l1,
                                        circleFirst ? m0 : m1, circleFirst ? *c0 : *c1);
    }
    return false;
}

bool appendSymmetricResiduals(EquationContext& context, const SketchConstraint& relation) {
    const std::optional<Line2> axis = context.memberStraightLine(relation.members[2]);
    if (!axis) return false;
    const SketchSelectionReference& m0 = relation.members[0];
    const SketchSelectionReference& m1 = relation.members[1];
    const std::optional<Vec2> p0 = m0.external ? std::nullopt : context.memberReferencePoint(m0);
    const std::optional<Vec2> p1 = m1.external ? std::nullopt : context.memberReferencePoint(m1);
    if (p0 && p1) {
        mirroredPair(context, *p0, *axis, *p1);
        return true;
    }
    const std::optional<Line2> l0 = context.memberStraightLine(m0);
    const std::optional<Line2> l1 = context.memberStraightLine(m1);
    if (l0 && l1) {
        const Vec2 s = mirrorPoint(l0->start, *axis);
        const Vec2 e = mirrorPoint(l0->end, *axis);
        if (norm(e - l1->start) + norm(s - l1->end) < norm(s - l1->start) + norm(e - l1->end)) {
            context.pair(s, l1->end);
            context.pair(e, l1->start);
        } else {
            context.pair(s, l1->start);
            context.pair(e, l1->end);
        }
        return true;
    }
    const std::optional<Circle2> c0 = context.circleOf(m0);
    const std::optional<Circle2> c1 = context.circleOf(m1);
    if (c0 && c1) {
        mirroredPair(context, c0->centre, *axis, c1->centre);
        context.push((c0->radius - c1->radius) / context.scale);
        const auto* a0 = std::get_if<SketchArcEntity>(context.entity(m0.entity));
        const auto* a1 = std::get_if<SketchArcEntity>(context.entity(m1.entity));
        if (a0 != nullptr && a1 != nullptr) {
            mirroredPair(context, vec(sketchEntityPoint(SketchEntity(*a0), a0->startAngle)), *axis,
                         vec(sketchEntityPoint(SketchEntity(*a1), a1->startAngle)));
            context.push(a0->sweep + a1->sweep);
        }
        return true;
    }
    const SketchEntity* e0 = m0.external ? nullptr : context.entity(m0.entity);
    const SketchEntity* e1 = m1.external ? nullptr : context.entity(m1.entity);
    if (e0 == nullptr || e1 == nullptr) return false;
    const auto* s0 = std::get_if<SketchSplineEntity>(e0);
    const auto* s1 = std::get_if<SketchSplineEntity>(e1);
    if (s0 != nullptr && s1 != nullptr) {
        if (!sameSplineShape(*s0, *s1)) return false;
        for (std::size_t j = 0; j < s0->controls.size(); ++j)
            mirroredPair(context, vec(s0->controls[j]), *axis, vec(s1->controls[j]));
        return true;
    }
    const auto* ellipse0 = std::get_if<SketchEllipseEntity>(e0);
    const auto* ellipse1 = std::get_if<SketchEllipseEntity>(e1);
    if (ellipse0 != nullptr && ellipse1 != nullptr) return appendEllipseSymmetry(context, *axis, *ellipse0, *ellipse1);
    return false;
}

}  // namespace morvi::document::sketch_solver

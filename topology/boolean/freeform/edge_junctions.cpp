#include <algorithm>
#include <cmath>

#include "geometry/curves/analytic_curve.h"
#include "geometry/kernel/geometry_revision.h"
#include "geometry/primitives/two_pi.h"
#include "topology/boolean/freeform/freeform_engine.h"
#include "topology/boolean/freeform/freeform_failure.h"
#include "topology/boolean/freeform/freeform_measures.h"
#include "topology/brep/brep.h"

namespace morvi::topology::freeform_detail {

namespace {

constexpr const char* junctionErrorCode = "union_junction_error";

bool junctionEventNear(double a, double b, double tolerance) { return std::fabs(a - b) <= tolerance; }

}  // namespace

std::size_t Engine::findJunction(std::size_t junction) const {
    while (junctions.at(junction).parent != junction) junction = junctions[junction].parent;
    return junction;
}

std::size_t Engine::newJunction(const geometry::Point3& position, bool anchored, VertexId vertex) {
    const std::size_t index = junctions.size();
    junctions.push_back(Junction{index, position, vertex, anchored});
    return index;
}

std::size_t Engine::vertexJunction(VertexId vertex) {
    if (auto found = vertexJunctions.find(vertex); found != vertexJunctions.end()) return found->second;
    const Vertex* record = brep ? brep->findVertex(vertex) : nullptr;
    if (record == nullptr) throw std::out_of_range("Missing native vertex");
    const std::size_t index = newJunction(record->position, true, vertex);
    vertexJunctions.emplace(vertex, index);
    return index;
}

std::size_t Engine::joinJunctions(std::size_t a, std::size_t b) {
    std::size_t ra = findJunction(a);
    std::size_t rb = findJunction(b);
    if (ra == rb) return ra;
    if ((junctions[ra].position - junctions[rb].position).length() > tolerance * 0.5)
        throw Failure(junctionErrorCode, "Coincident edge events exceed their positional budget");
    if (!junctions[ra].vertex.isValid() && junctions[rb].vertex.isValid()) std::swap(ra, rb);
    junctions[rb].parent = ra;
    return ra;
}

std::size_t Engine::joinVertices(VertexId a, VertexId b) {
    const std::size_t r = findJunction(vertexJunction(a));
    if (a == b) return r;
    auto known = vertexJunctions.find(b);
    if (known == vertexJunctions.end()) {
        const Vertex* record = brep->findVertex(b);
        if (record == nullptr) throw std::out_of_range("Missing native vertex");
        if ((junctions[r].position - record->position).length() > tolerance * 0.5)
            throw Failure(junctionErrorCode, "Coincident vertices exceed their positional budget");
        vertexJunctions.emplace(b, r);
        return r;
    }
    const std::size_t s = findJunction(known->second);
    if (s == r) return r;
    if ((junctions[r].position - junctions[s].position).length() > tolerance * 0.5)
        throw Failure(junctionErrorCode, "Coincident vertices exceed their positional budget");
    junctions[s].parent = r;
    return r;
}

std::optional<std::size_t> Engine::eventJunction(EdgeId edge, double t, double eventTolerance) const {
    auto events = edgeContactJunctions.find(edge);
    if (events == edgeContactJunctions.end()) return std::nullopt;
    for (const EdgeEvent& event : events->second)
        if (junctionEventNear(event.parameter, t, eventTolerance)) return findJunction(event.junction);
    return std::nullopt;
}

VertexId Engine::vertexAtCurveStart(const Edge& edge) const { return edge.sameSense ? edge.start : edge.end; }

VertexId Engine::vertexAtCurveEnd(const Edge& edge) const { return edge.sameSense ? edge.end : edge.start; }

void Engine::addEdgeEvent(EdgeId edgeId, double t, std::size_t junction, double eventTolerance) {
    const Edge& edge = edgeRecord(edgeId);
    const geometry::ParameterDomain domain = edgeCurve(edge).domain();
    if (junctionEventNear(t, domain.lower, eventTolerance)) {
        joinJunctions(vertexJunction(vertexAtCurveStart(edge)), junction);
        return;
    }
    if (junctionEventNear(t, domain.upper, eventTolerance)) {
        joinJunctions(vertexJunction(vertexAtCurveEnd(edge)), junction);
        return;
    }
    std::vector<EdgeEvent>& events = edgeContactJunctions[edgeId];
    for (const EdgeEvent& event : events) {
        if (junctionEventNear(event.parameter, t, eventTolerance)) {
            joinJunctions(event.junction, junction);
            return;
        }
    }
    events.push_back({t, junction});
    edgeSplitJunctions[edgeId].push_back({t, junction});
}

void Engine::addEdgeContact(EdgeId a, double ta, double toleranceA, EdgeId b, double tb, double toleranceB) {
    const Edge& edgeA = edgeRecord(a);
    const Edge& edgeB = edgeRecord(b);
    const geometry::ParameterDomain domainA = edgeCurve(edgeA).domain();
    const geometry::ParameterDomain domainB = edgeCurve(edgeB).domain();
    const bool aAtStart = junctionEventNear(ta, domainA.lower, toleranceA);
    const bool aAtEnd = aAtStart || junctionEventNear(ta, domainA.upper, toleranceA);
    const bool bAtStart = junctionEventNear(tb, domainB.lower, toleranceB);
    const bool bAtEnd = bAtStart || junctionEventNear(tb, domainB.upper, toleranceB);
    const VertexId aVertex = aAtStart ? vertexAtCurveStart(edgeA) : vertexAtCurveEnd(edgeA);
    const VertexId bVertex = bAtStart ? vertexAtCurveStart(edgeB) : vertexAtCurveEnd(edgeB);
    if (aAtEnd && bAtEnd) {
        joinVertices(aVertex, bVertex);
        return;
    }
    if (aAtEnd) {
        addEdgeEvent(b, tb, vertexJunction(aVertex), toleranceB);
        return;
    }
    if (bAtEnd) {
        addEdgeEvent(a, ta, vertexJunction(bVertex), toleranceA);
        return;
    }
    std::optional<std::size_t> junction = eventJunction(a, ta, toleranceA);
    if (!junction) junction = eventJunction(b, tb, toleranceB);
    if (!junction) junction = newJunction(edgeCurve(edgeA).pointAt(ta), true, VertexId());
    addEdgeEvent(a, ta, *junction, toleranceA);
    addEdgeEvent(b, tb, *junction, toleranceB);
}

std::vector<std::pair<double, double>> Engine::vertexTouches(EdgeId e, EdgeId f, bool eFirst) {
    const Edge& edgeE = edgeRecord(e);
    const Edge& edgeF = edgeRecord(f);
    const double te = edgeParameterTolerance(edgeE);
    const double tf = edgeParameterTolerance(edgeF);
    const geometry::ParameterDomain domainE = edgeCurve(edgeE).domain();
    const geometry::ParameterDomain domainF = edgeCurve(edgeF).domain();
    std::vector<std::pair<double, double>> touches;
    auto record = [&](double pe, double pf) {
        if (eFirst) {
            addEdgeContact(e, pe, te, f, pf, tf);
        } else {
            addEdgeContact(f, pf, tf, e, pe, te);
        }
        touches.emplace_back(pe, pf);
    };
    const std::pair<VertexId, double> endsOfE[] = {{vertexAtCurveStart(edgeE), domainE.lower},
                                                   {vertexAtCurveEnd(edgeE), domainE.upper}};
    for (const auto& [vertex, pe] : endsOfE) {
        const Vertex* v = brep->findVertex(vertex);
        if (v == nullptr) continue;
        if (std::optional<EdgeParameter> onF = edgeParameterAt(f, v->position)) record(pe, onF->parameter);
    }
    const std::pair<VertexId, double> endsOfF[] = {{vertexAtCurveStart(edgeF), domainF.lower},
                                                   {vertexAtCurveEnd(edgeF), domainF.upper}};
    for (const auto& [vertex, pf] : endsOfF) {
        const Vertex* v = brep->findVertex(vertex);
        if (v == nullptr) continue;
        if (std::optional<EdgeParameter> onE = edgeParameterAt(e, v->position)) record(onE->parameter, pf);
    }
    return touches;
}

std::optional<Engine::EdgeParameter> Engine::edgeParameterAt(EdgeId edgeId, const geometry::Point3& point) const {
    const geometry::AnalyticCurve& curve = edgeCurve(edgeRecord(edgeId));
    const geometry::ParameterDomain domain = curve.domain();
    const double d = tolerance / 4.0;
    const LinearCurveForm form = linearForm(&curve);
    if (form.linear) {
        const double slack = d / form.scale;
        const double along = dot(form.direction, point - form.origin);
        const double t = (along - form.offset) / form.scale;
        if (t < domain.lower - slack || t > domain.upper + slack) return std::nullopt;
        if ((form.origin + form.direction * along - point).length() > d) return std::nullopt;
        return EdgeParameter{std::clamp(t, domain.lower, domain.upper), slack};
    }
    const auto* circle = std::get_if<geometry::CircularCurve>(&curve.value());
    if (circle == nullptr) return std::nullopt;
    const geometry::AxisPlacement3& frame = circle->placement();
    const double r = circle->radius();
    const double slack = d / r;
    const geometry::Vector3 offset = point - frame.origin();
    const double angle = std::atan2(dot(frame.yDirection(), offset), dot(frame.xDirection(), offset));
    const double f = std::ceil((domain.lower - slack - angle) / geometry::twoPi) * geometry::twoPi + angle;
    if (f > domain.upper + slack) return std::nullopt;
    const geometry::Point3 onCircle =
        frame.origin() + (frame.xDirection().vector() * std::cos(f) + frame.yDirection().vector() * std::sin(f)) * r;
    if ((onCircle - point).length() > d) return std::nullopt;
    return EdgeParameter{std::clamp(f, domain.lower, domain.upper), slack};
}

double Engine::edgeParameterTolerance(EdgeId edge) const { return edgeParameterTolerance(edgeRecord(edge)); }

double Engine::edgeParameterTolerance(const Edge& edge) const {
    const geometry::AnalyticCurve& curve = edgeCurve(edge);
    const double quarter = tolerance / 4.0;
    if (curve.kind() == geometry::CurveKind::straightLine) return quarter;
    if (const auto* circle = std::get_if<geometry::CircularCurve>(&curve.value())) return quarter / circle->radius();
    const geometry::ParameterDomain domain = curve.domain();
    const double m = safeMidpoint(domain.lower, domain.upper);
    const double h = (domain.upper - domain.lower) * 1e-4;
    const double speed = (curve.pointAt(m + h) - curve.pointAt(m - h)).length() / (2.0 * h);
    return speed > 0.0 ? quarter / speed : 0.0;
}

LinearCurveForm linearForm(const geometry::AnalyticCurve* curve) {
    if (curve == nullptr) return {};
    if (const auto* line = std::get_if<geometry::StraightLineCurve>(&curve->value()))
        return {true, line->origin(), line->direction().vector(), 1.0, 0.0};
    const auto* spline = std::get_if<geometry::BSplineCurve>(&curve->value());
    if (spline == nullptr || spline->periodic() ||
        !geometry::geometryRevisionAtLeast(geometry::kRevisionSplineLinearForms))
        return {};
    const std::uint32_t p = spline->degree();
    const std::vector<geometry::Point3>& points = spline->controlPoints();
    const std::vector<double>& knots = spline->knots();
    const std::size_t n = points.size();
    if (p < 1 || n < 2 || knots.size() != n + p + 1) return {};
    const geometry::Vector3 chord = points.back() - points.front();
    const double length = chord.length();
    const double h = spline->domain().lower;
    const double g = spline->domain().upper;
    const double span = g - h;
    if (!(length > 0.0) || !(span > 0.0)) return {};
    const double firstGreville = grevilleAbscissa(p, knots, 0);
    const double lastGreville = grevilleAbscissa(p, knots, n - 1);
    const bool endsExact = firstGreville == h && lastGreville == g;
    const bool endsClose = geometry::geometryRevisionAtLeast(geometry::kRevisionGrevilleEndTolerance) &&
                           std::fabs(firstGreville - h) <= std::max(span, std::fabs(h)) * 1e-12 &&
                           std::fabs(lastGreville - g) <= std::max(span, std::fabs(g)) * 1e-12;
    if (!endsExact && !endsClose) return {};
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const double xi = grevilleAbscissa(p, knots, i);
        const geometry::Point3 expected = points.front() + chord * ((xi - h) / span);
        if ((points[i] - expected).length() > length * 1e-9) return {};
    }
    const double scale = length / span;
    return {true, points.front(), chord / length, scale, -scale * h};
}

}  // namespace morvi::topology::freeform_detail

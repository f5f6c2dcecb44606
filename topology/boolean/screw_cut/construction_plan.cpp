// The construction plan of the threaded body: plan vertices, edges and
// faces, the end circles divided where the thread needs vertices, and the
// bands of cylinder between the two flanks' helix edges that replace the
// cylinder face.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "geometry/primitives/two_pi.h"
#include "topology/boolean/screw_cut/screw_cut_engine.h"

namespace morvi::topology::screw_cut_detail {

using geometry::Point3;
using geometry::twoPi;

int Engine::addVertex(const Point3& point, Sources sources, bool inherits) {
    for (std::size_t i = 0; i < vertices.size(); ++i)
        if ((vertices[i].point - point).length() <= 1e-7) return static_cast<int>(i);
    vertices.push_back({point, std::move(sources), inherits, {}});
    return static_cast<int>(vertices.size() - 1);
}

int Engine::addEdge(PlanEdge edge) {
    edges.push_back(std::move(edge));
    return static_cast<int>(edges.size() - 1);
}

int Engine::findEdge(int a, int b) const {
    const auto found = vertexPairs.find({std::min(a, b), std::max(a, b)});
    return found == vertexPairs.end() ? -1 : found->second;
}

int Engine::edgeBetween(int a, int b, Sources sources, bool unitSegment) {
    if (const int existing = findEdge(a, b); existing >= 0) return existing;
    if (a == b) refuse("an edge of the thread has no length");
    PlanEdge edge;
    edge.kind = straightEdge;
    edge.startVertex = a;
    edge.endVertex = b;
    edge.sources = std::move(sources);
    edge.unitSegment = unitSegment;
    const int index = addEdge(std::move(edge));
    vertexPairs[{std::min(a, b), std::max(a, b)}] = index;
    return index;
}

EdgeRef Engine::orientedEdge(int edge, double key, bool upward) const {
    const PlanEdge& e = edges[static_cast<std::size_t>(edge)];
    const bool rises = axialPosition(vertexPoint(e.endVertex)) > axialPosition(vertexPoint(e.startVertex));
    return {edge, upward == rises, key};
}

int Engine::refStartVertex(const EdgeRef& ref) const {
    const PlanEdge& e = edges[static_cast<std::size_t>(ref.edge)];
    return ref.forward ? e.startVertex : e.endVertex;
}

int Engine::refEndVertex(const EdgeRef& ref) const {
    const PlanEdge& e = edges[static_cast<std::size_t>(ref.edge)];
    return ref.forward ? e.endVertex : e.startVertex;
}

const Point3& Engine::vertexPoint(int index) const { return vertices[static_cast<std::size_t>(index)].point; }

std::vector<EdgeRef> Engine::flankEdgeRefs(bool flank, std::size_t first, std::size_t last, bool reversed) const {
    const std::vector<int>& meeting = flank ? flankAMeetingEdges : flankBMeetingEdges;
    std::vector<EdgeRef> refs;
    for (std::size_t i = first; i < last; ++i) refs.push_back({meeting[i], true, 0.0});
    if (reversed) {
        std::reverse(refs.begin(), refs.end());
        for (EdgeRef& ref : refs) ref.forward = false;
    }
    return refs;
}

int Engine::endCircleVertexAt(int end, double angle) const {
    const EndCircle& circle = ends[static_cast<std::size_t>(end)];
    for (const EndArc& arc : circle.arcs) {
        const Point3 p = circle.circle->evaluate(arc.parameterStart).point;
        if (std::abs(normalizedAngle(helixAngleOf(p) - angle)) < 1e-7) return arc.startVertex;
    }
    refuse("an end circle has no vertex where the thread needs it");
}

std::vector<EdgeRef> Engine::endArcsBetween(int end, double from, double to, bool reversed) const {
    const EndCircle& circle = ends[static_cast<std::size_t>(end)];
    struct Taken {
        double middle;
        const EndArc* arc;
    };
    std::vector<Taken> taken;
    for (const EndArc& arc : circle.arcs) {
        for (const double shift : {-twoPi, 0.0, twoPi}) {
            if (from - 1e-7 < arc.helixLow + shift && to + 1e-7 > arc.helixHigh + shift) {
                const double mid = 0.5 * (arc.parameterStart + arc.parameterEnd);
                taken.push_back({helixAngleOf(circle.circle->evaluate(mid).point), &arc});
                break;
            }
        }
    }
    std::stable_sort(taken.begin(), taken.end(), [](const Taken& a, const Taken& b) { return a.middle < b.middle; });
    std::vector<EdgeRef> refs;
    double span = 0.0;
    for (const Taken& t : taken) {
        refs.push_back({t.arc->edge, circle.sense == 1, 0.0});
        span += t.arc->parameterEnd - t.arc->parameterStart;
    }
    if (std::abs(span - (to - from)) > 1e-6) refuse("an end circle is not divided where the thread needs it");
    if (reversed) {
        std::reverse(refs.begin(), refs.end());
        for (EdgeRef& ref : refs) ref.forward = !ref.forward;
    }
    return refs;
}

void Engine::addCylinderFace(std::vector<EdgeRef> loop) {
    PlanFace face;
    face.kind = cylinderBand;
    face.loop = std::move(loop);
    face.resultSense = cylinderFace->sameSense;
    face.reversed = (hand == -1) != !cylinderFace->sameSense;
    faces.push_back(std::move(face));
}

void Engine::buildEndArcs() {
    for (int e = 0; e < 2; ++e) {
        EndCircle& end = ends[static_cast<std::size_t>(e)];
        if (e == 0)
            end.neededAngles =
                wholeTurns > 0 ? std::vector<double>{0.0, std::numbers::pi} : std::vector<double>{0.0, remainderAngle};
        else
            end.neededAngles = (wholeTurns == 0 || remainderAngle != 0.0) ? std::vector<double>{0.0, remainderAngle}
                                                                          : std::vector<double>{0.0, std::numbers::pi};
        const geometry::CircularCurve& circle = *end.circle;
        const double t0 = circle.domain().lower;
        const double mu = helixAngleOf(circle.evaluate(t0).point);
        end.sense = normalizedAngle(helixAngleOf(circle.evaluate(t0 + 0.1).point) - mu) > 0 ? 1 : -1;

        std::vector<double> parameters{t0};
        for (const double alpha : end.neededAngles) {
            const double t = t0 + reducedAngle((alpha - mu) * end.sense);
            if (!(t > t0 + 1e-9 && t < t0 + twoPi - 1e-9)) continue;
            if (std::any_of(parameters.begin(), parameters.end(), [&](double p) { return std::abs(p - t) <= 1e-9; }))
                continue;
            parameters.push_back(t);
        }
        std::sort(parameters.begin(), parameters.end());
        parameters.push_back(t0 + twoPi);

        const geometry::Vector3 lift = axis * (end.level - end.axialPosition);
        std::vector<int> points;
        for (std::size_t i = 0; i + 1 < parameters.size(); ++i) {
            const Point3 p = circle.evaluate(parameters[i]).point + lift;
            if (i == 0) {
                end.firstVertex = addVertex(p, {cylinderSource(end.vertex)}, true);
                points.push_back(end.firstVertex);
            } else {
                points.push_back(addVertex(p, {cylinderSource(end.edge)}, false));
            }
        }
        points.push_back(end.firstVertex);
        const bool whole = parameters.size() == 2;
        for (std::size_t i = 0; i + 1 < parameters.size(); ++i) {
            PlanEdge arc;
            arc.kind = arcEdge;
            arc.startVertex = points[i];
            arc.endVertex = points[i + 1];
            arc.sources = {cylinderSource(end.edge)};
            arc.inherits = whole;
            arc.endIndex = e;
            arc.circle = circle;
            arc.parameterStart = parameters[i];
            arc.parameterEnd = parameters[i + 1];
            arc.level = end.level;
            const int index = addEdge(std::move(arc));
            const double mid = 0.5 * (parameters[i] + parameters[i + 1]);
            const double middleAngle = helixAngleOf(circle.evaluate(mid).point);
            const double half = 0.5 * (parameters[i + 1] - parameters[i]);
            end.arcs.push_back({index, points[i], points[i + 1], parameters[i], parameters[i + 1], middleAngle - half,
                                middleAngle + half});
        }
    }
}

void Engine::buildCylinderBands() {
    const std::size_t T = wholeTurns;
    const std::size_t n = facesPerFlank;
    const double m = remainderAngle;
    const double pi = std::numbers::pi;
    auto s = [this](std::size_t k) { return turnSections[k]; };
    auto A = [this](std::size_t i) { return flankASectionVertices[i]; };
    auto B = [this](std::size_t i) { return flankBSectionVertices[i]; };
    auto E0 = [this](double angle) { return endCircleVertexAt(0, angle); };
    auto E1 = [this](double angle) { return endCircleVertexAt(1, angle); };
    auto segment = [this](int a, int b) { return edgeBetween(a, b, {cylinderSource(cylinderFace->id)}, false); };
    auto up = [this](int e, double key) { return orientedEdge(e, key, true); };
    auto down = [this](int e, double key) { return orientedEdge(e, key, false); };
    auto FAr = [this](std::size_t a, std::size_t b) { return flankEdgeRefs(true, a, b, true); };
    auto FB = [this](std::size_t a, std::size_t b) { return flankEdgeRefs(false, a, b, false); };
    auto arcs0 = [this](double a, double b) { return endArcsBetween(0, a, b, false); };
    auto arcs1r = [this](double a, double b) { return endArcsBetween(1, a, b, true); };
    const int mouth0 = capMouthEdges[0];
    const int mouthN = capMouthEdges[1];
    // Concatenates loop pieces in order.
    auto band = [this](std::initializer_list<std::vector<EdgeRef>> pieces) {
        std::vector<EdgeRef> loop;
        for (const std::vector<EdgeRef>& piece : pieces) loop.insert(loop.end(), piece.begin(), piece.end());
        addCylinderFace(std::move(loop));
    };

    if (T >= 1) {
        std::vector<int> land(T + 1, -1);
        for (std::size_t k = 1; k <= T; ++k) land[k] = segment(B(s(k - 1)), A(s(k)));
        const std::size_t h = sectionIndexAt(pi);
        const int s0 = segment(E0(0.0), A(0));
        const int sPi = segment(E0(pi), A(h));
        band({arcs0(0.0, pi), {up(sPi, pi)}, FAr(0, h), {down(s0, 0.0)}});
        band({arcs0(pi, twoPi),
              {up(s0, twoPi)},
              {up(mouth0, twoPi)},
              {up(land[1], twoPi)},
              FAr(h, s(1)),
              {down(sPi, pi)}});
        for (std::size_t k = 1; k + 1 <= T; ++k) {
            pollCancel();
            band({FB(s(k - 1), s(k)), {up(land[k + 1], twoPi)}, FAr(s(k), s(k + 1)), {down(land[k], 0.0)}});
        }
        if (m > 0.0) {
            const int u0 = segment(B(s(T)), E1(0.0));
            const int um = segment(B(n), E1(m));
            band({FB(s(T), n), {up(um, m)}, arcs1r(0.0, m), {down(u0, 0.0)}});
            band({FB(s(T - 1), s(T)),
                  {up(u0, twoPi)},
                  arcs1r(m, twoPi),
                  {down(um, m)},
                  {down(mouthN, m)},
                  FAr(s(T), n),
                  {down(land[T], 0.0)}});
        } else {
            const std::size_t hLast = sectionIndexAt(twoPi * static_cast<double>(T - 1) + pi);
            const int u0 = segment(B(n), E1(0.0));
            const int uPi = segment(B(hLast), E1(pi));
            band({FB(s(T - 1), hLast),
                  {up(uPi, pi)},
                  arcs1r(0.0, pi),
                  {down(u0, 0.0)},
                  {down(mouthN, 0.0)},
                  {down(land[T], 0.0)}});
            band({FB(hLast, n), {up(u0, twoPi)}, arcs1r(pi, twoPi), {down(uPi, pi)}});
        }
        return;
    }
    const int s0 = segment(E0(0.0), A(0));
    const int sm = segment(E0(m), A(n));
    const int u0 = segment(B(0), E1(0.0));
    const int um = segment(B(n), E1(m));
    band({arcs0(0.0, m), {up(sm, m)}, FAr(0, n), {down(s0, 0.0)}});
    band({FB(0, n), {up(um, m)}, arcs1r(0.0, m), {down(u0, 0.0)}});
    band({arcs0(m, twoPi),
          {up(s0, twoPi)},
          {up(mouth0, twoPi)},
          {up(u0, twoPi)},
          arcs1r(m, twoPi),
          {down(um, m)},
          {down(mouthN, m)},
          {down(sm, m)}});
}

}  // namespace morvi::topology::screw_cut_detail

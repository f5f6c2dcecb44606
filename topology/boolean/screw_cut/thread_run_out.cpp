// Where the thread runs past an end of the cylinder, the plan laid out
// beyond the end is cut back at the end's surface, every face the cut
// opened is closed again along that surface, and the new outline of the
// face past the end is chained.

#include <algorithm>
#include <array>
#include <cmath>

#include "geometry/primitives/two_pi.h"
#include "topology/boolean/screw_cut/screw_cut_engine.h"
#include "topology/brep/brep_entities.h"

namespace morvi::topology::screw_cut_detail {

using geometry::Point3;
using geometry::twoPi;

namespace {

// The side-table values of one run-out.
constexpr int runOutWithinSpan = -1;
constexpr int runOutBeyondEnd = 1;
constexpr int runOutOnEndSurface = 2;
constexpr int runOutCutInTwo = 0;

}  // namespace

void Engine::runOut(int e) {
    const std::size_t edgeCount = edges.size();
    std::vector<int> side(edgeCount, runOutWithinSpan);
    std::vector<std::array<int, 2>> pieces(edgeCount, {-1, -1});
    auto sideOf = [&](int vertex) { return sideOfEnd(e, vertexPoint(vertex)); };

    for (std::size_t index = 0; index < edgeCount; ++index) {
        if (edges[index].dropped) continue;
        const int edgeIndex = static_cast<int>(index);
        if (edges[index].kind == straightEdge) {
            cutStraightEdge(e, edgeIndex, side, pieces);
            continue;
        }
        const int s0 = sideOf(edges[index].startVertex);
        const int s1 = sideOf(edges[index].endVertex);
        if (s0 == 0 && s1 == 0) {
            side[index] = runOutOnEndSurface;
        } else if ((s0 == 0 && s1 == -1) || (s0 == -1 && s1 != 1)) {
            side[index] = runOutWithinSpan;
        } else if ((s0 == -1 && s1 == 1) || (s0 == 1 && s1 == -1)) {
            if (edges[index].kind != sweptLineEdge) refuse("the cylinder's end divides an edge that cannot be divided");
            const PlanEdge edge = edges[index];
            const SweptFace& swept = sweptFaces[static_cast<std::size_t>(edge.sweptFace)];
            const double startDepth = depthOf(vertexPoint(edge.startVertex));
            const double v = sweptAxialCrossing(swept, edge.u, endLevelAt(e, startDepth), edge.vMin, edge.vMax);
            Sources sources = edge.sources;
            sources.push_back(endFaceSource(e, pastChamfer(e, startDepth)));
            const int crossing = addVertex(swept.surface->derivatives(edge.u, v).point, std::move(sources), false);
            auto copy = [&](int from, int to, double vLow, double vHigh) {
                if (from == to) return -1;
                PlanEdge piece = edge;
                piece.startVertex = from;
                piece.endVertex = to;
                piece.vMin = vLow;
                piece.vMax = vHigh;
                piece.inherits = false;
                return addEdge(std::move(piece));
            };
            const int lower = copy(edge.startVertex, crossing, edge.vMin, v);
            const int upper = copy(crossing, edge.endVertex, v, edge.vMax);
            pieces[index] = s0 == -1 ? std::array<int, 2>{lower, upper} : std::array<int, 2>{upper, lower};
            side[index] = runOutCutInTwo;
        } else {
            side[index] = runOutBeyondEnd;
        }
    }

    for (std::size_t f = 0; f < faces.size(); ++f) {
        if (faces[f].dropped) continue;
        PlanFace& face = faces[f];
        const bool kept = face.endIndex < 0 ? face.keptWhole : face.endIndex != e;
        const int wanted = face.endIndex == e ? runOutBeyondEnd : runOutWithinSpan;
        std::vector<EdgeRef> list;
        bool changed = false;
        bool survives = kept;
        for (const EdgeRef& ref : face.loop) {
            const auto index = static_cast<std::size_t>(ref.edge);
            const int edgeSide = index < side.size() ? side[index] : runOutWithinSpan;
            if (edgeSide != runOutCutInTwo) {
                if (kept || edgeSide == wanted || edgeSide == runOutOnEndSurface) {
                    list.push_back(ref);
                    if (edgeSide == wanted) survives = true;
                } else {
                    changed = true;
                }
                continue;
            }
            changed = true;
            const auto [inside, beyond] = pieces[index];
            if (kept) {
                const bool insideFirst = sideOf(refStartVertex(ref)) == -1;
                for (const int piece :
                     insideFirst ? std::array<int, 2>{inside, beyond} : std::array<int, 2>{beyond, inside})
                    if (piece >= 0) list.push_back({piece, ref.forward, ref.key});
                continue;
            }
            const int piece = wanted == runOutWithinSpan ? inside : beyond;
            if (piece >= 0) {
                list.push_back({piece, ref.forward, ref.key});
                survives = true;
            }
        }
        if (!survives) {
            face.dropped = true;
            continue;
        }
        if (!changed) continue;
        if (kept || list.empty()) {
            face.loop = std::move(list);
            continue;
        }
        std::vector<EdgeRef> closed;
        for (std::size_t k = 0; k < list.size(); ++k) {
            const EdgeRef current = list[k];
            const EdgeRef next = list[(k + 1) % list.size()];
            closed.push_back(current);
            const int last = refEndVertex(current);
            const int first = refStartVertex(next);
            if (last == first) continue;
            if (sideOf(last) != 0 || sideOf(first) != 0)
                refuse("the cylinder's end does not close a face of the thread");
            const std::vector<EdgeRef> bridge = closeAcrossEnd(static_cast<int>(f), last, first, current, next, e);
            closed.insert(closed.end(), bridge.begin(), bridge.end());
        }
        faces[f].loop = std::move(closed);
    }

    for (std::size_t index = 0; index < side.size(); ++index)
        if (side[index] == runOutCutInTwo) edges[index].dropped = true;

    std::vector<int> uses(edges.size(), 0);
    bool sweptSurvives = false;
    for (const PlanFace& face : faces) {
        if (face.dropped) continue;
        if (face.kind == sweptPart) sweptSurvives = true;
        for (const EdgeRef& ref : face.loop) ++uses[static_cast<std::size_t>(ref.edge)];
    }
    if (!sweptSurvives) refuse("the thread lies beyond the end of the cylinder");
    std::vector<int> free;
    for (std::size_t index = 0; index < edges.size(); ++index) {
        const PlanEdge& edge = edges[index];
        if (edge.dropped || uses[index] != 1) continue;
        if (sideOf(edge.startVertex) == 0 && sideOf(edge.endVertex) == 0) free.push_back(static_cast<int>(index));
    }
    EndCircle& end = ends[static_cast<std::size_t>(e)];
    if (!(end.chamferDepth > 0.0))
        end.keptArcs = chainOutline(free);
    else
        buildChamferFaces(e, free);
}

void Engine::cutStraightEdge(int e, int edgeIndex, std::vector<int>& side, std::vector<std::array<int, 2>>& pieces) {
    const PlanEdge edge = edges[static_cast<std::size_t>(edgeIndex)];
    const EndCircle& end = ends[static_cast<std::size_t>(e)];
    const double c = end.chamferDepth;
    // Copies: the crossing vertices are appended while the segment is read.
    const Point3 p0 = vertexPoint(edge.startVertex);
    const Point3 p1 = vertexPoint(edge.endVertex);
    const double d0 = depthOf(p0);
    const double d1 = depthOf(p1);
    std::vector<double> fractions{0.0};
    if (c > 0.0 && (d1 - c) * (d0 - c) < 0.0) fractions.push_back((c - d0) / (d1 - d0));
    fractions.push_back(1.0);
    const std::size_t n = fractions.size();
    std::vector<double> f(n);
    std::vector<int> sides(n);
    auto pointAt = [&](double t) { return p0 + (p1 - p0) * t; };
    for (std::size_t k = 0; k < n; ++k) {
        const double t = fractions[k];
        double value = axialPosition(pointAt(t)) - endLevelAt(e, lerp(d0, d1, t));
        if (e == 0) value = -value;
        f[k] = value;
        if (k == 0)
            sides[k] = sideOfEnd(e, p0);
        else if (k + 1 == n)
            sides[k] = sideOfEnd(e, p1);
        else
            sides[k] = value < -0.1 * tolerance ? -1 : (value > 0.1 * tolerance ? 1 : 0);
    }
    const auto firstWithin = std::find(sides.begin(), sides.end(), -1);
    const std::size_t index = static_cast<std::size_t>(edgeIndex);
    if (firstWithin == sides.end()) {
        side[index] = std::all_of(sides.begin(), sides.end(), [](int s) { return s == 0; }) ? runOutOnEndSurface
                                                                                            : runOutBeyondEnd;
        return;
    }
    const auto i = static_cast<std::size_t>(firstWithin - sides.begin());
    const auto j = static_cast<std::size_t>(
        n - 1 - static_cast<std::size_t>(std::find(sides.rbegin(), sides.rend(), -1) - sides.rbegin()));
    auto zeroBetween = [&](std::size_t outer, std::size_t inner) {
        if (sides[outer] == 0) return fractions[outer];
        return fractions[outer] + (fractions[inner] - fractions[outer]) * f[outer] / (f[outer] - f[inner]);
    };
    const double a = i == 0 ? 0.0 : zeroBetween(i - 1, i);
    const double b = j + 1 == n ? 1.0 : zeroBetween(j + 1, j);
    if (a == 0.0 && b == 1.0) {
        side[index] = runOutWithinSpan;
        return;
    }
    auto crossingVertex = [&](double t) {
        const Point3 p = pointAt(t);
        Sources sources = edge.sources;
        const bool onChamfer = c > 0.0 && depthOf(p) < c;
        sources.push_back(cylinderSource(onChamfer ? end.chamferFace : end.facePast));
        return addVertex(p, std::move(sources), false);
    };
    const int va = a != 0.0 ? crossingVertex(a) : edge.startVertex;
    const int vb = b != 1.0 ? crossingVertex(b) : edge.endVertex;
    auto copy = [&](int from, int to) {
        if (from == to) return -1;
        PlanEdge piece = edge;
        piece.startVertex = from;
        piece.endVertex = to;
        piece.inherits = false;
        return addEdge(std::move(piece));
    };
    const int inside = copy(va, vb);
    int beyond = -1;
    if (a == 0.0)
        beyond = copy(vb, edge.endVertex);
    else if (b == 1.0)
        beyond = copy(edge.startVertex, va);
    pieces[index] = {inside, beyond};
    side[index] = runOutCutInTwo;
}

std::vector<EdgeRef> Engine::closeAcrossEnd(int faceIndex, int from, int to, const EdgeRef& fromRef,
                                            const EdgeRef& toRef, int e) {
    const PlanFace& face = faces[static_cast<std::size_t>(faceIndex)];
    const EndCircle& end = ends[static_cast<std::size_t>(e)];
    switch (face.kind) {
        case formEnd: {
            const double c = end.chamferDepth;
            const double dFrom = depthOf(vertexPoint(from));
            const double dTo = depthOf(vertexPoint(to));
            std::vector<int> chain{from};
            if (c > 0.0 && (dFrom - c) * (dTo - c) < 0.0 && std::abs(dFrom - c) > 1e-7 && std::abs(dTo - c) > 1e-7) {
                const Point3& outer =
                    radiusOf(vertexPoint(from)) >= radiusOf(vertexPoint(to)) ? vertexPoint(from) : vertexPoint(to);
                const geometry::Vector3 offset = radialOffset(outer);
                const double r = materialInside ? radius - c : radius + c;
                const Point3 corner =
                    axisOrigin + axis * (end.axialPosition + end.chamferLength) + offset / offset.length() * r;
                chain.push_back(addVertex(
                    corner, {toolSource(face.cap), cylinderSource(end.chamferFace), cylinderSource(end.facePast)},
                    false));
            }
            chain.push_back(to);
            std::vector<EdgeRef> refs;
            for (std::size_t k = 0; k + 1 < chain.size(); ++k) {
                const double meanDepth = 0.5 * (depthOf(vertexPoint(chain[k])) + depthOf(vertexPoint(chain[k + 1])));
                const bool past = pastChamfer(e, meanDepth);
                const int edge =
                    edgeBetween(chain[k], chain[k + 1],
                                {toolSource(face.cap), cylinderSource(past ? end.facePast : end.chamferFace)}, false);
                edges[static_cast<std::size_t>(edge)].endSurface = past ? 1 : 0;
                refs.push_back({edge, edges[static_cast<std::size_t>(edge)].startVertex == chain[k], 0.0});
            }
            return refs;
        }
        case cylinderBand: {
            auto angleOfSide = [&](const EdgeRef& ref, int vertex) {
                return edges[static_cast<std::size_t>(ref.edge)].kind == straightEdge
                           ? ref.key
                           : helixAngleOf(vertexPoint(vertex));
            };
            const double fromAngle = angleOfSide(fromRef, from);
            const double toAngle = angleOfSide(toRef, to);
            double low = e == 1 ? toAngle : fromAngle;
            double high = e == 1 ? fromAngle : toAngle;
            const int lowVertex = e == 1 ? to : from;
            const int highVertex = e == 1 ? from : to;
            if (!(high > low + 1e-9)) {
                if (high < 1e-7)
                    high = twoPi;
                else if (low > twoPi - 1e-7)
                    low = 0.0;
            }
            if (!(high > low + 1e-9)) refuse("the cylinder's end does not cross a face of the cylinder one way");
            std::vector<EdgeRef> arcs = endCircleArcs(e, low, lowVertex, high, highVertex);
            if (e == 1) {
                std::reverse(arcs.begin(), arcs.end());
                for (EdgeRef& ref : arcs) ref.forward = !ref.forward;
            }
            return arcs;
        }
        case sweptPart:
            return crossSweptFace(face, from, to, e);
        default:
            refuse("an end of the cylinder cuts a face it cannot");
    }
}

std::vector<EdgeRef> Engine::endCircleArcs(int e, double low, int lowVertex, double high, int highVertex) {
    const EndCircle& end = ends[static_cast<std::size_t>(e)];
    const geometry::CircularCurve& circle = *end.circle;
    struct Division {
        double angle;
        int vertex;
    };
    std::vector<Division> divisions;
    auto divisionPoint = [&](double angle) {
        return axisOrigin + axis * end.axialPosition + radialDirection(angle) * circle.radius();
    };
    auto tryAngle = [&](double angle, bool startPoint) {
        for (const double shift : {0.0, -twoPi, twoPi}) {
            const double a = angle + shift;
            if (!(a > low + 1e-9 && a < high - 1e-9)) continue;
            if (std::any_of(divisions.begin(), divisions.end(),
                            [&](const Division& d) { return std::abs(d.angle - a) <= 1e-9; }))
                continue;
            const int vertex = startPoint ? addVertex(divisionPoint(a), {cylinderSource(end.vertex)}, true)
                                          : addVertex(divisionPoint(a), {cylinderSource(end.edge)}, false);
            divisions.push_back({a, vertex});
        }
    };
    tryAngle(helixAngleOf(circle.evaluate(circle.domain().lower).point), true);
    if (end.chamferDepth > 0.0)
        for (const double split : end.splitAngles) tryAngle(split, false);
    std::sort(divisions.begin(), divisions.end(),
              [](const Division& a, const Division& b) { return a.angle < b.angle; });
    std::vector<Division> points{{low, lowVertex}};
    points.insert(points.end(), divisions.begin(), divisions.end());
    points.push_back({high, highVertex});
    const int endSurface = end.chamferDepth > 0.0 ? 0 : 1;
    std::vector<EdgeRef> refs;
    for (std::size_t k = 0; k + 1 < points.size(); ++k) {
        const int arc = addEndArc(circle, end.sense, end.edge, points[k].angle, points[k + 1].angle, points[k].vertex,
                                  points[k + 1].vertex, e, endSurface);
        refs.push_back({arc, end.sense > 0, 0.0});
    }
    return refs;
}

}  // namespace morvi::topology::screw_cut_detail

#include "tests/topology/boolean/finishing/split_edge_fixtures.h"

#include <algorithm>
#include <stdexcept>
#include <variant>

#include "topology/brep/brep.h"

namespace morvi::topology::testing {

namespace {

std::uint64_t largestIdentityValue(const BrepStorage& s, std::uint64_t ns) {
    std::uint64_t largest = 0;
    auto see = [&](const auto& id) {
        if (id.namespaceWord() == ns) largest = std::max(largest, id.value());
    };
    for (const auto& r : s.curves) see(r.id());
    for (const auto& r : s.surfaces) see(r.id());
    for (const auto& r : s.vertices) see(r.id);
    for (const auto& r : s.edges) see(r.id);
    for (const auto& r : s.edgeUses) see(r.id);
    for (const auto& r : s.pCurves) see(r.id);
    for (const auto& r : s.loops) see(r.id);
    for (const auto& r : s.faceBounds) see(r.id);
    for (const auto& r : s.faces) see(r.id);
    for (const auto& r : s.shells) see(r.id);
    for (const auto& r : s.bodies) see(r.id);
    return largest;
}

// The control points of the Bézier span over [t0, t1] of the span `points`
// over [a, b].
std::vector<geometry::Point3> cutBezierPiece(std::vector<geometry::Point3> points, double a, double b, double t0,
                                             double t1) {
    auto splitAt = [](std::vector<geometry::Point3>& p, double f, bool keepRight) {
        std::vector<geometry::Point3> left{p.front()};
        std::vector<geometry::Point3> right{p.back()};
        std::vector<geometry::Point3> level = p;
        while (level.size() > 1) {
            std::vector<geometry::Point3> next;
            for (std::size_t i = 0; i + 1 < level.size(); ++i) next.push_back(level[i] + f * (level[i + 1] - level[i]));
            left.push_back(next.front());
            right.push_back(next.back());
            level = next;
        }
        std::reverse(right.begin(), right.end());
        p = keepRight ? right : left;
    };
    if (t0 > a) splitAt(points, (t0 - a) / (b - a), true);
    if (t1 < b) splitAt(points, (t1 - t0) / (b - t0), false);
    return points;
}

geometry::AnalyticCurve cutCurvePiece(const geometry::AnalyticCurve& curve, const CurveId& id, double t0, double t1) {
    if (const auto* spline = std::get_if<geometry::BSplineCurve>(&curve.value())) {
        const std::uint32_t d = spline->degree();
        if (spline->knotValues().size() != 2) throw std::invalid_argument("only one Bezier span is cut");
        return geometry::BSplineCurve(
            id, d,
            cutBezierPiece(spline->controlPoints(), spline->knotValues().front(), spline->knotValues().back(), t0, t1),
            {t0, t1}, {d + 1, d + 1}, false, false);
    }
    if (const auto* line = std::get_if<geometry::StraightLineCurve>(&curve.value()))
        return geometry::StraightLineCurve(id, line->origin(), line->direction(), {t0, t1});
    if (const auto* circle = std::get_if<geometry::CircularCurve>(&curve.value()))
        return geometry::CircularCurve(id, circle->placement(), circle->radius(), {t0, t1});
    throw std::invalid_argument("only lines and circles are cut");
}

// The part of a line or circle p-curve over the curve parameters [t0, t1]
// of a curve on [a, b] (the p-curve runs with the curve).
geometry::ParametricCurve cutPCurvePiece(const geometry::ParametricCurve& p, double a, double b, double t0, double t1) {
    const geometry::ParameterDomain d = p.domain();
    auto map = [&](double t) { return d.lower + (t - a) * (d.upper - d.lower) / (b - a); };
    if (const auto* line = std::get_if<geometry::ParameterLine>(&p.value()))
        return geometry::ParameterLine(line->origin(), line->direction(), {map(t0), map(t1)});
    if (const auto* circle = std::get_if<geometry::ParameterCircle>(&p.value()))
        return geometry::ParameterCircle(circle->centre(), circle->xAxis(), circle->yAxis(), {map(t0), map(t1)});
    throw std::invalid_argument("only line and circle p-curves are cut");
}

// A line p-curve's part as a degree-1 B-spline p-curve.
geometry::ParametricCurve cutLinearSplinePiece(const geometry::ParametricCurve& p, double a, double b, double t0,
                                               double t1) {
    const geometry::ParametricCurve line = cutPCurvePiece(p, a, b, t0, t1);
    const geometry::ParameterDomain d = line.domain();
    return geometry::ParameterBSplineCurve(1, {line.evaluate(d.lower).point, line.evaluate(d.upper).point}, {t0, t1},
                                           {2, 2}, false, false);
}

}  // namespace

namespace {

SplitEdges cutEdge(const SolidUnionResult& result, const EdgeId& edgeId, const std::vector<double>& cuts,
                   bool splinePCurves) {
    BrepStorage s = result.brep->storage;
    const std::uint64_t ns = edgeId.namespaceWord();
    std::uint64_t next = largestIdentityValue(s, ns);
    const Edge old = *result.brep->findEdge(edgeId);
    const geometry::AnalyticCurve curve = *result.brep->findCurve(old.curve);
    const double a = curve.domain().lower;
    const double b = curve.domain().upper;
    std::vector<double> t{a};
    t.insert(t.end(), cuts.begin(), cuts.end());
    t.push_back(b);

    SplitEdges out;
    // Vertices at the curve's parameters, ends included.
    std::vector<VertexId> at{old.sameSense ? old.start : old.end};
    for (double c : cuts) {
        const VertexId v(ns, ++next);
        s.vertices.push_back(Vertex{v, curve.pointAt(c), std::nullopt});
        at.push_back(v);
        out.cutPoints.push_back(v);
    }
    at.push_back(old.sameSense ? old.end : old.start);
    for (std::size_t k = 0; k + 1 < t.size(); ++k) {
        const CurveId c(ns, ++next);
        const EdgeId e(ns, ++next);
        s.curves.push_back(cutCurvePiece(curve, c, t[k], t[k + 1]));
        s.edges.push_back(old.sameSense ? Edge{e, c, at[k], at[k + 1], true, std::nullopt}
                                        : Edge{e, c, at[k + 1], at[k], false, std::nullopt});
        out.pieces.push_back(e);
        for (const PCurve& p : result.brep->storage.pCurves)
            if (p.edge == edgeId)
                s.pCurves.push_back(PCurve{PCurveId(ns, ++next), e, p.surface, p.occurrence,
                                           splinePCurves ? cutLinearSplinePiece(p.curve, a, b, t[k], t[k + 1])
                                                         : cutPCurvePiece(p.curve, a, b, t[k], t[k + 1]),
                                           std::nullopt});
    }
    for (Loop& loop : s.loops) {
        std::vector<EdgeUseId> uses;
        for (const EdgeUseId& id : loop.edgeUses) {
            const EdgeUse use = *result.brep->findEdgeUse(id);
            if (use.edge != edgeId) {
                uses.push_back(id);
                continue;
            }
            // Along the old edge's direction the pieces come in parameter
            // order when the edge runs with its curve.
            std::vector<EdgeId> order = out.pieces;
            if (old.sameSense != use.orientation) std::reverse(order.begin(), order.end());
            for (const EdgeId& piece : order) {
                const EdgeUseId u(ns, ++next);
                s.edgeUses.push_back(EdgeUse{u, piece, use.orientation, std::nullopt});
                uses.push_back(u);
            }
        }
        loop.edgeUses = uses;
    }
    std::erase_if(s.edgeUses, [&](const EdgeUse& u) { return u.edge == edgeId; });
    std::erase_if(s.pCurves, [&](const PCurve& p) { return p.edge == edgeId; });
    std::erase_if(s.edges, [&](const Edge& e) { return e.id == edgeId; });
    std::erase_if(s.curves, [&](const geometry::AnalyticCurve& c) { return c.id() == old.curve; });

    out.result = result;
    out.result.brep = makeBrep(std::move(s));
    std::vector<EntityProvenance>& records = out.result.entityProvenance;
    const auto oldRecord = std::find_if(records.begin(), records.end(),
                                        [&](const EntityProvenance& r) { return r.entity == ResultEntity{edgeId}; });
    if (oldRecord != records.end()) {
        const std::vector<EntitySource> sources = oldRecord->sources;
        records.erase(oldRecord);
        for (const EdgeId& e : out.pieces) records.push_back({e, sources, true});
        for (const VertexId& v : out.cutPoints) records.push_back({v, sources, true});
    }
    return out;
}

}  // namespace

SplitEdges splitEdge(const SolidUnionResult& result, const EdgeId& edge, const std::vector<double>& cuts) {
    return cutEdge(result, edge, cuts, false);
}

SplitEdges splitBezierEdge(const SolidUnionResult& result, const EdgeId& edge, const std::vector<double>& cuts) {
    return cutEdge(result, edge, cuts, true);
}

SolidUnionResult straddleLoopEnds(const SolidUnionResult& result, const std::vector<EdgeId>& edges) {
    BrepStorage s = result.brep->storage;
    for (Loop& loop : s.loops) {
        const auto first = std::find_if(loop.edgeUses.begin(), loop.edgeUses.end(), [&](const EdgeUseId& id) {
            const EdgeUse* use = result.brep->findEdgeUse(id);
            return std::find(edges.begin(), edges.end(), use->edge) != edges.end();
        });
        if (first != loop.edgeUses.end()) std::rotate(loop.edgeUses.begin(), first + 1, loop.edgeUses.end());
    }
    SolidUnionResult out = result;
    out.brep = makeBrep(std::move(s));
    return out;
}

}  // namespace morvi::topology::testing

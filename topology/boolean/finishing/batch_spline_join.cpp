#include "topology/boolean/finishing/batch_spline_join.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <variant>

#include "geometry/curves/analytic_curve.h"
#include "topology/boolean/finishing/collinear_edge_consolidation.h"
#include "topology/brep/brep.h"
#include "topology/seams/seam_placement.h"

namespace morvi::topology {

namespace {

constexpr double stateSplineEndFraction = 0.0009765625;

template <class Id>
void indexStateTable(std::map<Id, std::uint64_t>& index, const auto& table, auto idOf) {
    for (std::uint64_t i = 0; i < table.size(); ++i) index.emplace(idOf(table[i]), i);
}

const VertexId& stateFarVertex(const Edge& edge, const VertexId& vertex) {
    return edge.start == vertex ? edge.end : edge.start;
}

const Edge& stateEdge(const CollinearConsolidationState& state, const EdgeId& id) {
    return state.storage.edges.at(state.edgeIndex.at(id));
}

const geometry::BSplineCurve* stateSpline(const CollinearConsolidationState& state, const Edge& edge) {
    const geometry::AnalyticCurve& curve = state.storage.curves.at(state.curveIndex.at(edge.curve));
    return std::get_if<geometry::BSplineCurve>(&curve.value());
}

bool stateClamped(const geometry::BSplineCurve& c) {
    return isClampedSplineForm(c.degree(), c.knotValues(), c.multiplicities());
}

bool stateClamped(const geometry::ParameterBSplineCurve& c) {
    return isClampedSplineForm(c.degree(), c.knotValues(), c.multiplicities());
}

const geometry::Point3& stateEndControlPoint(const geometry::BSplineCurve& curve, const Edge& edge,
                                             const VertexId& vertex) {
    const bool last = (edge.end == vertex && edge.sameSense) || (edge.start == vertex && !edge.sameSense);
    return last ? curve.controlPoints().back() : curve.controlPoints().front();
}

bool statePCurvesJoin(const Edge& e1, const PCurve& p1, const Edge& e2, const PCurve& p2, const VertexId& vertex) {
    const auto* a = std::get_if<geometry::ParameterBSplineCurve>(&p1.curve.value());
    const auto* b = std::get_if<geometry::ParameterBSplineCurve>(&p2.curve.value());
    if (a == nullptr || b == nullptr || a->degree() != b->degree() || a->periodic() || b->periodic() ||
        !stateClamped(*a) || !stateClamped(*b))
        return false;
    const geometry::ParameterPoint2 pa = pcurvePointAtVertex(e1, p1, vertex);
    const geometry::ParameterPoint2 pb = pcurvePointAtVertex(e2, p2, vertex);
    const double s = (std::max({std::abs(pa.u), std::abs(pa.v), std::abs(pb.u), std::abs(pb.v)}) + 1.0) * 1e-12;
    return std::abs(pa.u - pb.u) <= s && std::abs(pa.v - pb.v) <= s;
}

const geometry::ParameterBSplineCurve& stateParameterSpline(const PCurve& pcurve) {
    return std::get<geometry::ParameterBSplineCurve>(pcurve.curve.value());
}

}  // namespace

CollinearConsolidationState::CollinearConsolidationState(const Brep& brep) : storage(brep.storage) {
    indexStateTable(curveIndex, storage.curves, [](const auto& c) { return c.id(); });
    indexStateTable(edgeIndex, storage.edges, [](const Edge& e) { return e.id; });
    indexStateTable(edgeUseIndex, storage.edgeUses, [](const EdgeUse& u) { return u.id; });
    indexStateTable(loopIndex, storage.loops, [](const Loop& l) { return l.id; });
    for (std::uint64_t i = 0; i < storage.pCurves.size(); ++i) edgePCurves[storage.pCurves[i].edge].push_back(i);

    std::map<FaceBoundId, LoopId> boundLoops;
    for (const FaceBound& bound : storage.faceBounds) boundLoops.emplace(bound.id, bound.loop);
    for (const Face& face : storage.faces) {
        for (const FaceBoundId& boundId : face.bounds) {
            const auto bound = boundLoops.find(boundId);
            if (bound == boundLoops.end() ||
                !loopOwners.emplace(bound->second, LoopOwnerRecord{face.id, face.surface}).second)
                throw ConsolidationFailure("Collinear consolidation found ambiguous loop ownership");
        }
    }
    for (const Loop& loop : storage.loops) {
        const auto owner = loopOwners.find(loop.id);
        if (owner == loopOwners.end()) continue;
        for (std::uint64_t i = 0; i < loop.edgeUses.size(); ++i) {
            const auto use = edgeUseIndex.find(loop.edgeUses[i]);
            if (use == edgeUseIndex.end())
                throw ConsolidationFailure("Collinear consolidation found a missing edge use");
            const EdgeUse& record = storage.edgeUses[use->second];
            edgeOccurrences[record.edge].push_back({loop.id, owner->second.face, owner->second.surface, i, record.id});
        }
    }
    for (const auto& [edgeId, uses] : edgeOccurrences) {
        const Edge& edge = stateEdge(*this, edgeId);
        vertexEdges[edge.start].insert(edgeId);
        vertexEdges[edge.end].insert(edgeId);
    }
    for (const auto& [vertex, edges] : vertexEdges) worklist.insert(worklist.end(), vertex);
}

std::vector<EdgeLoopOccurrence> currentEdgeOccurrences(const CollinearConsolidationState& state, const EdgeId& edge) {
    std::vector<EdgeLoopOccurrence> uses = state.edgeOccurrences.at(edge);
    for (EdgeLoopOccurrence& use : uses) {
        const std::vector<EdgeUseId>& list = state.storage.loops.at(state.loopIndex.at(use.loop)).edgeUses;
        use.position = static_cast<std::uint64_t>(std::find(list.begin(), list.end(), use.edgeUse) - list.begin());
    }
    std::stable_sort(uses.begin(), uses.end(), [&](const EdgeLoopOccurrence& a, const EdgeLoopOccurrence& b) {
        const std::uint64_t la = state.loopIndex.at(a.loop);
        const std::uint64_t lb = state.loopIndex.at(b.loop);
        return la != lb ? la < lb : a.position < b.position;
    });
    return uses;
}

EdgePCurveMap edgePCurvesBySurface(const CollinearConsolidationState& state, const EdgeId& edge) {
    EdgePCurveMap map;
    const auto found = state.edgePCurves.find(edge);
    if (found == state.edgePCurves.end()) return map;
    for (const std::uint64_t index : found->second) {
        const PCurve& p = state.storage.pCurves.at(index);
        map.emplace(EdgePCurveKey{p.surface, p.occurrence}, &p);
    }
    return map;
}

bool isClampedSplinePiece(const SplinePiece& piece) noexcept {
    return isClampedSplineForm(piece.degree, piece.knotValues, piece.multiplicities);
}

bool isClampedSplinePiece(const ParameterSplinePiece& piece) noexcept {
    return isClampedSplineForm(piece.degree, piece.knotValues, piece.multiplicities);
}

std::pair<VertexId, VertexId> edgeUseEndVertices(const CollinearConsolidationState& state, const EdgeUseId& id) {
    const auto use = state.edgeUseIndex.find(id);
    if (use == state.edgeUseIndex.end()) throw ConsolidationFailure("Collinear chain references a missing edge");
    const EdgeUse& record = state.storage.edgeUses[use->second];
    const auto edge = state.edgeIndex.find(record.edge);
    if (edge == state.edgeIndex.end()) throw ConsolidationFailure("Collinear chain references a missing edge");
    const Edge& e = state.storage.edges[edge->second];
    return record.orientation ? std::pair{e.start, e.end} : std::pair{e.end, e.start};
}

std::optional<CollinearChain> findSplineJoinInState(const CollinearConsolidationState& state, const VertexId& vertex,
                                                    double linearTolerance, const std::set<VertexId>& skippedVertices) {
    const auto incident = state.vertexEdges.find(vertex);
    if (incident == state.vertexEdges.end() || incident->second.size() != 2 || skippedVertices.count(vertex) != 0)
        return std::nullopt;
    const EdgeId first = *incident->second.begin();
    const EdgeId second = *std::next(incident->second.begin());
    const Edge& e1 = stateEdge(state, first);
    const Edge& e2 = stateEdge(state, second);
    const geometry::BSplineCurve* c1 = stateSpline(state, e1);
    const geometry::BSplineCurve* c2 = stateSpline(state, e2);
    if (c1 == nullptr || c2 == nullptr || c1->degree() != c2->degree() || !stateClamped(*c1) || !stateClamped(*c2))
        return std::nullopt;
    if (stateFarVertex(e1, vertex) == stateFarVertex(e2, vertex) || e1.start == e1.end || e2.start == e2.end)
        return std::nullopt;
    if ((stateEndControlPoint(*c1, e1, vertex) - stateEndControlPoint(*c2, e2, vertex)).length() >
        linearTolerance * stateSplineEndFraction)
        return std::nullopt;

    CollinearChain chain{first, second, vertex, stateFarVertex(e1, vertex), stateFarVertex(e2, vertex), {}};
    const std::vector<EdgeLoopOccurrence> uses1 = currentEdgeOccurrences(state, first);
    const std::vector<EdgeLoopOccurrence> uses2 = currentEdgeOccurrences(state, second);
    if (uses1.size() != uses2.size() || uses1.empty()) return std::nullopt;
    for (const EdgeLoopOccurrence& o1 : uses1) {
        const auto o2 =
            std::find_if(uses2.begin(), uses2.end(), [&](const EdgeLoopOccurrence& o) { return o.loop == o1.loop; });
        if (o2 == uses2.end() || state.loopIndex.count(o1.loop) == 0 || o2->face != o1.face ||
            o2->surface != o1.surface)
            return std::nullopt;
        const std::uint64_t n = state.storage.loops[state.loopIndex.at(o1.loop)].edgeUses.size();
        if (o2->position != (o1.position + 1) % n && o1.position != (o2->position + 1) % n) return std::nullopt;
        chain.usePairs.push_back({o1, *o2});
    }
    const EdgePCurveMap map1 = edgePCurvesBySurface(state, first);
    const EdgePCurveMap map2 = edgePCurvesBySurface(state, second);
    if (map1.size() != map2.size()) return std::nullopt;
    for (const auto& [key, p1] : map1) {
        const auto p2 = map2.find(key);
        if (p2 == map2.end() || !statePCurvesJoin(e1, *p1, e2, *p2->second, vertex)) return std::nullopt;
    }
    return chain;
}

StateJoin joinSplineChainInState(CollinearConsolidationState& state, const CollinearChain& chain,
                                 ResultIdSequence& ids) {
    const Edge e1 = stateEdge(state, chain.firstEdge);
    const Edge e2 = stateEdge(state, chain.secondEdge);
    const VertexId& v = chain.sharedVertex;
    const CurveId curveId = ids.next<geometry::CurveIdTag>();
    const EdgeId edgeId = ids.next<geometry::EdgeIdTag>();
    SplinePiece joined = joinSplinePieces(orientedSplinePiece(*stateSpline(state, e1), e1, v, true),
                                          orientedSplinePiece(*stateSpline(state, e2), e2, v, false));
    geometry::AnalyticCurve curve =
        geometry::BSplineCurve(curveId, joined.degree, std::move(joined.controlPoints), std::move(joined.knotValues),
                               std::move(joined.multiplicities), false, false);
    const Edge edge{edgeId, curveId, chain.firstFarVertex, chain.secondFarVertex, true, std::nullopt};

    std::vector<PCurve> pcurves;
    const EdgePCurveMap map1 = edgePCurvesBySurface(state, e1.id);
    const EdgePCurveMap map2 = edgePCurvesBySurface(state, e2.id);
    for (const auto& [key, p1] : map1) {
        ParameterSplinePiece piece =
            joinParameterSplinePieces(orientedParameterSplinePiece(stateParameterSpline(*p1), e1, v, true),
                                      orientedParameterSplinePiece(stateParameterSpline(*map2.at(key)), e2, v, false));
        const PCurveId id = ids.next<geometry::PCurveIdTag>();
        pcurves.push_back(PCurve{
            id, edgeId, key.surface, key.occurrence,
            geometry::ParameterBSplineCurve(piece.degree, std::move(piece.controlPoints), std::move(piece.knotValues),
                                            std::move(piece.multiplicities), false, false),
            std::nullopt});
    }

    std::vector<EdgeUse> uses;
    std::map<std::uint64_t, std::vector<EdgeUseId>> rewritten;  // by loop index
    for (const ChainUsePair& pair : chain.usePairs) {
        const std::uint64_t loopAt = state.loopIndex.at(pair.first.loop);
        auto list = rewritten.find(loopAt);
        if (list == rewritten.end()) list = rewritten.emplace(loopAt, state.storage.loops[loopAt].edgeUses).first;
        std::vector<EdgeUseId>& working = list->second;
        const std::uint64_t n = working.size();
        const auto ends1 = edgeUseEndVertices(state, pair.first.edgeUse);
        const auto ends2 = edgeUseEndVertices(state, pair.second.edgeUse);
        const EdgeUseId useId = ids.next<geometry::EdgeUseIdTag>();
        const bool secondFollows = pair.second.position == (pair.first.position + 1) % n;
        const std::uint64_t g = secondFollows ? pair.first.position : pair.second.position;
        const std::uint64_t h = secondFollows ? pair.second.position : pair.first.position;
        const VertexId& leadingStart = secondFollows ? ends1.first : ends2.first;
        uses.push_back(EdgeUse{useId, edgeId, leadingStart == chain.firstFarVertex, std::nullopt});
        if (g == n - 1 && h == 0) {
            std::vector<EdgeUseId> next{useId};
            next.insert(next.end(), working.begin() + 1, working.end() - 1);
            working = std::move(next);
        } else {
            working.at(g) = useId;
            working.erase(working.begin() + static_cast<std::ptrdiff_t>(h));
        }
    }

    // Commit.
    state.curveIndex.emplace(curveId, state.storage.curves.size());
    state.storage.curves.push_back(std::move(curve));
    state.edgeIndex.emplace(edgeId, state.storage.edges.size());
    state.storage.edges.push_back(edge);
    std::vector<std::uint64_t>& own = state.edgePCurves[edgeId];
    for (PCurve& p : pcurves) {
        own.push_back(state.storage.pCurves.size());
        state.storage.pCurves.push_back(std::move(p));
    }
    for (EdgeUse& use : uses) {
        state.edgeUseIndex.emplace(use.id, state.storage.edgeUses.size());
        state.storage.edgeUses.push_back(use);
    }
    for (auto& [loopAt, list] : rewritten) state.storage.loops[loopAt].edgeUses = list;

    for (const Edge* old : {&e1, &e2}) {
        for (const VertexId& end : {old->start, old->end}) {
            const auto set = state.vertexEdges.find(end);
            if (set == state.vertexEdges.end()) continue;
            set->second.erase(old->id);
            if (set->second.empty()) state.vertexEdges.erase(set);
        }
        state.edgeOccurrences.erase(old->id);
        state.edgePCurves.erase(old->id);
    }
    state.worklist.erase(v);
    for (const VertexId& far : {chain.firstFarVertex, chain.secondFarVertex}) {
        state.vertexEdges[far].insert(edgeId);
        state.worklist.insert(far);
    }
    std::vector<EdgeLoopOccurrence>& occurrences = state.edgeOccurrences[edgeId];
    for (const auto& [loopAt, list] : rewritten) {
        const Loop& loop = state.storage.loops[loopAt];
        const auto owner = state.loopOwners.find(loop.id);
        if (owner == state.loopOwners.end()) continue;
        for (std::uint64_t i = 0; i < list.size(); ++i) {
            const EdgeUse& use = state.storage.edgeUses[state.edgeUseIndex.at(list[i])];
            if (use.edge == edgeId)
                occurrences.push_back({loop.id, owner->second.face, owner->second.surface, i, use.id});
        }
    }
    state.changed = true;
    return {edgeId, e1.id, e2.id};
}

std::shared_ptr<const Brep> runBatchSplineJoinStage(std::shared_ptr<const Brep> current, BatchSplineJoinRun& run) {
    CollinearConsolidationState state(*current);
    std::vector<TopologyReplacement> replacements;
    for (;;) {
        run.budget.charge(1);
        std::optional<CollinearChain> chain;
        while (!state.worklist.empty() && !chain) {
            const VertexId vertex = *state.worklist.begin();
            chain = findSplineJoinInState(state, vertex, run.linearTolerance, run.skippedVertices);
            if (!chain) state.worklist.erase(state.worklist.begin());
        }
        if (!chain) break;
        StateJoin join;
        try {
            join = joinSplineChainInState(state, *chain, run.ids);
        } catch (const ConsolidationFailure&) {
            run.skippedVertices.insert(chain->sharedVertex);
            continue;
        }
        replacements.push_back(
            {IdentityWords::of(join.merged),
             topologyEdgeKind,
             {{IdentityWords::of(join.first), topologyEdgeKind}, {IdentityWords::of(join.second), topologyEdgeKind}}});
        const EdgeId replaced[] = {join.first, join.second};
        recordMergedEdge(run.result, join.merged, replaced);
    }
    if (!state.changed) return current;
    pruneUnreachableEntities(state.storage);
    std::shared_ptr<const Brep> rebuilt = makeBrep(std::move(state.storage));
    run.result.replaceTopologySources(*rebuilt, replacements);
    return rebuilt;
}

}  // namespace morvi::topology

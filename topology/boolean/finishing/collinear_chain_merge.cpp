#include "topology/boolean/finishing/collinear_chain_merge.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "geometry/curves/analytic_curve.h"
#include "geometry/primitives/geometry_error.h"
#include "topology/brep/brep.h"
#include "topology/seams/seam_placement.h"
#include "topology/validation/brep_validation.h"

namespace morvi::topology {

namespace {

template <class Piece>
Piece joinSplinePieceLists(Piece first, Piece second) {
    const double shift = first.knotValues.back() - second.knotValues.front();
    for (double& k : second.knotValues) k += shift;
    second.knotValues.front() = first.knotValues.back();
    first.multiplicities.back() = first.degree;
    first.controlPoints.insert(first.controlPoints.end(), second.controlPoints.begin() + 1, second.controlPoints.end());
    first.knotValues.insert(first.knotValues.end(), second.knotValues.begin() + 1, second.knotValues.end());
    first.multiplicities.insert(first.multiplicities.end(), second.multiplicities.begin() + 1,
                                second.multiplicities.end());
    return first;
}

template <class Piece>
Piece reverseSplinePieceLists(Piece piece) {
    const double k0 = piece.knotValues.front();
    const double k1 = piece.knotValues.back();
    std::reverse(piece.controlPoints.begin(), piece.controlPoints.end());
    std::reverse(piece.knotValues.begin(), piece.knotValues.end());
    for (double& k : piece.knotValues) k = (k0 + k1) - k;
    piece.knotValues.front() = k0;
    piece.knotValues.back() = k1;
    std::reverse(piece.multiplicities.begin(), piece.multiplicities.end());
    return piece;
}

const geometry::Point3& chainVertexPosition(const Brep& brep, const VertexId& id) {
    const Vertex* vertex = brep.findVertex(id);
    if (vertex == nullptr) throw ConsolidationFailure("Collinear chain has a missing vertex");
    return vertex->position;
}

const geometry::CircularCurve& chainCircle(const Brep& brep, const Edge& edge) {
    const geometry::AnalyticCurve* curve = brep.findCurve(edge.curve);
    const auto* circle = curve != nullptr ? std::get_if<geometry::CircularCurve>(&curve->value()) : nullptr;
    if (circle == nullptr) throw ConsolidationFailure("Circular chain lost angular continuity");
    return *circle;
}

const geometry::ParameterBSplineCurve& chainParameterSpline(const PCurve& pcurve) {
    const auto* spline = std::get_if<geometry::ParameterBSplineCurve>(&pcurve.curve.value());
    if (spline == nullptr) throw ConsolidationFailure("Collinear chain references a missing edge");
    return *spline;
}

// Whether the edge's own direction already runs towards (or away from) the
// shared vertex.
bool edgeKeepsDirection(const Edge& edge, const VertexId& shared, bool towardsShared) {
    return towardsShared ? (edge.end == shared) == edge.sameSense : (edge.start == shared) == edge.sameSense;
}

// The use's start and end vertex in the loop's direction.
std::pair<VertexId, VertexId> chainUseEnds(const Brep& brep, const EdgeUseId& id) {
    const EdgeUse* use = brep.findEdgeUse(id);
    const Edge* edge = use != nullptr ? brep.findEdge(use->edge) : nullptr;
    if (edge == nullptr) throw ConsolidationFailure("Collinear chain references a missing edge");
    return use->orientation ? std::pair{edge->start, edge->end} : std::pair{edge->end, edge->start};
}

class ChainMerge {
public:
    ChainMerge(const Brep& brep, const CollinearChain& chain, const BrepValidationPolicy& policy, ResultIdSequence& ids,
               bool circularArcs, bool splines)
        : brep_(brep),
          chain_(chain),
          policy_(policy),
          ids_(ids),
          circular_(circularArcs),
          splines_(splines),
          work_(brep.storage) {}

    ChainMergeResult merge(BrepValidationCache& cache, bool validate) {
        const Edge* first = brep_.findEdge(chain_.firstEdge);
        const Edge* second = brep_.findEdge(chain_.secondEdge);
        if (first == nullptr || second == nullptr)
            throw ConsolidationFailure("Collinear chain references a missing edge");
        first_ = first;
        second_ = second;
        start_ = std::min(chain_.firstFarVertex, chain_.secondFarVertex);
        end_ = std::max(chain_.firstFarVertex, chain_.secondFarVertex);
        const CurveId curveId = ids_.next<geometry::CurveIdTag>();
        edge_ = ids_.next<geometry::EdgeIdTag>();
        work_.curves.push_back(makeCurve(curveId));
        work_.edges.push_back(Edge{edge_, curveId, start_, end_, true, std::nullopt});
        addPCurves();
        replaceUses();
        pruneUnreachableEntities(work_);
        std::shared_ptr<const Brep> merged = makeBrep(std::move(work_));
        if (validate) {
            const BrepValidationReport report = validateBrepWithCache(*merged, policy_, cache);
            if (!report.valid) {
                std::string text = circular_ ? "Circular consolidated result failed validation"
                                             : "Collinear consolidated result failed validation";
                if (!report.diagnostics.empty()) text += ": " + report.diagnostics.front().detail;
                throw ConsolidationFailure(text);
            }
        }
        return {std::move(merged), edge_, chain_.firstEdge, chain_.secondEdge};
    }

private:
    geometry::AnalyticCurve makeCurve(const CurveId& id) {
        if (circular_) {
            const geometry::CircularCurve& a = chainCircle(brep_, *first_);
            const geometry::CircularCurve& b = chainCircle(brep_, *second_);
            const std::optional<ArcJoin> join = joinArcDomains(a, b, chainVertexPosition(brep_, chain_.sharedVertex),
                                                               policy_.tolerance.linear, policy_.tolerance.angular);
            if (!join) throw ConsolidationFailure("Circular chain lost angular continuity");
            arc_ = *join;
            m_ = join->start;
            l_ = join->end;
            const double tl = policy_.tolerance.linear;
            const geometry::Point3 ps = a.evaluateAtAngle(m_).point;
            const geometry::Point3 pe = a.evaluateAtAngle(l_).point;
            if ((ps - chainVertexPosition(brep_, chain_.firstFarVertex)).length() <= tl) {
                start_ = chain_.firstFarVertex;
                end_ = chain_.secondFarVertex;
            } else if ((ps - chainVertexPosition(brep_, chain_.secondFarVertex)).length() <= tl) {
                start_ = chain_.secondFarVertex;
                end_ = chain_.firstFarVertex;
            } else {
                throw ConsolidationFailure("Circular chain has no matching start vertex");
            }
            if ((pe - chainVertexPosition(brep_, end_)).length() > tl)
                throw ConsolidationFailure("Circular chain has no matching end vertex");
            return geometry::CircularCurve(id, a.placement(), a.radius(), {m_, l_});
        }
        if (splines_) {
            SplinePiece joined = joinSplinePieces(orientedEdgeSpline(brep_, *first_, chain_.sharedVertex, true),
                                                  orientedEdgeSpline(brep_, *second_, chain_.sharedVertex, false));
            start_ = chain_.firstFarVertex;
            end_ = chain_.secondFarVertex;
            m_ = joined.knotValues.front();
            l_ = joined.knotValues.back();
            return geometry::BSplineCurve(id, joined.degree, std::move(joined.controlPoints),
                                          std::move(joined.knotValues), std::move(joined.multiplicities), false, false);
        }
        const geometry::Point3& q0 = chainVertexPosition(brep_, start_);
        const geometry::Point3& q1 = chainVertexPosition(brep_, end_);
        m_ = 0.0;
        l_ = (q1 - q0).length();
        return geometry::StraightLineCurve(id, q0, geometry::Direction3(q1 - q0), {m_, l_});
    }

    geometry::ParametricCurve makePCurve(const PCurve& p1, const PCurve& p2) {
        if (splines_) {
            ParameterSplinePiece joined = joinParameterSplinePieces(
                orientedParameterSplinePiece(chainParameterSpline(p1), *first_, chain_.sharedVertex, true),
                orientedParameterSplinePiece(chainParameterSpline(p2), *second_, chain_.sharedVertex, false));
            return geometry::ParameterBSplineCurve(joined.degree, std::move(joined.controlPoints),
                                                   std::move(joined.knotValues), std::move(joined.multiplicities),
                                                   false, false);
        }
        const auto* circle = std::get_if<geometry::ParameterCircle>(&p1.curve.value());
        if (circular_ && collinearVertexScope() != nullptr && circle != nullptr)
            return geometry::ParameterCircle(circle->centre(), circle->xAxis(), circle->yAxis(), {m_, l_});
        // A parameter line through both far ends, with the 3-D curve's parameter.
        const bool firstHoldsStart = circular_ ? arc_.firstLeads : start_ == chain_.firstFarVertex;
        const Edge& startEdge = firstHoldsStart ? *first_ : *second_;
        const Edge& endEdge = firstHoldsStart ? *second_ : *first_;
        const geometry::ParameterPoint2 a = pcurvePointAtVertex(startEdge, firstHoldsStart ? p1 : p2, start_);
        const geometry::ParameterPoint2 b = pcurvePointAtVertex(endEdge, firstHoldsStart ? p2 : p1, end_);
        const geometry::ParameterVector2 d = geometry::difference2d(b, a) / (l_ - m_);
        const geometry::ParameterPoint2 origin(a.u - d.u * m_, a.v - d.v * m_);
        return geometry::ParameterLine(origin, d, {m_, l_});
    }

    void addPCurves() {
        const auto [map1, map2] = pcurvesOfEdges(brep_.storage.pCurves, chain_.firstEdge, chain_.secondEdge);
        for (const auto& [key, p1] : map1) {
            const auto p2 = map2.find(key);
            if (p2 == map2.end()) throw ConsolidationFailure("Collinear chain references a missing edge");
            geometry::ParametricCurve curve = makePCurve(*p1, *p2->second);
            work_.pCurves.push_back(PCurve{ids_.next<geometry::PCurveIdTag>(), edge_, key.surface, key.occurrence,
                                           std::move(curve), std::nullopt});
        }
    }

    void replaceUses() {
        std::map<LoopId, std::size_t> loopIndex;
        for (std::size_t i = 0; i < work_.loops.size(); ++i) loopIndex.emplace(work_.loops[i].id, i);
        for (const ChainUsePair& pair : chain_.usePairs) {
            Loop& loop = work_.loops.at(loopIndex.at(pair.first.loop));
            const std::uint64_t n = loop.edgeUses.size();
            const auto [u1s, u1e] = chainUseEnds(brep_, pair.first.edgeUse);
            const auto [u2s, u2e] = chainUseEnds(brep_, pair.second.edgeUse);
            const bool secondFollows = pair.second.position == (pair.first.position + 1) % n;
            const std::uint64_t g = secondFollows ? pair.first.position : pair.second.position;
            const std::uint64_t h = secondFollows ? pair.second.position : pair.first.position;
            const EdgeUseId useId = ids_.next<geometry::EdgeUseIdTag>();
            bool orientation = start_ == (secondFollows ? u1s : u2s);
            if (circular_ && start_ == end_) {
                const bool firstLeads = arc_.firstLeads;
                const Edge& leading = firstLeads ? *first_ : *second_;
                const EdgeUse* use = brep_.findEdgeUse(firstLeads ? pair.first.edgeUse : pair.second.edgeUse);
                orientation = use->orientation == leading.sameSense;
            }
            work_.edgeUses.push_back(EdgeUse{useId, edge_, orientation, std::nullopt});
            std::vector<EdgeUseId>& uses = loop.edgeUses;
            if (g == n - 1 && h == 0) {
                std::vector<EdgeUseId> rewritten{useId};
                rewritten.insert(rewritten.end(), uses.begin() + 1, uses.end() - 1);
                uses = std::move(rewritten);
            } else {
                uses[g] = useId;
                uses.erase(uses.begin() + static_cast<std::ptrdiff_t>(h));
            }
        }
    }

    const Brep& brep_;
    const CollinearChain& chain_;
    const BrepValidationPolicy& policy_;
    ResultIdSequence& ids_;
    bool circular_;
    bool splines_;
    BrepStorage work_;
    const Edge* first_ = nullptr;
    const Edge* second_ = nullptr;
    VertexId start_;
    VertexId end_;
    EdgeId edge_;
    ArcJoin arc_;
    double m_ = 0.0;
    double l_ = 0.0;
};

}  // namespace

SplinePiece joinSplinePieces(SplinePiece first, SplinePiece second) {
    return joinSplinePieceLists(std::move(first), std::move(second));
}

ParameterSplinePiece joinParameterSplinePieces(ParameterSplinePiece first, ParameterSplinePiece second) {
    return joinSplinePieceLists(std::move(first), std::move(second));
}

SplinePiece reverseSplinePiece(SplinePiece piece) { return reverseSplinePieceLists(std::move(piece)); }

ParameterSplinePiece reverseParameterSplinePiece(ParameterSplinePiece piece) {
    return reverseSplinePieceLists(std::move(piece));
}

SplinePiece orientedEdgeSpline(const Brep& brep, const Edge& edge, const VertexId& shared, bool towardsShared) {
    const geometry::AnalyticCurve* curve = brep.findCurve(edge.curve);
    const auto* spline = curve != nullptr ? std::get_if<geometry::BSplineCurve>(&curve->value()) : nullptr;
    if (spline == nullptr) geometry::detail::throwInvalidArgument("Collinear spline chain edge has no B-spline curve");
    return orientedSplinePiece(*spline, edge, shared, towardsShared);
}

SplinePiece orientedSplinePiece(const geometry::BSplineCurve& curve, const Edge& edge, const VertexId& shared,
                                bool towardsShared) {
    SplinePiece piece{curve.degree(), curve.controlPoints(), curve.knotValues(), curve.multiplicities()};
    return edgeKeepsDirection(edge, shared, towardsShared) ? piece : reverseSplinePiece(std::move(piece));
}

ParameterSplinePiece orientedParameterSplinePiece(const geometry::ParameterBSplineCurve& pcurve, const Edge& edge,
                                                  const VertexId& shared, bool towardsShared) {
    ParameterSplinePiece piece{pcurve.degree(), pcurve.controlPoints(), pcurve.knotValues(), pcurve.multiplicities()};
    return edgeKeepsDirection(edge, shared, towardsShared) ? piece : reverseParameterSplinePiece(std::move(piece));
}

ChainMergeResult mergeCollinearChain(const Brep& brep, const CollinearChain& chain, const BrepValidationPolicy& policy,
                                     BrepValidationCache& cache, ResultIdSequence& ids, bool circularArcs, bool splines,
                                     bool validate) {
    ChainMerge merge(brep, chain, policy, ids, circularArcs, splines);
    return merge.merge(cache, validate);
}

}  // namespace morvi::topology

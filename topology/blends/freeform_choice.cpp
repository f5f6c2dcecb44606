#include "topology/blends/freeform_choice.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "geometry/curves/analytic_curve.h"
#include "geometry/surfaces/analytic_surface.h"
#include "topology/blends/blend_refusal.h"
#include "topology/blends/edge_blend_request.h"
#include "topology/blends/edge_ends.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_records.h"

namespace morvi::topology {

namespace {

using Pair = std::pair<EdgeId, VertexId>;

bool sharesSideFace(const EdgeSupport& a, const EdgeSupport& b) {
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            if (a.sideFace(i) == b.sideFace(j)) return true;
    return false;
}

const std::vector<EdgeId>& edgesAtVertex(const BodyTopology& topology, const VertexId& vertex) {
    static const std::vector<EdgeId> none;
    const auto found = topology.vertexEdges.find(vertex);
    return found == topology.vertexEdges.end() ? none : found->second;
}

void chooseVariableRadius(std::map<EdgeId, EdgeSupport>& supports) {
    for (auto& [edge, support] : supports) {
        if (support.closed)
            edge_blend_detail::throwBlendFailure(edge_blend_detail::unsupportedEdgeCode,
                                                 "A variable-radius fillet needs an edge with two ends; this edge "
                                                 "is closed.",
                                                 edge, {}, {});
        makeSupportFreeform(support);
    }
}

void chooseExactEnds(const EdgeBlendRequest& request, const BodyTopology& topology, const Brep& source,
                     const geometry::GeometryTolerance& tolerance, const std::set<EdgeId>& edgeSet,
                     std::map<EdgeId, EdgeSupport>& supports) {
    for (auto& [edge, support] : supports) {
        if (support.form == BlendForm::Freeform || support.closed) continue;
        for (const VertexId& vertex : {support.entity->start, support.entity->end}) {
            const std::vector<EdgeId>& atVertex = edgesAtVertex(topology, vertex);
            const auto blended =
                std::count_if(atVertex.begin(), atVertex.end(), [&](const EdgeId& e) { return edgeSet.contains(e); });
            if (blended != 1 || atVertex.size() != 3) continue;
            FaceId endFace;
            for (const EdgeId& other : atVertex)
                for (const FaceId& face : distinctEdgeFaces(topology, other))
                    if (face != support.sideFace(0) && face != support.sideFace(1)) endFace = face;
            if (!endFace.isValid()) continue;
            if (exactEndAllowed(source, support, endFace, request.kind == EdgeBlendKind::Fillet, request.size,
                                tolerance.linear))
                continue;
            makeSupportFreeform(support);
            break;
        }
    }
}

void recordTangentMeetings(const BodyTopology& topology, const Brep& source,
                           const geometry::GeometryTolerance& tolerance, std::map<EdgeId, EdgeSupport>& supports,
                           FreeformChoice& choice) {
    const double tangentTolerance = std::max(1e-4, tolerance.angular);
    for (auto& [edge, support] : supports) {
        if (support.closed) continue;
        for (const VertexId& vertex : {support.entity->start, support.entity->end}) {
            std::vector<EdgeId> blended;
            for (const EdgeId& other : edgesAtVertex(topology, vertex))
                if (supports.contains(other)) blended.push_back(other);
            if (blended.size() != 2) continue;
            const EdgeId otherEdge = blended[0] == edge ? blended[1] : blended[0];
            const EdgeSupport& other = supports.at(otherEdge);
            if (other.closed || !sharesSideFace(support, other)) continue;
            const geometry::Vector3 mine =
                edgeTangentAt(source, *support.entity, vertexParameter(source, *support.entity, vertex));
            const geometry::Vector3 theirs =
                edgeTangentAt(source, *other.entity, vertexParameter(source, *other.entity, vertex));
            if (!parallelWithin(mine, theirs, tangentTolerance)) continue;
            choice.tangentPairs[edge].push_back({otherEdge, vertex});
        }
    }
    for (bool changed = true; changed;) {
        changed = false;
        for (const auto& [edge, pairs] : choice.tangentPairs)
            for (const Pair& pair : pairs) {
                EdgeSupport& mine = supports.at(edge);
                EdgeSupport& other = supports.at(pair.first);
                if ((mine.form == BlendForm::Freeform) == (other.form == BlendForm::Freeform)) continue;
                makeSupportFreeform(mine.form == BlendForm::Freeform ? other : mine);
                changed = true;
            }
    }
}

void refuseVariableCorners(const BodyTopology& topology, const std::map<EdgeId, EdgeSupport>& supports,
                           const FreeformChoice& choice) {
    for (const auto& [edge, support] : supports)
        for (const VertexId& vertex : {support.entity->start, support.entity->end}) {
            const std::vector<EdgeId>& atVertex = edgesAtVertex(topology, vertex);
            const auto blended = std::count_if(atVertex.begin(), atVertex.end(),
                                               [&](const EdgeId& e) { return supports.contains(e); });
            if (blended <= 1) continue;
            const auto pairs = choice.tangentPairs.find(edge);
            const bool paired = pairs != choice.tangentPairs.end() &&
                                std::any_of(pairs->second.begin(), pairs->second.end(),
                                            [&](const Pair& p) { return p.second == vertex; });
            if (!paired)
                edge_blend_detail::throwBlendFailure(edge_blend_detail::unsupportedVertexCode,
                                                     "Variable-radius fillets cannot meet at a corner; they join "
                                                     "only along a tangent chain.",
                                                     edge, {}, vertex);
        }
}

// The chain direction at an edge: true when its curve runs the chain's way.
bool leavesThroughCurveEnd(const Brep& source, const EdgeSupport& support, const VertexId& vertex) {
    return vertexParameter(source, *support.entity, vertex) >= support.curve->domain().upper;
}

void walkFreeformChains(const EdgeBlendRequest& request, const Brep& source,
                        const std::map<EdgeId, EdgeSupport>& supports, FreeformChoice& choice) {
    std::set<EdgeId> chained;
    const auto pairsOf = [&](const EdgeId& edge) -> const std::vector<Pair>& {
        static const std::vector<Pair> none;
        const auto found = choice.tangentPairs.find(edge);
        return found == choice.tangentPairs.end() ? none : found->second;
    };
    for (const auto& [edge, support] : supports) {
        if (support.form != BlendForm::Freeform || pairsOf(edge).empty() || chained.contains(edge)) continue;
        std::set<EdgeId> component{edge};
        std::vector<EdgeId> stack{edge};
        while (!stack.empty()) {
            const EdgeId current = stack.back();
            stack.pop_back();
            for (const Pair& pair : pairsOf(current))
                if (component.insert(pair.first).second) stack.push_back(pair.first);
        }
        const auto endEdge = std::find_if(component.begin(), component.end(),
                                          [&](const EdgeId& e) { return pairsOf(e).size() == 1; });
        TangentChain chain;
        if (endEdge != component.end()) {
            EdgeId current = *endEdge;
            VertexId cameThrough;
            while (true) {
                const std::vector<Pair>& pairs = pairsOf(current);
                const Pair* next = nullptr;
                for (const Pair& pair : pairs)
                    if (pair.second != cameThrough) next = &pair;
                const EdgeSupport& here = supports.at(current);
                chain.edges.push_back(current);
                if (chain.edges.size() == 1)
                    chain.alongCurve.push_back(next == nullptr || leavesThroughCurveEnd(source, here, next->second));
                else
                    chain.alongCurve.push_back(!leavesThroughCurveEnd(source, here, cameThrough));
                if (next == nullptr || chain.edges.size() > component.size()) break;
                cameThrough = next->second;
                current = next->first;
            }
            choice.chains.push_back(std::move(chain));
        } else {
            if (!request.gateV15c || component.size() < 2)
                edge_blend_detail::throwBlendFailure(edge_blend_detail::unsupportedVertexCode,
                                                     "Closed freeform tangent chains are not supported yet.", edge,
                                                     {}, {});
            const EdgeId start = *component.begin();
            EdgeId current = start;
            VertexId previous;
            while (true) {
                const std::vector<Pair>& pairs = pairsOf(current);
                const EdgeSupport& here = supports.at(current);
                if (chain.edges.size() >= component.size())
                    edge_blend_detail::throwBlendFailure(edge_blend_detail::unsupportedVertexCode,
                                                         "A closed tangent chain does not close.", edge, {}, {});
                chain.edges.push_back(current);
                if (pairs.size() != 2) {
                    chain.alongCurve.push_back(true);
                    break;
                }
                const Pair& next = pairs[1].second == previous ? pairs[0] : pairs[1];
                chain.alongCurve.push_back(chain.edges.size() == 1
                                               ? leavesThroughCurveEnd(source, here, next.second)
                                               : !leavesThroughCurveEnd(source, here, previous));
                if (next.first == start) break;
                previous = next.second;
                current = next.first;
            }
            if (chain.edges.size() != component.size())
                edge_blend_detail::throwBlendFailure(edge_blend_detail::unsupportedVertexCode,
                                                     "A closed tangent chain does not close.", edge, {}, {});
            const std::size_t half = chain.edges.size() / 2;
            TangentChain first{{chain.edges.begin(), chain.edges.begin() + half},
                               {chain.alongCurve.begin(), chain.alongCurve.begin() + half}};
            TangentChain second{{chain.edges.begin() + half, chain.edges.end()},
                                {chain.alongCurve.begin() + half, chain.alongCurve.end()}};
            choice.chains.push_back(std::move(first));
            choice.chains.push_back(std::move(second));
        }
        chained.insert(component.begin(), component.end());
    }
}

void chooseDistanceFaces(const EdgeBlendRequest& request, const BodyTopology& topology,
                         const std::map<EdgeId, EdgeSupport>& supports, FreeformChoice& choice) {
    for (const EdgeId& picked : request.edges) {
        const auto support = supports.find(picked);
        if (support != supports.end()) choice.distanceFaces[picked] = support->second.sideFace(0);
    }
    for (const DistanceFace& entry : request.distanceFaces) {
        const auto support = supports.find(entry.edge);
        if (support == supports.end()) continue;
        if (entry.face != support->second.sideFace(0) && entry.face != support->second.sideFace(1))
            edge_blend_detail::throwBlendFailure(edge_blend_detail::unsupportedEdgeCode,
                                                 "The distance face is not next to the edge.", entry.edge,
                                                 entry.face, {});
        choice.distanceFaces[entry.edge] = entry.face;
    }
    for (bool added = true; added;) {
        added = false;
        for (const auto& [edge, support] : supports) {
            if (choice.distanceFaces.contains(edge)) continue;
            std::optional<FaceId> taken;
            for (const VertexId& vertex : {support.entity->start, support.entity->end}) {
                for (const EdgeId& neighbour : edgesAtVertex(topology, vertex)) {
                    if (neighbour == edge) continue;
                    const auto known = choice.distanceFaces.find(neighbour);
                    if (known == choice.distanceFaces.end()) continue;
                    if (known->second == support.sideFace(0) || known->second == support.sideFace(1)) {
                        taken = known->second;
                    } else {
                        const std::vector<FaceId> faces = distinctEdgeFaces(topology, neighbour);
                        for (int i = 0; i < 2; ++i)
                            if (std::find(faces.begin(), faces.end(), support.sideFace(i)) != faces.end())
                                taken = support.sideFace(1 - i);
                    }
                    if (taken) break;
                }
                if (taken) break;
            }
            if (!taken) continue;
            choice.distanceFaces[edge] = *taken;
            added = true;
        }
    }
}

}  // namespace

bool FreeformChoice::distanceOnSide1(const EdgeSupport& support) const {
    const auto found = distanceFaces.find(support.edge);
    return found != distanceFaces.end() && found->second == support.sideFace(1);
}

void makeSupportFreeform(EdgeSupport& support) {
    if (support.form == BlendForm::Freeform) return;
    support.form = BlendForm::Freeform;
    support.support += " (freeform)";
}

bool exactEndAllowed(const Brep& source, const EdgeSupport& support, const FaceId& endFace, bool fillet,
                     double size, double linearTolerance) {
    const Face* face = source.findFace(endFace);
    const geometry::AnalyticSurface* surface = face == nullptr ? nullptr : source.findSurface(face->surface);
    const auto* plane = surface == nullptr ? nullptr : std::get_if<geometry::PlanarSurface>(&surface->value());
    if (plane == nullptr) return false;
    if (support.form != BlendForm::Circular) return true;
    const geometry::Vector3 n = plane->placement().axis().vector();
    const geometry::Vector3 a = support.circle->axis().vector();
    const double r = std::get<geometry::CircularCurve>(support.curve->value()).radius();
    const double offset = std::abs(geometry::dot(n, support.circle->origin() - plane->placement().origin()));
    if (std::abs(geometry::dot(n, a)) > 0.25 * linearTolerance / std::max(2 * size + r, 1.0)) return false;
    if (offset > linearTolerance) return false;
    return !fillet || offset <= 1e-12;
}

FreeformChoice chooseFreeformBlends(const EdgeBlendRequest& request, const BodyTopology& topology,
                                    const Brep& source, const geometry::GeometryTolerance& tolerance,
                                    const std::set<EdgeId>& edgeSet, std::map<EdgeId, EdgeSupport>& supports) {
    FreeformChoice choice;
    if (request.endRadius) chooseVariableRadius(supports);
    if (request.gateV2 && request.gateV3) chooseExactEnds(request, topology, source, tolerance, edgeSet, supports);
    if (request.gateV2 && request.gateV3 && request.gateV4) {
        recordTangentMeetings(topology, source, tolerance, supports, choice);
        if (request.endRadius) refuseVariableCorners(topology, supports, choice);
        walkFreeformChains(request, source, supports, choice);
    }
    chooseDistanceFaces(request, topology, supports, choice);
    return choice;
}

}  // namespace morvi::topology

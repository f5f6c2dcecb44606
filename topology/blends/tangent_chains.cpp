#include "topology/blends/tangent_chains.h"

#include <algorithm>
#include <memory>
#include <set>

#include "geometry/primitives/point3.h"
#include "topology/blends/blend_failure.h"
#include "topology/blends/body_topology.h"
#include "topology/blends/edge_ends.h"
#include "topology/blends/edge_support.h"
#include "topology/blends/single_body_brep.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_records.h"

namespace morvi::topology {

namespace {

// The edge's oriented unit tangent at the end where it meets the vertex.
geometry::Vector3 chainEndTangent(const Brep& brep, const Edge& edge, const VertexId& vertex) {
    return edgeTangentAt(brep, edge, vertexParameter(brep, edge, vertex));
}

bool sameFacePair(const std::vector<FaceId>& a, const std::vector<FaceId>& b) {
    return a.size() == 2 && b.size() == 2 && ((a[0] == b[0] && a[1] == b[1]) || (a[0] == b[1] && a[1] == b[0]));
}

}  // namespace

std::optional<EdgeId> splitContinuation(const BodyTopology& topology, const EdgeId& edgeId, const VertexId& vertex,
                                        const geometry::GeometryTolerance& tolerance) {
    const std::vector<FaceId> faces = distinctEdgeFaces(topology, edgeId);
    if (faces.size() != 2) return std::nullopt;
    const auto atVertex = topology.vertexEdges.find(vertex);
    if (atVertex == topology.vertexEdges.end()) return std::nullopt;
    std::optional<EdgeId> candidate;
    for (const EdgeId& other : atVertex->second) {
        if (other == edgeId) continue;
        const std::vector<FaceId> otherFaces = distinctEdgeFaces(topology, other);
        // A seam or dangling edge inside one of the two faces is no candidate.
        if (otherFaces.size() == 1 && (otherFaces[0] == faces[0] || otherFaces[0] == faces[1])) continue;
        if (candidate) return std::nullopt;
        candidate = other;
    }
    if (!candidate || !sameFacePair(faces, distinctEdgeFaces(topology, *candidate))) return std::nullopt;
    const Brep& brep = *topology.brep;
    const Edge* edge = brep.findEdge(edgeId);
    const Edge* next = brep.findEdge(*candidate);
    if (edge == nullptr || next == nullptr || next->start == next->end) return std::nullopt;
    if (!parallelWithin(chainEndTangent(brep, *edge, vertex), chainEndTangent(brep, *next, vertex),
                        tolerance.angular))
        return std::nullopt;
    return candidate;
}

std::vector<EdgeId> splitEdgeRun(const BodyTopology& topology, const EdgeId& edge,
                                 const geometry::GeometryTolerance& tolerance) {
    std::set<EdgeId> visited{edge};
    std::vector<EdgeId> stack{edge};
    while (!stack.empty()) {
        const EdgeId current = stack.back();
        stack.pop_back();
        const Edge* record = topology.brep->findEdge(current);
        if (record == nullptr) continue;
        for (const VertexId& vertex : {record->start, record->end}) {
            const std::optional<EdgeId> next = splitContinuation(topology, current, vertex, tolerance);
            if (next && visited.insert(*next).second) stack.push_back(*next);
        }
    }
    return {visited.begin(), visited.end()};
}

std::vector<EdgeId> splitEdgeRunOf(const Brep& brep, const EdgeId& edge,
                                   const geometry::GeometryTolerance& tolerance) {
    const std::shared_ptr<const Brep> body = bodyHoldingEdge(brep, edge);
    if (body == nullptr) return {edge};
    try {
        const BodyTopology topology = buildBodyTopology(*body, body->storage.bodies.front().id);
        if (!topology.edgeUses.contains(edge)) return {edge};
        return splitEdgeRun(topology, edge, tolerance);
    } catch (const edge_blend_detail::BlendFailure&) {
        return {edge};
    }
}

std::vector<EdgeId> tangentChainOf(const Brep& brep, const EdgeId& edge,
                                   const geometry::GeometryTolerance& tolerance, bool gateV2, bool gateV3,
                                   bool gateV4, bool gateV13) {
    const std::shared_ptr<const Brep> body = bodyHoldingEdge(brep, edge);
    if (body == nullptr) return {edge};
    const bool freeformAllowed = gateV2 && gateV3;
    const bool freeformSplines = freeformAllowed && gateV4;
    // The looser tangency of the freeform blends, which can follow a slight kink.
    const double tangentTolerance = freeformSplines ? std::max(tolerance.angular, 1e-4) : tolerance.angular;
    try {
        const BodyTopology topology = buildBodyTopology(*body, body->storage.bodies.front().id);
        const auto inspect = [&](const EdgeId& id) {
            return inspectBlendEdge(topology, id, tolerance, gateV2, freeformAllowed, freeformSplines);
        };
        const bool convex = inspect(edge).convex;
        std::set<EdgeId> visited{edge};
        std::vector<EdgeId> stack{edge};
        std::vector<EdgeId> chain;
        while (!stack.empty()) {
            const EdgeId current = stack.back();
            stack.pop_back();
            chain.push_back(current);
            const Edge* record = body->findEdge(current);
            if (record == nullptr) continue;
            for (const VertexId& vertex : {record->start, record->end}) {
                if (const std::optional<EdgeId> next = splitContinuation(topology, current, vertex, tolerance)) {
                    if (visited.insert(*next).second) stack.push_back(*next);
                    continue;
                }
                const std::vector<EdgeId>& atVertex = topology.vertexEdges.at(vertex);
                if (atVertex.size() != 3 && !(gateV13 && atVertex.size() == 4)) continue;
                const geometry::Vector3 tangent = chainEndTangent(*body, *record, vertex);
                std::optional<EdgeId> candidate;
                int candidates = 0;
                for (const EdgeId& other : atVertex) {
                    if (other == current) continue;
                    const Edge* otherRecord = body->findEdge(other);
                    if (otherRecord == nullptr || otherRecord->start == otherRecord->end) continue;
                    if (!parallelWithin(tangent, chainEndTangent(*body, *otherRecord, vertex), tangentTolerance))
                        continue;
                    candidate = other;
                    ++candidates;
                }
                if (candidates != 1 || visited.contains(*candidate)) continue;
                try {
                    if (inspect(*candidate).convex != convex) continue;
                } catch (const edge_blend_detail::BlendFailure&) {
                    continue;
                }
                visited.insert(*candidate);
                stack.push_back(*candidate);
            }
        }
        std::sort(chain.begin(), chain.end());
        return chain;
    } catch (const edge_blend_detail::BlendFailure&) {
        return {edge};
    }
}

}  // namespace morvi::topology

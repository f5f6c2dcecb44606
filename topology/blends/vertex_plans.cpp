#include "topology/blends/vertex_plans.h"

#include <algorithm>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/primitives/point3.h"
#include "topology/blends/blend_refusal.h"
#include "topology/blends/body_topology.h"
#include "topology/blends/edge_blend_evaluator.h"
#include "topology/blends/edge_blend_request.h"
#include "topology/blends/edge_ends.h"
#include "topology/blends/edge_support.h"
#include "topology/blends/later_vertex_plans.h"
#include "topology/blends/open_blend_end.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_records.h"

namespace morvi::topology {

namespace {

std::string vertexCoordinatesText(const geometry::Point3& p) {
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text.setf(std::ios::fixed);
    text.precision(2);
    text << p.x() << ", " << p.y() << ", " << p.z();
    return text.str();
}

bool edgeLiesOnFace(const Evaluator& evaluator, const EdgeId& edge, const FaceId& face) {
    const auto uses = evaluator.topology.edgeUses.find(edge);
    if (uses == evaluator.topology.edgeUses.end()) return false;
    return std::any_of(uses->second.begin(), uses->second.end(),
                       [&](const EdgeSide& side) { return side.face == face; });
}

bool blendsShareFaces(const Blend& u, const Blend& t) {
    const auto onT = [&](const FaceId& face) { return t.sideFace(0) == face || t.sideFace(1) == face; };
    return onT(u.sideFace(0)) && onT(u.sideFace(1));
}

bool blendedEdgesTangent(const Evaluator& evaluator, const Blend& u, const Blend& t, const VertexId& vertex) {
    const auto tangentAt = [&](const Blend& blend) {
        return edgeTangentAt(evaluator.source, *blend.entity, vertexParameter(evaluator.source, *blend.entity, vertex));
    };
    double angular = evaluator.tolerance.angular;
    if ((u.form == BlendForm::Freeform || t.form == BlendForm::Freeform) && evaluator.freeformBlends())
        angular = std::max(angular, 1e-4);
    return parallelWithin(tangentAt(u), tangentAt(t), angular);
}

}  // namespace

void planVertex(Evaluator& evaluator, const VertexId& vertex) {
    VertexPlan& plan = evaluator.vertexPlans[vertex];
    const std::vector<EdgeId>& edges = evaluator.topology.vertexEdges.at(vertex);
    std::vector<const Blend*> blended;
    for (const EdgeId& edge : edges) {
        const auto found = evaluator.blends.find(edge);
        if (found != evaluator.blends.end()) blended.push_back(&found->second);
    }
    const auto closed = std::find_if(blended.begin(), blended.end(), [](const Blend* blend) { return blend->closed; });
    if (closed != blended.end()) return planClosedEdgeVertex(evaluator, vertex, plan, (*closed)->edge);

    if (blended.size() == 2) {
        const Blend& u = *blended[0];
        const Blend& t = *blended[1];
        if (u.chain != nullptr && u.chain == t.chain) return planChainVertex(evaluator, vertex, plan, u, t);
        if (blendsShareFaces(u, t)) return planContinuation(evaluator, vertex, plan, u, t);
        if (evaluator.request.gateV13 && edges.size() == 4 && planFaceChangeVertex(evaluator, vertex, plan, u, t))
            return;
    }
    const EdgeId& firstBlended = blended.front()->edge;
    if (edges.size() != 3)
        edge_blend_detail::throwBlendFailure(
            edge_blend_detail::unsupportedVertexCode,
            "Blends can end only where three edges meet; " + std::to_string(edges.size()) + " meet at (" +
                vertexCoordinatesText(vertexPoint(evaluator, vertex)) +
                "). Leave out the edges that end there, or select all that continue through it.",
            firstBlended, {}, vertex);
    std::vector<FaceId> faces;
    for (const EdgeId& edge : edges) {
        const std::vector<FaceId> edgeFaces = distinctEdgeFaces(evaluator.topology, edge);
        if (edgeFaces.size() != 2)
            edge_blend_detail::throwBlendFailure(edge_blend_detail::unsupportedVertexCode,
                                                 "A seam edge meets the blend at this vertex.", edge, {}, vertex);
        for (const FaceId& face : edgeFaces)
            if (std::find(faces.begin(), faces.end(), face) == faces.end()) faces.push_back(face);
    }
    if (faces.size() != 3)
        edge_blend_detail::throwBlendFailure(edge_blend_detail::unsupportedVertexCode,
                                             "The faces around this vertex are not distinct.", firstBlended, {},
                                             vertex);
    switch (blended.size()) {
        case 1:
            return planOpenEnd(evaluator, vertex, plan, firstBlended, edges);
        case 2:
            if (blendedEdgesTangent(evaluator, *blended[0], *blended[1], vertex))
                return planTangentMeeting(evaluator, vertex, plan, *blended[0], *blended[1], edges);
            return planAngledMeeting(evaluator, vertex, plan, *blended[0], *blended[1], edges);
        default:
            return planThreeEdgeCorner(evaluator, vertex, plan, *blended[0], *blended[1], *blended[2]);
    }
}

EdgeId edgeBetweenFaces(const Evaluator& evaluator, const std::vector<EdgeId>& edges, const FaceId& a,
                        const FaceId& b) {
    for (const EdgeId& edge : edges)
        if (edgeLiesOnFace(evaluator, edge, a) && edgeLiesOnFace(evaluator, edge, b)) return edge;
    edge_blend_detail::throwBlendFailure(edge_blend_detail::unsupportedVertexCode, "Missing edge at a blend vertex.",
                                         {}, {}, {});
}

geometry::Point3 vertexPoint(const Evaluator& evaluator, const VertexId& vertex) {
    const Vertex* record = evaluator.source.findVertex(vertex);
    if (record == nullptr)
        edge_blend_detail::throwBlendFailure(edge_blend_detail::blendValidationCode, "Missing blend vertex.", {}, {},
                                             vertex);
    return record->position;
}

}  // namespace morvi::topology

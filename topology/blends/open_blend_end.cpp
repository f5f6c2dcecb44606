#include "topology/blends/open_blend_end.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "geometry/curves/analytic_curve.h"
#include "geometry/primitives/axis_placement3.h"
#include "geometry/surfaces/analytic_surface.h"
#include "topology/blends/blend_cross_section.h"
#include "topology/blends/blend_directions.h"
#include "topology/blends/blend_refusal.h"
#include "topology/blends/body_topology.h"
#include "topology/blends/edge_blend_evaluator.h"
#include "topology/blends/edge_blend_request.h"
#include "topology/blends/edge_ends.h"
#include "topology/blends/surface_parameters.h"
#include "topology/blends/vertex_plans.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_records.h"

namespace morvi::topology {

namespace {

using geometry::Point3;
using geometry::Vector3;

// Below this |n . c| the end plane is taken as tilted and the fillet's end
// is an ellipse.
constexpr double squareEndCosine = 0.999999999999;

[[noreturn]] void refuseOpenEnd(const char* message, const Blend& blend, const FaceId& face, const VertexId& vertex) {
    edge_blend_detail::throwBlendFailure(edge_blend_detail::unsupportedVertexCode, message, blend.edge, face, vertex);
}

// The circular blend's axis must lie in the end plane; a fillet whose axis
// misses it by less than the tolerance is recorded for the driver's message.
void checkCircularEnd(Evaluator& evaluator, const Blend& blend, const FaceId& face, const VertexId& vertex,
                      const Vector3& normal, const Point3& planeOrigin) {
    const auto& circle = std::get<geometry::CircularCurve>(blend.curve->value());
    const Vector3 axis = blend.circle->axis().vector();
    const double linear = evaluator.tolerance.linear;
    const bool gateV2 = evaluator.request.gateV2;
    const double limit = gateV2 ? linear * 0.25 / std::max(1.0, 2.0 * blend.size + circle.radius()) : 1e-9;
    const char* offAxis = "A circular blend can end only on a plane through its axis.";
    if (std::abs(dot(normal, axis)) > limit) refuseOpenEnd(offAxis, blend, face, vertex);
    const double miss = std::abs(dot(normal, blend.circle->origin() - planeOrigin));
    if (miss > linear) refuseOpenEnd(offAxis, blend, face, vertex);
    if (gateV2 && blend.round && miss > 1e-12 && (!evaluator.endMiss || miss > evaluator.endMiss->distance))
        evaluator.endMiss = EndMiss{blend.edge, face, vertex, miss};
}

Point3 ontoPlane(const Point3& p, const Vector3& normal, const Point3& planeOrigin) {
    return p - normal * dot(normal, p - planeOrigin);
}

EdgeId addOpenEndEdge(Evaluator& evaluator, const Blend& blend, const BlendSection& section, const FaceId& endFace,
                      const VertexId& vertex, const VertexId& side0, const VertexId& side1, Vector3 normal, const Point3& planeOrigin,
                      std::vector<SourceRecord> sources) {
    BlendBuilder& builder = evaluator.builder;
    if (!blend.round) return builder.addStraightEdge(side0, side1, std::move(sources));
    if (blend.form == BlendForm::Circular) {
        if (!evaluator.request.gateV2) return addMeridianArc(evaluator, blend, section, side0, side1, std::move(sources));
        const Vector3 axis = blend.circle->axis().vector();
        const Vector3 fromAxis = section.centre - blend.circle->origin();
        const Vector3 radial = edge_blend_detail::blendDirection(fromAxis - axis * dot(fromAxis, axis));
        if (dot(normal, cross(radial, axis)) < 0.0) normal = -normal;
        const geometry::AxisPlacement3 placement(
            ontoPlane(section.centre, normal, planeOrigin), geometry::Direction3(normal),
            geometry::Direction3(edge_blend_detail::blendDirection(radial - normal * dot(normal, radial))));
        return builder.addArcEdge(placement, blend.size, blend.size, side0, side1,
                                  ontoPlane(section.edgePoint, normal, planeOrigin), std::move(sources));
    }
    const Vector3 along = edge_blend_detail::blendDirection(blend.line.direction);
    const std::optional<double> toPlane =
        edge_blend_detail::linePlaneParameter(section.centre, along, planeOrigin, normal);
    if (!toPlane) refuseOpenEnd("The blend runs parallel to the face where it ends.", blend, endFace, vertex);
    const Point3 centre = section.centre + along * *toPlane;
    const double cosine = std::abs(dot(normal, along));
    if (cosine >= squareEndCosine) {
        const geometry::AxisPlacement3 placement(centre, geometry::Direction3(along),
                                                 geometry::Direction3(blend.centreOffset));
        return builder.addArcEdge(placement, blend.size, blend.size, side0, side1, section.edgePoint,
                                  std::move(sources));
    }
    const geometry::AxisPlacement3 placement(centre, geometry::Direction3(normal),
                                             geometry::Direction3(cross(along, normal)));
    return builder.addArcEdge(placement, blend.size, blend.size / cosine, side0, side1, vertexPoint(evaluator, vertex),
                              std::move(sources));
}

}  // namespace

FaceId endFaceAt(const Evaluator& evaluator, const Blend& blend, const std::vector<EdgeId>& edges) {
    for (const EdgeId& edge : edges)
        for (const FaceId& face : distinctEdgeFaces(evaluator.topology, edge))
            if (face != blend.sideFace(0) && face != blend.sideFace(1)) return face;
    edge_blend_detail::throwBlendFailure(edge_blend_detail::unsupportedVertexCode, "No end face at this vertex.",
                                         blend.edge, {}, {});
}

void planOpenEnd(Evaluator& evaluator, const VertexId& vertex, VertexPlan& plan, const EdgeId& edge,
                 const std::vector<EdgeId>& edges) {
    const Blend& blend = evaluator.blends.at(edge);
    if (blend.form == BlendForm::Freeform)
        // Freeform blends are refused before they are planned until their
        // fitted ends exist; this keeps a stray one from an exact end.
        refuseOpenEnd("The end of a freeform blend cannot be built yet.", blend, {}, vertex);
    const FaceId endFace = endFaceAt(evaluator, blend, edges);
    const Face* face = evaluator.source.findFace(endFace);
    const geometry::AnalyticSurface* surface = face == nullptr ? nullptr : evaluator.source.findSurface(face->surface);
    const auto* plane = surface == nullptr ? nullptr : std::get_if<geometry::PlanarSurface>(&surface->value());
    if (plane == nullptr)
        refuseOpenEnd("The blend ends on a curved face; include the tangent chain or select the neighbouring edges.",
                      blend, endFace, vertex);
    const Vector3 normal = plane->placement().axis().vector();
    const Point3 planeOrigin = plane->placement().origin();
    if (blend.form == BlendForm::Circular) checkCircularEnd(evaluator, blend, endFace, vertex, normal, planeOrigin);

    const BlendSection section = blendSection(blend, vertexParameter(evaluator.source, *blend.entity, vertex));
    const IdentityWords& operand = evaluator.builder.operand.identity;
    std::array<VertexId, 2> sideVertices;
    for (int side = 0; side < 2; ++side) {
        Point3 point = evaluator.sideEndPoint(blend, side, endFace, vertex);
        if (blend.form == BlendForm::Circular && evaluator.request.gateV2)
            point = ontoPlane(point, normal, planeOrigin);
        const EdgeId sideEdge = edgeBetweenFaces(evaluator, edges, blend.sideFace(side), endFace);
        // A closed edge has no end to move to the cut: shortening it would
        // need a second vertex and a new curve, so it is refused here rather
        // than left to fail as an invalid solid.
        const Edge* sideRecord = evaluator.source.findEdge(sideEdge);
        if (sideRecord != nullptr && sideRecord->start == sideRecord->end)
            edge_blend_detail::throwBlendFailure(
                edge_blend_detail::unsupportedVertexCode,
                "The blend would cut a closed edge where it ends, and a closed edge cannot be shortened. Select that "
                "edge too, or leave out this one.",
                sideEdge, endFace, vertex);
        sideVertices[side] = evaluator.builder.addVertex(
            point, {{operand, ResultEntity(vertex)}, {operand, ResultEntity(edge)}, {operand, ResultEntity(sideEdge)}});
        plan.cuts[sideEdge] = sideVertices[side];
        plan.sideEnds[{edge, side}] = sideVertices[side];
    }
    const EdgeId endEdge =
        addOpenEndEdge(evaluator, blend, section, endFace, vertex, sideVertices[0], sideVertices[1], normal, planeOrigin,
                       {{operand, ResultEntity(vertex)}, {operand, ResultEntity(edge)}, {operand, ResultEntity(endFace)}});
    plan.faceEdges[endFace] = {endEdge};
    plan.closingEdges[edge] = {endEdge};
}

}  // namespace morvi::topology

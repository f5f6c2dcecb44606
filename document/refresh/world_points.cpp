#include "document/refresh/world_points.h"

#include <cmath>
#include <stdexcept>

#include "document/coordinate_systems/coordinate_frames.h"
#include "document/features/feature_record.h"
#include "document/regeneration/body_operation_sources.h"
#include "document/regeneration/vertex_publication.h"
#include "document/sketch/joined_endpoints.h"
#include "document/sketch/sketch_entity.h"
#include "document/sketch/snapping/sketch_snap_source.h"
#include "document/sketch/spatial_entity_curve.h"
#include "document/sketch/spatial_placement.h"
#include "document/state/body_origin.h"
#include "document/state/document_state.h"
#include "geometry/curves/analytic_curve.h"
#include "geometry/surfaces/analytic_surface.h"
#include "topology/boolean/solid_union_operand.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_entities.h"

namespace morvi::document {

namespace {

enum : std::uint8_t {
    kSketchEndpoint = 1,
    kSketchCurve = 2,
    kDocumentVertex = 3,
    kDocumentCurve = 4,
    kCoordinateOrigin = 9,
    kCoordinateAxis1 = 10,
    kCoordinateAxis3 = 12,
};

// origin + u x + v y + w normal; the Point3 constructor refuses a non-finite
// result with the fixed text.
geometry::Point3 inFrame(const geometry::AxisPlacement3& frame, double u, double v, double w) {
    const geometry::Point3& o = frame.origin();
    const auto& x = frame.xDirection();
    const auto& y = frame.yDirection();
    const auto& n = frame.axis();
    return geometry::Point3(o.x() + u * x.x() + v * y.x() + w * n.x(), o.y() + u * x.y() + v * y.y() + w * n.y(),
                            o.z() + u * x.z() + v * y.z() + w * n.z());
}

std::optional<geometry::Point3> coordinatePoint(const DocumentState& state, const SketchSnapSource& target) {
    const geometry::AxisPlacement3 placement =
        coordinateSystemPlacement(state, retagged<geometry::FeatureIdTag>(target.source));
    if (target.kind == kCoordinateOrigin)
        return target.parameter == 0.0 ? std::optional(placement.origin()) : std::nullopt;
    const geometry::Direction3& d = target.kind == kCoordinateAxis1       ? placement.xDirection()
                                    : target.kind == kCoordinateAxis1 + 1 ? placement.yDirection()
                                                                          : placement.axis();
    const geometry::Point3& o = placement.origin();
    const double t = target.parameter;
    return geometry::Point3(o.x() + t * d.x(), o.y() + t * d.y(), o.z() + t * d.z());
}

std::optional<geometry::Point3> sketchPoint(const DocumentState& state, const SketchSnapSource& target) {
    const SketchEntityId entityId = retagged<geometry::SketchEntityIdTag>(target.source);
    for (const FeatureRecord& record : state.features) {
        const auto* sketch = record.as<SketchFeature>();
        const SketchEntity* entity = sketch != nullptr ? sketch->findEntity(entityId) : nullptr;
        if (entity == nullptr) continue;
        const geometry::AxisPlacement3& frame = sketch->frame;
        if (target.kind == kSketchEndpoint) {
            if (target.parameter != 0.0 && target.parameter != 1.0) return std::nullopt;
            const SketchEndpointReference end{entityId, static_cast<std::uint8_t>(target.parameter == 0.0 ? 1 : 2)};
            if (sketch->isSpatial()) {
                const std::optional<geometry::Point3> p = spatialEndpointPosition(*sketch, end);
                return p ? std::optional(inFrame(frame, p->x(), p->y(), p->z())) : std::nullopt;
            }
            const std::optional<geometry::ParameterPoint2> p = sketchEndpointPosition(*sketch, end);
            return p ? std::optional(inFrame(frame, p->u, p->v, 0.0)) : std::nullopt;
        }
        const SketchParameterRange domain = sketchEntityDomain(*entity);
        if (!(target.parameter >= domain.lower() && target.parameter <= domain.upper())) return std::nullopt;
        if (sketch->isSpatial()) {
            const geometry::Point3 p = placedSpatialEntity(*sketch, *entity).pointAt(target.parameter);
            return inFrame(frame, p.x(), p.y(), p.z());
        }
        const geometry::ParameterPoint2 p = sketchEntityPoint(*entity, target.parameter);
        return inFrame(frame, p.u, p.v, 0.0);
    }
    return std::nullopt;
}

std::optional<geometry::Point3> documentCurvePoint(const DocumentState& state, const SketchSnapSource& target) {
    const EdgeId edgeId = retagged<geometry::EdgeIdTag>(target.source);
    for (const BrepBodyRecord& body : state.bodies) {
        const FeatureRecord* producer = state.findFeature(body.producer);
        const BodyFeature* carrier = asBodyFeature(producer);
        if (carrier == nullptr || !carrier->brep) continue;
        for (const BrepBodyEdgeEntry& edge : body.edges) {
            if (edge.documentEdge != edgeId) continue;
            const topology::Edge* kernelEdge = carrier->brep->findEdge(edge.brepEdge);
            if (kernelEdge == nullptr) continue;
            const geometry::AnalyticCurve* curve = carrier->brep->findCurve(kernelEdge->curve);
            if (curve == nullptr || !curve->domain().contains(target.parameter)) return std::nullopt;
            return (carrier->placement * body.placement).applyToPoint(curve->pointAt(target.parameter));
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<geometry::Point3> worldPoint(const DocumentState& state, const SketchSnapSource& target) {
    if (!target.source.isValid() || !std::isfinite(target.parameter)) return std::nullopt;
    switch (target.kind) {
        case kSketchEndpoint:
        case kSketchCurve:
            return sketchPoint(state, target);
        case kDocumentVertex: {
            if (target.parameter != 0.0) return std::nullopt;
            const auto located = locateModelEntity(state, retagged<geometry::VertexIdTag>(target.source));
            return located ? std::optional(located->position) : std::nullopt;
        }
        case kDocumentCurve:
            return documentCurvePoint(state, target);
        default:
            if (target.kind >= kCoordinateOrigin && target.kind <= kCoordinateAxis3)
                return coordinatePoint(state, target);
            return std::nullopt;
    }
}

std::optional<FaceAxis> revolvedFaceAxis(const topology::SolidUnionOperand& operand, const BrepBodyFaceEntry& face,
                                         const BodyId& body) {
    const topology::Face* kernelFace = operand.brep->findFace(face.brepFace);
    const geometry::AnalyticSurface* surface =
        kernelFace != nullptr ? operand.brep->findSurface(kernelFace->surface) : nullptr;
    if (surface == nullptr) return std::nullopt;
    const geometry::AxisPlacement3* axis = std::visit(
        [](const auto& s) -> const geometry::AxisPlacement3* {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, geometry::CylindricalSurface> ||
                          std::is_same_v<S, geometry::ConicalSurface> || std::is_same_v<S, geometry::ToroidalSurface> ||
                          std::is_same_v<S, geometry::RevolutionSurface>)
                return &s.placement();
            return nullptr;
        },
        surface->value());
    if (axis == nullptr) return std::nullopt;
    const geometry::Point3& o = axis->origin();
    const geometry::Direction3& d = axis->axis();
    const geometry::Point3 start = operand.placement.applyToPoint(o);
    const geometry::Point3 end =
        operand.placement.applyToPoint(geometry::Point3(o.x() + d.x(), o.y() + d.y(), o.z() + d.z()));
    const double ex = end.x() - start.x();
    const double ey = end.y() - start.y();
    const double ez = end.z() - start.z();
    if (!(std::sqrt(ex * ex + ey * ey + ez * ez) > 0.0)) return std::nullopt;
    return FaceAxis{start, geometry::Direction3(ex, ey, ez), body};
}

std::optional<FaceAxis> faceAxis(const DocumentState& state, const FaceId& face) {
    if (!face.isValid()) return std::nullopt;
    for (const BrepBodyRecord& body : state.bodies) {
        for (const BrepBodyFaceEntry& entry : body.faces) {
            if (entry.documentFace != face) continue;
            try {
                const topology::SolidUnionOperand operand =
                    resolveBodyOperationSource(state, body.id, state.features.size(), false);
                return revolvedFaceAxis(operand, entry, body.id);
            } catch (const std::exception&) {
                return std::nullopt;
            }
        }
    }
    return std::nullopt;
}

std::vector<std::pair<FaceId, FaceAxis>> bodyFaceAxes(const DocumentState& state, const BodyId& body) {
    const BrepBodyRecord* record = findBodyRecord(state, body);
    if (record == nullptr) return {};
    try {
        const topology::SolidUnionOperand operand =
            resolveBodyOperationSource(state, record->id, state.features.size(), false);
        std::vector<std::pair<FaceId, FaceAxis>> axes;
        for (const BrepBodyFaceEntry& entry : record->faces)
            if (const std::optional<FaceAxis> axis = revolvedFaceAxis(operand, entry, record->id))
                axes.emplace_back(entry.documentFace, *axis);
        return axes;
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace morvi::document

#include "document/sketch/spatial_placement.h"

#include <stdexcept>

#include "document/sketch/sketch_feature.h"

namespace morvi::document {

const SpatialPlacement* findSpatialPlacement(const SketchFeature& sketch, const SketchEntityId& entity) {
    for (const SpatialPlacement& placement : sketch.spatialPlacements) {
        if (placement.entity == entity) return &placement;
    }
    return nullptr;
}

std::optional<geometry::Point3> spatialEndpointPosition(const SketchFeature& sketch,
                                                        const SketchEndpointReference& endpoint) {
    const SketchEntity* entity = sketch.findEntity(endpoint.entity);
    const SpatialPlacement* placement = findSpatialPlacement(sketch, endpoint.entity);
    if (entity == nullptr || placement == nullptr) return std::nullopt;
    const std::optional<geometry::ParameterPoint2> local = sketchEntityEndPosition(*entity, endpoint.end);
    if (!local) return std::nullopt;
    // A line keeps its exact ends, so that joined ends stay exactly joined.
    if (std::holds_alternative<SketchLineEntity>(*entity) && placement->lineEnds.size() == 2)
        return placement->lineEnds[endpoint.end == 1 ? 0 : 1];
    double offset = 0.0;
    if (const auto* spline = std::get_if<SketchSplineEntity>(entity)) {
        const SketchParameterRange range = sketchEntityDomain(*entity);
        const std::optional<double> w =
            splineScalarAt(*spline, placement->offsets, endpoint.end == 1 ? range.start : range.end);
        if (!w) throw std::invalid_argument("spatial_spline_control_count");
        offset = *w;
    }
    const geometry::AxisPlacement3& frame = placement->frame;
    return frame.origin() + frame.xDirection().vector() * local->u + frame.yDirection().vector() * local->v +
           frame.axis().vector() * offset;
}

}  // namespace morvi::document

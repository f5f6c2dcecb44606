#include "topology/blends/blend_side.h"

#include <optional>

#include "geometry/primitives/direction3.h"
#include "geometry/primitives/point3.h"
#include "topology/blends/blend_directions.h"
#include "topology/blends/blend_failure.h"
#include "topology/blends/nearby_surface.h"

namespace morvi::topology::edge_blend_detail {

geometry::Vector3 sideNormal(const BlendSide& side, const geometry::Point3& p) {
    if (side.evaluator) return side.evaluator->normalNear(p) * side.sense;
    const std::optional<geometry::Direction3> normal = surfaceNormalNear(side.surface, p);
    if (!normal) throwBlendFailure(unsupportedEdgeCode, "A face next to the edge has no normal.");
    return blendDirection(normal->vector()) * side.sense;
}

}  // namespace morvi::topology::edge_blend_detail

#pragma once

// Ties associative mirror and pattern copies to their sources once the
// operation has committed and every new entity has its identity: each
// mirror copy by a symmetric relation about the axis line, all pattern
// copies by one pattern relation, so that the solver keeps them exact.

#include <optional>
#include <vector>

#include "document/records/document_ids.h"
#include "document/sketch/sketch_geometry_operation.h"

namespace morvi::geometry {
class IdentifierGenerator;
}

namespace morvi::document {

class SketchFeature;

struct SketchCopyRelations {
    std::vector<EntityId> createdRelations;    // in creation order
    std::optional<SketchEntityId> axisEntity;  // mirror only
    bool axisCreated = false;                  // a new axis line was added
};

// `newEntities` are the identities of the entities the operation added, in
// sketch order; relation identities (and a new axis line's) come from the
// generator. Throws "mirror_output_mismatch", "mirror_axis_not_line",
// "mirror_axis_not_fixed", "entity_not_in_sketch", "pattern_output_mismatch",
// "unsupported_sketch_operation", "Parameter-space point must be finite", or
// the generator's overflow "ID sequence exhausted".
SketchCopyRelations relateSketchCopies(SketchFeature& sketch, const SketchGeometryOperation& operation,
                                       const std::vector<SketchEntityId>& newEntities,
                                       geometry::IdentifierGenerator& identifiers, double tolerance);

}  // namespace morvi::document

#pragma once

// The one entry of the sketch geometry operations: delete, trim, extend,
// convert, offset, mirror and the two patterns. The request is checked, the
// work runs on a copy of the sketch, references that the edit disturbs are
// repaired, every entity is validated, and only then does the copy replace
// the sketch. A failure leaves the sketch untouched and is thrown as
// std::invalid_argument whose text is a snake_case code.

#include <functional>

#include "document/sketch/sketch_entity.h"
#include "document/sketch/sketch_geometry_operation.h"

namespace morvi::document {

class SketchFeature;

// New entities of convert, mirror, the patterns and offsets carry the zero
// identity; so do trim pieces beyond the first unless `newEntityId` is set,
// which then issues their identities.
void applySketchGeometryOperation(SketchFeature& sketch, const SketchGeometryOperation& operation, double tolerance,
                                  const std::function<SketchEntityId()>& newEntityId);

// The first entity with the identity; throws "entity_not_in_sketch".
[[nodiscard]] const SketchEntity& sketchEntityById(const SketchFeature& sketch, const SketchEntityId& id);

}  // namespace morvi::document

#pragma once

// The working state of one sketch geometry operation, shared by the steps
// that fill it.

#include <vector>

#include "document/sketch/operations/reference_repair.h"
#include "document/sketch/sketch_feature.h"

namespace morvi::document {

struct SketchOperationWork {
    SketchFeature working;                  // the copy that replaces the sketch on success
    std::vector<SketchEntity> targets;      // copies of the targets, in request order
    SketchEntityIdSet removed;              // entities the operation deleted
    SketchEntityIdSet changed;              // entities whose geometry was replaced in place
    std::vector<SketchEntity> newEntities;  // to append, in order
};

// A copy of an entity as a new, independent entity: the zero identity, and an
// equation-driven spline no longer driven (its equations stay with the source).
[[nodiscard]] SketchEntity detachedSketchCopy(SketchEntity entity);

}  // namespace morvi::document

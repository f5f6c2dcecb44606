#pragma once

// Trim removes the part of one sketch curve between the crossings around a
// picked parameter; extend lengthens a line or an arc to the nearest
// crossing ahead of one of its ends. Both run inside the sketch geometry
// operation, which has checked the request and owns the working copy.

#include <functional>

#include "document/sketch/sketch_entity.h"
#include "document/sketch/sketch_geometry_operation.h"

namespace morvi::document {

struct SketchOperationWork;

// The part of the entity between curve parameters a and b, with its identity
// and construction flag: a line between its points at a and b, an arc (a
// circle's piece too) from angle a sweeping b - a, an ellipse or a spline
// over [a, b]. Throws "unsupported_trim_geometry" for a point.
[[nodiscard]] SketchEntity sketchEntityPiece(const SketchEntity& entity, double a, double b);

// Replaces the one target in the working copy by its first piece, queues the
// further pieces as new entities and fills the changed set; a trim that
// leaves nothing of a line deletes it (the removed set). Throws the trim and
// extend codes ("target_and_boundaries_required", "self_boundary",
// "no_unambiguous_intersection", "trim_at_intersection", ...).
void trimOrExtendSketchTarget(SketchOperationWork& work, const SketchGeometryOperation& operation, double tolerance,
                              const std::function<SketchEntityId()>& newEntityId);

}  // namespace morvi::document

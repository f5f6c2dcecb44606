#pragma once

// Which members a relation kind accepts: how many, of which geometry, which
// parts of an entity, and at most one member outside the sketch; and the
// endpoints at which two entities of a sketch meet.

#include <optional>
#include <utility>
#include <vector>

#include "document/sketch/sketch_constraint.h"
#include "document/sketch/sketch_references.h"

namespace morvi::document {

class SketchFeature;

// One to three members, no two with the same canonical form, every internal
// member held by the sketch, and the kind's own member shapes; at most one
// external member, which a 3-D sketch accepts only as the origin or an axis
// of its own coordinate system, or as the face of an on-surface relation.
[[nodiscard]] bool relationGeometrySupported(const SketchFeature& sketch, SketchConstraintKind kind,
                                             const std::vector<SketchSelectionReference>& members);

// A whole ellipse of a planar sketch, which line relations take for its
// major axis.
[[nodiscard]] bool standsForEllipseAxis(const SketchFeature& sketch, const SketchSelectionReference& member);

// The entity exists and has the named part.
[[nodiscard]] bool sketchContainsReference(const SketchFeature& sketch, const SketchSelectionReference& reference);

// An endpoint of a and an endpoint of b that the sketch ties together: a
// joined-endpoint group first, then a coincidence of two ends.
[[nodiscard]] std::optional<std::pair<SketchEndpointReference, SketchEndpointReference>> sharedEndpoint(
    const SketchFeature& sketch, const SketchEntityId& a, const SketchEntityId& b);

}  // namespace morvi::document

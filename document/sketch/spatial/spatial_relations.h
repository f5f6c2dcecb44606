#pragma once

// Adding relations to, and removing them from, a 3-D sketch: the members are
// checked and put in order, the geometry prepared so the solver starts near
// the answer, the per-kind data stored, the sketch schema raised where a
// newer reader is needed, and the sketch solved.

#include <cstddef>
#include <optional>
#include <vector>

#include "document/sketch/sketch_constraint.h"

namespace morvi::document {

class SketchFeature;

// With `removeId`: removes every relation with that identity and answers
// whether exactly one was removed. Otherwise adds a relation of the kind
// between the members and, when `solve` is set, solves the sketch (a solved
// join becomes a joined-endpoint group instead of a record). False when the
// relation is refused or the solve fails; the sketch may be changed by then,
// so callers work on a copy. Geometry errors propagate as their own
// invalid-argument texts.
bool applySketchConstraint(SketchFeature& sketch, const std::vector<SketchSelectionReference>& members,
                           const std::optional<SketchConstraintId>& removeId, const SketchConstraintId& newId,
                           SketchConstraintKind kind, bool solve,
                           const std::optional<geometry::AxisPlacement3>& frame = std::nullopt,
                           const std::optional<RelationSurface>& surface = std::nullopt);

// Removes every relation with the identity; the count removed.
std::size_t removeSketchRelation(SketchFeature& sketch, const SketchConstraintId& id);

}  // namespace morvi::document

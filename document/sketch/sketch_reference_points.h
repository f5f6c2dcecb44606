#pragma once

// The points that selection references name inside a sketch, moving them,
// and where two entities meet.

#include <optional>
#include <utility>

#include "document/sketch/sketch_entity.h"
#include "document/sketch/sketch_references.h"
#include "geometry/primitives/parameter_point2.h"

namespace morvi::document {

class SketchFeature;

// The point a reference names on the given entity (the one the reference's
// identity finds): a spline control point by index, the centre of a circle,
// arc or ellipse, or the entity's start or end. Empty for the whole entity
// and for parts the entity does not have. Throws "Parameter-space point must
// be finite" for an arc end that is not finite.
[[nodiscard]] std::optional<geometry::ParameterPoint2> entityReferencePoint(const SketchEntity& entity,
                                                                            const SketchSelectionReference& reference);

// The same, looking the entity up in the sketch; empty when it is absent.
[[nodiscard]] std::optional<geometry::ParameterPoint2> sketchReferencePoint(const SketchFeature& sketch,
                                                                            const SketchSelectionReference& reference);

// Moves the named point: a spline control point and a centre alone, a start
// or an end together with every endpoint joined to it. False, with the
// sketch unchanged, when the reference names no point of the sketch.
bool moveSketchControl(SketchFeature& sketch, const SketchSelectionReference& reference,
                       const geometry::ParameterPoint2& point);

// The endpoints, one of a and one of b, at which the two entities are joined
// or made coincident: first through a's joined-endpoint groups, then through
// coincident relations of two endpoints and coincidences on an end of the
// other. Empty when a and b are the same entity or do not meet.
[[nodiscard]] std::optional<std::pair<SketchEndpointReference, SketchEndpointReference>> meetingEndpoints(
    const SketchFeature& sketch, const SketchEntityId& a, const SketchEntityId& b);

// For a whole-entity reference to an ellipse with a non-zero axis: the line
// from its centre to the centre plus its unit major direction.
[[nodiscard]] std::optional<SketchLineEntity> ellipseAxisLine(const SketchFeature& sketch,
                                                              const SketchSelectionReference& reference);

}  // namespace morvi::document

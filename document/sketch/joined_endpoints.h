#pragma once

// Joined-endpoint groups: sketch curves that meet end to end share one point
// through a group of their ends rather than through coincidence relations.
// Joining merges groups, moving one end moves its group, and a reference to
// any member stands for the group's canonical (smallest) member.

#include <optional>

#include "document/sketch/sketch_constraint.h"
#include "document/sketch/sketch_feature.h"
#include "document/sketch/sketch_references.h"
#include "geometry/primitives/parameter_point2.h"

namespace morvi::document {

// The position of an endpoint in the sketch plane; empty when the end byte is
// not 1 or 2, the entity is absent or has no such end. Throws
// "Parameter-space point must be finite" when an arc end is not finite.
[[nodiscard]] std::optional<geometry::ParameterPoint2> sketchEndpointPosition(const SketchFeature& sketch,
                                                                              const SketchEndpointReference& endpoint);

// For a target on a curve of the sketch (kind 1) at exactly its start (0) or
// end (1), that end of the curve.
[[nodiscard]] std::optional<SketchEndpointReference> endpointReferenceOf(const SketchCoincidenceTarget& target);

// A copy of the group holding the endpoint, or the endpoint alone.
[[nodiscard]] JoinedEndpointGroup joinedEndpoints(const SketchFeature& sketch, const SketchEndpointReference& endpoint);

// The smallest member of the endpoint's group, or the endpoint itself.
[[nodiscard]] SketchEndpointReference canonicalEndpoint(const SketchFeature& sketch,
                                                        const SketchEndpointReference& endpoint);

// Joins two ends of different entities that lie at one position (exactly in
// a planar sketch, within 1e-7 in a 3-D one) and rewrites the coincidences to
// canonical ends; false, with the sketch unchanged, when they cannot be
// joined. Throws "Geometry coordinates must be finite" for non-finite 3-D
// positions.
bool joinSketchEndpoints(SketchFeature& sketch, const SketchEndpointReference& a, const SketchEndpointReference& b);

// Moves the endpoint and every member of its group to the point (equation-
// driven splines stay); false, unchanged, when the endpoint has no position.
// Throws "Parameter-space point must be finite" when a moved arc or ellipse
// would leave the finite range.
bool moveSketchEndpoint(SketchFeature& sketch, const SketchEndpointReference& endpoint,
                        const geometry::ParameterPoint2& point);

// Moves one end of one entity to the point the way a joined group moves it:
// a line end alone, a circle's centre or a point, an arc or a whole ellipse
// rigidly, a clamped spline's end control point (any other spline rigidly);
// an equation-driven spline stays.
void moveSketchEntityEnd(SketchEntity& entity, std::uint8_t end, const geometry::ParameterPoint2& point);

// Turns the endpoint coincidences an older file used for joined ends into
// groups and drops repeated coincidences. Throws "Invalid legacy joined
// endpoint", leaving the sketch unchanged.
void upgradeLegacyJoinedEndpoints(SketchFeature& sketch);

// The one reference by which every way of picking a point of the sketch is
// known: ends become their group's canonical end (a clamped spline's end its
// end control point), a circle's or full ellipse's centre its start. External
// references are returned unchanged.
[[nodiscard]] SketchSelectionReference canonicalSketchReference(const SketchFeature& sketch,
                                                                const SketchSelectionReference& reference);

// Throws "Invalid joined endpoint membership", "Invalid shared endpoint
// topology" or "Geometry coordinates must be finite" for the first group that
// breaks a rule: two or more ascending members, each endpoint in one group
// only, all members at one position.
void validateJoinedEndpoints(const SketchFeature& sketch);

}  // namespace morvi::document

#pragma once

// Snapped sketch points as relations that keep them in place: the member a
// snap source names, the coincident relation a snap to a centre, to a
// coordinate axis or to a point of a 3-D sketch gives, and the relations that
// tie newly drawn entities to the snap points that touch them.

#include <cstddef>
#include <optional>
#include <vector>

#include "document/records/document_ids.h"
#include "document/sketch/sketch_constraint.h"
#include "document/sketch/sketch_entity.h"
#include "document/sketch/snapping/sketch_snap_source.h"

namespace morvi::geometry {
class IdentifierGenerator;
}

namespace morvi::document {

class DocumentState;
class SketchFeature;

// The relation member for the source: a centre of this sketch (a circle's
// by its start), an endpoint (by its joined group's canonical member) or
// curve of this sketch, or outside geometry resolved by the refresh
// services (a document curve's centre for kind 15). Throws
// "snap_centre_missing" and the refresh services' codes.
[[nodiscard]] SketchSelectionReference snapTargetReference(const DocumentState& document, const SketchFeature& sketch,
                                                           const SketchSnapSource& source);

// For a snap to a centre (kinds 14 and 15): the coincident relation of the
// held point with the centre; an outside centre raises the sketch's schema
// to 19. Empty for any other kind; the target's errors pass through.
[[nodiscard]] std::optional<SketchConstraint> centreSnapRelation(const DocumentState& document, SketchFeature& sketch,
                                                                 const SketchSelectionReference& held,
                                                                 const SketchSnapSource& source,
                                                                 const SketchConstraintId& relation);

// For a snap to a coordinate axis (kinds 10 to 12) in a planar sketch of
// schema 19 or later: the coincident relation of the held point with the
// axis at the snapped point's parameter along it. Empty otherwise, also when
// the axis cannot be resolved. Throws "Parameter-space point must be
// finite" for an axis of no finite direction.
[[nodiscard]] std::optional<SketchConstraint> axisSnapRelation(const DocumentState& document, SketchFeature& sketch,
                                                               const SketchSelectionReference& held,
                                                               const SketchSnapSource& source,
                                                               const SketchConstraintId& relation);

// For a snap of a planar sketch's point to an endpoint of a 3-D sketch of
// the document: the coincident relation with that point as outside geometry
// (the schema raised to 19). Empty when no 3-D sketch holds the source.
// Throws "snap_source_missing", "off_plane_spatial_sketch_point" (the point
// lies farther from the plane than the document's linear tolerance) and
// "Unknown length unit".
[[nodiscard]] std::optional<SketchConstraint> spatialPointSnapRelation(const DocumentState& document,
                                                                       SketchFeature& sketch,
                                                                       const SketchSelectionReference& held,
                                                                       const SketchSnapSource& source,
                                                                       const SketchConstraintId& relation);

// Relates newly drawn entities to snap sources: a centre or control point of
// a new entity on a snapped point, or (for point-like sources) a new curve
// through it. Relations get the generator's next identities; outside members
// raise the schema to 19. Sources that gave nothing are appended to
// `unmatched` when it is given. The count of relations added.
std::size_t applyPointSnaps(const DocumentState& document, SketchFeature& sketch,
                            const std::vector<SketchEntityId>& newEntities,
                            const std::vector<SketchSnapSource>& sources, geometry::IdentifierGenerator& relations,
                            double tolerance, std::vector<SketchSnapSource>* unmatched = nullptr);

// The parameter of the entity's point nearest to p: the first of the
// nearest of 129 samples over its range, refined by 64 ternary steps.
[[nodiscard]] double nearestCurveParameter(const SketchEntity& entity, const geometry::ParameterPoint2& p);

// The part of an entity that lies within the tolerance of p: a circle's
// centre (named by its start), an arc's or ellipse's centre, or the first
// such control point of a spline not driven by equations. Empty otherwise.
[[nodiscard]] std::optional<SketchSelectionReference> pointPartNear(const SketchFeature& sketch,
                                                                    const SketchEntityId& entity,
                                                                    const geometry::ParameterPoint2& p,
                                                                    double tolerance);

}  // namespace morvi::document

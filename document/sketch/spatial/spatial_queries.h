#pragma once

// The small questions the relations, dimensions and solver variables of 3-D
// sketches ask about their members, in the sketch's own coordinates (its
// coordinate system has its origin at (0, 0, 0) and its axes along x, y and
// z): where a member lies, which line it is, an entity's centre, radius and
// end tangents; the write-back of a re-placed entity and the move of one
// point of an entity.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "document/sketch/sketch_entity.h"
#include "document/sketch/sketch_references.h"
#include "geometry/primitives/point3.h"

namespace morvi::document {

class SketchFeature;
struct SpatialEntityCurve;

// The kinds by which a relation member names the sketch's own coordinate
// system: its origin and its first, second and third axis.
inline constexpr std::uint8_t coordinateOriginKind = 9;
inline constexpr std::uint8_t coordinateAxis1Kind = 10;
inline constexpr std::uint8_t coordinateAxis3Kind = 12;

[[nodiscard]] bool isCoordinateReference(const SketchSelectionReference& member) noexcept;
[[nodiscard]] bool isCoordinateOrigin(const SketchSelectionReference& member) noexcept;
// An end, control point or centre of an entity of the sketch.
[[nodiscard]] bool isEntityPoint(const SketchSelectionReference& member) noexcept;

struct SpatialLine {
    geometry::Point3 point;
    geometry::Vector3 direction;  // unit
};

// Throws "spatial_constraint_entity_missing".
[[nodiscard]] const SketchEntity& findSpatialEntity(const SketchFeature& sketch, const SketchEntityId& entity);

[[nodiscard]] geometry::Point3 spatialPointAt(const SketchFeature& sketch, const SketchEntityId& entity, double t);

// A circle's, arc's or ellipse's centre; throws "spatial_entity_has_no_center".
[[nodiscard]] geometry::Point3 spatialEntityCentre(const SpatialEntityCurve& curve);
// A circle's or arc's radius; throws "radius_requires_circle".
[[nodiscard]] double spatialEntityRadius(const SpatialEntityCurve& curve);

// A coordinate axis through the origin, or a whole line from its point at 0
// towards its point at 1 (a zero-length line throws "Vector divisor must be
// finite and non-zero"); empty for anything else.
[[nodiscard]] std::optional<SpatialLine> memberLine(const SketchFeature& sketch,
                                                    const SketchSelectionReference& member);
[[nodiscard]] std::optional<geometry::Vector3> coordinateAxisDirection(const SketchSelectionReference& member);

// The point a member names: the origin, a centre, a spline control point with
// its offset, a point entity, a circle's centre, or the start or end of the
// entity's range. Empty for an axis, a whole curve, or whatever cannot be
// evaluated.
[[nodiscard]] std::optional<geometry::Point3> spatialEndpointPosition(const SketchFeature& sketch,
                                                                      const SketchSelectionReference& member);

// The tangent (not normalised) of an entity at its start or end in the
// sketch's coordinates; empty for circles, ellipses and points.
[[nodiscard]] std::optional<geometry::Vector3> spatialEndTangent(const SketchFeature& sketch,
                                                                 const SketchEntityId& entity, bool atStart);

// Replaces the entity at the index by the curve's entity and stores the
// curve's placement for it; throws "spatial_entity_placement_missing" when
// the entity has no placement.
void storePlacedEntity(SketchFeature& sketch, std::size_t index, const SpatialEntityCurve& curve);

// Moves the point a member names to the target: a line's end (the other end
// stays), a spline's control point with its offset, or, for every other
// point, the whole entity rigidly. False, the sketch unchanged, when the
// member has no position, names an equation-driven spline, or the move fails.
bool moveSpatialPoint(SketchFeature& sketch, const SketchSelectionReference& member, const geometry::Point3& target);

}  // namespace morvi::document

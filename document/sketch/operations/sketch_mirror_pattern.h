#pragma once

// Mirror copies sketch entities across an axis line; linear and circular
// patterns copy them in equal steps along a vector or around a centre. The
// copies are new entities of the sketch geometry operation; relating them to
// their sources is sketch_copy_relations' part.

#include <vector>

#include "document/sketch/sketch_entity.h"
#include "document/sketch/sketch_geometry_operation.h"

namespace morvi::document {

// A copy in which every point p becomes c + t + R(angle) F (p - c), F the
// reflection (x, y) -> (x, -y) when `reflect` is set. Arcs turn their start
// angle (negated first when reflecting, with the sweep), ellipses their axis
// angle (negating both parameters when reflecting), splines their control
// points. Throws "Parameter-space point must be finite".
[[nodiscard]] SketchEntity transformSketchEntity(const SketchEntity& entity, const geometry::ParameterPoint2& centre,
                                                 double angle, const geometry::ParameterVector2& translation,
                                                 bool reflect);

// An angle just past a whole turn (by at most 1e-9) is a whole turn.
[[nodiscard]] double clampFullTurn(double angle) noexcept;

// The mirror images of the targets across the line through `first` and
// `second`, in target order. Throws "degenerate_mirror_axis".
[[nodiscard]] std::vector<SketchEntity> mirroredSketchCopies(const std::vector<SketchEntity>& targets,
                                                             const SketchGeometryOperation& operation,
                                                             double tolerance);

// count - 1 instances of each target, source by source and step by step.
// Throws "invalid_pattern_count" (count outside 2 to 1024),
// "pattern_output_limit" (more than 65536 instances) or "degenerate_pattern".
[[nodiscard]] std::vector<SketchEntity> patternedSketchCopies(const std::vector<SketchEntity>& targets,
                                                              const SketchGeometryOperation& operation,
                                                              double tolerance);

// The pattern limits that creating and editing a pattern share.
void requirePatternCount(std::uint32_t count);
void requirePatternOutputWithinLimit(std::size_t sourceCount, std::uint32_t count);

}  // namespace morvi::document

#pragma once

// Changing an existing pattern relation in place: its count, linear step,
// circular centre or total angle. Every instance is regenerated from its
// source, instances are added when the count grows and the surplus ones are
// deleted (with the references to them) when it shrinks.

#include <cstdint>
#include <optional>
#include <vector>

#include "document/records/document_ids.h"
#include "document/sketch/sketch_entity.h"
#include "document/sketch/sketch_provenance.h"

namespace morvi::geometry {
class IdentifierGenerator;
}

namespace morvi::document {

class SketchFeature;

// An empty field leaves that property as it is.
struct SketchPatternEdit {
    std::optional<std::uint32_t> count;  // instances per source, the source included
    std::optional<geometry::ParameterPoint2> displacement;
    std::optional<geometry::ParameterPoint2> centre;
    std::optional<double> angle;  // radians
};

// The identities of the instance slots added, in slot order. Throws
// "pattern_not_in_sketch", "invalid_pattern_displacement",
// "invalid_pattern_centre", "invalid_pattern_angle", "invalid_pattern_count",
// "pattern_output_limit", "pattern_source_missing", "Parameter-space point
// must be finite" or the generator's "ID sequence exhausted"; the sketch may
// be partly changed then, so callers edit a copy.
std::vector<SketchEntityId> editSketchPattern(SketchFeature& sketch, const EntityId& pattern,
                                              const SketchPatternEdit& edit, geometry::IdentifierGenerator& identifiers,
                                              double tolerance);

// The image of a source at step k of the pattern.
[[nodiscard]] SketchEntity patternInstance(const SketchPattern& pattern, const SketchEntity& source,
                                           std::uint32_t step);

// A copy in which every point p becomes c + R(angle)(p - c) + t; an arc
// turns its start angle, an ellipse its axis direction (not renormalised).
[[nodiscard]] SketchEntity moveSketchEntity(const SketchEntity& entity, const geometry::ParameterPoint2& centre,
                                            double angle, const geometry::ParameterVector2& translation);

}  // namespace morvi::document

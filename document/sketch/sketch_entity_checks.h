#pragma once

// Whether a sketch entity is usable geometry at a modelling tolerance.

#include <string>

#include "document/sketch/sketch_entity.h"

namespace morvi::document {

// Returns when the entity is usable at the tolerance; otherwise throws
// std::invalid_argument "invalid_sketch_geometry: " followed by the reason.
void validateSketchEntity(const SketchEntity& entity, double tolerance);

// Throws std::invalid_argument "invalid_sketch_geometry: " followed by the
// reason: how the entity checks and the primitive constructions refuse.
[[noreturn]] void refuseSketchGeometry(const std::string& reason);

// The angle reduced into [0, 2 pi).
[[nodiscard]] double normalizeAngle(double angle) noexcept;

}  // namespace morvi::document

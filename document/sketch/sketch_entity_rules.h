#pragma once

// The small rules every sketch entity kind shares: the construction flag and
// the knots of a drawn spline.

#include <cstddef>
#include <vector>

#include "document/sketch/sketch_entity.h"
#include "document/sketch/sketch_entity_checks.h"

namespace morvi::document {

[[nodiscard]] bool isConstruction(const SketchEntity& entity);
void setConstruction(SketchEntity& entity, bool construction);

// n + p + 1 knots: p + 1 zeros, (i - p) / (n - p) for i = p + 1 to n - 1,
// then ones.
[[nodiscard]] std::vector<double> clampedUniformKnots(std::size_t controlCount, std::size_t degree);

}  // namespace morvi::document

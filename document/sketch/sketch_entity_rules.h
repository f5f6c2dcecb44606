#pragma once

// What makes a sketch entity usable at the modelling tolerance, and the small
// rules every entity kind shares: the construction flag, the knots of a
// drawn spline and angles reduced into one turn.

#include <cstddef>
#include <vector>

#include "document/sketch/sketch_entity.h"

namespace morvi::document {

// Returns when the entity is usable; otherwise throws std::invalid_argument
// "invalid_sketch_geometry: " and the reason (a tolerance that is not
// positive, a line, radius, arc or spline not longer than the tolerance, an
// ellipse or elliptical arc out of shape, a spline's controls, knots or range
// not those of a drawn spline, points or samples that are not finite).
void validateSketchEntity(const SketchEntity& entity, double tolerance);

[[nodiscard]] bool isConstruction(const SketchEntity& entity);
void setConstruction(SketchEntity& entity, bool construction);

// n + p + 1 knots: p + 1 zeros, (i - p) / (n - p) for i = p + 1 to n - 1,
// then ones.
[[nodiscard]] std::vector<double> clampedUniformKnots(std::size_t controlCount, std::size_t degree);

// The angle reduced into [0, 2 pi).
[[nodiscard]] double normalizeAngle(double angle) noexcept;

}  // namespace morvi::document

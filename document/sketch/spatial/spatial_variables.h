#pragma once

// The flat vector of unknowns the sketch solver works on for a 3-D sketch:
// entity by entity the free coordinates of each placed entity, then the
// curve parameters of points held on curves or axes. Circles, arcs and
// ellipses carry two tilt unknowns, read as 0, that turn their plane about
// its in-plane axes when written.

#include <cstddef>
#include <vector>

#include "geometry/primitives/vector3.h"

namespace morvi::document {

class SketchFeature;

// The unknowns of the sketch as it stands; `entityStarts`, when given,
// receives the index of each entity's first unknown in entity order.
[[nodiscard]] std::vector<double> collectSpatialVariables(const SketchFeature& sketch,
                                                          std::vector<std::size_t>* entityStarts = nullptr);

// A copy of the sketch with the unknowns written back. An entity whose
// unknowns are exactly those it has keeps its stored geometry and placement
// bit for bit. Throws "Geometry coordinates must be finite", "Parameter-space
// point must be finite", "spatial_parameter_count" (values left over),
// std::out_of_range (too few values) and "spatial_entity_placement_missing".
[[nodiscard]] SketchFeature applySpatialVariables(const SketchFeature& source, const std::vector<double>& values);
// The same written into `sketch`, which must equal `source` in its entities,
// placements and relations (a copy of it, or one restored since).
void writeSpatialVariables(const SketchFeature& source, const std::vector<double>& values, SketchFeature& sketch);

// v turned about the axis rho / |rho| by the angle |rho| (unchanged for a
// rotation vector shorter than 1e-15).
[[nodiscard]] geometry::Vector3 rotateByVector(const geometry::Vector3& v, const geometry::Vector3& rho);
// v turned about the unit axis by the angle.
[[nodiscard]] geometry::Vector3 rotateAboutAxis(const geometry::Vector3& v, const geometry::Vector3& unitAxis,
                                                double angle);

}  // namespace morvi::document

#pragma once

// The targets a solve can pull or pin a point of the sketch towards.

#include <utility>

#include "document/sketch/sketch_references.h"
#include "geometry/primitives/parameter_point2.h"
#include "geometry/primitives/point3.h"

namespace morvi::document::sketch_solver {

// An endpoint pulled towards a point of the sketch plane.
using EndpointTarget = std::pair<SketchEndpointReference, geometry::ParameterPoint2>;
// A named point (endpoint, centre or control point) held at a point of the plane.
using ControlTarget = std::pair<SketchSelectionReference, geometry::ParameterPoint2>;
// A named point of a 3-D sketch pulled towards a model-space point.
using SpatialTarget = std::pair<SketchSelectionReference, geometry::Point3>;

}  // namespace morvi::document::sketch_solver

#pragma once

// The names by which the sketch solver reaches a 3-D sketch: its unknowns,
// the sketch a vector of unknowns describes, its residuals, the point a
// reference names and the move of one point. They are the solver variables,
// equations, queries and point moves of document/sketch/spatial/.

#include <cstddef>
#include <optional>
#include <vector>

#include "document/sketch/sketch_references.h"
#include "document/sketch/solver/equation_groups.h"
#include "geometry/primitives/point3.h"

namespace morvi::document {

class SketchFeature;

// collectSpatialVariables: per entity its free coordinates (a line's ends, a
// point, a circle's, arc's or ellipse's centre, tilt, radii and angles, a
// spline's control points), then the parameters of points held on curves.
[[nodiscard]] std::vector<double> spatialInitialParameters(const SketchFeature& sketch,
                                                           std::vector<std::size_t>* firstParameter);

// applySpatialVariables: entities whose values did not change keep their
// stored placement exactly. Throws "spatial_parameter_count" (out of range
// for a short vector, invalid argument for a long one) or "Geometry
// coordinates must be finite".
[[nodiscard]] SketchFeature spatialSketchAt(const SketchFeature& sketch, const std::vector<double>& parameters);

// buildSpatialSketchEquations: false when an equation cannot be evaluated.
bool buildSpatialEquations(const SketchFeature& sketch, double scale, std::vector<double>& residuals,
                           std::vector<sketch_solver::SpatialEquationGroup>* groups);

// The model-space point a reference names; empty when it names none.
[[nodiscard]] std::optional<geometry::Point3> spatialEndpointPosition(const SketchFeature& sketch,
                                                                      const SketchSelectionReference& reference);

// moveSpatialPoint: false when the reference names nothing that moves.
bool moveSpatialSketchControl(SketchFeature& sketch, const SketchSelectionReference& reference,
                              const geometry::Point3& point);

}  // namespace morvi::document

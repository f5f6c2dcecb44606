#pragma once

// The unknowns and equations of a 3-D sketch, as far as they are built:
// lines (their two model-space ends) and point entities (their position) are
// unknowns, and coincidences of two points, fixed relations and distances
// between two points or along one line give equations. Every other relation,
// pattern or dimension of a 3-D sketch fails the evaluation.

#include <cstddef>
#include <optional>
#include <vector>

#include "document/sketch/sketch_references.h"
#include "document/sketch/solver/equation_groups.h"
#include "geometry/primitives/point3.h"

namespace morvi::document {

class SketchFeature;

// The parameter vector of a 3-D sketch, in model space (not normalised): per
// entity in sketch order, a line's start x, y, z and end x, y, z, a point's
// x, y, z. When `firstParameter` is given it receives, per entity, the index
// of its first parameter.
[[nodiscard]] std::vector<double> spatialInitialParameters(const SketchFeature& sketch,
                                                           std::vector<std::size_t>* firstParameter);

// The 3-D sketch the parameter vector describes; entities whose values did
// not change keep their stored placement exactly. Throws
// "spatial_parameter_count", "zero_length_spatial_line" or "Geometry
// coordinates must be finite".
[[nodiscard]] SketchFeature spatialSketchAt(const SketchFeature& sketch, const std::vector<double>& parameters);

// Appends the residuals of the 3-D sketch's relations and driving dimensions
// at the scale, and a group per relation, pattern and driving dimension when
// groups are asked for; false when an equation cannot be evaluated.
bool buildSpatialEquations(const SketchFeature& sketch, double scale, std::vector<double>& residuals,
                           std::vector<sketch_solver::SpatialEquationGroup>* groups);

// The model-space point a reference names in a 3-D sketch: the coordinate
// origin for an outside origin reference, otherwise a centre, a control point,
// a whole point or circle, or an entity's start or end. Empty for anything
// else, and for references that cannot be evaluated.
[[nodiscard]] std::optional<geometry::Point3> spatialEndpointPosition(const SketchFeature& sketch,
                                                                      const SketchSelectionReference& reference);

// Moves the named end of a line, or a point entity, of a 3-D sketch to the
// point; false when the reference names nothing that moves.
bool moveSpatialSketchControl(SketchFeature& sketch, const SketchSelectionReference& reference,
                              const geometry::Point3& point);

}  // namespace morvi::document

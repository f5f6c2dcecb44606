#pragma once

// The residual vector a 3-D sketch's solver drives to zero: its joined
// endpoints, every relation and every driving dimension, each as a few
// scalar residuals in a fixed order, lengths divided by the solver's scale.

#include <vector>

#include "document/sketch/solver/equation_groups.h"

namespace morvi::document {

class SketchFeature;

// Clears `residuals` and fills it; appends one group per relation and
// driving dimension to `groups` when given. True when every piece could be
// built and every residual is finite; any failure (a query that throws, a
// member of the wrong shape, an unsupported kind) gives false, and the
// residuals are then not to be used.
bool buildSpatialSketchEquations(const SketchFeature& sketch, double scale, std::vector<double>& residuals,
                                 std::vector<sketch_solver::SpatialEquationGroup>* groups = nullptr);

}  // namespace morvi::document

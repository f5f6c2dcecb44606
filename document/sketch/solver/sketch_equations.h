#pragma once

// The residuals of a sketch's equation system at a parameter vector.

#include <vector>

#include "document/sketch/solver/equation_groups.h"

namespace morvi::document::sketch_solver {

class Problem;

// Clears `residuals` and appends one residual per equation: joined endpoints,
// relation records, patterns, driving dimensions and the drag target, in that
// order (a 3-D sketch: its own equations and the spatial drag target). Groups
// and blocks are appended when asked for (neither is cleared first). False
// when an equation cannot be evaluated or a residual is not finite; the
// exceptions of evaluating the sketch and of fixed relations pass through.
bool buildSketchEquations(const Problem& problem, const std::vector<double>& parameters, std::vector<double>& residuals,
                          std::vector<SpatialEquationGroup>* groups = nullptr,
                          std::vector<EquationBlock>* blocks = nullptr);

}  // namespace morvi::document::sketch_solver

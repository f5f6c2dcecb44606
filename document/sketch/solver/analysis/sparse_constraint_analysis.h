#pragma once

// The constraint analysis of planar sketches too large for a dense
// Jacobian: sparse rows throughout, a sparse incremental elimination for the
// rank, a sparse null direction for every free parameter, and the entities a
// parameter moves read from the solver's item lists.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "document/sketch/solver/equation_groups.h"

namespace morvi::document {

class SketchFeature;
struct SketchConstraintAnalysis;

namespace sketch_solver {
class Problem;
}

// Fills the analysis of the sketch (its parameter and equation counts already
// set) from the problem, its parameters x and the residuals and groups at x;
// false when the Jacobian or the satisfaction test cannot be evaluated. The
// exceptions of evaluating the problem pass through.
bool sparseConstraintAnalysis(const SketchFeature& sketch, const sketch_solver::Problem& problem,
                              const std::vector<double>& x, const std::vector<double>& residuals,
                              const std::vector<sketch_solver::SpatialEquationGroup>& groups,
                              SketchConstraintAnalysis& result);

namespace sketch_solver {

// A sparse row or direction: (parameter, value) pairs.
using SparseEntries = std::vector<std::pair<std::size_t, double>>;

// The freedom count of a list of parameters over the null directions, given
// per parameter as (direction index, value) pairs.
[[nodiscard]] std::uint8_t sparseParameterFreedom(const std::vector<std::size_t>& parameters,
                                                  const std::vector<SparseEntries>& directionsOfParameter);

}  // namespace sketch_solver

}  // namespace morvi::document

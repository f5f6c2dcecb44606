#pragma once

// Which equations read which parameters, so that parameters sharing no
// equation are differenced in one evaluation, and the colour groups of such
// parameters. Planar sketches take the solver's own structure; for 3-D
// sketches it is read from their records.

#include <cstdint>
#include <optional>
#include <vector>

#include "document/sketch/solver/equation_groups.h"

namespace morvi::document::sketch_solver {

class Problem;

struct JacobianStructure {
    std::vector<std::vector<std::uint64_t>> columnRows;  // per parameter, the rows it enters, ascending
    std::vector<std::vector<std::uint64_t>> colourGroups;
};

// The structure of the problem's equations at x (`groups` and `rowCount` as
// evaluated there); empty when it cannot be told for certain, and the
// Jacobian is then taken column by column. A 3-D sketch's joined ends read
// their two entities, a relation its members and snap target, a dimension
// its references; parameters of relation records are taken to enter every
// equation.
[[nodiscard]] std::optional<JacobianStructure> jacobianStructure(const Problem& problem, const std::vector<double>& x,
                                                                 const std::vector<SpatialEquationGroup>& groups,
                                                                 std::uint64_t rowCount);

// The Jacobian, row-major, by central differences (one-sided where only one
// side can be evaluated), by colour groups when the structure is known.
// Throws "invalid_constraint_derivative" (as the analysis's failure) when a
// column cannot be evaluated on either side.
[[nodiscard]] std::vector<double> differenceJacobian(const Problem& problem, const std::vector<double>& x,
                                                     const std::vector<double>& r0,
                                                     const std::optional<JacobianStructure>& structure);

}  // namespace morvi::document::sketch_solver

#pragma once

// The steps the dense and the sparse constraint analysis share once the
// rank is known: the satisfaction test at the current geometry and the
// record of each relation, pattern and dimension.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

#include "document/sketch/solver/equation_groups.h"

namespace morvi::document {

class SketchFeature;
struct SketchConstraintAnalysis;
struct SketchRelationAnalysis;

namespace sketch_solver {

// Ends an analysis with its code as the diagnostic.
struct ConstraintAnalysisFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct ResidualCheck {
    std::vector<double> residuals;
    std::vector<SpatialEquationGroup> groups;
    bool allSatisfied = false;  // every residual at most 1e-8 (a NaN is not)
};

// The residuals at x in the form the solver accepts a solve by. Empty when
// they cannot be evaluated or come in another number of groups.
[[nodiscard]] std::optional<ResidualCheck> checkAnalysisResiduals(const SketchFeature& sketch,
                                                                  const std::vector<double>& x, std::size_t groupCount);

// One record per group: its largest residual as checked, and whether it is
// locally redundant by the prefix counts of rows with a derivative and of the
// rank (m + 1 entries each), taken over the group's rows in the analysed
// system.
[[nodiscard]] std::vector<SketchRelationAnalysis> relationAnalyses(const std::vector<SpatialEquationGroup>& groups,
                                                                   const ResidualCheck& check,
                                                                   const std::vector<std::size_t>& withDerivative,
                                                                   const std::vector<std::size_t>& rankSoFar);

// Fills the rank, the degrees of freedom (parameters less the rank), the
// state (unsatisfied unless the check holds, then fully constrained at full
// rank), the diagnostic (`satisfiedDiagnostic` when the check holds) and the
// relation records.
void recordRankAndRelations(SketchConstraintAnalysis& result, std::size_t parameters, std::size_t rank,
                            const ResidualCheck& check, const std::vector<SpatialEquationGroup>& groups,
                            const std::vector<std::size_t>& withDerivative, const std::vector<std::size_t>& rankSoFar,
                            const char* satisfiedDiagnostic);

// Takes freedoms that move no entity off the degrees of freedom; when they
// were all there were, the sketch is fully constrained.
void discountIdleFreedoms(SketchConstraintAnalysis& result, std::uint64_t idle);

}  // namespace sketch_solver

}  // namespace morvi::document

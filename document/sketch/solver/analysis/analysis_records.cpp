#include "document/sketch/solver/analysis/analysis_records.h"

#include <cmath>
#include <exception>

#include "document/sketch/sketch_feature.h"
#include "document/sketch/solver/analysis/constraint_analysis.h"
#include "document/sketch/solver/sketch_equations.h"
#include "document/sketch/solver/sketch_problem.h"
#include "document/sketch/solver/sketch_solve.h"

namespace morvi::document::sketch_solver {

namespace {

constexpr double analysisSatisfiedResidual = 1e-8;

}  // namespace

std::optional<ResidualCheck> checkAnalysisResiduals(const SketchFeature& sketch, const std::vector<double>& x,
                                                    std::size_t groupCount) {
    Problem checking(sketch);
    checking.tangentAtSharedEndpoint = acceptTangencyAsMinimised;
    ResidualCheck check;
    if (!buildSketchEquations(checking, x, check.residuals, &check.groups) || check.groups.size() != groupCount)
        return std::nullopt;
    check.allSatisfied = true;
    for (double value : check.residuals) {
        if (!(std::fabs(value) <= analysisSatisfiedResidual)) check.allSatisfied = false;
    }
    return check;
}

std::vector<SketchRelationAnalysis> relationAnalyses(const std::vector<SpatialEquationGroup>& groups,
                                                     const ResidualCheck& check,
                                                     const std::vector<std::size_t>& withDerivative,
                                                     const std::vector<std::size_t>& rankSoFar) {
    std::vector<SketchRelationAnalysis> result;
    result.reserve(groups.size());
    for (std::size_t k = 0; k < groups.size(); ++k) {
        SketchRelationAnalysis relation;
        relation.constraint = groups[k].relation;
        relation.dimension = groups[k].dimension;
        const SpatialEquationGroup& checked = check.groups[k];
        double largest = 0.0;
        for (std::uint64_t i = checked.firstEquation; i < checked.endEquation && i < check.residuals.size(); ++i) {
            if (std::fabs(check.residuals[i]) > largest) largest = std::fabs(check.residuals[i]);
        }
        relation.maximumNormalizedResidual = largest;
        relation.satisfied = largest <= analysisSatisfiedResidual;
        const std::uint64_t first = groups[k].firstEquation;
        const std::uint64_t end = groups[k].endEquation;
        relation.locallyRedundant = check.allSatisfied && first <= end && end < withDerivative.size() &&
                                    withDerivative[end] > withDerivative[first] && rankSoFar[end] == rankSoFar[first];
        result.push_back(relation);
    }
    return result;
}

void recordRankAndRelations(SketchConstraintAnalysis& result, std::size_t parameters, std::size_t rank,
                            const ResidualCheck& check, const std::vector<SpatialEquationGroup>& groups,
                            const std::vector<std::size_t>& withDerivative, const std::vector<std::size_t>& rankSoFar,
                            const char* satisfiedDiagnostic) {
    result.rank = rank;
    result.degreesOfFreedom = parameters - rank;
    if (check.allSatisfied) {
        result.state =
            rank == parameters ? SketchConstraintState::fullyConstrained : SketchConstraintState::underConstrained;
        result.diagnostic = satisfiedDiagnostic;
    } else {
        result.state = SketchConstraintState::unsatisfied;
        result.diagnostic = "constraints_unsatisfied_at_current_geometry";
    }
    result.relations = relationAnalyses(groups, check, withDerivative, rankSoFar);
}

void discountIdleFreedoms(SketchConstraintAnalysis& result, std::uint64_t idle) {
    if (idle == 0 || !result.degreesOfFreedom || *result.degreesOfFreedom < idle) return;
    const std::uint64_t before = *result.degreesOfFreedom;
    result.degreesOfFreedom = before - idle;
    if (idle == before) result.state = SketchConstraintState::fullyConstrained;
}

}  // namespace morvi::document::sketch_solver

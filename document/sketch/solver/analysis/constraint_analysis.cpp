#include "document/sketch/solver/analysis/constraint_analysis.h"

#include <cmath>
#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

#include "document/sketch/sketch_feature.h"
#include "document/sketch/solver/analysis/analysis_records.h"
#include "document/sketch/solver/analysis/echelon_basis.h"
#include "document/sketch/solver/analysis/entity_freedom.h"
#include "document/sketch/solver/analysis/jacobian_structure.h"
#include "document/sketch/solver/analysis/sparse_constraint_analysis.h"
#include "document/sketch/solver/sketch_equations.h"
#include "document/sketch/solver/sketch_problem.h"
#include "document/sketch/solver/solver_limits.h"

namespace morvi::document {

SketchConstraintAnalysis::SketchConstraintAnalysis(const SketchConstraintAnalysis&) = default;
SketchConstraintAnalysis& SketchConstraintAnalysis::operator=(const SketchConstraintAnalysis&) = default;
SketchConstraintAnalysis::~SketchConstraintAnalysis() = default;

SketchConstraintAnalysis::SketchConstraintAnalysis(SketchConstraintAnalysis&& other) noexcept
    : state(other.state),
      parameterCount(other.parameterCount),
      equationCount(other.equationCount),
      rank(other.rank),
      degreesOfFreedom(other.degreesOfFreedom),
      relations(std::exchange(other.relations, {})),
      fullyConstrainedEntities(std::exchange(other.fullyConstrainedEntities, {})),
      lineFreedoms(std::exchange(other.lineFreedoms, {})),
      diagnostic(std::exchange(other.diagnostic, {})) {}

SketchConstraintAnalysis& SketchConstraintAnalysis::operator=(SketchConstraintAnalysis&& other) noexcept {
    if (this == &other) return *this;
    state = other.state;
    parameterCount = other.parameterCount;
    equationCount = other.equationCount;
    rank = other.rank;
    degreesOfFreedom = other.degreesOfFreedom;
    relations = std::exchange(other.relations, {});
    fullyConstrainedEntities = std::exchange(other.fullyConstrainedEntities, {});
    lineFreedoms = std::exchange(other.lineFreedoms, {});
    diagnostic = std::exchange(other.diagnostic, {});
    return *this;
}

bool operator==(const SketchConstraintAnalysis& a, const SketchConstraintAnalysis& b) {
    return a.state == b.state && a.parameterCount == b.parameterCount && a.equationCount == b.equationCount &&
           a.rank == b.rank && a.degreesOfFreedom == b.degreesOfFreedom && a.relations == b.relations &&
           a.fullyConstrainedEntities == b.fullyConstrainedEntities && a.lineFreedoms == b.lineFreedoms &&
           a.diagnostic == b.diagnostic;
}

namespace sketch_solver {

namespace {

constexpr double rankTolerance = 1e-7;
[[noreturn]] void failAnalysis(const char* code) { throw ConstraintAnalysisFailure(code); }

SketchConstraintAnalysis failedAnalysis(const char* code) {
    SketchConstraintAnalysis result;
    result.state = SketchConstraintState::unavailable;
    result.diagnostic = code;
    return result;
}

SketchConstraintAnalysis analyze(const SketchFeature& sketch) {
    const Problem problem(sketch);
    const std::vector<double> x = problem.initialParameters();
    const std::size_t n = x.size();
    const SolverLimits limits = solverLimitsFor(sketch);
    if (n > limits.parameters || sketch.constraints.size() > limits.relations)
        failAnalysis("constraint_analysis_limit");
    std::vector<double> r0;
    std::vector<SpatialEquationGroup> groups;
    if (!buildSketchEquations(problem, x, r0, &groups)) failAnalysis("invalid_constraint_geometry");
    const std::size_t m = r0.size();
    if (m > limits.equations) failAnalysis("constraint_analysis_limit");

    SketchConstraintAnalysis result;
    result.parameterCount = n;
    result.equationCount = m;
    const SolverLimits dense = denseSolverLimits();
    if (!sketch.isSpatial() &&
        (n > dense.parameters || m > dense.equations || sketch.constraints.size() > dense.relations)) {
        if (!sparseConstraintAnalysis(sketch, problem, x, r0, groups, result))
            failAnalysis("invalid_constraint_derivative");
        return result;
    }
    if (m == 0) {
        result.rank = 0;
        result.degreesOfFreedom = n;
        result.state = n == 0 ? SketchConstraintState::fullyConstrained : SketchConstraintState::underConstrained;
        result.diagnostic = "local_jacobian_analysis";
        result.lineFreedoms = analyzeLineFreedoms(sketch, problem, n, EchelonBasis{}, rankTolerance);
        return result;
    }

    const std::vector<double> jacobian = differenceJacobian(problem, x, r0, jacobianStructure(problem, x, groups, m));
    // Per row prefix: rows with a derivative (N) and the rank reached (R).
    std::vector<std::size_t> withDerivative(m + 1, 0);
    std::vector<std::size_t> rankSoFar(m + 1, 0);
    EchelonBasis basis;
    for (std::size_t i = 0; i < m; ++i) {
        std::vector<double> row(jacobian.begin() + static_cast<std::ptrdiff_t>(i * n),
                                jacobian.begin() + static_cast<std::ptrdiff_t>((i + 1) * n));
        double largest = 0.0;
        for (double value : row) largest = std::fabs(value) > largest ? std::fabs(value) : largest;
        withDerivative[i + 1] = withDerivative[i] + (largest > rankTolerance ? 1 : 0);
        appendEchelonRow(std::move(row), basis, rankTolerance);
        rankSoFar[i + 1] = basis.size();
    }
    const std::optional<ResidualCheck> check = checkAnalysisResiduals(sketch, x, groups.size());
    if (!check) failAnalysis("invalid_constraint_geometry");
    recordRankAndRelations(result, n, basis.size(), *check, groups, withDerivative, rankSoFar,
                           "local_jacobian_analysis");
    const bool allSatisfied = check->allSatisfied;
    if (allSatisfied) analyzeEntityFreedoms(sketch, problem, x, basis, result);
    return result;
}

}  // namespace

}  // namespace sketch_solver

SketchConstraintAnalysis analyzeSketchConstraints(const SketchFeature& sketch) {
    try {
        return sketch_solver::analyze(sketch);
    } catch (const sketch_solver::ConstraintAnalysisFailure& failure) {
        return sketch_solver::failedAnalysis(failure.what());
    } catch (const std::exception&) {
        return sketch_solver::failedAnalysis("invalid_constraint_geometry");
    }
}

}  // namespace morvi::document

#include "document/sketch/solver/solver_limits.h"

#include "document/sketch/solver/sketch_equations.h"
#include "document/sketch/solver/sketch_problem.h"

namespace morvi::document {

namespace {

constexpr SolverLimits spatialLimits{512, 768, 256};
constexpr SolverLimits planarLimits{4096, 6144, 2048};

}  // namespace

SolverLimits solverLimitsFor(const SketchFeature& sketch) noexcept {
    return sketch.isSpatial() ? spatialLimits : planarLimits;
}

SolverLimits denseSolverLimits() noexcept { return spatialLimits; }

std::string solverLimitMessage(const SketchFeature& sketch) {
    try {
        const sketch_solver::Problem problem(sketch);
        const std::vector<double> x = problem.initialParameters();
        std::vector<double> residuals;
        const bool counted = sketch_solver::buildSketchEquations(problem, x, residuals);
        const std::size_t relations = sketch.constraints.size();
        const SolverLimits limits = solverLimitsFor(sketch);
        if (x.size() <= limits.parameters && relations <= limits.relations &&
            (!counted || residuals.size() <= limits.equations))
            return {};
        return "constraint_solver_limit: the sketch has " + std::to_string(x.size()) + " parameters, " +
               (counted ? std::to_string(residuals.size()) : std::string("uncounted")) + " equations and " +
               std::to_string(relations) + " relations; the solver takes at most " + std::to_string(limits.parameters) +
               ", " + std::to_string(limits.equations) + " and " + std::to_string(limits.relations) +
               ". Split the outline across sketches or features, or repeat a feature rather than sketch geometry";
    } catch (...) {
        return {};
    }
}

}  // namespace morvi::document

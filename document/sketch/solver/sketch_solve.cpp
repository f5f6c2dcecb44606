#include "document/sketch/solver/sketch_solve.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <type_traits>
#include <unordered_map>

#include "document/sketch/joined_endpoints.h"
#include "document/sketch/sketch_entity_checks.h"
#include "document/sketch/sketch_reference_points.h"
#include "document/sketch/solver/cleanup/tied_coordinates.h"
#include "document/sketch/solver/dense_system.h"
#include "document/sketch/solver/sketch_continuation.h"
#include "document/sketch/solver/sketch_equations.h"
#include "document/sketch/solver/sketch_problem.h"
#include "document/sketch/solver/solver_limits.h"
#include "document/sketch/solver/sparse_jacobian.h"

namespace morvi::document {

namespace sketch_solver {

namespace {

constexpr double satisfied = 1e-8;
constexpr double polished = 1e-13;
constexpr int polishingIterations = 3;
constexpr double initialDamping = 1e-7;
constexpr double smallestDamping = 1e-12;
constexpr double largestDamping = 1e12;
constexpr double hopelessDamping = 1e10;
constexpr int iterationAllowance = 120;
constexpr int refinementAllowance = 40;
constexpr double refinementDamping = 1e-9;
constexpr double refinementTrigger = 1e-10;
constexpr double forwardStep = 1e-6;
constexpr double centralStep = 1e-5;
constexpr double sparseDifferenceStep = 1e-6;
constexpr double smallestLineSearchStep = 1.0 / 1024.0;
constexpr double softDragWeight = 1e-4;
constexpr double trivialTolerance = 1e-9;

struct SolveFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void fail(const char* code) { throw SolveFailure(code); }

bool within(const std::vector<double>& r, double tolerance) {
    return std::all_of(r.begin(), r.end(), [&](double value) { return std::fabs(value) <= tolerance; });
}

double sumOfSquares(const std::vector<double>& r) {
    double sum = 0.0;
    for (double value : r) sum += value * value;
    return sum;
}

// Residuals at x; an evaluation that throws counts as one that failed.
bool residualsAt(const Problem& problem, const std::vector<double>& x, std::vector<double>& r) {
    try {
        return buildSketchEquations(problem, x, r);
    } catch (const std::exception&) {
        return false;
    }
}

bool hasSomethingToSolve(const SketchFeature& sketch) {
    return !sketch.constraints.empty() || !sketch.patterns.empty() ||
           std::any_of(sketch.dimensions.begin(), sketch.dimensions.end(),
                       [](const SketchDimension& d) { return d.driving != 0; });
}

void clampIntoDomain(double& parameter, const SketchEntity& entity) {
    const SketchParameterRange range = sketchEntityDomain(entity);
    if (!std::isfinite(range.start) || !std::isfinite(range.end)) return;
    parameter = std::clamp(parameter, range.lower(), range.upper());
}

bool carriesCurveParameter(const SketchEntity& entity) {
    return !std::holds_alternative<SketchLineEntity>(entity) && !std::holds_alternative<SketchPointEntity>(entity);
}

// The whole sketch entity that a coincident relation's second member names,
// when the relation's curve parameter runs along it.
// The first entity of each identity, found without searching the list.
class EntitiesById {
public:
    explicit EntitiesById(const SketchFeature& sketch) {
        index_.reserve(sketch.entities.size());
        for (std::size_t i = 0; i < sketch.entities.size(); ++i) index_.emplace(sketchEntityId(sketch.entities[i]), i);
    }

    template <class Sketch>
    auto* find(Sketch& sketch, const SketchEntityId& id) const {
        const auto found = index_.find(id);
        return found == index_.end() ? nullptr : &sketch.entities[found->second];
    }

    std::optional<geometry::ParameterPoint2> position(const SketchFeature& sketch,
                                                      const SketchEndpointReference& endpoint) const {
        const SketchEntity* entity = find(sketch, endpoint.entity);
        if (entity == nullptr || (endpoint.end != 1 && endpoint.end != 2)) return std::nullopt;
        return sketchEntityEndPosition(*entity, endpoint.end);
    }

private:
    struct Hash {
        std::size_t operator()(const SketchEntityId& id) const noexcept {
            return static_cast<std::size_t>(id.namespaceWord() * 0x9E3779B97F4A7C15ULL ^ id.value());
        }
    };
    std::unordered_map<SketchEntityId, std::size_t, Hash> index_;
};

template <class Sketch>
auto* curveOfCoincident(Sketch& sketch, const EntitiesById& entities, const SketchConstraint& relation) {
    using Entity = std::remove_pointer_t<decltype(entities.find(sketch, SketchEntityId{}))>;
    if (relation.kind != SketchConstraintKind::coincident || relation.members.size() != 2)
        return static_cast<Entity*>(nullptr);
    const SketchSelectionReference& second = relation.members[1];
    if (second.external || second.part != SketchReferencePart::whole) return static_cast<Entity*>(nullptr);
    Entity* entity = entities.find(sketch, second.entity);
    return entity != nullptr && carriesCurveParameter(*entity) ? entity : nullptr;
}

template <class Sketch>
auto* curveOfCoincidence(Sketch& sketch, const EntitiesById& entities, const SketchCoincidence& coincidence) {
    auto* entity = coincidence.target.kind != 2
                       ? nullptr
                       : entities.find(sketch, retagged<geometry::SketchEntityIdTag>(coincidence.target.entity));
    if (entity == nullptr || std::holds_alternative<SketchLineEntity>(*entity) ||
        std::holds_alternative<SketchCircleEntity>(*entity))
        entity = nullptr;
    return entity;
}

void tidy(SketchFeature& sketch) {
    const EntitiesById entities(sketch);
    for (SketchConstraintEntry& entry : sketch.constraints) {
        auto* coincidence = std::get_if<SketchCoincidence>(&entry);
        if (coincidence == nullptr || (coincidence->target.kind != 1 && coincidence->target.kind != 2)) continue;
        if (const std::optional<geometry::ParameterPoint2> held = entities.position(sketch, coincidence->subject)) {
            coincidence->junctionU = held->u;
            coincidence->junctionV = held->v;
        }
    }
    if (!sketch.isSpatial()) {
        for (const JoinedEndpointGroup& group : sketch.joinedEndpoints) {
            const SketchEntity* first = group.empty() ? nullptr : entities.find(sketch, group.front().entity);
            if (first == nullptr || std::holds_alternative<SketchLineEntity>(*first)) continue;
            const std::optional<geometry::ParameterPoint2> position = entities.position(sketch, group.front());
            if (!position) continue;
            for (const SketchEndpointReference& member : group) {
                SketchEntity* entity = entities.find(sketch, member.entity);
                auto* line = entity != nullptr ? std::get_if<SketchLineEntity>(entity) : nullptr;
                if (line == nullptr) continue;
                (member.end == 1 ? line->start : line->end) = *position;
            }
        }
    }
    for (SketchConstraintEntry& entry : sketch.constraints) {
        if (auto* relation = std::get_if<SketchConstraint>(&entry)) {
            if (SketchEntity* curve = curveOfCoincident(sketch, entities, *relation))
                clampIntoDomain(relation->parameter, *curve);
        }
    }
    for (SketchConstraintEntry& entry : sketch.constraints) {
        if (auto* coincidence = std::get_if<SketchCoincidence>(&entry)) {
            if (SketchEntity* curve = curveOfCoincidence(sketch, entities, *coincidence))
                clampIntoDomain(coincidence->target.parameter, *curve);
        }
    }
}

bool storedParametersWithinDomains(const SketchFeature& sketch) {
    const EntitiesById entities(sketch);
    auto inside = [](double t, const SketchEntity& entity) {
        const SketchParameterRange range = sketchEntityDomain(entity);
        if (!std::isfinite(range.start) || !std::isfinite(range.end) || !std::isfinite(t)) return false;
        return range.lower() <= t && t <= range.upper();
    };
    for (const SketchConstraintEntry& entry : sketch.constraints) {
        if (const auto* coincidence = std::get_if<SketchCoincidence>(&entry)) {
            const SketchEntity* curve = curveOfCoincidence(sketch, entities, *coincidence);
            if (curve != nullptr && !inside(coincidence->target.parameter, *curve)) return false;
            continue;
        }
        const auto& relation = std::get<SketchConstraint>(entry);
        const SketchEntity* curve = curveOfCoincident(sketch, entities, relation);
        if (curve != nullptr && !inside(relation.parameter, *curve)) return false;
    }
    return true;
}

// One call of the damped Gauss-Newton iteration and everything around it.
class Solve {
public:
    Solve(LinearAlgebra algebra, SketchFeature& sketch, std::string* error, bool dragMode)
        : algebra_(algebra), sketch_(sketch), error_(error), dragMode_(dragMode) {}

    bool run(std::optional<EndpointTarget> drag, std::optional<ControlTarget> control,
             std::optional<SpatialTarget> spatialDrag) {
        if (!hasSomethingToSolve(sketch_) && !drag && !control && !spatialDrag) {
            for (const SketchEntity& entity : sketch_.entities) validateSketchEntity(entity, trivialTolerance);
            return true;
        }
        Problem problem(sketch_);
        problem.drag = std::move(drag);
        problem.control = std::move(control);
        problem.spatialDrag = std::move(spatialDrag);
        problem.dragWeight = dragMode_ ? softDragWeight : 1.0;
        std::vector<double> x = problem.initialParameters();

        const SolverLimits limits = solverLimitsFor(sketch_);
        if (x.size() > limits.parameters || sketch_.constraints.size() > limits.relations) return refuseForSize();
        std::vector<double> r;
        if (!buildSketchEquations(problem, x, r)) fail("invalid_constraint_geometry");
        if (r.size() > limits.equations) return refuseForSize();

        const SolverLimits dense = denseSolverLimits();
        useSparse_ = !problem.isSpatial() && (x.size() > dense.parameters || r.size() > dense.equations ||
                                              sketch_.constraints.size() > dense.relations);
        if (algebra_ == LinearAlgebra::dense) useSparse_ = false;
        if (algebra_ == LinearAlgebra::sparse) useSparse_ = !problem.isSpatial();

        if (!iterate(problem, x, r, limits.equations)) return false;

        SketchFeature copy = problem.sketchAt(x);
        if (dragMode_) {
            if (!solveSketch(copy, std::nullopt, error_, false)) return false;
        } else {
            cleanUpTiedCoordinates(copy);
        }
        tidy(copy);
        if (!sketchConstraintsSatisfied(copy)) fail("conflicting_constraints");
        if (problem.control) {
            if (!moveSketchControl(copy, problem.control->first, problem.control->second) ||
                !sketchConstraintsSatisfied(copy))
                fail("conflicting_constraints");
        }
        sketch_ = std::move(copy);
        return true;
    }

    void report(const std::string& code) const {
        if (error_ != nullptr) *error_ = code;
    }

private:
    bool refuseForSize() {
        const std::string message = solverLimitMessage(sketch_);
        report(message.empty() ? "constraint_solver_limit" : message);
        return false;
    }

    // The iteration of damped Gauss-Newton steps; false only after a report.
    bool iterate(const Problem& problem, std::vector<double>& x, std::vector<double>& r, std::size_t equationLimit) {
        double lambda = initialDamping;
        int iteration = 0;
        int iterationLimit = iterationAllowance;
        bool everAboveTolerance = false;
        int convergedCount = 0;
        bool refining = false;
        std::vector<double> step;
        std::vector<double> trialX;
        std::vector<double> trialR;
        auto mayRefine = [&] {
            return !useSparse_ && !refining && !within(r, satisfied) && sumOfSquares(r) < refinementTrigger;
        };
        while (iteration < iterationLimit) {
            const bool converged = within(r, satisfied);
            if (converged) {
                if (!everAboveTolerance || dragMode_) return true;
                if (convergedCount >= polishingIterations || within(r, polished)) break;
                ++convergedCount;
            } else {
                everAboveTolerance = true;
            }
            if (r.size() > equationLimit) {
                report("constraint_solver_limit");
                return false;
            }
            computeStep(problem, x, r, lambda, refining, step);

            bool accepted = false;
            const double current = sumOfSquares(r);
            for (double alpha = 1.0; alpha >= smallestLineSearchStep; alpha *= 0.5) {
                trialX = x;
                for (std::size_t i = 0; i < x.size(); ++i) trialX[i] += alpha * step[i];
                if (!residualsAt(problem, trialX, trialR) || !(sumOfSquares(trialR) < current)) continue;
                x.swap(trialX);
                r.swap(trialR);
                lambda = std::max(0.25 * lambda, smallestDamping);
                accepted = true;
                break;
            }
            if (!accepted) {
                if (converged) break;
                lambda = std::min(10.0 * lambda, largestDamping);
                if (lambda >= hopelessDamping) {
                    if (dragMode_) break;
                    if (!mayRefine()) fail("conflicting_constraints");
                    refining = true;
                    lambda = refinementDamping;
                    iterationLimit = iteration + refinementAllowance + 1;
                    ++iteration;
                    continue;
                }
            }
            ++iteration;
            if (iteration == iterationLimit && !dragMode_ && mayRefine()) {
                refining = true;
                lambda = refinementDamping;
                iterationLimit += refinementAllowance;
            }
        }
        if (!dragMode_ && !within(r, satisfied)) fail("conflicting_constraints");
        return true;
    }

    // The Jacobian is evaluated again only after x has moved: a refused step
    // changes nothing but the damping, and the same evaluations would give
    // the same columns.
    void computeStep(const Problem& problem, const std::vector<double>& x, const std::vector<double>& r, double lambda,
                     bool refining, std::vector<double>& step) {
        const bool stale = !jacobianAt_ || *jacobianAt_ != x || jacobianRefined_ != refining;
        if (useSparse_) {
            if (stale) evaluateSparse(problem, x, r);
            if (!sparse_->solveDampedNormal(r, lambda, step)) fail("constraint_solver_singular");
        } else {
            if (stale) evaluateDense(problem, x, r, refining);
            solveDense(r, lambda, step);
        }
        jacobianAt_ = x;
        jacobianRefined_ = refining;
    }

    void evaluateSparse(const Problem& problem, const std::vector<double>& x, const std::vector<double>& r) {
        if (!sparse_ || sparse_->rowCount != r.size()) {
            sparse_ = buildSparseJacobian(problem, x);
            if (!sparse_ || sparse_->rowCount != r.size()) fail("invalid_constraint_geometry");
        }
        const ResidualFunction residuals = [&](const std::vector<double>& at, std::vector<double>& out) {
            return residualsAt(problem, at, out);
        };
        if (!sparse_->evaluate(residuals, x, r, sparseDifferenceStep)) fail("invalid_constraint_derivative");
    }

    // Forward differences of step 1e-6, or central ones of 1e-5 while
    // refining, column by column. Parameters that share no equation are
    // perturbed in one evaluation when the sketch's structure is known: each
    // of their columns comes out exactly as it would alone, because no
    // equation of one reads what the other moves.
    void evaluateDense(const Problem& problem, const std::vector<double>& x, const std::vector<double>& r,
                       bool refining) {
        const std::size_t n = x.size();
        const std::size_t rows = r.size();
        jacobian_.assign(rows * n, 0.0);
        if (!problem.isSpatial() && (!structure_ || structure_->rowCount != rows)) {
            structure_ = buildSparseJacobian(problem, x);
            if (structure_ && structure_->rowCount != rows) structure_.reset();
        }
        const double h = refining ? centralStep : forwardStep;
        std::vector<std::vector<std::uint64_t>> singles;
        if (!structure_) {
            for (std::uint64_t m = 0; m < n; ++m) singles.push_back({m});
        }
        const std::vector<std::vector<std::uint64_t>>& groups = structure_ ? structure_->colourGroups : singles;
        std::vector<double> shifted = x;
        std::vector<double> plus;
        std::vector<double> minus;
        for (const std::vector<std::uint64_t>& group : groups) {
            for (std::uint64_t m : group) shifted[m] = x[m] + h;
            if (!residualsAt(problem, shifted, plus) || plus.size() != rows) fail("invalid_constraint_derivative");
            if (refining) {
                for (std::uint64_t m : group) shifted[m] = x[m] - h;
                if (!residualsAt(problem, shifted, minus) || minus.size() != rows)
                    fail("invalid_constraint_derivative");
            }
            for (std::uint64_t m : group) {
                shifted[m] = x[m];
                auto store = [&](std::size_t k) {
                    jacobian_[k * n + m] = refining ? (plus[k] - minus[k]) / (2.0 * h) : (plus[k] - r[k]) / h;
                };
                if (!structure_) {
                    for (std::size_t k = 0; k < rows; ++k) store(k);
                } else {
                    for (std::uint64_t k : structure_->columnRows[m]) store(k);
                }
            }
        }
    }

    // (J^T J + lambda I) step = -J^T r, accumulated equation by equation over
    // the entries each equation can have (all of them without a structure).
    void solveDense(const std::vector<double>& r, double lambda, std::vector<double>& step) {
        const std::size_t rows = r.size();
        const std::size_t n = rows == 0 ? 0 : jacobian_.size() / rows;
        normal_.assign(n * n, 0.0);
        std::vector<double> b(n, 0.0);
        std::vector<std::size_t> nonZero;
        for (std::size_t k = 0; k < rows; ++k) {
            const double* row = &jacobian_[k * n];
            nonZero.clear();
            if (structure_) {
                for (const auto& [column, unused] : structure_->rowEntries[k]) {
                    (void)unused;
                    if (row[column] != 0.0) nonZero.push_back(column);
                }
            } else {
                for (std::size_t i = 0; i < n; ++i) {
                    if (row[i] != 0.0) nonZero.push_back(i);
                }
            }
            for (std::size_t p = 0; p < nonZero.size(); ++p) {
                const std::size_t i = nonZero[p];
                b[i] -= row[i] * r[k];
                for (std::size_t q = p; q < nonZero.size(); ++q)
                    normal_[i * n + nonZero[q]] += row[i] * row[nonZero[q]];
            }
        }
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t j = 0; j < i; ++j) normal_[i * n + j] = normal_[j * n + i];
            normal_[i * n + i] += lambda;
        }
        if (!solveDenseSystemInPlace(normal_, b, step)) fail("constraint_solver_singular");
    }

    LinearAlgebra algebra_;
    SketchFeature& sketch_;
    std::string* error_;
    bool dragMode_;
    bool useSparse_ = false;
    std::optional<SparseJacobian> sparse_;     // the sparse path's structure and values
    std::optional<SparseJacobian> structure_;  // the dense path's grouping of columns
    std::vector<double> jacobian_;             // the dense path's values, row-major
    std::vector<double> normal_;               // its damped normal matrix, row-major
    std::optional<std::vector<double>> jacobianAt_;
    bool jacobianRefined_ = false;
};

}  // namespace

bool solveWith(LinearAlgebra algebra, SketchFeature& sketch, std::optional<EndpointTarget> drag, std::string* error,
               bool dragMode, std::optional<ControlTarget> control, std::optional<SpatialTarget> spatialDrag) {
    Solve solve(algebra, sketch, error, dragMode);
    try {
        return solve.run(std::move(drag), std::move(control), std::move(spatialDrag));
    } catch (const SolveFailure& failure) {
        solve.report(failure.what());
    } catch (const std::exception&) {
        solve.report("invalid_constraint_geometry");
    }
    return false;
}

}  // namespace sketch_solver

bool solve(SketchFeature& sketch, std::optional<sketch_solver::EndpointTarget> drag, std::string* error, bool dragMode,
           std::optional<sketch_solver::ControlTarget> control,
           std::optional<sketch_solver::SpatialTarget> spatialDrag) {
    return sketch_solver::solveWith(sketch_solver::LinearAlgebra::bySize, sketch, std::move(drag), error, dragMode,
                                    std::move(control), std::move(spatialDrag));
}

bool sketchConstraintsSatisfied(const SketchFeature& sketch) {
    try {
        if (!sketch_solver::storedParametersWithinDomains(sketch)) return false;
        sketch_solver::Problem problem(sketch);
        problem.tangentAtSharedEndpoint = sketch_solver::acceptTangencyAsMinimised;
        std::vector<double> residuals;
        if (!sketch_solver::buildSketchEquations(problem, problem.initialParameters(), residuals)) return false;
        return sketch_solver::within(residuals, sketch_solver::satisfied);
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace morvi::document

#include "document/sketch/solver/analysis/sparse_constraint_analysis.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <queue>

#include "document/sketch/sketch_feature.h"
#include "document/sketch/solver/analysis/analysis_records.h"
#include "document/sketch/solver/analysis/constraint_analysis.h"
#include "document/sketch/solver/analysis/echelon_basis.h"
#include "document/sketch/solver/analysis/entity_freedom.h"
#include "document/sketch/solver/sketch_equations.h"
#include "document/sketch/solver/sketch_problem.h"
#include "document/sketch/solver/sparse_jacobian.h"

namespace morvi::document {

namespace sketch_solver {

namespace {

constexpr double sparseRankTolerance = 1e-7;
constexpr double sparseDifference = 1e-6;
constexpr double sparseKeptEntry = 1e-14;
constexpr double sparseBackSubstitutionFloor = 1e-15;

using MinQueue = std::priority_queue<std::size_t, std::vector<std::size_t>, std::greater<>>;
using MaxQueue = std::priority_queue<std::size_t>;

double largestMagnitude(const SparseEntries& row) {
    double largest = 0.0;
    for (const auto& [column, value] : row) {
        (void)column;
        if (std::fabs(value) > largest) largest = std::fabs(value);
    }
    return largest;
}

}  // namespace

// The sparse basis of the elimination: rows sorted by parameter with 1 at
// their pivot. Outside the anonymous namespace because the accumulator
// below, which holds one, is not in it.
struct SparseBasis {
    std::vector<SparseEntries> rows;
    std::vector<std::size_t> pivots;
    std::vector<std::optional<std::size_t>> rowOfPivot;  // per parameter
};

// A dense work row over all parameters of which only touched entries are
// visited and reset, with the queue of basis rows whose pivots were touched.
class SparseRowAccumulator {
public:
    SparseRowAccumulator(std::size_t parameterCount, const SparseBasis& basis)
        : work(parameterCount, 0.0), marked_(parameterCount, false), basis_(basis) {}

    void touch(std::size_t parameter) {
        if (marked_[parameter]) return;
        marked_[parameter] = true;
        touched.push_back(parameter);
        if (const std::optional<std::size_t> row = basis_.rowOfPivot[parameter]) queue.push(*row);
    }
    // Marks without queueing (back substitution queues rows itself).
    void mark(std::size_t parameter) {
        if (marked_[parameter]) return;
        marked_[parameter] = true;
        touched.push_back(parameter);
    }
    [[nodiscard]] bool isMarked(std::size_t parameter) const { return marked_[parameter]; }
    void reset() {
        for (std::size_t p : touched) {
            work[p] = 0.0;
            marked_[p] = false;
        }
        touched.clear();
        queue = MinQueue();
    }

    std::vector<double> work;
    std::vector<std::size_t> touched;  // in order of first touch
    MinQueue queue;

private:
    std::vector<bool> marked_;
    const SparseBasis& basis_;
};

namespace {

// Central differences by colour groups, one sparse row per equation.
std::optional<std::vector<SparseEntries>> sparseJacobianRows(const Problem& problem, const std::vector<double>& x,
                                                             const std::vector<double>& r0) {
    std::optional<SparseJacobian> jacobian = buildSparseJacobian(problem, x);
    if (!jacobian || jacobian->rowCount != r0.size()) return std::nullopt;
    const std::optional<std::vector<std::vector<std::uint64_t>>> items = parameterItems(problem);
    if (!items || items->size() != x.size()) return std::nullopt;
    const std::optional<ItemRows> rowsByItem = equationRowsByItem(problem, x);
    if (!rowsByItem) return std::nullopt;

    std::vector<std::vector<std::uint64_t>> equations(x.size());
    for (std::size_t j = 0; j < x.size(); ++j) {
        for (std::uint64_t item : (*items)[j]) {
            if (item < rowsByItem->rows.size())
                equations[j].insert(equations[j].end(), rowsByItem->rows[item].begin(), rowsByItem->rows[item].end());
        }
        std::sort(equations[j].begin(), equations[j].end());
        equations[j].erase(std::unique(equations[j].begin(), equations[j].end()), equations[j].end());
    }

    const ResidualFunction residuals = [&](const std::vector<double>& at, std::vector<double>& out) {
        return buildSketchEquations(problem, at, out);
    };
    if (!jacobian->evaluate(residuals, x, r0, sparseDifference)) return std::nullopt;
    const std::vector<std::vector<double>> forward = jacobian->columnValues;
    if (!jacobian->evaluate(residuals, x, r0, -sparseDifference)) return std::nullopt;
    const std::vector<std::vector<double>>& backward = jacobian->columnValues;

    std::vector<SparseEntries> rows(r0.size());
    for (std::size_t j = 0; j < x.size(); ++j) {
        if (forward[j].size() != equations[j].size() || backward[j].size() != equations[j].size()) return std::nullopt;
        for (std::size_t k = 0; k < equations[j].size(); ++k) {
            const double derivative = (forward[j][k] + backward[j][k]) / 2.0;
            if (derivative != 0.0 || std::isnan(derivative)) rows[equations[j][k]].emplace_back(j, derivative);
        }
    }
    return rows;
}

// Rank by incremental elimination, largest remaining entry as pivot.
SparseBasis eliminate(const std::vector<SparseEntries>& rows, std::size_t n, std::vector<std::size_t>& withDerivative,
                      std::vector<std::size_t>& rankSoFar) {
    SparseBasis basis;
    basis.rowOfPivot.assign(n, std::nullopt);
    SparseRowAccumulator accumulator(n, basis);
    withDerivative.assign(rows.size() + 1, 0);
    rankSoFar.assign(rows.size() + 1, 0);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const double a = largestMagnitude(rows[i]);
        withDerivative[i + 1] = withDerivative[i] + (a > sparseRankTolerance ? 1 : 0);
        rankSoFar[i + 1] = rankSoFar[i];
        if (!(a > sparseRankTolerance)) continue;
        accumulator.reset();
        for (const auto& [j, v] : rows[i]) {
            accumulator.touch(j);
            accumulator.work[j] += v / a;
        }
        std::optional<std::size_t> last;
        while (!accumulator.queue.empty()) {
            const std::size_t b = accumulator.queue.top();
            accumulator.queue.pop();
            if (last == b) continue;
            last = b;
            const std::size_t p = basis.pivots[b];
            const double f = accumulator.work[p];
            if (f != 0.0) {
                for (const auto& [c, w] : basis.rows[b]) {
                    accumulator.touch(c);
                    accumulator.work[c] -= f * w;
                }
            }
            accumulator.work[p] = 0.0;
        }
        std::optional<std::size_t> pivot;
        double best = sparseRankTolerance;
        for (std::size_t c : accumulator.touched) {
            if (basis.rowOfPivot[c]) continue;
            if (std::fabs(accumulator.work[c]) > best) {
                best = std::fabs(accumulator.work[c]);
                pivot = c;
            }
        }
        if (pivot) {
            const double lead = accumulator.work[*pivot];
            SparseEntries row;
            for (std::size_t c : accumulator.touched) {
                if (std::fabs(accumulator.work[c]) > sparseKeptEntry) row.emplace_back(c, accumulator.work[c] / lead);
            }
            std::sort(row.begin(), row.end());
            basis.rowOfPivot[*pivot] = basis.rows.size();
            basis.rows.push_back(std::move(row));
            basis.pivots.push_back(*pivot);
            rankSoFar[i + 1] = basis.rows.size();
        }
    }
    accumulator.reset();
    return basis;
}

// One null direction per free parameter, ascending, by back substitution.
std::vector<SparseEntries> nullDirections(const SparseBasis& basis, std::size_t n) {
    std::vector<std::vector<std::size_t>> holders(n);
    for (std::size_t b = 0; b < basis.rows.size(); ++b) {
        for (const auto& [c, w] : basis.rows[b]) {
            (void)w;
            if (c != basis.pivots[b]) holders[c].push_back(b);
        }
    }
    std::vector<SparseEntries> directions;
    SparseRowAccumulator accumulator(n, basis);
    std::vector<bool> queued(basis.rows.size(), false);
    std::vector<std::size_t> queuedList;
    for (std::size_t f = 0; f < n; ++f) {
        if (basis.rowOfPivot[f]) continue;
        MaxQueue queue;
        auto queueHolders = [&](std::size_t parameter) {
            for (std::size_t b : holders[parameter]) {
                if (queued[b]) continue;
                queued[b] = true;
                queuedList.push_back(b);
                queue.push(b);
            }
        };
        accumulator.work[f] = 1.0;
        accumulator.mark(f);
        queueHolders(f);
        while (!queue.empty()) {
            const std::size_t b = queue.top();
            queue.pop();
            const std::size_t p = basis.pivots[b];
            double s = 0.0;
            for (const auto& [c, w] : basis.rows[b]) {
                if (c != p && accumulator.isMarked(c)) s += accumulator.work[c] * w;
            }
            if (!(std::fabs(s) > sparseBackSubstitutionFloor)) continue;
            accumulator.work[p] = -s;
            accumulator.mark(p);
            queueHolders(p);
        }
        SparseEntries direction;
        for (std::size_t c : accumulator.touched) {
            if (std::fabs(accumulator.work[c]) > sparseRankTolerance) direction.emplace_back(c, accumulator.work[c]);
        }
        directions.push_back(std::move(direction));
        accumulator.reset();
        for (std::size_t b : queuedList) queued[b] = false;
        queuedList.clear();
    }
    return directions;
}

}  // namespace

std::uint8_t sparseParameterFreedom(const std::vector<std::size_t>& parameters,
                                    const std::vector<SparseEntries>& directionsOfParameter) {
    std::vector<std::size_t> columns;
    for (std::size_t q : parameters) {
        for (const auto& [direction, value] : directionsOfParameter[q]) {
            (void)value;
            if (std::find(columns.begin(), columns.end(), direction) == columns.end()) columns.push_back(direction);
        }
    }
    std::vector<std::vector<double>> rows;
    for (std::size_t q : parameters) {
        std::vector<double> row(columns.size(), 0.0);
        for (const auto& [direction, value] : directionsOfParameter[q]) {
            const auto at = std::find(columns.begin(), columns.end(), direction);
            row[static_cast<std::size_t>(at - columns.begin())] = value;
        }
        rows.push_back(std::move(row));
    }
    return static_cast<std::uint8_t>(std::min<std::size_t>(independentRowCount(rows, sparseRankTolerance), 255));
}

}  // namespace sketch_solver

bool sparseConstraintAnalysis(const SketchFeature& sketch, const sketch_solver::Problem& problem,
                              const std::vector<double>& x, const std::vector<double>& residuals,
                              const std::vector<sketch_solver::SpatialEquationGroup>& groups,
                              SketchConstraintAnalysis& result) {
    using namespace sketch_solver;
    const std::size_t n = x.size();
    const std::optional<std::vector<SparseEntries>> rows = sparseJacobianRows(problem, x, residuals);
    if (!rows) return false;
    std::vector<std::size_t> withDerivative;
    std::vector<std::size_t> rankSoFar;
    const SparseBasis basis = eliminate(*rows, n, withDerivative, rankSoFar);
    const std::optional<ResidualCheck> check = checkAnalysisResiduals(sketch, x, groups.size());
    if (!check) return false;
    recordRankAndRelations(result, n, basis.rows.size(), *check, groups, withDerivative, rankSoFar,
                           "local_sparse_jacobian_analysis");
    if (!check->allSatisfied) return true;

    const std::vector<SparseEntries> directions = nullDirections(basis, n);
    const std::optional<std::vector<std::vector<std::uint64_t>>> items = parameterItems(problem);
    if (!items) return false;
    const std::size_t entityCount = sketch.entities.size();
    std::vector<bool> held(entityCount, true);
    std::uint64_t idle = 0;
    std::vector<SparseEntries> directionsOfParameter(n);
    for (std::size_t d = 0; d < directions.size(); ++d) {
        bool movesAnEntity = false;
        for (const auto& [p, value] : directions[d]) {
            directionsOfParameter[p].emplace_back(d, value);
            for (std::uint64_t item : (*items)[p]) {
                if (item >= entityCount) continue;
                held[item] = false;
                movesAnEntity = true;
            }
        }
        if (!movesAnEntity) ++idle;
    }
    discountIdleFreedoms(result, idle);
    for (std::size_t e = 0; e < entityCount; ++e) {
        if (held[e]) result.fullyConstrainedEntities.push_back(sketchEntityId(sketch.entities[e]));
    }
    for (const LineEndParameters& line : lineEndParameters(sketch, problem)) {
        std::vector<std::size_t> both = line.start;
        both.insert(both.end(), line.end.begin(), line.end.end());
        result.lineFreedoms.push_back({line.line, sparseParameterFreedom(line.start, directionsOfParameter),
                                       sparseParameterFreedom(line.end, directionsOfParameter),
                                       sparseParameterFreedom(both, directionsOfParameter)});
    }
    return true;
}

}  // namespace morvi::document

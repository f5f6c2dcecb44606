#pragma once

// The sparse Jacobian of a large planar sketch: its structure, derived once
// from which entities and records each equation reads and each parameter
// belongs to; its values by forward differences, one residual evaluation per
// group of structurally independent parameters; and damped Gauss-Newton
// steps by a sparse Cholesky factorisation in minimum-degree order.

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace morvi::document::sketch_solver {

class Problem;

// Maps a parameter vector to its residuals; false when they cannot be built.
using ResidualFunction = std::function<bool(const std::vector<double>&, std::vector<double>&)>;

class SparseJacobian {
public:
    // Builds every structural field from the rows of each parameter.
    SparseJacobian(std::vector<std::vector<std::uint64_t>> columnRows, std::uint64_t rowCount);

    // Fills the values by one-sided differences of step h; false when an
    // evaluation fails or changes the residual count.
    bool evaluate(const ResidualFunction& residuals, const std::vector<double>& x, const std::vector<double>& r,
                  double h);
    // Solves (J^T J + lambda I) step = -J^T r; false when the factorisation or
    // the step is not finite.
    bool solveDampedNormal(const std::vector<double>& r, double lambda, std::vector<double>& step);

    std::vector<std::vector<std::uint64_t>> columnRows;
    std::uint64_t rowCount = 0;
    std::vector<std::vector<std::uint64_t>> colourGroups;
    std::vector<std::vector<double>> columnValues;
    std::vector<std::vector<std::pair<std::uint64_t, std::uint64_t>>> rowEntries;
    std::vector<std::uint64_t> eliminationOrder;
    std::vector<std::uint64_t> eliminationPosition;
    std::vector<std::vector<std::uint64_t>> lowerPattern;
    std::vector<std::vector<std::pair<std::uint64_t, std::uint64_t>>> rowStructure;
    std::vector<double> diagonal;
    std::vector<std::vector<double>> lowerValues;
};

struct ItemRows {
    std::vector<std::vector<std::uint64_t>> rows;  // per item: entities, then relation records
    std::uint64_t residualCount = 0;
};

// Per item, the residual rows that read it; empty when the equations cannot
// be built or their blocks do not end at the residual count.
[[nodiscard]] std::optional<ItemRows> equationRowsByItem(const Problem& problem, const std::vector<double>& x);
// Per parameter, the items its value enters; empty when the lists do not
// match the parameter vector.
[[nodiscard]] std::optional<std::vector<std::vector<std::uint64_t>>> parameterItems(const Problem& problem);
// The structure for the problem at x; empty when it cannot be derived.
[[nodiscard]] std::optional<SparseJacobian> buildSparseJacobian(const Problem& problem, const std::vector<double>& x);

}  // namespace morvi::document::sketch_solver

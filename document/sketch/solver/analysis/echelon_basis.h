#pragma once

// A row echelon basis built one row at a time: each kept row has 1 at its
// pivot and 0 at the pivots of the rows before it. The rank of a Jacobian
// and the freedom counts of points come from it.

#include <cstddef>
#include <vector>

namespace morvi::document::sketch_solver {

struct EchelonBasis {
    std::vector<std::vector<double>> rows;
    std::vector<std::size_t> pivots;  // one parameter index per row
    // Per row, the columns where it is not zero: elimination only visits
    // those (subtracting a multiple of 0 changes nothing).
    std::vector<std::vector<std::size_t>> nonZero;

    [[nodiscard]] std::size_t size() const noexcept { return rows.size(); }
    // Recomputes the non-zero columns of a row after it changed.
    void refreshNonZero(std::size_t row);
};

// Scales the row to a largest entry of 1 (entries that are not numbers
// ignored), eliminates it against every basis row in order, and keeps it,
// scaled to 1 at its first entry above the tolerance, when one is left;
// true when it was kept. The tolerance is relative to the scaled row.
bool appendEchelonRow(std::vector<double> row, EchelonBasis& basis, double tolerance);

// How many of the rows are independent: each passed in order to an empty basis.
[[nodiscard]] std::size_t independentRowCount(const std::vector<std::vector<double>>& rows, double tolerance);

}  // namespace morvi::document::sketch_solver

#include "document/sketch/solver/analysis/echelon_basis.h"

#include <cmath>
#include <utility>

namespace morvi::document::sketch_solver {

void EchelonBasis::refreshNonZero(std::size_t row) {
    std::vector<std::size_t>& columns = nonZero[row];
    columns.clear();
    const std::vector<double>& values = rows[row];
    for (std::size_t c = 0; c < values.size(); ++c) {
        if (values[c] != 0.0) columns.push_back(c);
    }
}

bool appendEchelonRow(std::vector<double> row, EchelonBasis& basis, double tolerance) {
    double largest = 0.0;
    for (double value : row) {
        if (std::fabs(value) > largest) largest = std::fabs(value);
    }
    if (!(largest > tolerance)) return false;
    for (double& value : row) value /= largest;
    for (std::size_t i = 0; i < basis.rows.size(); ++i) {
        const double d = row[basis.pivots[i]];
        if (d == 0.0) continue;
        const std::vector<double>& b = basis.rows[i];
        for (std::size_t c : basis.nonZero[i]) row[c] -= d * b[c];
    }
    std::size_t pivot = row.size();
    for (std::size_t k = 0; k < row.size(); ++k) {
        if (std::fabs(row[k]) > tolerance) {
            pivot = k;
            break;
        }
    }
    if (pivot == row.size()) return false;
    const double lead = row[pivot];
    for (double& value : row) value /= lead;
    basis.rows.push_back(std::move(row));
    basis.pivots.push_back(pivot);
    basis.nonZero.emplace_back();
    basis.refreshNonZero(basis.rows.size() - 1);
    return true;
}

std::size_t independentRowCount(const std::vector<std::vector<double>>& rows, double tolerance) {
    EchelonBasis basis;
    for (const std::vector<double>& row : rows) appendEchelonRow(row, basis, tolerance);
    return basis.size();
}

}  // namespace morvi::document::sketch_solver

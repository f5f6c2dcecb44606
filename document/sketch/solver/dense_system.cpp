#include "document/sketch/solver/dense_system.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace morvi::document::sketch_solver {

namespace {

constexpr double smallestPivot = 1e-20;

}  // namespace

bool solveDenseSystem(std::vector<std::vector<double>> a, std::vector<double> b, std::vector<double>& solution) {
    std::vector<double> flat;
    flat.reserve(b.size() * b.size());
    for (const std::vector<double>& row : a) flat.insert(flat.end(), row.begin(), row.end());
    return solveDenseSystemInPlace(flat, b, solution);
}

bool solveDenseSystemInPlace(std::vector<double>& a, std::vector<double>& b, std::vector<double>& solution) {
    const std::size_t n = b.size();
    auto at = [&](std::size_t row, std::size_t column) -> double& { return a[row * n + column]; };
    for (std::size_t j = 0; j < n; ++j) {
        std::size_t pivot = j;
        for (std::size_t k = j + 1; k < n; ++k) {
            if (std::fabs(at(k, j)) > std::fabs(at(pivot, j))) pivot = k;
        }
        if (!(std::fabs(at(pivot, j)) >= smallestPivot)) return false;
        if (pivot != j) {
            std::swap_ranges(a.begin() + static_cast<std::ptrdiff_t>(j * n),
                             a.begin() + static_cast<std::ptrdiff_t>((j + 1) * n),
                             a.begin() + static_cast<std::ptrdiff_t>(pivot * n));
            std::swap(b[j], b[pivot]);
        }
        for (std::size_t k = j + 1; k < n; ++k) {
            if (at(k, j) == 0.0) continue;  // subtracting nothing changes nothing
            const double c = at(k, j) / at(j, j);
            for (std::size_t l = j; l < n; ++l) at(k, l) -= c * at(j, l);
            b[k] -= c * b[j];
        }
    }
    solution.assign(n, 0.0);
    for (std::size_t i = n; i-- > 0;) {
        double sum = 0.0;
        for (std::size_t l = i + 1; l < n; ++l) sum += at(i, l) * solution[l];
        solution[i] = (b[i] - sum) / at(i, i);
    }
    return true;
}

}  // namespace morvi::document::sketch_solver

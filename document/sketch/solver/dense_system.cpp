#include "document/sketch/solver/dense_system.h"

#include <cmath>
#include <utility>

namespace morvi::document::sketch_solver {

namespace {

constexpr double smallestPivot = 1e-20;

}  // namespace

bool solveDenseSystem(std::vector<std::vector<double>> a, std::vector<double> b, std::vector<double>& solution) {
    const std::size_t n = b.size();
    for (std::size_t j = 0; j < n; ++j) {
        std::size_t pivot = j;
        for (std::size_t k = j + 1; k < n; ++k) {
            if (std::fabs(a[k][j]) > std::fabs(a[pivot][j])) pivot = k;
        }
        if (!(std::fabs(a[pivot][j]) >= smallestPivot)) return false;
        std::swap(a[j], a[pivot]);
        std::swap(b[j], b[pivot]);
        for (std::size_t k = j + 1; k < n; ++k) {
            const double c = a[k][j] / a[j][j];
            if (c == 0.0) continue;
            for (std::size_t l = j; l < n; ++l) a[k][l] -= c * a[j][l];
            b[k] -= c * b[j];
        }
    }
    solution.assign(n, 0.0);
    for (std::size_t i = n; i-- > 0;) {
        double sum = b[i];
        for (std::size_t l = i + 1; l < n; ++l) sum -= a[i][l] * solution[l];
        solution[i] = sum / a[i][i];
    }
    return true;
}

}  // namespace morvi::document::sketch_solver

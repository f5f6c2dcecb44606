#pragma once

#include <vector>

namespace morvi::document::sketch_solver {

// Solves the square system a x = b by Gaussian elimination with partial
// pivoting (the earliest of equal pivots wins), consuming both; false when a
// pivot's magnitude is below 1e-20.
bool solveDenseSystem(std::vector<std::vector<double>> a, std::vector<double> b, std::vector<double>& solution);
// The same on a matrix stored row after row in one vector of n * n entries.
bool solveDenseSystemInPlace(std::vector<double>& a, std::vector<double>& b, std::vector<double>& solution);

}  // namespace morvi::document::sketch_solver

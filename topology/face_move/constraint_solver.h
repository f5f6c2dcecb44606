#pragma once

// Points of a face move are found by stating what they must satisfy as
// scalar constraints and solving for the point near a start guess.

#include <array>
#include <optional>
#include <vector>

#include "topology/face_move/constraint.h"

namespace morvi::topology::face_move {

struct Carried;
struct Surf;

// (x - q) . n; n is used as given.
[[nodiscard]] Constraint onPlane(const geometry::Point3& q, const geometry::Vector3& n);
// The Surf's signed distance, with its normal as gradient.
[[nodiscard]] Constraint onSurface(const Surf& surf);
// Two constraints across the carried curve (along its frame's normal, then
// its binormal), sharing one frame cache that starts at parameter `start`.
[[nodiscard]] std::vector<Constraint> onCarried(const Carried& carried, double start);

// When the Jacobi sweeps of the eigen-decomposition stop.
enum class JacobiStop {
    // The off-diagonal sum is negligible against the diagonal (or zero).
    negligible,
    // The off-diagonal sum is below 1e-300, which rounding rarely reaches:
    // nearly every decomposition then runs all its sweeps. Kept only to
    // compare the two rules.
    belowFloor,
};

struct SymmetricEigen3 {
    // The diagonal after the sweeps, in order (not sorted).
    std::array<double, 3> values{};
    // Column k (entries 3 i + k) is the eigenvector of values[k].
    std::array<double, 9> vectors{};
    int sweeps = 0;
};

// Eigenvalues and eigenvectors of a symmetric 3 x 3 matrix (row-major) by
// cyclic Jacobi rotations, at most 50 sweeps.
[[nodiscard]] SymmetricEigen3 jacobiEigen(std::array<double, 9> matrix, JacobiStop stop = JacobiStop::negligible);

// The point near `start` that satisfies the constraints: at most 80
// minimum-norm Gauss-Newton steps, blind to the directions the constraints
// leave free; empty when a residual stays beyond ten tolerances.
[[nodiscard]] std::optional<geometry::Point3> solvedPoint(const std::vector<Constraint>& constraints,
                                                          const geometry::Point3& start, double tolerance,
                                                          JacobiStop stop = JacobiStop::negligible);

}  // namespace morvi::topology::face_move

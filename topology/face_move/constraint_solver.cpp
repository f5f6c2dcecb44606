#include "topology/face_move/constraint_solver.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "topology/face_move/carried.h"
#include "topology/face_move/surf.h"

namespace morvi::topology::face_move {

namespace {

using geometry::Point3;
using geometry::Vector3;

constexpr int maximumJacobiSweeps = 50;
constexpr int maximumSolverSteps = 80;

double& entry(std::array<double, 9>& m, int row, int column) {
    return m[static_cast<std::size_t>(3 * row + column)];
}

double offDiagonalSum(std::array<double, 9>& a) {
    return std::abs(entry(a, 0, 1)) + std::abs(entry(a, 0, 2)) + std::abs(entry(a, 1, 2));
}

bool sweepsDone(std::array<double, 9>& a, JacobiStop stop) {
    const double off = offDiagonalSum(a);
    if (stop == JacobiStop::belowFloor) return off < 1e-300;
    const double diagonal = std::abs(entry(a, 0, 0)) + std::abs(entry(a, 1, 1)) + std::abs(entry(a, 2, 2));
    return off == 0.0 || off <= 1e-15 * diagonal;
}

// Columns j and k of m turned by (c, s).
void rotateColumns(std::array<double, 9>& m, int j, int k, double c, double s) {
    for (int row = 0; row < 3; ++row) {
        const double mj = entry(m, row, j);
        const double mk = entry(m, row, k);
        entry(m, row, j) = c * mj - s * mk;
        entry(m, row, k) = s * mj + c * mk;
    }
}

void rotateRows(std::array<double, 9>& m, int j, int k, double c, double s) {
    for (int column = 0; column < 3; ++column) {
        const double mj = entry(m, j, column);
        const double mk = entry(m, k, column);
        entry(m, j, column) = c * mj - s * mk;
        entry(m, k, column) = s * mj + c * mk;
    }
}

}  // namespace

Constraint onPlane(const Point3& q, const Vector3& n) {
    return {[q, n](const Point3& x) { return dot(x - q, n); }, [n](const Point3&) { return n; }};
}

Constraint onSurface(const Surf& surf) {
    return {[surf](const Point3& x) { return surf.signedDistance(x); },
            [surf](const Point3& x) { return surf.normal(x); }};
}

std::vector<Constraint> onCarried(const Carried& carried, double start) {
    auto frame = std::make_shared<CarriedFrame>();
    frame->t = start;
    std::vector<Constraint> constraints;
    constraints.push_back(
        {[carried, frame](const Point3& x) {
             const CarriedFrame& f = frameAt(carried, *frame, x);
             return dot(x - f.point, f.normal);
         },
         [carried, frame](const Point3& x) { return frameAt(carried, *frame, x).normal; }});
    constraints.push_back(
        {[carried, frame](const Point3& x) {
             const CarriedFrame& f = frameAt(carried, *frame, x);
             return dot(x - f.point, f.binormal);
         },
         [carried, frame](const Point3& x) { return frameAt(carried, *frame, x).binormal; }});
    return constraints;
}

SymmetricEigen3 jacobiEigen(std::array<double, 9> a, JacobiStop stop) {
    SymmetricEigen3 result;
    std::array<double, 9>& v = result.vectors;
    v = {1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0};
    constexpr int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    while (result.sweeps < maximumJacobiSweeps && !sweepsDone(a, stop)) {
        ++result.sweeps;
        for (const auto& pair : pairs) {
            const int j = pair[0];
            const int k = pair[1];
            const double ajk = entry(a, j, k);
            if (std::abs(ajk) < 1e-300) continue;
            const double theta = (entry(a, k, k) - entry(a, j, j)) / (2.0 * ajk);
            const double t = (theta >= 0.0 ? 1.0 : -1.0) / (std::abs(theta) + std::sqrt(theta * theta + 1.0));
            const double c = 1.0 / std::sqrt(t * t + 1.0);
            const double s = t * c;
            rotateColumns(a, j, k, c, s);
            rotateRows(a, j, k, c, s);
            rotateColumns(v, j, k, c, s);
        }
    }
    result.values = {entry(a, 0, 0), entry(a, 1, 1), entry(a, 2, 2)};
    return result;
}

std::optional<Point3> solvedPoint(const std::vector<Constraint>& constraints, const Point3& start, double tolerance,
                                  JacobiStop stop) {
    Point3 x = start;
    for (int step = 0; step < maximumSolverSteps; ++step) {
        std::array<double, 9> m{};
        std::array<double, 3> b{};
        for (const Constraint& constraint : constraints) {
            const double f = constraint.residual(x);
            const Vector3 g = constraint.gradient(x);
            const double gi[3] = {g.x(), g.y(), g.z()};
            for (int row = 0; row < 3; ++row) {
                b[static_cast<std::size_t>(row)] += f * gi[row];
                for (int column = 0; column < 3; ++column) entry(m, row, column) += gi[row] * gi[column];
            }
        }
        const SymmetricEigen3 eigen = jacobiEigen(m, stop);
        const double cutoff =
            1e-10 * std::max({eigen.values[0], eigen.values[1], eigen.values[2], 1e-300});
        double delta[3] = {0.0, 0.0, 0.0};
        for (int k = 0; k < 3; ++k) {
            const double lambda = eigen.values[static_cast<std::size_t>(k)];
            if (!(lambda > cutoff)) continue;
            const auto column = [&](int row) { return eigen.vectors[static_cast<std::size_t>(3 * row + k)]; };
            const double along = (column(0) * b[0] + column(1) * b[1] + column(2) * b[2]) / lambda;
            for (int row = 0; row < 3; ++row) delta[row] -= column(row) * along;
        }
        const Vector3 step3(delta[0], delta[1], delta[2]);
        x = x + step3;
        if (step3.length() <= (toVector(x).length() + 1.0) * 1e-13) break;
    }
    for (const Constraint& constraint : constraints)
        if (std::abs(constraint.residual(x)) > 10.0 * tolerance) return std::nullopt;
    return x;
}

}  // namespace morvi::topology::face_move

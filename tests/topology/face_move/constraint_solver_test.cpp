// The constrained point solver on planes, spheres and carried edges, and its
// 3 x 3 eigen-decomposition against the reference library's Jacobi method.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <random>
#include <vector>

#include "tests/topology/face_move/surf_fixtures.h"
#include "topology/face_move/carried.h"
#include "topology/face_move/constraint_solver.h"
#include "topology/face_move/surf.h"

#ifdef MORVI_TEST_WITH_OCCT
#include <math_Jacobi.hxx>
#include <math_Matrix.hxx>
#include <math_Vector.hxx>
#endif

namespace morvi::topology::face_move::testing {
namespace {

using geometry::Point3;
using geometry::Vector3;

const Vector3 unitX(1.0, 0.0, 0.0);
const Vector3 unitY(0.0, 1.0, 0.0);
const Vector3 unitZ(0.0, 0.0, 1.0);

struct SolverCase {
    const char* name;
    std::vector<Constraint> constraints;
    Point3 start;
    double tolerance;
    // Empty when the solver must refuse.
    std::optional<Point3> expected;
};

std::vector<SolverCase> solverCases() {
    const Point3 corner(1.0, 2.0, 3.0);
    const Surf sphere = sphereSurfAt(Point3(0.0, 0.0, 0.0), 10.0);
    const Surf tiltedCylinder = cylinderSurfAt(Point3(0.5, -1.0, 2.0), tiltedAxis(), 3.0);
    const Point3 offSphere = Point3(6.0, 0.0, 8.0) + Vector3(0.6, 0.0, 0.8) * 0.001;
    // A point of the tilted cylinder, where a plane across its axis meets it.
    const Point3 cylinderPoint = tiltedCylinder.pointAt(1.0, 2.0);
    return {
        {"three planes", {onPlane(corner, unitX), onPlane(corner, unitY), onPlane(corner, unitZ)},
         Point3(-40.0, 17.0, 9.5), 0.01, corner},
        {"two parallel planes", {onPlane(Point3(0, 0, 0), unitZ), onPlane(Point3(0, 0, 1), unitZ)},
         Point3(3.0, 4.0, 7.0), 0.01, std::nullopt},
        {"one plane", {onPlane(Point3(0, 0, 2), unitZ)}, Point3(3.0, 4.0, 7.0), 0.01, Point3(3.0, 4.0, 2.0)},
        {"no constraint", {}, Point3(3.0, 4.0, 7.0), 0.01, Point3(3.0, 4.0, 7.0)},
        {"near a sphere", {onSurface(sphere)}, offSphere, 0.01, Point3(6.0, 0.0, 8.0)},
        // The sphere of radius 10 with x = 6 and y = 0: z = 8.
        {"sphere and two planes",
         {onSurface(sphere), onPlane(Point3(6, 0, 0), unitX), onPlane(Point3(0, 0, 0), unitY)},
         Point3(5.0, 1.0, 7.0), 0.01, Point3(6.0, 0.0, 8.0)},
        {"cylinder across its axis",
         {onSurface(tiltedCylinder), onPlane(cylinderPoint, tiltedAxis()),
          onPlane(cylinderPoint, cross(tiltedAxis(), tiltedCylinder.normal(cylinderPoint)))},
         cylinderPoint + Vector3(0.3, -0.2, 0.1), 0.01, cylinderPoint},
    };
}

TEST(ConstraintSolver, SolvesTheTableOrRefusesIt) {
    for (const SolverCase& c : solverCases()) {
        const std::optional<Point3> solved = solvedPoint(c.constraints, c.start, c.tolerance);
        ASSERT_EQ(solved.has_value(), c.expected.has_value()) << c.name;
        if (!solved) continue;
        EXPECT_LT((*solved - *c.expected).length(), 1e-12) << c.name;
        for (const Constraint& constraint : c.constraints)
            EXPECT_LE(std::abs(constraint.residual(*solved)), 0.01 * c.tolerance) << c.name;
    }
}

TEST(ConstraintSolver, StoppingTheSweepsEarlyKeepsEverySolvedPoint) {
    for (const SolverCase& c : solverCases()) {
        const std::optional<Point3> mended = solvedPoint(c.constraints, c.start, c.tolerance);
        const std::optional<Point3> exhaustive =
            solvedPoint(c.constraints, c.start, c.tolerance, JacobiStop::belowFloor);
        ASSERT_EQ(mended.has_value(), exhaustive.has_value()) << c.name;
        if (mended) {
            EXPECT_LT((*mended - *exhaustive).length(), 1e-13 * (1.0 + toVector(*mended).length())) << c.name;
        }
    }
}

TEST(ConstraintSolver, ParallelPlanesLeaveTheLeastSquaresPointMidway) {
    // The refusal comes from residuals of one half each, not from a wild step.
    const std::vector<Constraint> planes{onPlane(Point3(0, 0, 0), unitZ), onPlane(Point3(0, 0, 1), unitZ)};
    EXPECT_FALSE(solvedPoint(planes, Point3(3.0, 4.0, 7.0), 0.01));
    const std::optional<Point3> loose = solvedPoint(planes, Point3(3.0, 4.0, 7.0), 0.05);
    ASSERT_TRUE(loose);
    EXPECT_LT((*loose - Point3(3.0, 4.0, 0.5)).length(), 1e-12);
}

// A straight edge along x through (0, 0, 1) on its old face z = 1, carried
// up by 2.
Carried carriedLine() {
    Carried carried;
    carried.reach.point = [](double t) { return Point3(t, 0.0, 1.0); };
    carried.reach.low = -100.0;
    carried.reach.high = 100.0;
    carried.low = 0.0;
    carried.high = 10.0;
    carried.shift = [](const Point3&) { return Vector3(0.0, 0.0, 2.0); };
    carried.side = [](const Point3&) { return Vector3(0.0, 0.0, 1.0); };
    return carried;
}

TEST(ConstraintSolver, CarriedConstraintsHoldAPointOnTheCarriedEdge) {
    std::vector<Constraint> constraints = onCarried(carriedLine(), 5.0);
    ASSERT_EQ(constraints.size(), 2u);
    constraints.push_back(onPlane(Point3(4.0, 0.0, 0.0), unitX));
    const std::optional<Point3> solved = solvedPoint(constraints, Point3(3.0, 0.5, 2.0), 0.01);
    ASSERT_TRUE(solved);
    EXPECT_LT((*solved - Point3(4.0, 0.0, 3.0)).length(), 1e-12);
    // The first residual measures along the old face's normal, the second
    // across it.
    EXPECT_NEAR(constraints[0].residual(Point3(7.0, 0.25, 3.5)), 0.5, 1e-12);
    EXPECT_NEAR(constraints[1].residual(Point3(7.0, 0.25, 3.5)), -0.25, 1e-12);
}

std::array<double, 9> randomSymmetric(std::mt19937_64& random) {
    std::uniform_real_distribution<double> entry(-5.0, 5.0);
    std::array<double, 9> m{};
    for (int i = 0; i < 3; ++i)
        for (int j = i; j < 3; ++j) m[3 * i + j] = m[3 * j + i] = entry(random);
    return m;
}

TEST(JacobiEigen, DecomposesSymmetricMatricesInAFewSweeps) {
    std::mt19937_64 random(64);
    for (int trial = 0; trial < 200; ++trial) {
        const std::array<double, 9> a = randomSymmetric(random);
        const SymmetricEigen3 eigen = jacobiEigen(a);
        EXPECT_LE(eigen.sweeps, 6) << trial;
        // A v = lambda v for every column, and the columns are orthonormal.
        for (int k = 0; k < 3; ++k) {
            for (int i = 0; i < 3; ++i) {
                double av = 0.0;
                for (int j = 0; j < 3; ++j) av += a[3 * i + j] * eigen.vectors[3 * j + k];
                EXPECT_NEAR(av, eigen.values[k] * eigen.vectors[3 * i + k], 1e-12) << trial;
            }
            for (int l = 0; l < 3; ++l) {
                double d = 0.0;
                for (int i = 0; i < 3; ++i) d += eigen.vectors[3 * i + k] * eigen.vectors[3 * i + l];
                EXPECT_NEAR(d, k == l ? 1.0 : 0.0, 1e-14) << trial;
            }
        }
        // The rule it replaces ran every sweep it was allowed.
        EXPECT_GT(jacobiEigen(a, JacobiStop::belowFloor).sweeps, eigen.sweeps) << trial;
    }
}

TEST(JacobiEigen, DiagonalAndZeroMatricesNeedNoSweep) {
    const SymmetricEigen3 diagonal = jacobiEigen({3.0, 0.0, 0.0, 0.0, -1.0, 0.0, 0.0, 0.0, 2.0});
    EXPECT_EQ(diagonal.sweeps, 0);
    EXPECT_EQ(diagonal.values, (std::array<double, 3>{3.0, -1.0, 2.0}));
    EXPECT_EQ(diagonal.vectors, (std::array<double, 9>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
    EXPECT_EQ(jacobiEigen({}).sweeps, 0);
}

#ifdef MORVI_TEST_WITH_OCCT

TEST(JacobiEigen, AgreesWithTheReferenceJacobiMethod) {
    std::mt19937_64 random(7);
    for (int trial = 0; trial < 200; ++trial) {
        const std::array<double, 9> a = randomSymmetric(random);
        math_Matrix reference(1, 3, 1, 3);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) reference(i + 1, j + 1) = a[3 * i + j];
        math_Jacobi jacobi(reference);
        ASSERT_TRUE(jacobi.IsDone());
        const SymmetricEigen3 eigen = jacobiEigen(a);
        const double scale = std::max({std::abs(eigen.values[0]), std::abs(eigen.values[1]),
                                       std::abs(eigen.values[2])});
        // Match each of ours to the reference value nearest it.
        for (int k = 0; k < 3; ++k) {
            int match = 1;
            for (int r = 2; r <= 3; ++r)
                if (std::abs(jacobi.Value(r) - eigen.values[k]) < std::abs(jacobi.Value(match) - eigen.values[k]))
                    match = r;
            EXPECT_NEAR(eigen.values[k], jacobi.Value(match), 1e-12 * scale) << trial;
            math_Vector v(1, 3);
            jacobi.Vector(match, v);
            double along = 0.0;
            for (int i = 0; i < 3; ++i) along += v(i + 1) * eigen.vectors[3 * i + k];
            // Equal up to sign.
            EXPECT_NEAR(std::abs(along), 1.0, 1e-9) << trial;
        }
    }
}

#endif

}  // namespace
}  // namespace morvi::topology::face_move::testing

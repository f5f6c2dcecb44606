// The sparse structure against the dense computation of the same steps.

#include "document/sketch/solver/sparse_jacobian.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "document/sketch/solver/dense_system.h"
#include "document/sketch/solver/sketch_equations.h"
#include "document/sketch/solver/sketch_problem.h"
#include "tests/document/sketch/solver/sketch_builder.h"

namespace morvi::document {
namespace {

using namespace testing;
using sketch_solver::SparseJacobian;
using Index = std::uint64_t;
using Kind = SketchConstraintKind;

TEST(SparseJacobian, ColoursOrderAndPatternFollowTheSharedRows) {
    // Parameters 0-1 share row 0, 1-2 row 1; 3 is read by nothing.
    SparseJacobian jacobian({{0}, {0, 1, 1}, {1}, {}}, 2);
    EXPECT_EQ(jacobian.columnRows[1], (std::vector<Index>{0, 1}));
    EXPECT_EQ(jacobian.colourGroups, (std::vector<std::vector<Index>>{{0, 2, 3}, {1}}));
    // Degrees 1, 2, 1, 0: the lonely parameter first, then the lowest index;
    // eliminating 0 leaves 1 with degree 1, tied with 2 and taken first.
    EXPECT_EQ(jacobian.eliminationOrder, (std::vector<Index>{3, 0, 1, 2}));
    EXPECT_EQ(jacobian.lowerPattern[1], (std::vector<Index>{2}));
    EXPECT_TRUE(jacobian.lowerPattern[0].empty());

    // Its damped step is what the dense normal equations give.
    const std::vector<double> r = {0.5, -2.0};
    const std::vector<std::vector<double>> values = {{2.0}, {1.0, -3.0}, {4.0}, {}};
    jacobian.columnValues = values;
    std::vector<double> step;
    ASSERT_TRUE(jacobian.solveDampedNormal(r, 0.1, step));
    // J = [[2, 1, 0, 0], [0, -3, 4, 0]]
    const std::vector<std::vector<double>> a = {
        {4.1, 2, 0, 0}, {2, 1 + 9 + 0.1, -12, 0}, {0, -12, 16.1, 0}, {0, 0, 0, 0.1}};
    const std::vector<double> b = {-1.0, -(0.5 * 1 + 6.0), 8.0, 0.0};
    std::vector<double> expected;
    ASSERT_TRUE(sketch_solver::solveDenseSystem(a, b, expected));
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(step[i], expected[i], 1e-12);
}

TEST(SparseJacobian, ARefusedFactorisationOrStructureIsReported) {
    SparseJacobian jacobian({{0}}, 1);
    jacobian.columnValues = {{std::nan("")}};
    std::vector<double> step;
    EXPECT_FALSE(jacobian.solveDampedNormal({1.0}, 1e-7, step));
    EXPECT_FALSE(jacobian.solveDampedNormal({1.0, 2.0}, 1e-7, step));

    std::vector<double> solution;
    EXPECT_TRUE(sketch_solver::solveDenseSystem({{1e-20}}, {1.0}, solution));
    EXPECT_FALSE(sketch_solver::solveDenseSystem({{0.99e-20}}, {1.0}, solution));
    EXPECT_TRUE(sketch_solver::solveDenseSystem({}, {}, solution));
    EXPECT_TRUE(solution.empty());
}

// A sketch of rectangles and tangent arcs: the structure's Jacobian equals
// the dense forward differences, column by column.
TEST(SparseJacobian, GroupedDifferencesEqualOneColumnAtATime) {
    SketchBuilder b;
    for (int i = 0; i < 3; ++i) {
        const double u = 10.0 * i;
        const auto sides = b.polygon({{u, 0}, {u + 4, 0.3}, {u + 4.2, 3}, {u, 2.8}});
        b.relate(Kind::horizontal, {whole(sides[0])});
        b.dimension({whole(sides[1])}, 3);
        const SketchEntityId arc = b.arc({u + 2, 6}, 1.5, 0.2, 2);
        b.relate(Kind::coincident, {startOf(sides[2]), whole(arc)}, 1.0);
    }
    const sketch_solver::Problem problem(b.sketch);
    const std::vector<double> x = problem.initialParameters();
    std::vector<double> r;
    ASSERT_TRUE(sketch_solver::buildSketchEquations(problem, x, r));
    std::optional<SparseJacobian> jacobian = sketch_solver::buildSparseJacobian(problem, x);
    ASSERT_TRUE(jacobian.has_value());
    ASSERT_EQ(jacobian->rowCount, r.size());
    EXPECT_LT(jacobian->colourGroups.size(), x.size() / 2);
    const sketch_solver::ResidualFunction residuals = [&](const std::vector<double>& at, std::vector<double>& out) {
        return sketch_solver::buildSketchEquations(problem, at, out);
    };
    ASSERT_TRUE(jacobian->evaluate(residuals, x, r, 1e-6));
    for (std::size_t p = 0; p < x.size(); ++p) {
        std::vector<double> shifted = x;
        shifted[p] += 1e-6;
        std::vector<double> column;
        ASSERT_TRUE(sketch_solver::buildSketchEquations(problem, shifted, column));
        std::vector<double> sparse(r.size(), 0.0);
        for (std::size_t k = 0; k < jacobian->columnRows[p].size(); ++k)
            sparse[jacobian->columnRows[p][k]] = jacobian->columnValues[p][k];
        for (std::size_t row = 0; row < r.size(); ++row)
            EXPECT_NEAR(sparse[row], (column[row] - r[row]) / 1e-6, 1e-6) << "parameter " << p << " row " << row;
    }
}

}  // namespace
}  // namespace morvi::document

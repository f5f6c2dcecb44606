// The solve through its public entries: outcomes and error codes, the dense
// and sparse paths, stability of what no equation touches, drags and
// dimension continuation.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "document/sketch/sketch_entity.h"
#include "document/sketch/solver/sketch_continuation.h"
#include "document/sketch/solver/sketch_problem.h"
#include "document/sketch/solver/sketch_solve.h"
#include "tests/document/sketch/solver/sketch_builder.h"

namespace morvi::document {
namespace {

using namespace testing;
using Kind = SketchConstraintKind;
using geometry::ParameterPoint2;
using std::numbers::pi;

struct Outcome {
    bool solved;
    std::string error;
};

Outcome solveCopy(SketchFeature& sketch) {
    Outcome outcome{false, "untouched"};
    const SketchFeature before = sketch;
    outcome.solved = solve(sketch, std::nullopt, &outcome.error);
    if (!outcome.solved) {
        EXPECT_EQ(sketch, before) << "a failed solve changed the sketch";
    }
    return outcome;
}

// The corner l0.start is fixed; l0 and l1 are the first two sides.
SketchBuilder rectangleSketch(double width, double height) {
    SketchBuilder b;
    const auto sides = b.polygon({{0, 0}, {width + 0.3, 0.2}, {width, height + 0.4}, {-0.1, height}});
    b.relate(Kind::horizontal, {whole(sides[0])});
    b.relate(Kind::vertical, {whole(sides[1])});
    b.relate(Kind::horizontal, {whole(sides[2])});
    b.relate(Kind::vertical, {whole(sides[3])});
    b.fix(startOf(sides[0]));
    return b;
}

// A line of the given length from a fixed start, at a driven angle from a
// fixed whole line of length 10 along +u that may slide along itself.
SketchBuilder swingingArm(double angleDegrees, std::size_t& angleDimension) {
    SketchBuilder b;
    const SketchEntityId base = b.line({0, 0}, {10, 0});
    const double a = angleDegrees * pi / 180;
    const SketchEntityId arm = b.line({0, 0}, {10 * std::cos(a), 10 * std::sin(a)});
    b.join({base, 1}, {arm, 1});
    b.fix(whole(base));
    b.dimension({whole(arm)}, 10);
    b.dimension({whole(base), whole(arm)}, angleDegrees, "angle", {5, 0.5});
    angleDimension = b.sketch.dimensions.size() - 1;
    return b;
}

TEST(Solve, EachFailureHasItsCodeAndLeavesTheSketchAsItWas) {
    {
        SCOPED_TRACE("a relation kind without planar equations");
        SketchBuilder b;
        const SketchEntityId a = b.line({0, 0}, {1, 0});
        const SketchEntityId c = b.line({0, 1}, {1, 1});
        b.relate(Kind::join, {endOf(a), startOf(c)});
        EXPECT_EQ(solveCopy(b.sketch).error, "invalid_constraint_geometry");
    }
    {
        SCOPED_TRACE("an entity that is no geometry, nothing to solve");
        SketchBuilder b;
        b.line({2, 2}, {2, 2});
        EXPECT_EQ(solveCopy(b.sketch).error, "invalid_constraint_geometry");
    }
    {
        SCOPED_TRACE("a line horizontal and vertical at once");
        SketchBuilder b;
        const SketchEntityId a = b.line({0, 0}, {3, 1});
        b.relate(Kind::horizontal, {whole(a)});
        b.relate(Kind::vertical, {whole(a)});
        EXPECT_EQ(solveCopy(b.sketch).error, "conflicting_constraints");
    }
    {
        // Moving the tiny line's start by the difference step lands it on
        // its end, so the derivative column cannot be evaluated.
        SCOPED_TRACE("a difference column that cannot be evaluated");
        SketchBuilder b;
        const SketchEntityId tiny = b.line({0, 0}, {1e-6, 0});
        const SketchEntityId tilted = b.line({0, 0.5}, {1, 0.6});
        b.relate(Kind::horizontal, {whole(tiny)});
        b.relate(Kind::horizontal, {whole(tilted)});
        EXPECT_EQ(solveCopy(b.sketch).error, "invalid_constraint_derivative");
    }
    {
        // The base may slide along itself and collapses while the arm
        // swings; its vanishing length swamps the damping.
        SCOPED_TRACE("a normal matrix that loses its damping");
        SketchBuilder b;
        const SketchEntityId base = b.line({0, 0}, {10, 0});
        const SketchEntityId arm = b.line({0, 0}, {100 * std::cos(pi / 18), 100 * std::sin(pi / 18)});
        b.join({base, 1}, {arm, 1});
        b.fix(whole(base));
        b.dimension({whole(base), whole(arm)}, 50, "angle", {5, 0.5});
        EXPECT_EQ(solveCopy(b.sketch).error, "constraint_solver_singular");
    }
    {
        SCOPED_TRACE("too many parameters");
        SketchBuilder b;
        for (int i = 0; i < 2049; ++i) b.point({static_cast<double>(i), 0});
        const SketchEntityId last = sketchEntityId(b.sketch.entities.back());
        b.relate(Kind::horizontal, {startOf(sketchEntityId(b.sketch.entities.front())), startOf(last)});
        EXPECT_EQ(solveCopy(b.sketch).error,
                  "constraint_solver_limit: the sketch has 4098 parameters, 1 equations and 1 relations; the solver "
                  "takes at most 4096, 6144 and 2048. Split the outline across sketches or features, or repeat a "
                  "feature rather than sketch geometry");
    }
}

TEST(Solve, SatisfiedOrEmptySketchesComeBackAsTheyWere) {
    SketchBuilder b = rectangleSketch(4, 3);
    b.circle({9, 9}, 2);
    b.dimension({whole(sketchEntityId(b.sketch.entities[0]))}, 4);
    ASSERT_TRUE(solve(b.sketch));
    const SketchFeature solved = b.sketch;
    ASSERT_TRUE(solve(b.sketch));
    EXPECT_EQ(b.sketch, solved);

    SketchBuilder free;
    free.polygon({{0, 0}, {1, 0}, {0, 1}});
    free.sketch.dimensions.push_back(b.sketch.dimensions.front());
    free.sketch.dimensions.back().driving = 0;
    const SketchFeature before = free.sketch;
    EXPECT_TRUE(solve(free.sketch));
    EXPECT_EQ(free.sketch, before);
}

// Rectangles side by side, each with its own fixed corner and two sizes.
SketchFeature rectangleRow(int count) {
    SketchBuilder b;
    for (int i = 0; i < count; ++i) {
        const double u = 12.0 * (i % 8);
        const double v = 10.0 * (i / 8);
        const auto sides = b.polygon({{u, v}, {u + 6.2, v + 0.3}, {u + 6.0, v + 4.4}, {u - 0.2, v + 4.1}});
        b.relate(Kind::horizontal, {whole(sides[0])});
        b.relate(Kind::vertical, {whole(sides[1])});
        b.relate(Kind::horizontal, {whole(sides[2])});
        b.relate(Kind::vertical, {whole(sides[3])});
        b.fix(startOf(sides[0]));
        b.dimension({whole(sides[0])}, 5.0 + 0.01 * i);
        b.dimension({whole(sides[1])}, 3.0 + 0.02 * i);
    }
    return b.sketch;
}

TEST(Solve, DenseAndSparseStepsAgreeOnTheSameRectangles) {
    for (int count : {64, 65}) {
        SCOPED_TRACE(count);
        SketchFeature dense = rectangleRow(count);
        SketchFeature sparse = dense;
        std::string error;
        ASSERT_TRUE(sketch_solver::solveWith(sketch_solver::LinearAlgebra::dense, dense, std::nullopt, &error, false,
                                             std::nullopt, std::nullopt))
            << error;
        ASSERT_TRUE(sketch_solver::solveWith(sketch_solver::LinearAlgebra::sparse, sparse, std::nullopt, &error, false,
                                             std::nullopt, std::nullopt))
            << error;
        ASSERT_EQ(dense.entities.size(), sparse.entities.size());
        for (std::size_t i = 0; i < dense.entities.size(); ++i) {
            const auto& a = std::get<SketchLineEntity>(dense.entities[i]);
            const auto& c = std::get<SketchLineEntity>(sparse.entities[i]);
            EXPECT_NEAR(a.start.u, c.start.u, 1e-12);
            EXPECT_NEAR(a.start.v, c.start.v, 1e-12);
            EXPECT_NEAR(a.end.u, c.end.u, 1e-12);
            EXPECT_NEAR(a.end.v, c.end.v, 1e-12);
        }
        const auto& last = std::get<SketchLineEntity>(sparse.entities[4 * (count - 1)]);
        EXPECT_NEAR(last.end.u - last.start.u, 5.0 + 0.01 * (count - 1), 1e-9);
    }
}

TEST(Solve, EntitiesNoEquationReadsStayPutOverManySolves) {
    SketchBuilder b = rectangleSketch(4, 3);
    const EntityId width = b.dimension({whole(sketchEntityId(b.sketch.entities[0]))}, 4);
    (void)width;
    b.circle({20, 3}, 2.5);
    b.arc({-7, 1}, 1.5, 0.4, 2.0);
    b.point({13, -4});
    b.spline({{-3, 8}, {0, 11}, {4, 9}, {6, 12}}, 3);
    const SketchEntityId loose = b.line({30, 1}, {25, 7});
    const SketchEntityId tied = b.line({25, 7}, {33, 14});
    b.join({loose, 2}, {tied, 1});  // joined, but related to nothing
    const std::size_t firstFree = 4;
    const std::vector<SketchEntity> free(b.sketch.entities.begin() + firstFree, b.sketch.entities.end());
    const double scale = sketch_solver::Problem(b.sketch).scale;
    for (int i = 0; i < 100; ++i) {
        b.sketch.dimensions.front().value = 4.0 + 0.5 * (i % 3);
        ASSERT_TRUE(solve(b.sketch)) << i;
    }
    for (std::size_t k = 0; k < free.size(); ++k) {
        const SketchEntity& now = b.sketch.entities[firstFree + k];
        const SketchParameterRange range = sketchEntityDomain(now);
        for (double t : {0.0, 0.5, 1.0}) {
            const double at = range.start + t * (range.end - range.start);
            const ParameterPoint2 p = sketchEntityPoint(now, at);
            const ParameterPoint2 q = sketchEntityPoint(free[k], at);
            EXPECT_LE(std::hypot(p.u - q.u, p.v - q.v), 1e-12 * scale) << "entity " << k;
        }
    }
}

TEST(Solve, ASoftDragFollowsAsFarAsTheSketchAllowsThenSolvesExactly) {
    SketchBuilder b = rectangleSketch(4, 3);
    const SketchEntityId bottom = sketchEntityId(b.sketch.entities[0]);
    const SketchEntityId right = sketchEntityId(b.sketch.entities[1]);
    b.dimension({whole(bottom)}, 4);
    ASSERT_TRUE(solve(b.sketch));

    // The far corner can follow in height only: the width is held.
    SketchFeature dragged = b.sketch;
    std::string error;
    ASSERT_TRUE(solveSketch(dragged, sketch_solver::EndpointTarget{{right, 2}, {9, 8}}, &error, true)) << error;
    EXPECT_TRUE(sketchConstraintsSatisfied(dragged));
    EXPECT_NEAR(lineOf(dragged, right).end.u, 4.0, 1e-12);
    EXPECT_NEAR(lineOf(dragged, right).end.v, 8.0, 1e-6);

    // Held exactly, the same unreachable target conflicts.
    SketchFeature exact = b.sketch;
    EXPECT_FALSE(solve(exact, sketch_solver::EndpointTarget{{right, 2}, {9, 8}}, &error, false));
    EXPECT_EQ(error, "conflicting_constraints");
    EXPECT_EQ(exact, b.sketch);
}

TEST(Solve, ADraggedControlEndsExactlyAtItsTargetOrNowhere) {
    SketchBuilder b = rectangleSketch(4, 3);
    const SketchEntityId right = sketchEntityId(b.sketch.entities[1]);
    ASSERT_TRUE(solve(b.sketch));
    const ParameterPoint2 target(7.25, 5.5);
    std::string error;
    ASSERT_TRUE(dragSketchControl(b.sketch, endOf(right), target, &error)) << error;
    EXPECT_EQ(lineOf(b.sketch, right).end, target);
    EXPECT_TRUE(sketchConstraintsSatisfied(b.sketch));
    EXPECT_EQ(lineOf(b.sketch, sketchEntityId(b.sketch.entities[2])).start, target);

    // The fixed corner cannot go anywhere else.
    const SketchFeature before = b.sketch;
    EXPECT_FALSE(dragSketchControl(b.sketch, startOf(sketchEntityId(b.sketch.entities[0])), {1, 1}, &error));
    EXPECT_EQ(error, "conflicting_constraints");
    EXPECT_EQ(b.sketch, before);
    EXPECT_FALSE(dragSpatialSketchControl(b.sketch, endOf(right), geometry::Point3(1, 2, 3), &error));
}

// The result of stepping is the result of solving at the stated values in
// turn, bit for bit.
TEST(Solve, AChangedDimensionThatFailsAtOnceIsReachedInEqualSteps) {
    std::size_t angle = 0;
    SketchBuilder b = swingingArm(10, angle);
    ASSERT_TRUE(solve(b.sketch));
    b.sketch.dimensions[angle].value = 170;

    SketchFeature direct = b.sketch;
    std::string error;
    ASSERT_FALSE(solve(direct, std::nullopt, &error)) << "the jump must fail for stepping to be tried";

    SketchFeature manual = b.sketch;
    for (double value : {50.0, 90.0, 130.0, 170.0}) {
        manual.dimensions[angle].value = value;
        ASSERT_TRUE(solve(manual)) << value;
    }
    SketchFeature stepped = b.sketch;
    error = "stale";
    ASSERT_TRUE(solveSketch(stepped, std::nullopt, &error));
    EXPECT_EQ(error, "");
    EXPECT_EQ(stepped, manual);
}

TEST(Solve, ADimensionWithinABillionthOfItsValueIsNotStepped) {
    SketchBuilder b;
    const SketchEntityId a = b.line({0, 0}, {3, 1});
    b.relate(Kind::horizontal, {whole(a)});
    b.relate(Kind::vertical, {whole(a)});
    b.dimension({whole(a)}, std::hypot(3.0, 1.0) + 1e-10);
    const SketchFeature before = b.sketch;
    std::string error;
    EXPECT_FALSE(solveSketch(b.sketch, std::nullopt, &error));
    EXPECT_EQ(error, "conflicting_constraints");
    EXPECT_EQ(b.sketch, before);
}

}  // namespace
}  // namespace morvi::document

#include "document/sketch/spatial/spatial_variables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>

#include "document/sketch/solver/sketch_problem.h"
#include "tests/document/sketch/conversion/conversion_fixtures.h"
#include "tests/document/sketch/spatial/spatial_sketch_fixture.h"

namespace morvi::document {
namespace {

using namespace testing;
using geometry::Point3;
using geometry::Vector3;
using Part = SketchReferencePart;

SketchConstraint coincidence(std::uint64_t id, SketchSelectionReference held, SketchSelectionReference on, double t) {
    SketchConstraint relation;
    relation.id = SketchConstraintId(5, id);
    relation.kind = SketchConstraintKind::coincident;
    relation.members = {held, on};
    relation.parameter = t;
    return relation;
}

// Every entity kind, an equation-driven spline among them, and both kinds
// of coincidence.
SpatialSketch everyKind() {
    SpatialSketch s;
    const SketchEntityId line = s.line({0.1, 0.2, 0.3}, {1.7, -2.9, 3.3});
    s.circle(leaningFrame(), 2.5);
    const SketchEntityId point = s.point({4, 5, 6});
    s.arc(leaningFrame(), 1.5, 0.3, -2.0);
    s.add({SketchEllipseEntity{{}, {0.5, -0.25}, {0.6, 0.8}, 3, 1, false, 0.2, 2.2}, leaningFrame(), {}, {}});
    s.spline(leaningFrame(), {{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 0}}, {0, 0.5, -0.25, 0, 0.125});
    s.spline(leaningFrame(), {{0, 0}, {1, 1}, {2, 0}}, {});
    s.spline(leaningFrame(), {{0, 0}, {1, 1}, {2, 0}, {3, 1}}, {}, true);
    s.sketch.constraints.emplace_back(coincidence(1, member(point, Part::start), member(line), 0.4));
    s.sketch.constraints.emplace_back(coincidence(2, member(point, Part::start), member(line, Part::end), 0.0));
    s.sketch.constraints.emplace_back(coincidence(3, member(point), coordinate(coordinateAxis1Kind), 2.5));
    return s;
}

TEST(SpatialVariables, CollectThenApplyIsBitIdenticalForEveryKind) {
    const SpatialSketch s = everyKind();
    std::vector<std::size_t> starts;
    const std::vector<double> x = collectSpatialVariables(s.sketch, &starts);
    // line 6, circle 6, point 3, arc 8, ellipse 8, splines 15 and 9, driven 0,
    // then the two held parameters.
    EXPECT_EQ(starts, (std::vector<std::size_t>{0, 6, 12, 15, 23, 31, 46, 55}));
    ASSERT_EQ(x.size(), 57u);
    EXPECT_EQ(x[55], 0.4);
    EXPECT_EQ(x[56], 2.5);
    EXPECT_EQ(applySpatialVariables(s.sketch, x), s.sketch);
}

// The solver and the analysis evaluate one problem many times over, into
// one sketch restored each time: nothing of an earlier evaluation may stay.
TEST(SpatialVariables, RepeatedEvaluationsCarryNothingOver) {
    const SpatialSketch s = everyKind();
    const sketch_solver::Problem problem(s.sketch);
    const std::vector<double> x = problem.initialParameters();
    std::vector<double> moved = x;
    for (double& value : moved) value += 0.01;
    EXPECT_EQ(problem.evaluatedAt(moved), applySpatialVariables(s.sketch, moved));
    EXPECT_EQ(problem.evaluatedAt(x), s.sketch);
    std::vector<double> tooShort = x;
    tooShort.pop_back();
    EXPECT_THROW((void)problem.evaluatedAt(tooShort), std::out_of_range);
    for (std::size_t j = 0; j < x.size(); j += 5) {
        std::vector<double> one = x;
        one[j] -= 0.02;
        EXPECT_EQ(problem.evaluatedAt(one), applySpatialVariables(s.sketch, one)) << j;
    }
    EXPECT_EQ(problem.evaluatedAt(x), s.sketch);
}

TEST(SpatialVariables, WrittenValuesReadBack) {
    const SpatialSketch s = everyKind();
    std::vector<double> x = collectSpatialVariables(s.sketch);
    // Move every coordinate, radius, angle and parameter a little (tilts
    // stay 0: they read back as 0 by definition).
    std::vector<double> moved = x;
    const std::vector<std::size_t> tilts{9, 10, 18, 19, 26, 27};
    for (std::size_t i = 0; i < moved.size(); ++i) {
        if (std::find(tilts.begin(), tilts.end(), i) == tilts.end()) moved[i] += 1e-3 * static_cast<double>(i % 7 + 1);
    }
    const std::vector<double> back = collectSpatialVariables(applySpatialVariables(s.sketch, moved));
    ASSERT_EQ(back.size(), moved.size());
    for (std::size_t i = 0; i < moved.size(); ++i) EXPECT_NEAR(back[i], moved[i], 1e-12) << i;
}

TEST(SpatialVariables, TiltTurnsAPlaneAboutItsOwnAxes) {
    SpatialSketch s;
    const SketchEntityId circle = s.circle(leaningFrame(), 2.5);
    std::vector<double> x = collectSpatialVariables(s.sketch);
    x[3] = 0.1;  // about the frame's x direction
    const SpatialEntityCurve tilted =
        placedSpatialEntity(applySpatialVariables(s.sketch, x), *applySpatialVariables(s.sketch, x).findEntity(circle));
    const Vector3 z = leaningFrame().axis().vector();
    const Vector3 y = leaningFrame().yDirection().vector();
    const Vector3 expected = z * std::cos(0.1) - y * std::sin(0.1);  // z turned about x by 0.1
    EXPECT_NEAR((tilted.frame.axis().vector() - expected).length(), 0.0, 1e-15);
    EXPECT_NEAR(geometry::dot(tilted.frame.xDirection().vector(), leaningFrame().xDirection().vector()), 1.0, 1e-15);
    expectNear(spatialEntityCentre(tilted), leaningFrame().origin());
    EXPECT_EQ(spatialEntityRadius(tilted), 2.5);
}

TEST(SpatialVariables, CountsAndParameters) {
    SpatialSketch s = everyKind();
    std::vector<double> x = collectSpatialVariables(s.sketch);
    x.push_back(0.0);
    try {
        (void)applySpatialVariables(s.sketch, x);
        ADD_FAILURE();
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "spatial_parameter_count");
    }
    x.resize(x.size() - 2);
    EXPECT_THROW((void)applySpatialVariables(s.sketch, x), std::out_of_range);

    // The equation-driven spline adds nothing and keeps its shape under a
    // change of everything else.
    x = collectSpatialVariables(s.sketch);
    for (double& value : x) value += 0.01;
    const SketchFeature moved = applySpatialVariables(s.sketch, x);
    EXPECT_EQ(moved.entities.back(), s.sketch.entities.back());
    EXPECT_EQ(moved.spatialPlacements.back(), s.sketch.spatialPlacements.back());

    for (const auto& [index, text] : {std::pair<std::size_t, const char*>{6, "Geometry coordinates must be finite"},
                                      {21, "Parameter-space point must be finite"}}) {
        std::vector<double> broken = collectSpatialVariables(s.sketch);
        broken[index] = std::nan("");
        try {
            (void)applySpatialVariables(s.sketch, broken);
            ADD_FAILURE() << index;
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ(error.what(), text);
        }
    }
}

TEST(SpatialVariables, RotationVectors) {
    const Vector3 v(1, 2, 3);
    EXPECT_EQ(rotateByVector(v, {0, 0, 1e-16}), v);
    const Vector3 quarter = rotateByVector(v, {0, 0, std::numbers::pi / 2});
    EXPECT_NEAR(quarter.x(), -2, 1e-15);
    EXPECT_NEAR(quarter.y(), 1, 1e-15);
    EXPECT_NEAR(quarter.z(), 3, 1e-15);
}

}  // namespace
}  // namespace morvi::document

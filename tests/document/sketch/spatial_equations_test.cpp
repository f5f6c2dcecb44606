#include "document/sketch/spatial_equations.h"

#include <gtest/gtest.h>

#include <cmath>

#include "document/sketch/sketch_feature.h"
#include "document/sketch/solver/sketch_continuation.h"
#include "document/sketch/solver/sketch_solve.h"
#include "tests/document/sketch/solver/sketch_builder.h"

namespace morvi::document {
namespace {

using namespace testing;
using geometry::Point3;

double distance(const Point3& a, const Point3& b) { return (a - b).length(); }

// A 3-D sketch of lines through model-space points, each with its own frame.
class SpatialSketch {
public:
    SpatialSketch() { builder.sketch.sketchKind = SketchKind::spatial; }

    SketchEntityId line(const Point3& start, const Point3& end) {
        const double length = distance(start, end);
        const SketchEntityId id = builder.line({0, 0}, {length, 0});
        const geometry::Vector3 along = (end - start) / length;
        const geometry::Vector3 up =
            std::fabs(along.z()) < 0.9 ? geometry::Vector3(0, 0, 1) : geometry::Vector3(1, 0, 0);
        builder.sketch.spatialPlacements.push_back(
            {id,
             geometry::AxisPlacement3(start, geometry::Direction3(up - along * geometry::dot(up, along)),
                                      geometry::Direction3(along)),
             {},
             {start, end}});
        return id;
    }

    Point3 end(SketchEntityId id, std::uint8_t which) const {
        return *spatialEndpointPosition(builder.sketch, SketchEndpointReference{id, which});
    }

    SketchBuilder builder;
};

TEST(SpatialEquations, LinesMeetAndKeepTheirLengthInSpace) {
    SpatialSketch s;
    const SketchEntityId first = s.line(Point3(0, 0, 0), Point3(3, 1, 2));
    const SketchEntityId second = s.line(Point3(3.5, 1.2, 2.5), Point3(6, 6, 6));
    s.builder.fix(startOf(second));
    s.builder.fix(endOf(second));
    s.builder.fix(startOf(first));
    s.builder.relate(SketchConstraintKind::coincident, {endOf(first), startOf(second)});
    s.builder.dimension({whole(first)}, distance(Point3(0, 0, 0), Point3(3.5, 1.2, 2.5)), "linear");
    const std::vector<double> before = spatialInitialParameters(s.builder.sketch, nullptr);
    EXPECT_EQ(before.size(), 12U);
    std::string error;
    ASSERT_TRUE(solve(s.builder.sketch, std::nullopt, &error)) << error;
    EXPECT_LT(distance(s.end(first, 2), Point3(3.5, 1.2, 2.5)), 1e-9);
    EXPECT_LT(distance(s.end(first, 1), Point3(0, 0, 0)), 1e-9);
    EXPECT_TRUE(sketchConstraintsSatisfied(s.builder.sketch));
    // The second line held still, bit for bit.
    EXPECT_EQ(s.end(second, 2), Point3(6, 6, 6));
}

TEST(SpatialEquations, APointDraggedInSpaceEndsAtItsTarget) {
    SpatialSketch s;
    const SketchEntityId arm = s.line(Point3(1, 1, 1), Point3(2, 2, 2));
    s.builder.fix(startOf(arm));
    const Point3 target(4, -1, 3);
    std::string error;
    ASSERT_TRUE(dragSpatialSketchControl(s.builder.sketch, endOf(arm), target, &error)) << error;
    EXPECT_EQ(s.end(arm, 2), target);
    EXPECT_LT(distance(s.end(arm, 1), Point3(1, 1, 1)), 1e-12);

    const SketchFeature before = s.builder.sketch;
    EXPECT_FALSE(dragSpatialSketchControl(s.builder.sketch, startOf(arm), target, &error));
    EXPECT_EQ(s.builder.sketch, before);
    // Planar targets have no meaning in a 3-D sketch.
    EXPECT_FALSE(solve(s.builder.sketch, sketch_solver::EndpointTarget{{arm, 2}, {0, 0}}, &error));
    EXPECT_EQ(error, "invalid_constraint_geometry");
}

TEST(SpatialEquations, ParallelLinesHoldAndAWrongUnknownCountIsRefused) {
    SpatialSketch s;
    const SketchEntityId a = s.line(Point3(0, 0, 0), Point3(1, 0, 0));
    const SketchEntityId b = s.line(Point3(0, 1, 0), Point3(1, 1, 0));
    s.builder.relate(SketchConstraintKind::parallel, {whole(a), whole(b)});
    std::vector<double> residuals;
    std::vector<sketch_solver::SpatialEquationGroup> groups;
    ASSERT_TRUE(buildSpatialEquations(s.builder.sketch, 1.0, residuals, &groups));
    ASSERT_EQ(groups.size(), 1U);
    for (std::size_t i = groups[0].firstEquation; i < groups[0].endEquation; ++i) EXPECT_NEAR(residuals[i], 0.0, 1e-15);
    EXPECT_THROW((void)spatialSketchAt(s.builder.sketch, {1, 2, 3}), std::out_of_range);
    std::vector<double> tooMany = spatialInitialParameters(s.builder.sketch, nullptr);
    tooMany.push_back(0.0);
    EXPECT_THROW((void)spatialSketchAt(s.builder.sketch, tooMany), std::invalid_argument);
}

}  // namespace
}  // namespace morvi::document

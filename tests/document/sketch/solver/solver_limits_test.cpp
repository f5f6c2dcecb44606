#include "document/sketch/solver/solver_limits.h"

#include <gtest/gtest.h>

#include <string>

#include "document/sketch/sketch_feature.h"
#include "tests/document/sketch/solver/sketch_builder.h"

namespace morvi::document {
namespace {

using namespace testing;
using Kind = SketchConstraintKind;

// Points in a row (two parameters each) with a horizontal relation between
// neighbours (one equation each), plus an optional circle (three parameters).
SketchFeature row(int points, int relations, bool circle = false) {
    SketchBuilder b;
    for (int i = 0; i < points; ++i) b.point({static_cast<double>(i), 0});
    for (int i = 0; i < relations; ++i)
        b.relate(Kind::horizontal, {startOf(sketchEntityId(b.sketch.entities[i % points])),
                                    startOf(sketchEntityId(b.sketch.entities[(i + 1) % points]))});
    if (circle) b.circle({0, 5}, 1);
    return b.sketch;
}

std::string tail(int maxP, int maxE, int maxR) {
    return "; the solver takes at most " + std::to_string(maxP) + ", " + std::to_string(maxE) + " and " +
           std::to_string(maxR) +
           ". Split the outline across sketches or features, or repeat a feature rather than sketch geometry";
}

TEST(SolverLimits, CountsAtTheLimitPassAndOneMoreIsExplained) {
    EXPECT_EQ(solverLimitMessage(row(2048, 2048)), "");
    EXPECT_EQ(solverLimitMessage(row(2047, 10, true)),
              "constraint_solver_limit: the sketch has 4097 parameters, 10 equations and 10 relations" +
                  tail(4096, 6144, 2048));
    EXPECT_EQ(solverLimitMessage(row(10, 2049)),
              "constraint_solver_limit: the sketch has 20 parameters, 2049 equations and 2049 relations" +
                  tail(4096, 6144, 2048));
}

TEST(SolverLimits, EquationsThatCannotBeCountedAreNoViolationByThemselves) {
    SketchFeature sketch = row(10, 1);
    std::get<SketchConstraint>(sketch.constraints.front()).kind = Kind::join;
    EXPECT_EQ(solverLimitMessage(sketch), "");
    SketchFeature large = row(2500, 1);
    std::get<SketchConstraint>(large.constraints.front()).kind = Kind::join;
    EXPECT_EQ(solverLimitMessage(large),
              "constraint_solver_limit: the sketch has 5000 parameters, uncounted equations and 1 relations" +
                  tail(4096, 6144, 2048));
}

TEST(SolverLimits, SpatialSketchesHaveTheSmallerLimits) {
    SketchBuilder b;
    const SketchEntityId p = b.point({0, 0});
    const SketchEntityId q = b.point({0, 0});
    b.sketch.sketchKind = SketchKind::spatial;
    const geometry::AxisPlacement3 frame(geometry::Point3(1, 2, 3), geometry::Direction3(0, 0, 1),
                                         geometry::Direction3(1, 0, 0));
    b.sketch.spatialPlacements = {{p, frame, {}, {}}, {q, frame, {}, {}}};
    for (int i = 0; i < 300; ++i) b.relate(Kind::coincident, {startOf(p), startOf(q)});
    EXPECT_EQ(
        solverLimitMessage(b.sketch),
        "constraint_solver_limit: the sketch has 6 parameters, 900 equations and 300 relations" + tail(512, 768, 256));
}

}  // namespace
}  // namespace morvi::document

// Faults of the solve's acceptance and trial handling, kept as the small
// sketches that showed them.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "document/sketch/sketch_entity.h"
#include "document/sketch/solver/analysis/constraint_analysis.h"
#include "document/sketch/solver/sketch_solve.h"
#include "tests/document/sketch/solver/sketch_builder.h"

namespace morvi::document {
namespace {

using namespace testing;
using Kind = SketchConstraintKind;

// A point held horizontal to a fixed point and at a distance from it starts
// nearly straight above it, in a sketch near the top of the range of
// doubles: the first Gauss-Newton step runs out of that range and its
// evaluation throws. Such a trial is refused like any other that fails, and
// the damped iteration reaches the solution.
TEST(SolveFaults, ATrialThatCannotBeEvaluatedIsRefusedNotFatal) {
    SketchBuilder b;
    const SketchEntityId origin = b.point({0, 0});
    const SketchEntityId corner = b.point({1e305, 0});
    const SketchEntityId held = b.point({1e302, 1e305});
    b.fix(whole(origin));
    b.fix(whole(corner));
    b.relate(Kind::horizontal, {startOf(origin), startOf(held)});
    b.dimension({startOf(origin), startOf(held)}, 3e305, "linear", {0, 0});
    std::string error;
    ASSERT_TRUE(solve(b.sketch, std::nullopt, &error)) << error;
    EXPECT_NEAR(pointOf(b.sketch, held).position.u, 3e305, 1e296);
    EXPECT_NEAR(pointOf(b.sketch, held).position.v, 0.0, 1e296);
}

// A line joined to a very short arc and tangent to it: the solve holds the
// angle at the shared end, and the sketch it returns is accepted by the same
// form; the distance-and-span form divides the last rounding of the contact
// angle by the tiny sweep and refused such sketches.
TEST(SolveFaults, ShortArcTangencyIsAcceptedInTheFormItWasSolvedIn) {
    SketchBuilder b;
    const double sweep = 1e-9;
    const SketchEntityId arc = b.arc({0, 0}, 100, 0.3, sweep);
    const geometry::ParameterPoint2 end = *sketchEntityEndPosition(entityOf(b.sketch, arc), 2);
    const SketchEntityId line = b.line(end, {end.u - 40, end.v + 75});
    b.join({arc, 2}, {line, 1});
    b.fix(whole(arc));
    b.relate(Kind::tangent, {whole(line), whole(arc)});
    std::string error;
    ASSERT_TRUE(solve(b.sketch, std::nullopt, &error)) << error;
    EXPECT_TRUE(sketchConstraintsSatisfied(b.sketch));
    const SketchLineEntity& solved = lineOf(b.sketch, line);
    const double angle = 0.3 + sweep;
    const double du = solved.end.u - solved.start.u;
    const double dv = solved.end.v - solved.start.v;
    EXPECT_NEAR((du * std::cos(angle) + dv * std::sin(angle)) / std::hypot(du, dv), 0.0, 1e-9);
}

// A line whose start a relation holds on a held circle, tangent to it and
// turned 3e-5 rad off: its distance from the centre is within 3e-9 of the
// radius, which the distance form accepted. Measured at the held point the
// turn is not accepted, neither by the check nor by the analysis, and the
// solve takes it out.
TEST(SolveFaults, ATurnTheDistanceFromTheCentreCannotSeeIsNotAccepted) {
    SketchBuilder b;
    const double turn = 3e-5;
    const SketchEntityId circle = b.circle({0, 0}, 5);
    const SketchEntityId line = b.line({0, 5}, {4 * std::cos(turn), 5 + 4 * std::sin(turn)});
    b.fix(whole(circle));
    b.fix(endOf(line));
    b.relate(Kind::coincident, {startOf(line), whole(circle)}, std::numbers::pi / 2);
    b.relate(Kind::tangent, {whole(line), whole(circle)});
    EXPECT_FALSE(sketchConstraintsSatisfied(b.sketch));
    EXPECT_EQ(analyzeSketchConstraints(b.sketch).state, SketchConstraintState::unsatisfied);
    std::string error;
    ASSERT_TRUE(solve(b.sketch, std::nullopt, &error)) << error;
    const SketchLineEntity& solved = lineOf(b.sketch, line);
    const double du = solved.end.u - solved.start.u;
    const double dv = solved.end.v - solved.start.v;
    EXPECT_NEAR((du * solved.start.u + dv * solved.start.v) / (std::hypot(du, dv) * 5), 0.0, 1e-12);
    EXPECT_EQ(analyzeSketchConstraints(b.sketch).state, SketchConstraintState::fullyConstrained);
}

}  // namespace
}  // namespace morvi::document

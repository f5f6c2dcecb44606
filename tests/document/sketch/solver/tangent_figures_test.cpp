// Figures of tangent curves whose solutions are known in closed form
// (tangent_figures.py works them out with sympy): drawn with every unknown
// shaken off its place, solved, and analysed where they landed.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "document/sketch/joined_endpoints.h"
#include "document/sketch/sketch_entity.h"
#include "document/sketch/solver/analysis/constraint_analysis.h"
#include "document/sketch/solver/sketch_problem.h"
#include "document/sketch/solver/sketch_solve.h"
#include "tests/document/sketch/solver/generated_tables.h"
#include "tests/document/sketch/solver/sketch_builder.h"

namespace morvi::document {
namespace {

namespace exact {
#include "tests/document/sketch/solver/tangent_figures.inc"
}

using namespace testing;
using Kind = SketchConstraintKind;

double shaken(double value, double shake, std::mt19937& random) {
    return value + std::uniform_real_distribution<double>(-shake, shake)(random);
}

// The first `count` arcs of the table's chain, every length and angle off by
// up to `shake` (the held first centre excepted): ends made coincident,
// neighbours tangent, a radius and a chord dimension each.
std::vector<SketchEntityId> drawArcChain(SketchBuilder& b, std::size_t count, double shake, std::mt19937& random) {
    std::vector<SketchEntityId> arcs;
    double startU = exact::arcChain[0][2];
    double startV = 0.0;
    for (std::size_t k = 0; k < count; ++k) {
        const double* row = exact::arcChain[k];
        const double start = std::atan2(startV - row[1], startU - row[0]);
        const double sweep = (k % 2 == 0 ? 2.0 : -2.0) * std::asin(row[3] / (2.0 * row[2]));
        const bool held = k == 0;
        arcs.push_back(b.arc({held ? row[0] : shaken(row[0], shake, random), held ? row[1] : shaken(row[1], shake, random)},
                             shaken(row[2], shake, random), shaken(start, shake, random), shaken(sweep, shake, random)));
        startU = row[4];
        startV = row[5];
    }
    b.fix(centreOf(arcs[0]));
    b.relate(Kind::horizontal, {centreOf(arcs[0]), startOf(arcs[0])});
    for (std::size_t k = 1; k < count; ++k) {
        b.relate(Kind::coincident, {endOf(arcs[k - 1]), startOf(arcs[k])});
        b.relate(Kind::tangent, {whole(arcs[k - 1]), whole(arcs[k])});
    }
    for (std::size_t k = 0; k < count; ++k) {
        b.dimension({whole(arcs[k])}, exact::arcChain[k][2], "radius");
        b.dimension({startOf(arcs[k]), endOf(arcs[k])}, exact::arcChain[k][3], "linear");
    }
    return arcs;
}

// The analysis of a figure whose unknowns its independent equations hold:
// fully constrained, every relation and dimension satisfied, none redundant.
void expectHeldWithoutRedundancy(const SketchFeature& sketch) {
    const SketchConstraintAnalysis analysis = analyzeSketchConstraints(sketch);
    EXPECT_EQ(analysis.state, SketchConstraintState::fullyConstrained) << analysis.diagnostic;
    EXPECT_EQ(analysis.degreesOfFreedom, std::optional<std::uint64_t>(0));
    EXPECT_EQ(analysis.rank, analysis.parameterCount);
    std::size_t redundant = 0;
    std::size_t unsatisfied = 0;
    for (const SketchRelationAnalysis& relation : analysis.relations) {
        redundant += relation.locallyRedundant ? 1 : 0;
        unsatisfied += relation.satisfied ? 0 : 1;
    }
    EXPECT_EQ(redundant, 0u);
    EXPECT_EQ(unsatisfied, 0u);
}

// Each arc has five unknowns and five independent equations (its radius
// and chord, and the held start or the two coincident coordinates and the
// tangency with the arc before), so every chain is fully constrained; the
// analysis oracle confirms the count on chains of quarter arcs.
TEST(TangentFigures, AlternatingArcChainsSolveFromShakenStartsAndAnalyseFullyConstrained) {
    struct Case {
        std::size_t arcs;
        double shake;
        int starts;
    };
    const Case cases[] = {{4, 1e-3, 20}, {10, 1e-3, 20}, {50, 1e-3, 20}, {50, 1e-7, 5}};
    std::mt19937 random(47);
    for (const Case& c : cases) {
        for (int start = 0; start < c.starts; ++start) {
            SCOPED_TRACE(::testing::Message() << c.arcs << " arcs, shaken by " << c.shake << ", start " << start);
            SketchBuilder b;
            const std::vector<SketchEntityId> arcs = drawArcChain(b, c.arcs, c.shake, random);
            const double tolerance = 1e-9 * sketch_solver::Problem(b.sketch).scale;
            std::string error;
            ASSERT_TRUE(solve(b.sketch, std::nullopt, &error)) << error;
            for (std::size_t k = 0; k < arcs.size(); ++k) {
                const SketchArcEntity& arc = arcOf(b.sketch, arcs[k]);
                const geometry::ParameterPoint2 end = *sketchEntityEndPosition(b.sketch.entities[k], 2);
                EXPECT_NEAR(arc.centre.u, exact::arcChain[k][0], tolerance) << "arc " << k;
                EXPECT_NEAR(arc.centre.v, exact::arcChain[k][1], tolerance) << "arc " << k;
                EXPECT_NEAR(arc.radius, exact::arcChain[k][2], tolerance) << "arc " << k;
                EXPECT_NEAR(end.u, exact::arcChain[k][4], tolerance) << "arc " << k;
                EXPECT_NEAR(end.v, exact::arcChain[k][5], tolerance) << "arc " << k;
            }
            if (start == 0) expectHeldWithoutRedundancy(b.sketch);
        }
    }
}

// A fillet of radius 3 joined to two lines, tangent to both: the first line
// held at the origin and horizontal, the second held at (16, 8) and parallel
// to (3, 4).
TEST(TangentFigures, FilletArcBetweenTwoLinesSolvesToItsTouchingPoints) {
    std::mt19937 random(8);
    for (int start = 0; start < 10; ++start) {
        SCOPED_TRACE(start);
        SketchBuilder b;
        const double shake = 0.05;
        const SketchEntityId arc = b.arc({shaken(exact::filletCentreU, shake, random),
                                          shaken(exact::filletCentreV, shake, random)},
                                         shaken(3.0, shake, random), shaken(-std::acos(0.0), shake, random),
                                         shaken(std::atan2(4.0, 3.0), shake, random));
        const SketchEntityId first = b.line({0, 0}, *sketchEntityEndPosition(entityOf(b.sketch, arc), 1));
        const SketchEntityId second = b.line(*sketchEntityEndPosition(entityOf(b.sketch, arc), 2), {16, 8});
        b.join({first, 2}, {arc, 1});
        b.join({arc, 2}, {second, 1});
        b.fix(startOf(first));
        b.fix(endOf(second));
        b.relate(Kind::horizontal, {whole(first)});
        b.relate(Kind::parallel, {whole(second), outsideLine({0, 0}, {3, 4})});
        b.relate(Kind::tangent, {whole(first), whole(arc)});
        b.relate(Kind::tangent, {whole(arc), whole(second)});
        b.dimension({whole(arc)}, 3.0, "radius");
        std::string error;
        ASSERT_TRUE(solve(b.sketch, std::nullopt, &error)) << error;
        const double tolerance = 1e-9 * sketch_solver::Problem(b.sketch).scale;
        const SketchArcEntity& solved = arcOf(b.sketch, arc);
        EXPECT_NEAR(solved.centre.u, exact::filletCentreU, tolerance);
        EXPECT_NEAR(solved.centre.v, exact::filletCentreV, tolerance);
        EXPECT_NEAR(lineOf(b.sketch, first).end.u, exact::filletFirstU, tolerance);
        EXPECT_NEAR(lineOf(b.sketch, first).end.v, exact::filletFirstV, tolerance);
        EXPECT_NEAR(lineOf(b.sketch, second).start.u, exact::filletSecondU, tolerance);
        EXPECT_NEAR(lineOf(b.sketch, second).start.v, exact::filletSecondV, tolerance);
        if (start == 0) expectHeldWithoutRedundancy(b.sketch);
    }
}

// A line from (13, 0) whose start a relation holds on the held circle of
// radius 5 about the origin, tangent to it: the start lands where the
// tangent touches, and the line is square to the radius there to a
// trillionth of a radian. Held by the distance of the centres, the solve
// stopped some 1e-5 rad off, where that distance is already within 1e-9.
TEST(TangentFigures, LineFromAPointHeldOnACircleLandsOnTangent) {
    struct Case {
        const char* name;
        bool coincidence;  // a coincidence on the curve, else a coincident relation with it
    };
    const Case cases[] = {{"coincident relation", false}, {"coincidence on the curve", true}};
    std::mt19937 random(13);
    const double touch = std::atan2(exact::touchV, exact::touchU);
    for (const Case& c : cases) {
        for (int start = 0; start < 10; ++start) {
            SCOPED_TRACE(::testing::Message() << c.name << ", start " << start);
            SketchBuilder b;
            const SketchEntityId circle = b.circle({0, 0}, 5);
            const double at = shaken(touch, 0.05, random);
            const double reach = shaken(5.0, 0.05, random);
            const SketchEntityId line = b.line({reach * std::cos(at), reach * std::sin(at)}, {13, 0});
            b.fix(whole(circle));
            b.fix(endOf(line));
            if (c.coincidence) {
                b.holdOnCurve({line, 1}, circle, 0.0);
            } else {
                b.relate(Kind::coincident, {startOf(line), whole(circle)}, at);
            }
            b.relate(Kind::tangent, {whole(line), whole(circle)});
            std::string error;
            ASSERT_TRUE(solve(b.sketch, std::nullopt, &error)) << error;
            const SketchLineEntity& solved = lineOf(b.sketch, line);
            EXPECT_NEAR(solved.start.u, exact::touchU, 1e-9 * 13);
            EXPECT_NEAR(solved.start.v, exact::touchV, 1e-9 * 13);
            const double du = solved.end.u - solved.start.u;
            const double dv = solved.end.v - solved.start.v;
            const double offTangent = (du * solved.start.u + dv * solved.start.v) /
                                      (std::hypot(du, dv) * std::hypot(solved.start.u, solved.start.v));
            EXPECT_LE(std::fabs(offTangent), 1e-12);
            if (start == 0) expectHeldWithoutRedundancy(b.sketch);
        }
    }
}

// The constants above are what the closed forms give: regenerated and
// compared whenever sympy is at hand.
TEST(TangentFigures, TableMatchesItsGenerator) {
    const std::optional<GeneratedTable> table = regenerateTable("tangent_figures.py", "tangent_figures.inc");
    if (!table) GTEST_SKIP() << "python3-sympy is not installed";
    ASSERT_EQ(table->exitStatus, 0);
    EXPECT_EQ(table->generated, table->stored);
}

}  // namespace
}  // namespace morvi::document

#include "document/sketch/solver/analysis/constraint_analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "document/refresh/fixed_constraint_anchors.h"
#include "document/sketch/joined_endpoints.h"
#include "document/sketch/solver/analysis/sparse_constraint_analysis.h"
#include "document/sketch/solver/equation_groups.h"
#include "document/sketch/solver/sketch_equations.h"
#include "document/sketch/solver/sketch_problem.h"
#include "document/sketch/solver/sketch_solve.h"
#include "geometry/primitives/axis_placement3.h"
#include "tests/document/sketch/solver/generated_tables.h"
#include "tests/document/sketch/solver/sketch_builder.h"
#include "tests/document/sketch/spatial/spatial_sketch_fixture.h"

namespace morvi::document {
namespace {

using Kind = SketchConstraintKind;
using State = SketchConstraintState;

// Draws the oracle's sketches: planar ones through the solver tests'
// builder, 3-D ones through the 3-D sketch fixture.
class OracleDraft {
public:
    explicit OracleDraft(bool spatial) : spatial_(spatial) {}

    SketchEntityId line(double x0, double y0, double x1, double y1) { return keep(planar_.line({x0, y0}, {x1, y1})); }
    SketchEntityId point(double x, double y) { return keep(planar_.point({x, y})); }
    SketchEntityId circle(double cx, double cy, double r) { return keep(planar_.circle({cx, cy}, r)); }
    SketchEntityId arc(double cx, double cy, double r, double start, double sweep) {
        return keep(planar_.arc({cx, cy}, r, start, sweep));
    }
    SketchEntityId line3(double x0, double y0, double z0, double x1, double y1, double z1) {
        return keep(spatialSketch_.line({x0, y0, z0}, {x1, y1, z1}));
    }
    SketchEntityId point3(double x, double y, double z) { return keep(spatialSketch_.point({x, y, z})); }

    static SketchSelectionReference whole(SketchEntityId id) { return part(id, SketchReferencePart::whole); }
    static SketchSelectionReference start(SketchEntityId id) { return part(id, SketchReferencePart::start); }
    static SketchSelectionReference end(SketchEntityId id) { return part(id, SketchReferencePart::end); }
    static SketchSelectionReference centre(SketchEntityId id) { return part(id, SketchReferencePart::centre); }

    void join(SketchEntityId a, std::uint8_t aEnd, SketchEntityId b, std::uint8_t bEnd) {
        if (!joinSketchEndpoints(sketch(), {a, aEnd}, {b, bEnd})) throw std::logic_error("oracle: ends do not meet");
    }
    // The curve parameter places a point held on a curve.
    void relate(Kind kind, std::vector<SketchSelectionReference> members, double parameter = 0.0) {
        SketchConstraint relation;
        relation.id = SketchConstraintId(2, next_++);
        relation.kind = kind;
        relation.members = std::move(members);
        relation.parameter = parameter;
        sketch().constraints.emplace_back(std::move(relation));
    }
    void fix(const SketchSelectionReference& member) {
        SketchConstraint relation;
        relation.id = SketchConstraintId(2, next_++);
        relation.kind = Kind::fixed;
        relation.members = {member};
        relation.anchors = fixedEntityPositions(sketch(), member);
        sketch().constraints.emplace_back(std::move(relation));
    }
    void dimension(std::vector<SketchSelectionReference> members, double value, const char* kind) {
        SketchDimension d;
        d.id = EntityId(3, next_++);
        d.references = std::move(members);
        d.value = value;
        d.kind = kind;
        d.driving = 1;
        sketch().dimensions.push_back(d);
    }

    SketchFeature& sketch() { return spatial_ ? spatialSketch_.sketch : planar_.sketch; }
    std::vector<SketchEntityId> ids;

private:
    static SketchSelectionReference part(SketchEntityId id, SketchReferencePart which) {
        SketchSelectionReference reference;
        reference.entity = id;
        reference.part = which;
        return reference;
    }
    SketchEntityId keep(SketchEntityId id) {
        ids.push_back(id);
        return id;
    }

    bool spatial_;
    testing::SketchBuilder planar_;
    testing::SpatialSketch spatialSketch_;
    std::uint64_t next_ = 1000;
};

struct OracleExpectation {
    std::uint64_t parameters = 0;
    std::uint64_t rank = 0;
    std::uint64_t degreesOfFreedom = 0;
    State state = State::unavailable;
    std::vector<bool> redundant;            // per group
    std::vector<std::size_t> fullEntities;  // indexes in drawing order
    struct Line {
        std::size_t entity;
        int start;
        int end;
        int both;
    };
    std::vector<Line> lines;
};

struct OracleCase {
    const char* name;
    bool spatial;
    void (*draw)(OracleDraft&, OracleExpectation&);
};

#include "tests/document/sketch/solver/analysis/analysis_oracle.inc"

void expectAsOracle(const SketchConstraintAnalysis& analysis, const OracleDraft& draft, const OracleExpectation& x) {
    EXPECT_EQ(analysis.parameterCount, x.parameters);
    EXPECT_EQ(analysis.rank, x.rank);
    EXPECT_EQ(analysis.degreesOfFreedom, x.degreesOfFreedom);
    EXPECT_EQ(analysis.state, x.state);
    ASSERT_EQ(analysis.relations.size(), x.redundant.size());
    for (std::size_t k = 0; k < x.redundant.size(); ++k) {
        EXPECT_TRUE(analysis.relations[k].satisfied) << k;
        EXPECT_EQ(analysis.relations[k].locallyRedundant, x.redundant[k]) << "group " << k;
    }
    std::vector<SketchEntityId> full;
    for (std::size_t index : x.fullEntities) full.push_back(draft.ids[index]);
    EXPECT_EQ(analysis.fullyConstrainedEntities, full);
    std::vector<SketchLineFreedom> lines;
    for (const OracleExpectation::Line& line : x.lines)
        lines.push_back({draft.ids[line.entity], static_cast<std::uint8_t>(line.start),
                         static_cast<std::uint8_t>(line.end), static_cast<std::uint8_t>(line.both)});
    EXPECT_EQ(analysis.lineFreedoms, lines);
}

TEST(ConstraintAnalysis, RankFreedomsAndRedundancyAgreeWithExactComputation) {
    for (const OracleCase& c : oracleCases) {
        SCOPED_TRACE(c.name);
        OracleDraft draft(c.spatial);
        OracleExpectation expected;
        c.draw(draft, expected);
        const SketchFeature before = draft.sketch();
        const SketchConstraintAnalysis analysis = analyzeSketchConstraints(draft.sketch());
        EXPECT_EQ(draft.sketch(), before);  // nothing moves
        EXPECT_EQ(analysis.diagnostic, "local_jacobian_analysis");
        expectAsOracle(analysis, draft, expected);
    }
}

SketchConstraintAnalysis sparseAnalysisOf(const SketchFeature& sketch) {
    const sketch_solver::Problem problem(sketch);
    const std::vector<double> x = problem.initialParameters();
    std::vector<double> residuals;
    std::vector<sketch_solver::SpatialEquationGroup> groups;
    SketchConstraintAnalysis sparse;
    if (!sketch_solver::buildSketchEquations(problem, x, residuals, &groups)) return sparse;
    sparse.parameterCount = x.size();
    sparse.equationCount = residuals.size();
    if (!sparseConstraintAnalysis(sketch, problem, x, residuals, groups, sparse)) sparse.diagnostic = "failed";
    return sparse;
}

// The sparse analysis answers the same questions by other means: on the
// planar sketches of the table it must agree with the dense one.
TEST(ConstraintAnalysis, SparseAndDenseAgree) {
    for (const OracleCase& c : oracleCases) {
        if (c.spatial) continue;
        SCOPED_TRACE(c.name);
        OracleDraft draft(false);
        OracleExpectation expected;
        c.draw(draft, expected);
        const SketchFeature& sketch = draft.sketch();
        const SketchConstraintAnalysis dense = analyzeSketchConstraints(sketch);
        if (dense.equationCount == 0u) continue;  // the dense path answers that alone
        SketchConstraintAnalysis sparse = sparseAnalysisOf(sketch);
        EXPECT_EQ(sparse.diagnostic, "local_sparse_jacobian_analysis");
        sparse.diagnostic = dense.diagnostic;
        EXPECT_EQ(sparse, dense);
        expectAsOracle(sparse, draft, expected);
    }

    // Solved rectangles, some held, some free, some with a redundant
    // parallel: every count, record and freedom agrees.
    testing::SketchBuilder b;
    for (int i = 0; i < 12; ++i) {
        const double u = 10.0 * i;
        const auto sides = b.polygon({{u, 0}, {u + 4, 0.2}, {u + 4.1, 3}, {u, 2.9}});
        b.relate(Kind::horizontal, {testing::whole(sides[0])});
        b.relate(Kind::vertical, {testing::whole(sides[1])});
        b.relate(Kind::horizontal, {testing::whole(sides[2])});
        if (i % 2 == 0) b.relate(Kind::vertical, {testing::whole(sides[3])});
        if (i % 3 == 0) b.fix(testing::startOf(sides[0]));
        if (i % 4 == 0) b.relate(Kind::parallel, {testing::whole(sides[0]), testing::whole(sides[2])});
        b.dimension({testing::whole(sides[0])}, 4.0 + 0.25 * i);
    }
    std::string error;
    ASSERT_TRUE(solve(b.sketch, std::nullopt, &error)) << error;
    const SketchConstraintAnalysis dense = analyzeSketchConstraints(b.sketch);
    SketchConstraintAnalysis sparse = sparseAnalysisOf(b.sketch);
    EXPECT_EQ(dense.diagnostic, "local_jacobian_analysis");
    EXPECT_EQ(sparse.diagnostic, "local_sparse_jacobian_analysis");
    sparse.diagnostic = dense.diagnostic;
    EXPECT_EQ(sparse, dense);
    EXPECT_GT(dense.fullyConstrainedEntities.size(), 0u);
    EXPECT_TRUE(std::any_of(dense.relations.begin(), dense.relations.end(),
                            [](const SketchRelationAnalysis& r) { return r.locallyRedundant; }));
}

SketchFeature fixedPoints(std::size_t count, bool withCircle) {
    testing::SketchBuilder b;
    for (std::size_t i = 0; i < count; ++i)
        b.fix(testing::startOf(b.point({0.5 * static_cast<double>(i % 16), 0.25 * static_cast<double>(i / 16)})));
    if (withCircle) b.fix(testing::centreOf(b.circle({3, 3}, 1)));
    return b.sketch;
}

TEST(ConstraintAnalysis, SizesChooseTheDenseOrSparsePathWithinTheLimits) {
    // 512 parameters: dense; 513: sparse, with the same answers the dense
    // path would give (every point held, the circle's radius free).
    const SketchConstraintAnalysis dense = analyzeSketchConstraints(fixedPoints(256, false));
    EXPECT_EQ(dense.diagnostic, "local_jacobian_analysis");
    EXPECT_EQ(dense.parameterCount, 512u);
    EXPECT_EQ(dense.degreesOfFreedom, 0u);
    EXPECT_EQ(dense.state, State::fullyConstrained);
    EXPECT_EQ(dense.fullyConstrainedEntities.size(), 256u);

    const SketchFeature large = fixedPoints(255, true);
    const SketchConstraintAnalysis sparse = analyzeSketchConstraints(large);
    EXPECT_EQ(sparse.diagnostic, "local_sparse_jacobian_analysis");
    EXPECT_EQ(sparse.parameterCount, 513u);
    EXPECT_EQ(sparse.rank, 512u);
    EXPECT_EQ(sparse.degreesOfFreedom, 1u);
    EXPECT_EQ(sparse.state, State::underConstrained);
    ASSERT_EQ(sparse.fullyConstrainedEntities.size(), 255u);
    EXPECT_EQ(sparse.fullyConstrainedEntities.back(), sketchEntityId(large.entities[254]));

    // Beyond the planar limits, and any 3-D sketch beyond 512 parameters.
    const SketchConstraintAnalysis tooLarge = analyzeSketchConstraints(fixedPoints(2047, true));
    EXPECT_EQ(tooLarge.diagnostic, "constraint_analysis_limit");
    EXPECT_EQ(tooLarge.state, State::unavailable);
    EXPECT_FALSE(tooLarge.parameterCount);
    testing::SpatialSketch spatial;
    for (int i = 0; i < 171; ++i) spatial.point({static_cast<double>(i), 0, 0});
    EXPECT_EQ(analyzeSketchConstraints(spatial.sketch).diagnostic, "constraint_analysis_limit");
    spatial.sketch.entities.pop_back();
    spatial.sketch.spatialPlacements.pop_back();
    EXPECT_EQ(analyzeSketchConstraints(spatial.sketch).diagnostic, "local_jacobian_analysis");
}

TEST(ConstraintAnalysis, EdgesOfTheDenseAnalysis) {
    // Nothing at all: fully constrained with nothing to report.
    const SketchConstraintAnalysis empty = analyzeSketchConstraints(SketchFeature{});
    EXPECT_EQ(empty.state, State::fullyConstrained);
    EXPECT_EQ(empty.rank, 0u);
    EXPECT_EQ(empty.degreesOfFreedom, 0u);
    EXPECT_EQ(empty.diagnostic, "local_jacobian_analysis");
    EXPECT_TRUE(empty.relations.empty());

    // Unsatisfied: counts and per-relation flags stay, nothing is redundant
    // and no entity is reported held.
    testing::SketchBuilder off;
    const SketchEntityId line = off.line({0, 0}, {4, 1e-3});
    off.fix(testing::startOf(line));
    off.relate(Kind::horizontal, {testing::whole(line)});
    off.relate(Kind::horizontal, {testing::whole(line)});
    const SketchConstraintAnalysis unsatisfied = analyzeSketchConstraints(off.sketch);
    EXPECT_EQ(unsatisfied.state, State::unsatisfied);
    EXPECT_EQ(unsatisfied.diagnostic, "constraints_unsatisfied_at_current_geometry");
    EXPECT_EQ(unsatisfied.rank, 3u);
    EXPECT_EQ(unsatisfied.degreesOfFreedom, 1u);
    ASSERT_EQ(unsatisfied.relations.size(), 3u);
    EXPECT_TRUE(unsatisfied.relations[0].satisfied);
    EXPECT_FALSE(unsatisfied.relations[2].satisfied);
    EXPECT_NEAR(unsatisfied.relations[2].maximumNormalizedResidual, 1e-3 / 4, 1e-9);
    for (const SketchRelationAnalysis& relation : unsatisfied.relations) EXPECT_FALSE(relation.locallyRedundant);
    EXPECT_TRUE(unsatisfied.fullyConstrainedEntities.empty());
    EXPECT_TRUE(unsatisfied.lineFreedoms.empty());

    // A relation whose rows have no derivative adds nothing to the rank but
    // is not called redundant.
    testing::SketchBuilder flat;
    const SketchEntityId l = flat.line({0, 0}, {3, 1});
    flat.relate(Kind::parallel, {testing::whole(l), testing::whole(l)});
    const SketchConstraintAnalysis self = analyzeSketchConstraints(flat.sketch);
    EXPECT_EQ(self.rank, 0u);
    ASSERT_EQ(self.relations.size(), 1u);
    EXPECT_TRUE(self.relations[0].satisfied);
    EXPECT_FALSE(self.relations[0].locallyRedundant);

    // A radius so small that the backward difference cannot be evaluated
    // still gets its derivative from the forward one.
    testing::SketchBuilder tiny;
    const SketchEntityId dot = tiny.circle({0, 0}, 5e-7);
    tiny.dimension({testing::whole(dot)}, 1e-6, "diameter");
    const SketchConstraintAnalysis oneSided = analyzeSketchConstraints(tiny.sketch);
    EXPECT_EQ(oneSided.diagnostic, "local_jacobian_analysis");
    EXPECT_EQ(oneSided.rank, 1u);
    EXPECT_EQ(oneSided.degreesOfFreedom, 2u);

    // Equations that cannot be evaluated make the analysis unavailable.
    testing::SketchBuilder broken;
    const SketchEntityId kept = broken.line({0, 0}, {1, 1});
    broken.relate(Kind::parallel, {testing::whole(kept), testing::whole(SketchEntityId(7, 7))});
    const SketchConstraintAnalysis unavailable = analyzeSketchConstraints(broken.sketch);
    EXPECT_EQ(unavailable.state, State::unavailable);
    EXPECT_EQ(unavailable.diagnostic, "invalid_constraint_geometry");
    EXPECT_FALSE(unavailable.parameterCount);
    EXPECT_FALSE(unavailable.rank);
}

// Every entity of a solved 3-D sketch keeps its stored record when its
// unknowns are written back unchanged; were it rebuilt, every entity would
// count as moved and none would be reported held.
TEST(ConstraintAnalysis, HeldEntitiesOfSolved3dSketches) {
    testing::SpatialSketch s;
    const geometry::AxisPlacement3 leaning = testing::frameAt({1, 2, 3}, {0.3, -0.4, 1}, {1, 0.2, 0});
    const SketchEntityId a = s.line({0.1, 0.2, 0.3}, {1.7, -2.9, 3.3});
    const SketchEntityId b = s.line({1.7, -2.9, 3.3}, {4, 4, 4});
    const SketchEntityId c = s.circle(leaning, 2.5);
    auto fix = [&](const SketchSelectionReference& member) {
        SketchConstraint relation;
        relation.id = SketchConstraintId(2, 500 + s.sketch.constraints.size());
        relation.kind = Kind::fixed;
        relation.members = {member};
        relation.anchors = fixedEntityPositions(s.sketch, member);
        s.sketch.constraints.emplace_back(std::move(relation));
    };
    fix(testing::member(a, SketchReferencePart::start));
    fix(testing::member(a, SketchReferencePart::end));
    fix(testing::member(b, SketchReferencePart::end));
    std::string error;
    ASSERT_TRUE(solve(s.sketch, std::nullopt, &error)) << error;
    const SketchConstraintAnalysis analysis = analyzeSketchConstraints(s.sketch);
    EXPECT_EQ(analysis.diagnostic, "local_jacobian_analysis");
    EXPECT_EQ(analysis.fullyConstrainedEntities, (std::vector<SketchEntityId>{a}));
    EXPECT_EQ(analysis.degreesOfFreedom, 9u);  // b's start, the circle's six
    ASSERT_EQ(analysis.lineFreedoms.size(), 2u);
    EXPECT_EQ(analysis.lineFreedoms[1], (SketchLineFreedom{b, 3, 0, 3}));
    (void)c;
}

// A point held "on" a whole point entity keeps a curve parameter that no
// equation reads: a freedom of the relation record alone, which moves no
// entity and is not counted. With both points held, the sketch is fully
// constrained although its rank is below its parameter count.
TEST(ConstraintAnalysis, FreedomsThatMoveNoEntityAreNotCounted) {
    testing::SpatialSketch s;
    const SketchEntityId p = s.point({1, 2, 3});
    const SketchEntityId q = s.point({1, 2, 3});
    s.sketch.constraints.emplace_back(testing::spatialRelation(
        Kind::coincident, {testing::member(p, SketchReferencePart::start), testing::member(q)}, 0.25));
    const SketchConstraintAnalysis free = analyzeSketchConstraints(s.sketch);
    EXPECT_EQ(free.diagnostic, "local_jacobian_analysis");
    EXPECT_EQ(free.parameterCount, 7u);
    EXPECT_EQ(free.rank, 3u);
    EXPECT_EQ(free.degreesOfFreedom, 3u);  // q moves p along; the parameter is idle
    EXPECT_EQ(free.state, State::underConstrained);
    EXPECT_TRUE(free.fullyConstrainedEntities.empty());

    SketchConstraint fixed = testing::spatialRelation(Kind::fixed, {testing::member(q, SketchReferencePart::start)});
    fixed.id = SketchConstraintId(5, 77);
    fixed.anchors = {geometry::Point3(1, 2, 3)};
    s.sketch.constraints.emplace_back(fixed);
    const SketchConstraintAnalysis held = analyzeSketchConstraints(s.sketch);
    EXPECT_EQ(held.rank, 6u);
    EXPECT_EQ(held.degreesOfFreedom, 0u);
    EXPECT_EQ(held.state, State::fullyConstrained);
    EXPECT_EQ(held.fullyConstrainedEntities, (std::vector<SketchEntityId>{p, q}));

    // The sparse analysis tells the same from the items a parameter enters:
    // a planar point on an outside line of no length keeps an idle parameter.
    testing::SketchBuilder b;
    const SketchEntityId dot = b.point({2, 3});
    b.relate(Kind::coincident, {testing::startOf(dot), testing::outsideLine({2, 3}, {2, 3})}, 0.5);
    const SketchConstraintAnalysis dense = analyzeSketchConstraints(b.sketch);
    SketchConstraintAnalysis sparse = sparseAnalysisOf(b.sketch);
    EXPECT_EQ(dense.parameterCount, 3u);
    EXPECT_EQ(dense.rank, 2u);
    EXPECT_EQ(dense.degreesOfFreedom, 0u);
    EXPECT_EQ(dense.state, State::fullyConstrained);
    EXPECT_EQ(sparse.diagnostic, "local_sparse_jacobian_analysis");
    sparse.diagnostic = dense.diagnostic;
    EXPECT_EQ(sparse, dense);
}

// The table above is what the exact computation gives: regenerated and
// compared whenever sympy is at hand.
TEST(ConstraintAnalysis, OracleTableMatchesItsGenerator) {
    const std::optional<testing::GeneratedTable> table =
        testing::regenerateTable("analysis/analysis_oracle.py", "analysis/analysis_oracle.inc");
    if (!table) GTEST_SKIP() << "python3-sympy is not installed";
    ASSERT_EQ(table->exitStatus, 0);
    EXPECT_EQ(table->generated, table->stored);
}

}  // namespace
}  // namespace morvi::document

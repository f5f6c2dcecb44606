#include "document/sketch/solver/analysis/jacobian_structure.h"

#include <gtest/gtest.h>

#include <numbers>

#include "document/refresh/fixed_constraint_anchors.h"
#include "document/sketch/solver/sketch_equations.h"
#include "document/sketch/solver/sketch_problem.h"
#include "tests/document/sketch/solver/sketch_builder.h"
#include "tests/document/sketch/spatial/spatial_sketch_fixture.h"

namespace morvi::document {
namespace {

using Kind = SketchConstraintKind;
using Part = SketchReferencePart;

// Differencing parameters together is only sound when no equation of one
// reads what another moves: the Jacobian by colour groups must be the one
// taken column by column, bit for bit, whatever the relations read.
void expectColouredEqualsColumnByColumn(const SketchFeature& sketch) {
    const sketch_solver::Problem problem(sketch);
    const std::vector<double> x = problem.initialParameters();
    std::vector<double> r;
    std::vector<sketch_solver::SpatialEquationGroup> groups;
    ASSERT_TRUE(sketch_solver::buildSketchEquations(problem, x, r, &groups));
    const auto structure = sketch_solver::jacobianStructure(problem, x, groups, r.size());
    ASSERT_TRUE(structure);
    EXPECT_LT(structure->colourGroups.size(), x.size());
    EXPECT_EQ(sketch_solver::differenceJacobian(problem, x, r, structure),
              sketch_solver::differenceJacobian(problem, x, r, std::nullopt));
}

TEST(JacobianStructure, ColourGroupsOf3dSketchesGiveTheColumnsTakenAlone) {
    using testing::member;
    using testing::spatialRelation;
    testing::SpatialSketch s;
    const auto tilted = testing::frameAt({1, -1, 2}, {0.2, 0.3, 1}, {1, 0, 0.1});
    const SketchEntityId a = s.line({0, 0, 1}, {1, 2, 3});
    const SketchEntityId b = s.line({1, 2, 3}, {4, 3, 1});
    const SketchEntityId c = s.line({5, 0, 0}, {5, 3, 1});
    const SketchEntityId d = s.line({7, 1, 0}, {9, 2, 2});
    const SketchEntityId p = s.point({2, 2, 2});
    const SketchEntityId q = s.point({6, -1, 1});
    const SketchEntityId circle = s.circle(tilted, 1.5);
    const SketchEntityId arc = s.arc(testing::frameAt({3, 1, 2.5}, {-0.1, 0.3, 1}, {0, 1, 0}), 2.0, 0.4, 1.1);
    s.sketch.joinedEndpoints.push_back({{a, 2}, {b, 1}});
    auto& relations = s.sketch.constraints;
    relations.emplace_back(spatialRelation(Kind::coincident, {member(p, Part::start), member(c)}, 0.4));
    relations.emplace_back(spatialRelation(Kind::coincident, {member(q, Part::start), testing::coordinate(11)}, 2.0));
    relations.emplace_back(spatialRelation(Kind::coincident, {member(q, Part::start), member(d, Part::start)}));
    relations.emplace_back(spatialRelation(Kind::parallel, {member(a), member(d)}));
    relations.emplace_back(spatialRelation(Kind::normal, {member(b), member(c)}));
    relations.emplace_back(spatialRelation(Kind::concentric, {member(circle), member(arc)}));
    relations.emplace_back(spatialRelation(Kind::equal, {member(c), member(d)}));
    relations.emplace_back(spatialRelation(Kind::midpoint, {member(p, Part::start), member(b)}));
    SketchConstraint horizontal = spatialRelation(Kind::horizontal, {member(d)});
    horizontal.frame = worldFrame();
    relations.emplace_back(horizontal);
    SketchConstraint fixed = spatialRelation(Kind::fixed, {member(a, Part::start)});
    fixed.anchors = fixedEntityPositions(s.sketch, member(a, Part::start));
    relations.emplace_back(fixed);
    SketchConstraint snapped = spatialRelation(Kind::coincident, {member(q, Part::start)});
    snapped.snap = SketchSnapTarget{1, retagged<EntityIdTag>(c), 1.0, 0, 0, 0};
    relations.emplace_back(snapped);
    SketchDimension length;
    length.id = EntityId(5, 990);
    length.references = {member(c)};
    length.value = 3.5;
    length.kind = "linear";
    length.driving = 1;
    s.sketch.dimensions.push_back(length);
    expectColouredEqualsColumnByColumn(s.sketch);
}

TEST(JacobianStructure, ColourGroupsOfPlanarSketchesGiveTheColumnsTakenAlone) {
    testing::SketchBuilder b;
    const auto sides = b.polygon({{0, 0}, {7, 0.5}, {7.5, 3}, {0, 3}});
    const SketchEntityId circle = b.circle({3, 1.5}, 1);
    const SketchEntityId arc = b.arc({10, 0}, 2, 0, std::numbers::pi / 2);
    const SketchEntityId point = b.point({5, 5});
    b.relate(Kind::horizontal, {testing::whole(sides[0])});
    b.relate(Kind::parallel, {testing::whole(sides[1]), testing::whole(sides[3])});
    b.relate(Kind::tangent, {testing::whole(sides[2]), testing::whole(circle)});
    b.relate(Kind::coincident, {testing::startOf(point), testing::whole(arc)}, 0.7);
    b.relate(Kind::equal, {testing::whole(sides[0]), testing::whole(sides[2])});
    b.fix(testing::startOf(sides[0]));
    b.dimension({testing::whole(circle)}, 2.5, "diameter");
    expectColouredEqualsColumnByColumn(b.sketch);
}

}  // namespace
}  // namespace morvi::document

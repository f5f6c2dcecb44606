#include "document/sketch/spatial/spatial_relations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "document/sketch/relation_member_rules.h"
#include "tests/document/fakes/fake_sketch_services.h"
#include "tests/document/sketch/conversion/conversion_fixtures.h"
#include "tests/document/sketch/spatial/spatial_sketch_fixture.h"

namespace morvi::document {
namespace {

using namespace testing;
using geometry::Point3;
using geometry::Vector3;
using Kind = SketchConstraintKind;
using Part = SketchReferencePart;

SketchConstraintId relationId(std::uint64_t value) { return SketchConstraintId(5, value); }

const SketchConstraint& lastRelation(const SketchFeature& sketch) {
    return std::get<SketchConstraint>(sketch.constraints.back());
}

bool add(SpatialSketch& s, std::vector<SketchSelectionReference> members, Kind kind, bool solve = false,
         std::uint64_t id = 1, std::optional<RelationSurface> surface = std::nullopt) {
    return applySketchConstraint(s.sketch, members, std::nullopt, relationId(id), kind, solve, std::nullopt, surface);
}

TEST(SpatialRelations, RemovalAnswersWhetherExactlyOneWent) {
    SpatialSketch s;
    const SketchEntityId a = s.line({0, 0, 0}, {1, 0, 0});
    const SketchEntityId b = s.line({0, 1, 0}, {1, 2, 0});
    ASSERT_TRUE(add(s, {member(a), member(b)}, Kind::parallel, false, 7));
    ASSERT_TRUE(add(s, {member(a)}, Kind::fixed, false, 7));
    ASSERT_TRUE(add(s, {member(b)}, Kind::fixed, false, 8));
    EXPECT_FALSE(applySketchConstraint(s.sketch, {}, relationId(7), {}, Kind::join, false));
    ASSERT_EQ(s.sketch.constraints.size(), 1u);  // both 7s went
    EXPECT_TRUE(applySketchConstraint(s.sketch, {}, relationId(8), {}, Kind::join, false));
    EXPECT_TRUE(s.sketch.constraints.empty());
}

TEST(SpatialRelations, ParallelToAnAxisStoresTheAxisFirstAndTurnsTheLine) {
    ScopedFakeSketchServices services;
    SpatialSketch s;
    const SketchEntityId line = s.line({1, 2, 3}, {4, 6, 3});  // length 5
    ASSERT_TRUE(add(s, {member(line), coordinate(coordinateAxis3Kind)}, Kind::parallel, true));
    EXPECT_EQ(services.setup.solves, 1);
    const SketchConstraint& relation = lastRelation(s.sketch);
    EXPECT_TRUE(isCoordinateReference(relation.members[0]));
    EXPECT_EQ(relation.members[1], member(line));
    EXPECT_EQ(s.sketch.header.parameterSchema, 26);  // 19 is below what it had
    // Already along +z (d . e = 0 counts as +), start and length kept.
    expectNear(s.placed(line).pointAt(0.0), Point3(1, 2, 3));
    expectNear(s.placed(line).pointAt(1.0), Point3(1, 2, 8));
}

TEST(SpatialRelations, NormalToAParallelLineTurnsItAcrossTheFirstLinesPlane) {
    ScopedFakeSketchServices services;
    SpatialSketch s;
    const SketchEntityId first = s.line({0, 0, 0}, {2, 0, 0});
    const SketchEntityId second = s.line({0, 1, 1}, {3, 1, 1});
    ASSERT_TRUE(add(s, {member(first), member(second)}, Kind::normal, true));
    const Vector3 n = s.placed(first).frame.axis().vector();
    const Vector3 expected = geometry::cross(Vector3(1, 0, 0), n) * 3.0;
    expectNear(s.placed(second).pointAt(0.0), Point3(0, 1, 1));
    expectNear(s.placed(second).pointAt(1.0), Point3(0, 1, 1) + expected);
}

TEST(SpatialRelations, PointsHeldOnCurvesStartFromTheNearestSample) {
    SpatialSketch s;
    const SketchEntityId arc = s.arc(worldFrame(), 2, 0.0, std::numbers::pi);
    // Just off the arc at angle 1.0: the nearest of the 129 samples is k = 41
    // (41 pi / 128 = 1.0063).
    const SketchEntityId point = s.point({2.1 * std::cos(1.0), 2.1 * std::sin(1.0), 0.5});
    ASSERT_TRUE(add(s, {member(arc), member(point, Part::start)}, Kind::coincident));
    const SketchConstraint& held = lastRelation(s.sketch);
    EXPECT_EQ(held.members[0], member(point, Part::start));  // the whole curve goes second
    EXPECT_DOUBLE_EQ(held.parameter, std::numbers::pi * 41 / 128);

    // On an axis: the point's coordinate along it.
    ASSERT_TRUE(add(s, {coordinate(coordinateAxis1Kind + 1), member(point)}, Kind::coincident, false, 2));
    EXPECT_NEAR(lastRelation(s.sketch).parameter, 2.1 * std::sin(1.0), 1e-15);
    EXPECT_EQ(s.sketch.header.parameterSchema, 26);
    // Two ends: no parameter.
    const SketchEntityId line = s.line({5, 5, 5}, {6, 5, 5});
    ASSERT_TRUE(add(s, {member(arc, Part::end), member(line, Part::start)}, Kind::coincident, false, 3));
    EXPECT_EQ(lastRelation(s.sketch).parameter, 0.0);
}

TEST(SpatialRelations, SolvedJoinsBecomeJoinedEndpointGroups) {
    ScopedFakeSketchServices services;
    SpatialSketch s;
    const SketchEntityId a = s.line({0, 0, 0}, {1, 0, 0});
    const SketchEntityId b = s.line({1, 0.5, 0}, {2, 2, 1});
    ASSERT_TRUE(add(s, {member(a, Part::end), member(b, Part::start)}, Kind::join, true));
    EXPECT_TRUE(s.sketch.constraints.empty());
    ASSERT_EQ(s.sketch.joinedEndpoints.size(), 1u);
    EXPECT_EQ(s.sketch.joinedEndpoints[0].size(), 2u);
    expectNear(s.placed(b).pointAt(0.0), Point3(1, 0, 0));

    // A solve that fails refuses the relation.
    services.setup.solverSucceeds = false;
    EXPECT_FALSE(add(s, {member(a), member(b)}, Kind::parallel, true, 2));
}

TEST(SpatialRelations, RefusalsAndStoredData) {
    ScopedFakeSketchServices services;
    SpatialSketch s;
    s.sketch.header.parameterSchema = 14;
    const SketchEntityId a = s.line({0, 0, 0}, {1, 0, 0});
    const SketchEntityId b = s.line({0, 1, 0}, {1, 2, 0});
    const SketchEntityId c = s.line({0, 3, 0}, {1, 3, 2});
    const SketchEntityId point = s.point({0.5, 0, 0});

    ASSERT_TRUE(add(s, {member(a), member(b)}, Kind::collinear));
    EXPECT_EQ(s.sketch.header.parameterSchema, 21);
    EXPECT_FALSE(add(s, {member(b), member(a)}, Kind::collinear, false, 2));  // the same members
    EXPECT_FALSE(add(s, {member(a), member(b), member(c)}, Kind::parallel, false, 2));
    EXPECT_FALSE(add(s, {member(a, Part::start), member(a, Part::end)}, Kind::join, false, 2));

    ASSERT_TRUE(add(s, {member(c)}, Kind::horizontal, false, 3));
    EXPECT_EQ(lastRelation(s.sketch).frame, s.placed(c).frame);

    ASSERT_TRUE(add(s, {member(b)}, Kind::fixed, false, 4));
    ASSERT_EQ(lastRelation(s.sketch).anchors.size(), 2u);
    expectNear(lastRelation(s.sketch).anchors[0], Point3(0, 1, 0));
    expectNear(lastRelation(s.sketch).anchors[1], Point3(1, 2, 0));

    // The midpoint's point goes first.
    ASSERT_TRUE(add(s, {member(c), member(point)}, Kind::midpoint, false, 5));
    EXPECT_EQ(lastRelation(s.sketch).members[0], member(point));

    // On a surface: the face is the external member; no surface, no solve.
    SketchSelectionReference face;
    face.external = ExternalSketchReference{};
    face.external->kind = 13;
    RelationSurface plane;
    EXPECT_FALSE(add(s, {face, member(point)}, Kind::onSurface, true, 6));
    ASSERT_TRUE(add(s, {face, member(point)}, Kind::onSurface, true, 6, plane));
    EXPECT_EQ(lastRelation(s.sketch).members[0], member(point));
    EXPECT_EQ(lastRelation(s.sketch).surface, plane);

    // An axis of another coordinate system is refused.
    SketchSelectionReference foreign = coordinate(coordinateAxis1Kind);
    foreign.external->entity = EntityId(5, 3);
    EXPECT_FALSE(add(s, {member(a), foreign}, Kind::parallel, false, 7));
}

}  // namespace
}  // namespace morvi::document

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "document/sketch/sketch_references.h"
#include "document/sketch/sketch_references_feature.h"

namespace morvi::document {
namespace {

using geometry::ParameterPoint2;
constexpr std::uint64_t topBit = std::uint64_t{1} << 63;

SketchEntityId entity(std::uint64_t value) { return SketchEntityId(1, value); }
SketchEndpointReference startOf(std::uint64_t value) { return {entity(value), 1}; }
SketchEndpointReference endOf(std::uint64_t value) { return {entity(value), 2}; }

SketchLineEntity line(std::uint64_t value, ParameterPoint2 a, ParameterPoint2 b) { return {entity(value), a, b}; }

SketchSimpleRelation coincident(SketchEndpointReference point, std::uint64_t curve, double parameter,
                                std::uint8_t legacy = 0) {
    return {point, SketchConstraintKind::coincident, entity(curve), parameter, legacy};
}

// Lines 1: (0,0)-(1,0), 2: (1,0)-(1,1), 3: (1,1)-(0,0); arc 4 from (1,1)
// around (0,1); a full ellipse 5; line 6 ending 1e-12 away from (1, 0).
SketchFeature triangle() {
    SketchFeature sketch;
    sketch.entities = {
        line(1, {0, 0}, {1, 0}),
        line(2, {1, 0}, {1, 1}),
        line(3, {1, 1}, {0, 0}),
        SketchArcEntity{entity(4), {0, 1}, 1, 0, std::numbers::pi / 2},
        SketchEllipseEntity{entity(5), {0, 0}, {1, 0}, 2, 1, false, 0, 2 * std::numbers::pi},
        line(6, {5, 5}, {1 + 1e-12, 0}),
    };
    return sketch;
}

TEST(SketchEndpointReferenceTest, OrdersByIdentityUnsignedThenEnd) {
    EXPECT_LT(startOf(3), endOf(3));
    EXPECT_LT(endOf(3), startOf(9));
    EXPECT_LT(endOf(5), startOf(topBit));  // the value word compares unsigned
    EXPECT_LT((SketchEndpointReference{SketchEntityId(1, topBit), 2}), (SketchEndpointReference{SketchEntityId(2, 1), 1}));
    EXPECT_EQ(startOf(3), startOf(3));
    EXPECT_NE(startOf(3), endOf(3));
}

TEST(SketchEndpointReferenceTest, CanonicalEndpointIsTheSmallestGroupMember) {
    SketchFeature sketch;
    sketch.joinedEndpointGroups = {{endOf(9), endOf(3), startOf(3)}};
    EXPECT_EQ(canonicalEndpoint(sketch, endOf(9)), startOf(3));
    EXPECT_EQ(canonicalEndpoint(sketch, startOf(3)), startOf(3));
    EXPECT_EQ(canonicalEndpoint(sketch, startOf(7)), startOf(7));  // in no group
    const JoinedEndpointGroup alone = joinedEndpoints(sketch, startOf(7));
    EXPECT_EQ(alone, JoinedEndpointGroup{startOf(7)});
    // The first group holding the reference wins.
    sketch.joinedEndpointGroups.push_back({startOf(1), endOf(9)});
    EXPECT_EQ(joinedEndpoints(sketch, endOf(9)).size(), 3U);
}

TEST(SketchEndpointReferenceTest, EndPositionsByEntityKind) {
    SketchFeature sketch = triangle();
    sketch.entities.push_back(SketchCircleEntity{entity(7), {0, 0}, 1});
    sketch.entities.push_back(SketchPointEntity{entity(8), {3, 3}});
    sketch.entities.push_back(SketchEllipseEntity{entity(9), {1, 1}, {0, 3}, 2, 1, false, 0, std::numbers::pi / 2});
    sketch.entities.push_back(SketchSplineEntity{entity(10), {{0, 0}, {1, 2}, {2, 2}, {3, 0}}, 3, {0, 0, 0, 0, 1, 1, 1, 1}});
    EXPECT_EQ(sketchEndpointPosition(sketch, endOf(1)), ParameterPoint2(1, 0));
    const auto arcEnd = sketchEndpointPosition(sketch, endOf(4));
    ASSERT_TRUE(arcEnd);
    EXPECT_NEAR(arcEnd->u, 0, 1e-15);
    EXPECT_NEAR(arcEnd->v, 2, 1e-15);
    const auto ellipseEnd = sketchEndpointPosition(sketch, endOf(9));  // major axis along +v
    ASSERT_TRUE(ellipseEnd);
    EXPECT_NEAR(ellipseEnd->u, 0, 1e-15);
    EXPECT_NEAR(ellipseEnd->v, 1, 1e-15);
    EXPECT_EQ(sketchEndpointPosition(sketch, startOf(10)), ParameterPoint2(0, 0));
    EXPECT_EQ(sketchEndpointPosition(sketch, endOf(10)), ParameterPoint2(3, 0));
    EXPECT_FALSE(sketchEndpointPosition(sketch, startOf(5)));  // a full ellipse has no ends
    EXPECT_FALSE(sketchEndpointPosition(sketch, startOf(7)));
    EXPECT_FALSE(sketchEndpointPosition(sketch, startOf(8)));
    EXPECT_FALSE(sketchEndpointPosition(sketch, startOf(99)));
    EXPECT_FALSE(sketchEndpointPosition(sketch, (SketchEndpointReference{entity(1), 3})));
    EXPECT_FALSE(sketchEndpointPosition(sketch, (SketchEndpointReference{entity(1), 0})));
}

TEST(SketchEndpointReferenceTest, HostileEntitiesGiveNoEndOrAFiniteError) {
    SketchFeature sketch;
    // Knots that do not fit the controls, and a degenerate ellipse direction.
    sketch.entities.push_back(SketchSplineEntity{entity(1), {{0, 0}, {1, 1}}, 3, {0, 1}});
    sketch.entities.push_back(SketchSplineEntity{entity(2), {{0, 0}, {1, 1}}, 1, {0, 0, 1, 1}, false, false, 0, 2});
    sketch.entities.push_back(SketchEllipseEntity{entity(3), {0, 0}, {0, 0}, 2, 1, false, 0, 1});
    sketch.entities.push_back(SketchArcEntity{entity(4), {0, 0}, INFINITY, 0, 1});
    EXPECT_FALSE(sketchEndpointPosition(sketch, startOf(1)));
    EXPECT_FALSE(sketchEndpointPosition(sketch, endOf(2)));  // end parameter beyond the knots
    EXPECT_THROW((void)sketchEndpointPosition(sketch, startOf(3)), std::invalid_argument);
    try {
        (void)sketchEndpointPosition(sketch, startOf(4));
        ADD_FAILURE() << "accepted an infinite arc";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "Parameter-space point must be finite");
    }
}

TEST(JoinSketchEndpointsTest, MergesGroupsAndRemovesOnlyThoseHoldingEitherEnd) {
    SketchFeature sketch = triangle();
    const JoinedEndpointGroup untouched{startOf(40), startOf(41)};
    sketch.joinedEndpointGroups = {{endOf(3), startOf(1)}, untouched, {startOf(30), startOf(31)}};
    sketch.entities.push_back(line(30, {7, 7}, {8, 8}));
    EXPECT_TRUE(joinSketchEndpoints(sketch, endOf(1), startOf(2)));
    ASSERT_EQ(sketch.joinedEndpointGroups.size(), 4U);
    EXPECT_EQ(sketch.joinedEndpointGroups[0], (JoinedEndpointGroup{endOf(3), startOf(1)}));
    EXPECT_EQ(sketch.joinedEndpointGroups[3], (JoinedEndpointGroup{endOf(1), startOf(2)}));

    // Joining across two groups removes both and keeps the others in order.
    sketch.entities.push_back(line(50, {0, 0}, {4, 4}));
    sketch.entities.push_back(line(51, {0, 0}, {-4, 4}));
    sketch.joinedEndpointGroups = {{startOf(1), endOf(3)}, untouched, {startOf(50), startOf(51)}};
    EXPECT_TRUE(joinSketchEndpoints(sketch, startOf(1), startOf(50)));
    const std::vector<JoinedEndpointGroup> expected{untouched, {startOf(1), endOf(3), startOf(50), startOf(51)}};
    EXPECT_EQ(sketch.joinedEndpointGroups, expected);
}

TEST(JoinSketchEndpointsTest, RefusesSameEntityMissingEndsAndDistinctPositions) {
    SketchFeature planar = triangle();
    EXPECT_FALSE(joinSketchEndpoints(planar, startOf(1), endOf(1)));
    EXPECT_FALSE(joinSketchEndpoints(planar, startOf(1), startOf(5)));   // a full ellipse has no start
    EXPECT_FALSE(joinSketchEndpoints(planar, endOf(1), endOf(6)));       // 1e-12 apart in a planar sketch
    EXPECT_TRUE(planar.joinedEndpointGroups.empty());
    SketchFeature spatial = triangle();
    spatial.spatial = true;
    EXPECT_TRUE(joinSketchEndpoints(spatial, endOf(1), endOf(6)));       // within 1e-7 in a spatial one
    const JoinedEndpointGroup expected{endOf(1), endOf(6)};
    EXPECT_EQ(spatial.joinedEndpointGroups, std::vector<JoinedEndpointGroup>{expected});
    // Joining again adds no duplicates.
    EXPECT_TRUE(joinSketchEndpoints(spatial, endOf(6), endOf(1)));
    EXPECT_EQ(spatial.joinedEndpointGroups, std::vector<JoinedEndpointGroup>{expected});
}

TEST(LegacyJoinedEndpointTest, SelectionRule) {
    const SketchFeature sketch = triangle();
    struct Case {
        SketchSimpleRelation relation;
        bool selected;
    };
    SketchSimpleRelation notCoincident = coincident(startOf(2), 1, 1);
    notCoincident.kind = static_cast<SketchConstraintKind>(7);
    SketchSimpleRelation markedAnything = coincident(startOf(99), 98, 0.5, 1);
    markedAnything.kind = static_cast<SketchConstraintKind>(7);
    const Case cases[] = {
        {coincident(startOf(2), 1, 1), true},    // line 2 starts where line 1 ends
        {coincident(startOf(1), 3, 1), true},    // line 1 starts where line 3 ends
        {coincident(startOf(2), 1, 0.5), false},
        {coincident(startOf(2), 1, 0), false},   // positions differ
        {coincident(endOf(6), 1, 1), false},     // 1e-12 away
        {coincident(startOf(4), 2, 1), false},   // the point entity is an arc
        {coincident(startOf(2), 4, 0), false},   // the curve is an arc
        {coincident(startOf(2), 99, 1), false},  // missing curve
        {notCoincident, false},
        {markedAnything, true},
        {coincident((SketchEndpointReference{entity(1), 3}), 2, 1), false},  // one side has no position
    };
    for (const Case& c : cases) EXPECT_EQ(isLegacyJoinedEndpointRelation(sketch, c.relation), c.selected);
}

TEST(LegacyJoinedEndpointTest, RemovalKeepsTheOrderOfOtherRecords) {
    SketchFeature sketch = triangle();
    const SketchCompositeRelation composite{SketchConstraintKind::coincident, {entity(1), entity(2)}, {}};
    sketch.relations = {coincident(startOf(2), 1, 1), composite, coincident(startOf(2), 1, 0.5),
                        coincident(startOf(1), 3, 1), coincident(startOf(9), 9, 0.2, 1)};
    EXPECT_EQ(removeLegacyJoinedEndpointRelations(sketch), 3U);
    ASSERT_EQ(sketch.relations.size(), 2U);
    EXPECT_EQ(sketch.relations[0], SketchRelation(composite));
    EXPECT_EQ(sketch.relations[1], SketchRelation(coincident(startOf(2), 1, 0.5)));
}

TEST(LegacyJoinedEndpointTest, UpgradeTurnsRelationsIntoGroupsAndDropsDuplicates) {
    SketchFeature sketch = triangle();
    const SketchSimpleRelation tangent{startOf(1), static_cast<SketchConstraintKind>(4), entity(2), 0.5, 0};
    sketch.relations = {coincident(startOf(2), 1, 1), tangent, coincident(startOf(3), 2, 1, 1), tangent,
                        coincident(startOf(1), 3, 1)};
    upgradeLegacyJoinedEndpoints(sketch);
    EXPECT_EQ(sketch.relations, std::vector<SketchRelation>{tangent});
    ASSERT_EQ(sketch.joinedEndpointGroups.size(), 3U);
    EXPECT_EQ(canonicalEndpoint(sketch, startOf(2)), endOf(1));
    EXPECT_EQ(canonicalEndpoint(sketch, endOf(3)), startOf(1));
    EXPECT_EQ(canonicalEndpoint(sketch, startOf(3)), endOf(2));
}

TEST(LegacyJoinedEndpointTest, RefusedUpgradeLeavesTheSketchUnchanged) {
    SketchFeature sketch = triangle();
    // Marked as a joined end but joining ends that lie apart.
    sketch.relations = {coincident(startOf(2), 1, 1), coincident(startOf(1), 2, 1, 1)};
    const SketchFeature before = sketch;
    try {
        upgradeLegacyJoinedEndpoints(sketch);
        ADD_FAILURE() << "upgraded an invalid joined end";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "Invalid legacy joined endpoint");
    }
    EXPECT_EQ(sketch.relations, before.relations);
    EXPECT_EQ(sketch.joinedEndpointGroups, before.joinedEndpointGroups);

    // A marked relation that is not at a curve end is refused too.
    sketch.relations = {coincident(startOf(2), 1, 0.5, 1)};
    EXPECT_THROW(upgradeLegacyJoinedEndpoints(sketch), std::invalid_argument);
}

TEST(StraightEdgeReferenceTest, EqualityNeedsTheSameAlternative) {
    using EdgeId = geometry::StableId<geometry::EdgeIdTag>;
    using FeatureId = geometry::StableId<geometry::FeatureIdTag>;
    const StraightEdgeReference sketchLine{FeatureId(1, 1), entity(5)};
    EXPECT_EQ(sketchLine, (StraightEdgeReference{FeatureId(1, 1), entity(5)}));
    EXPECT_NE(sketchLine, (StraightEdgeReference{FeatureId(1, 1), EdgeId(1, 5)}));  // same words, other kind
    EXPECT_NE(sketchLine, (StraightEdgeReference{FeatureId(1, 2), entity(5)}));
    EXPECT_NE(sketchLine, (StraightEdgeReference{FeatureId(1, 1), entity(6)}));
}

}  // namespace
}  // namespace morvi::document

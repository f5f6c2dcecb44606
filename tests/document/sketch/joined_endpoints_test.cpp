#include "document/sketch/joined_endpoints.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

#include "tests/document/fixtures/id_printer.h"

namespace morvi::document {
namespace {

using geometry::ParameterPoint2;
using std::numbers::pi;

SketchEntityId entity(std::uint64_t value) { return SketchEntityId(1, value); }
SketchEndpointReference startOf(std::uint64_t value) { return {entity(value), 1}; }
SketchEndpointReference endOf(std::uint64_t value) { return {entity(value), 2}; }

SketchLineEntity line(std::uint64_t id, ParameterPoint2 a, ParameterPoint2 b) { return {entity(id), a, b, false}; }
SketchArcEntity arc(std::uint64_t id, ParameterPoint2 centre, double radius, double start, double sweep) {
    return {entity(id), centre, radius, start, sweep, false};
}
SketchSplineEntity spline(std::uint64_t id, std::vector<ParameterPoint2> controls, std::vector<double> knots) {
    SketchSplineEntity s{entity(id), std::move(controls), 3, std::move(knots), false, false, 0.0, 1.0, false};
    s.degree = static_cast<std::int32_t>(s.knots.size() - s.controls.size() - 1);
    return s;
}
SketchEllipseEntity ellipse(std::uint64_t id, ParameterPoint2 centre, double start, double end) {
    return {entity(id), centre, {1, 0}, 2, 1, false, start, end};
}

SketchSelectionReference select(std::uint64_t id, SketchReferencePart part, std::uint32_t index = 0) {
    SketchSelectionReference reference;
    reference.entity = entity(id);
    reference.part = part;
    reference.controlIndex = index;
    return reference;
}

std::string failureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::invalid_argument& error) {
        return error.what();
    }
    return "no failure";
}

// Lines 1: (0,0)-(1,0), 2: (1,0)-(1,1), 3: (1,1)-(0,0); arc 4 from (2,1)
// around (1,1) to (1,2); line 6 ending 1e-15 away from (1, 0).
SketchFeature triangle() {
    SketchFeature sketch;
    sketch.entities = {
        line(1, {0, 0}, {1, 0}),      line(2, {1, 0}, {1, 1}),           line(3, {1, 1}, {0, 0}),
        arc(4, {1, 1}, 1, 0, pi / 2), line(6, {5, 5}, {1 + 2.3e-16, 0}),
    };
    return sketch;
}

TEST(SketchEndpointTest, ReferencesOrderByIdentityUnsignedThenEnd) {
    constexpr std::uint64_t topBit = std::uint64_t{1} << 63;
    EXPECT_LT(startOf(3), endOf(3));
    EXPECT_LT(endOf(3), startOf(9));
    EXPECT_LT(endOf(5), startOf(topBit));
    EXPECT_LT((SketchEndpointReference{SketchEntityId(1, topBit), 2}),
              (SketchEndpointReference{SketchEntityId(2, 1), 1}));
}

TEST(SketchEndpointTest, PositionsByEntityKind) {
    SketchFeature sketch = triangle();
    sketch.entities.push_back(SketchCircleEntity{entity(7), {3, 4}, 1, false});
    sketch.entities.push_back(SketchPointEntity{entity(8), {3, 3}, false});
    sketch.entities.push_back(ellipse(9, {1, 1}, 0, pi / 2));
    sketch.entities.push_back(ellipse(10, {-1, -1}, 0, 2 * pi));
    sketch.entities.push_back(spline(11, {{0, 0}, {1, 2}, {2, 2}, {3, 0}}, {0, 0, 0, 0, 1, 1, 1, 1}));
    sketch.entities.push_back(spline(12, {{0, 0}, {4, 4}}, {0, 1}));  // knots that do not fit
    const struct Case {
        SketchEndpointReference endpoint;
        std::optional<ParameterPoint2> expected;
    } cases[] = {
        {endOf(1), ParameterPoint2(1, 0)},
        {startOf(4), ParameterPoint2(2, 1)},
        {startOf(7), ParameterPoint2(3, 4)},  // a circle's end 1 is its centre
        {endOf(7), std::nullopt},
        {startOf(8), ParameterPoint2(3, 3)},
        {endOf(8), std::nullopt},
        {startOf(9), ParameterPoint2(3, 1)},
        {startOf(10), ParameterPoint2(-1, -1)},  // a full ellipse's end 1 is its centre
        {endOf(10), std::nullopt},
        {startOf(11), ParameterPoint2(0, 0)},
        {endOf(11), ParameterPoint2(3, 0)},
        {startOf(12), std::nullopt},
        {startOf(99), std::nullopt},
        {SketchEndpointReference{entity(1), 3}, std::nullopt},
        {SketchEndpointReference{entity(1), 0}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto position = sketchEndpointPosition(sketch, c.endpoint);
        ASSERT_EQ(position.has_value(), c.expected.has_value())
            << c.endpoint.entity.value() << "/" << int{c.endpoint.end};
        if (!position) continue;
        EXPECT_NEAR(position->u, c.expected->u, 1e-15);
        EXPECT_NEAR(position->v, c.expected->v, 1e-15);
    }
    const auto arcEnd = sketchEndpointPosition(sketch, endOf(4));
    ASSERT_TRUE(arcEnd);
    EXPECT_NEAR(arcEnd->u, 1, 1e-15);
    EXPECT_NEAR(arcEnd->v, 2, 1e-15);

    sketch.entities.push_back(arc(13, {1e308, 0}, 1e308, 0, 1));
    EXPECT_EQ(failureOf([&] { (void)sketchEndpointPosition(sketch, startOf(13)); }),
              "Parameter-space point must be finite");
}

TEST(SketchEndpointTest, EndpointOfACoincidenceTarget) {
    const struct Case {
        std::uint8_t kind;
        double parameter;
        std::optional<std::uint8_t> end;
    } cases[] = {{1, 0.0, 1},           {1, 1.0, 2}, {1, -0.0, 1}, {1, 0.5, std::nullopt}, {1, 1e-300, std::nullopt},
                 {2, 0.0, std::nullopt}};
    for (const Case& c : cases) {
        const auto endpoint = endpointReferenceOf({c.kind, EntityId(1, 4), c.parameter});
        ASSERT_EQ(endpoint.has_value(), c.end.has_value()) << c.parameter;
        if (endpoint) {
            EXPECT_EQ(*endpoint, (SketchEndpointReference{entity(4), *c.end}));
        }
    }
}

TEST(JoinSketchEndpointsTest, JoinsExactlyCoincidentEndsOfDifferentEntities) {
    SketchFeature sketch = triangle();
    EXPECT_FALSE(joinSketchEndpoints(sketch, startOf(1), endOf(1)));  // one entity
    EXPECT_FALSE(joinSketchEndpoints(sketch, endOf(1), endOf(6)));    // 2.3e-16 apart
    EXPECT_FALSE(joinSketchEndpoints(sketch, endOf(1), startOf(42)));
    EXPECT_TRUE(sketch.joinedEndpoints.empty());
    const SketchFeature before = sketch;
    EXPECT_TRUE(joinSketchEndpoints(sketch, startOf(2), endOf(1)));
    EXPECT_EQ(sketch.joinedEndpoints, (std::vector<JoinedEndpointGroup>{{endOf(1), startOf(2)}}));
    // Joining again changes nothing.
    EXPECT_TRUE(joinSketchEndpoints(sketch, endOf(1), startOf(2)));
    EXPECT_EQ(sketch.joinedEndpoints.size(), 1u);
    EXPECT_NE(sketch, before);
}

TEST(JoinSketchEndpointsTest, MergesGroupsAndKeepsThemSortedByFirstMember) {
    SketchFeature sketch;
    for (std::uint64_t id : {10, 11, 12, 13, 20, 21}) sketch.entities.push_back(line(id, {0, 0}, {double(id), 1}));
    sketch.entities.push_back(line(5, {7, 7}, {8, 8}));
    sketch.entities.push_back(line(6, {7, 7}, {9, 9}));
    sketch.joinedEndpoints = {{startOf(5), startOf(6)}, {startOf(10), startOf(11)}, {startOf(12), startOf(13)}};
    SketchCoincidence coincidence;
    coincidence.subject = startOf(13);
    coincidence.target = {1, EntityId(1, 11), 0.0};
    SketchCoincidence onCurve = coincidence;
    onCurve.target.parameter = 0.5;
    sketch.constraints = {coincidence, onCurve};

    EXPECT_TRUE(joinSketchEndpoints(sketch, startOf(13), startOf(11)));
    const std::vector<JoinedEndpointGroup> expected{{startOf(5), startOf(6)},
                                                    {startOf(10), startOf(11), startOf(12), startOf(13)}};
    EXPECT_EQ(sketch.joinedEndpoints, expected);
    // Coincidences name canonical ends afterwards; one held on a curve keeps
    // its target.
    const auto& rewritten = std::get<SketchCoincidence>(sketch.constraints[0]);
    EXPECT_EQ(rewritten.subject, startOf(10));
    EXPECT_EQ(rewritten.target.entity, EntityId(1, 10));
    EXPECT_EQ(rewritten.target.parameter, 0.0);
    const auto& held = std::get<SketchCoincidence>(sketch.constraints[1]);
    EXPECT_EQ(held.subject, startOf(10));
    EXPECT_EQ(held.target, onCurve.target);

    // A new group whose first member is smallest goes first.
    sketch.entities.push_back(line(1, {3, 3}, {0, 0}));
    sketch.entities.push_back(line(2, {3, 3}, {4, 0}));
    EXPECT_TRUE(joinSketchEndpoints(sketch, startOf(2), startOf(1)));
    EXPECT_EQ(sketch.joinedEndpoints.front(), (JoinedEndpointGroup{startOf(1), startOf(2)}));
    EXPECT_NO_THROW(validateJoinedEndpoints(sketch));
}

TEST(JoinSketchEndpointsTest, SpatialEndsJoinWithin1em7) {
    SketchFeature sketch;
    sketch.sketchKind = SketchKind::spatial;
    const geometry::AxisPlacement3 frame(geometry::Point3(0, 0, 5), geometry::Direction3(0, 1, 0),
                                         geometry::Direction3(1, 0, 0));
    for (std::uint64_t id : {1, 2, 3}) {
        sketch.entities.push_back(line(id, {0, 0}, {1, 0}));
        sketch.spatialPlacements.push_back({entity(id), frame, {}, {}});
    }
    // Exact stored ends: entity 2 starts 1e-7 from entity 1's end, 3 1.1e-7.
    sketch.spatialPlacements[0].lineEnds = {geometry::Point3(0, 0, 5), geometry::Point3(1, 0, 5)};
    sketch.spatialPlacements[1].lineEnds = {geometry::Point3(1, 1e-7, 5), geometry::Point3(2, 0, 5)};
    sketch.spatialPlacements[2].lineEnds = {geometry::Point3(1, 0, 5 + 1.1e-7), geometry::Point3(2, 2, 5)};
    EXPECT_FALSE(joinSketchEndpoints(sketch, endOf(1), startOf(3)));
    EXPECT_TRUE(joinSketchEndpoints(sketch, endOf(1), startOf(2)));
    EXPECT_NO_THROW(validateJoinedEndpoints(sketch));
    // Without exact ends the placed local end is used: (1, 0) in a frame
    // whose x direction is +X lies at (1, 0, 5).
    sketch.spatialPlacements[2].lineEnds.clear();
    EXPECT_EQ(spatialEndpointPosition(sketch, endOf(3)), geometry::Point3(1, 0, 5));
    EXPECT_TRUE(joinSketchEndpoints(sketch, endOf(3), endOf(1)));
    EXPECT_EQ(sketch.joinedEndpoints, (std::vector<JoinedEndpointGroup>{{endOf(1), startOf(2), endOf(3)}}));
    EXPECT_NO_THROW(validateJoinedEndpoints(sketch));
    // An entity without a placement has no position.
    sketch.spatialPlacements.pop_back();
    EXPECT_FALSE(spatialEndpointPosition(sketch, endOf(3)));
}

TEST(MoveSketchEndpointTest, MovesEveryMemberOfTheGroup) {
    SketchFeature sketch = triangle();
    ASSERT_TRUE(joinSketchEndpoints(sketch, endOf(2), startOf(3)));
    // Arc 4 ends at (1, 2); give line 7 a start there and join both.
    sketch.entities.push_back(line(7, {1, 2}, {5, 5}));
    ASSERT_TRUE(joinSketchEndpoints(sketch, startOf(7), endOf(4)));
    EXPECT_TRUE(moveSketchEndpoint(sketch, startOf(7), ParameterPoint2(0, 3)));
    const auto& moved = std::get<SketchArcEntity>(*sketch.findEntity(entity(4)));
    EXPECT_EQ(moved.radius, 1);
    EXPECT_EQ(moved.startAngle, 0);
    EXPECT_EQ(moved.sweep, pi / 2);
    const auto arcEnd = sketchEndpointPosition(sketch, endOf(4));
    ASSERT_TRUE(arcEnd);
    EXPECT_NEAR(arcEnd->u, 0, 1e-15);
    EXPECT_NEAR(arcEnd->v, 3, 1e-15);
    EXPECT_EQ(std::get<SketchLineEntity>(*sketch.findEntity(entity(7))).start, ParameterPoint2(0, 3));

    EXPECT_TRUE(moveSketchEndpoint(sketch, endOf(2), ParameterPoint2(2, 2)));
    EXPECT_EQ(std::get<SketchLineEntity>(*sketch.findEntity(entity(3))).start, ParameterPoint2(2, 2));
    EXPECT_EQ(std::get<SketchLineEntity>(*sketch.findEntity(entity(2))).end, ParameterPoint2(2, 2));
    EXPECT_NO_THROW(validateJoinedEndpoints(sketch));

    const SketchFeature before = sketch;
    EXPECT_FALSE(moveSketchEndpoint(sketch, endOf(42), ParameterPoint2(0, 0)));
    EXPECT_EQ(sketch, before);
}

TEST(MoveSketchEndpointTest, SplinesEllipsesAndPointsByTheirOwnRule) {
    SketchFeature sketch;
    sketch.entities = {
        spline(1, {{0, 0}, {1, 2}, {2, 2}, {3, 0}}, {0, 0, 0, 0, 1, 1, 1, 1}),
        spline(2, {{0, 0}, {1, 2}, {2, 2}, {3, 0}}, {0, 0, 0, 0, 1, 1, 1, 1}),
        ellipse(3, {0, 0}, 0, pi / 2),
        ellipse(4, {0, 0}, 0, 2 * pi),
        SketchPointEntity{entity(5), {1, 1}, false},
    };
    auto driven = spline(6, {{0, 0}, {1, 1}}, {0, 0, 1, 1});
    driven.drivenByEquations = true;
    sketch.entities.push_back(driven);
    std::get<SketchSplineEntity>(sketch.entities[1]).endParameter = 0.5;  // ends at (1.5, 1.5)

    ASSERT_TRUE(moveSketchEndpoint(sketch, endOf(1), ParameterPoint2(4, 1)));
    const auto& clamped = std::get<SketchSplineEntity>(*sketch.findEntity(entity(1)));
    EXPECT_EQ(clamped.controls.back(), ParameterPoint2(4, 1));
    EXPECT_EQ(clamped.controls[2], ParameterPoint2(2, 2));

    // A range not ending at exactly 1: the whole spline is translated.
    ASSERT_TRUE(moveSketchEndpoint(sketch, endOf(2), ParameterPoint2(4, 1)));
    const auto& shifted = std::get<SketchSplineEntity>(*sketch.findEntity(entity(2)));
    EXPECT_EQ(shifted.controls[0], ParameterPoint2(2.5, -0.5));
    EXPECT_EQ(shifted.controls[2], ParameterPoint2(4.5, 1.5));

    ASSERT_TRUE(moveSketchEndpoint(sketch, endOf(3), ParameterPoint2(0, 5)));  // the end at (0, 1) moves by (0, 4)
    EXPECT_EQ(std::get<SketchEllipseEntity>(*sketch.findEntity(entity(3))).centre.v, 4);
    const auto ellipseEnd = sketchEndpointPosition(sketch, endOf(3));
    ASSERT_TRUE(ellipseEnd);
    EXPECT_NEAR(ellipseEnd->u, 0, 1e-15);
    EXPECT_NEAR(ellipseEnd->v, 5, 1e-15);
    EXPECT_EQ(std::get<SketchEllipseEntity>(*sketch.findEntity(entity(3))).startParameter, 0);
    ASSERT_TRUE(moveSketchEndpoint(sketch, startOf(4), ParameterPoint2(7, 7)));
    EXPECT_EQ(std::get<SketchEllipseEntity>(*sketch.findEntity(entity(4))).centre, ParameterPoint2(7, 7));
    ASSERT_TRUE(moveSketchEndpoint(sketch, startOf(5), ParameterPoint2(8, 8)));
    EXPECT_EQ(std::get<SketchPointEntity>(*sketch.findEntity(entity(5))).position, ParameterPoint2(8, 8));
    EXPECT_TRUE(moveSketchEndpoint(sketch, endOf(6), ParameterPoint2(9, 9)));
    EXPECT_EQ(std::get<SketchSplineEntity>(*sketch.findEntity(entity(6))).controls.back(), ParameterPoint2(1, 1));
    EXPECT_FALSE(moveSketchEndpoint(sketch, endOf(4), ParameterPoint2(0, 0)));  // a full ellipse has no end 2
}

TEST(CanonicalSketchReferenceTest, EveryWayOfPickingAPointGivesOneReference) {
    SketchFeature sketch;
    sketch.entities = {
        line(1, {0, 0}, {1, 0}),
        spline(2, {{1, 0}, {2, 2}, {3, 0}}, {0, 0, 0, 1, 1, 1}),
        SketchCircleEntity{entity(8), {5, 5}, 1, false},
        ellipse(4, {0, 0}, 0, 2 * pi),
        arc(5, {0, 0}, 1, 0, 1),
        line(6, {5, 5}, {6, 6}),
        spline(7, {{3, 0}, {4, 1}, {6, 0}}, {0, 0, 0, 1, 1, 1}),
    };
    std::get<SketchSplineEntity>(sketch.entities[6]).endParameter = 0.5;
    sketch.joinedEndpoints = {{endOf(1), startOf(2)}, {startOf(6), startOf(8)}};
    const SketchSelectionReference lineEnd = select(1, SketchReferencePart::end);
    const SketchSelectionReference splineFirst = select(2, SketchReferencePart::controlPoint, 0);
    const struct Case {
        const char* name;
        SketchSelectionReference reference;
        SketchSelectionReference expected;
    } cases[] = {
        {"canonical end stays", lineEnd, lineEnd},
        {"spline start is the line's end", select(2, SketchReferencePart::start), lineEnd},
        {"first control point stands for the start", splineFirst, lineEnd},
        {"spline end of a clamped spline is its last control point", select(2, SketchReferencePart::end),
         select(2, SketchReferencePart::controlPoint, 2)},
        {"last control point of an unjoined end stays", select(2, SketchReferencePart::controlPoint, 2),
         select(2, SketchReferencePart::controlPoint, 2)},
        {"middle control point stays", select(2, SketchReferencePart::controlPoint, 1),
         select(2, SketchReferencePart::controlPoint, 1)},
        {"circle centre is its start, joined to line 6", select(8, SketchReferencePart::centre),
         select(6, SketchReferencePart::start)},
        {"circle start is line 6's", select(8, SketchReferencePart::start), select(6, SketchReferencePart::start)},
        {"full ellipse centre is its start", select(4, SketchReferencePart::centre),
         select(4, SketchReferencePart::start)},
        {"arc centre stays a centre", select(5, SketchReferencePart::centre), select(5, SketchReferencePart::centre)},
        {"an end with an index stays", select(1, SketchReferencePart::end, 3), select(1, SketchReferencePart::end, 3)},
        {"whole entity stays", select(1, SketchReferencePart::whole), select(1, SketchReferencePart::whole)},
        {"range not ending at 1: the end stays an end", select(7, SketchReferencePart::end),
         select(7, SketchReferencePart::end)},
    };
    for (const Case& c : cases) EXPECT_EQ(canonicalSketchReference(sketch, c.reference), c.expected) << c.name;

    SketchSelectionReference external = select(2, SketchReferencePart::start);
    external.external = ExternalSketchReference{};
    EXPECT_EQ(canonicalSketchReference(sketch, external), external);
}

TEST(ValidateJoinedEndpointsTest, GroupRules) {
    const struct Case {
        const char* name;
        std::vector<JoinedEndpointGroup> groups;
        const char* expected;
    } cases[] = {
        {"valid", {{endOf(1), startOf(2)}, {endOf(2), startOf(3)}}, "no failure"},
        {"one member", {{endOf(1)}}, "Invalid joined endpoint membership"},
        {"descending", {{startOf(2), endOf(1)}}, "Invalid joined endpoint membership"},
        {"apart", {{endOf(1), endOf(2)}}, "Invalid shared endpoint topology"},
        {"repeated in a group", {{endOf(1), endOf(1)}}, "Invalid shared endpoint topology"},
        {"in two groups", {{endOf(1), startOf(2)}, {endOf(1), startOf(2)}}, "Invalid shared endpoint topology"},
        {"no position", {{endOf(1), startOf(42)}}, "Invalid shared endpoint topology"},
    };
    for (const Case& c : cases) {
        SketchFeature sketch = triangle();
        sketch.joinedEndpoints = c.groups;
        EXPECT_EQ(failureOf([&] { validateJoinedEndpoints(sketch); }), c.expected) << c.name;
    }
}

TEST(LegacyJoinedEndpointTest, EndCoincidencesBecomeGroups) {
    SketchFeature sketch = triangle();
    const auto coincidence = [](SketchEndpointReference subject, std::uint64_t target, double parameter,
                                std::uint8_t authorship) {
        SketchCoincidence c;
        c.subject = subject;
        c.target = {1, EntityId(1, target), parameter};
        c.authorship = authorship;
        return c;
    };
    SketchConstraint relation;
    relation.kind = SketchConstraintKind::horizontal;
    sketch.constraints = {
        coincidence(endOf(1), 2, 0.0, 2),  // line to line at one position: collected
        relation,
        coincidence(endOf(2), 4, 1.0, 2),    // line to an arc: stays a coincidence
        coincidence(startOf(3), 2, 1.0, 1),  // automatic: collected
        coincidence(endOf(2), 4, 1.0, 1),    // automatic, but (1, 1) is not the arc's end
    };
    const SketchFeature before = sketch;
    EXPECT_EQ(failureOf([&] { upgradeLegacyJoinedEndpoints(sketch); }), "Invalid legacy joined endpoint");
    EXPECT_EQ(sketch, before) << "a refused sketch is left as read";

    sketch.constraints.pop_back();
    // A repeat of the kept arc coincidence, differing only in authorship.
    SketchCoincidence repeat = std::get<SketchCoincidence>(sketch.constraints[2]);
    repeat.authorship = 3;
    sketch.constraints.push_back(repeat);
    ASSERT_EQ(failureOf([&] { upgradeLegacyJoinedEndpoints(sketch); }), "no failure");
    EXPECT_EQ(sketch.joinedEndpoints,
              (std::vector<JoinedEndpointGroup>{{endOf(1), startOf(2)}, {endOf(2), startOf(3)}}));
    ASSERT_EQ(sketch.constraints.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<SketchConstraint>(sketch.constraints[0]));
    const auto& kept = std::get<SketchCoincidence>(sketch.constraints[1]);
    EXPECT_EQ(kept.authorship, 2);
    EXPECT_EQ(kept.target.entity, EntityId(1, 4));
}

}  // namespace
}  // namespace morvi::document

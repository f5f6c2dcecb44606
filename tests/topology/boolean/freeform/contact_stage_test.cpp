// The contact stages of the freeform engine on solids whose faces lie on one
// another: which pairs become contacts, and where their crossings, events
// and links lie, checked against the exact construction.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "geometry/curves/analytic_curve.h"
#include "geometry/kernel/kernel_context.h"
#include "geometry/surfaces/analytic_surface.h"
#include "geometry/surfaces/surface_point_evaluation.h"
#include "tests/topology/boolean/freeform/contact_fixtures.h"
#include "tests/topology/boolean/freeform/contact_harness.h"
#include "tests/topology/boolean/freeform/freeform_fixtures.h"
#include "tests/topology/support/contact_solid_fixtures.h"
#include "tests/topology/support/curved_solid_fixtures.h"
#include "tests/topology/support/planar_solid_fixtures.h"
#include "topology/boolean/freeform/contacts/parameter_map.h"
#include "topology/boolean/freeform/freeform_failure.h"

namespace morvi::topology {
namespace {

using freeform_detail::Engine;
using freeform_detail::Failure;
using freeform_detail::ParameterMap;
using geometry::ParameterPoint2;
using geometry::Point3;
using geometry::Vector3;
using namespace testing;

const Vector3 stageUp(0, 0, 1);
const Vector3 stageDown(0, 0, -1);

// Every point of `expected` is one of `actual` and the counts agree.
void expectContactPointSet(std::vector<Point3> actual, const std::vector<Point3>& expected, double within) {
    ASSERT_EQ(actual.size(), expected.size());
    for (const Point3& p : expected) {
        const auto found =
            std::find_if(actual.begin(), actual.end(), [&](const Point3& q) { return (p - q).length() <= within; });
        ASSERT_NE(found, actual.end()) << p.x() << " " << p.y() << " " << p.z();
        actual.erase(found);
    }
}

// The (edge, event) pairs that place junction root j, with the edge's curve
// point at the event's parameter.
std::vector<Point3> contactStageEventPoints(const Engine& engine, std::size_t root) {
    std::vector<Point3> points;
    for (const auto& [edge, events] : engine.edgeSplitJunctions) {
        for (const Engine::EdgeEvent& event : events) {
            if (engine.findJunction(event.junction) != root) continue;
            points.push_back(engine.brep->findCurve(engine.brep->findEdge(edge)->curve)->pointAt(event.parameter));
        }
    }
    return points;
}

TEST(FreeformPlanarContacts, BoxOnBoxOverlapIsOneContactWithItsTwoCrossings) {
    auto engine = contactStagedEngine({blockOperand(1, 0, 0, 0, 2, 2, 1), blockOperand(2, 1, 1, 1, 3, 3, 2)});
    const std::size_t top = contactPlanarFace(*engine, 1, stageUp, 1);
    const std::size_t bottom = contactPlanarFace(*engine, 2, stageDown, -1);
    ASSERT_EQ(engine->planarContacts.size(), 1u);
    const Engine::PlanarContact& contact = engine->planarContacts[0];
    EXPECT_EQ(contact.faceA, top);
    EXPECT_EQ(contact.faceB, bottom);
    EXPECT_FALSE(contact.sameOrientation);
    EXPECT_FALSE(contact.offset);
    EXPECT_TRUE(engine->contactPairs.contains({top, bottom}));
    EXPECT_TRUE(engine->separatedPlanarPairs.empty());

    const std::vector<Point3> crossings = contactCurveJunctions(*engine);
    expectContactPointSet(crossings, {Point3(2, 1, 1), Point3(1, 2, 1)}, 1e-15);
    // Each crossing sits as an event on one edge of each face, at the
    // parameter of the crossing point.
    for (std::size_t j = 0; j < engine->junctions.size(); ++j) {
        if (engine->findJunction(j) != j || engine->junctions[j].vertex.isValid()) continue;
        const std::vector<Point3> events = contactStageEventPoints(*engine, j);
        ASSERT_EQ(events.size(), 2u);
        for (const Point3& p : events) EXPECT_LE((p - engine->junctions[j].position).length(), 1e-14);
    }
}

TEST(FreeformPlanarContacts, WhoKeepsAContactRegion) {
    struct Row {
        std::string name;
        SolidUnionOperand upper;
        Vector3 upperNormal;
        double upperLevel;
        SolidBooleanOperation operation;
        bool lowerKept;
        bool upperKept;
    };
    // Opposed faces (a box on a box) and faces facing one way (two boxes
    // overlapping with a common bottom).
    const SolidUnionOperand onTop = blockOperand(2, 1, 1, 1, 3, 3, 2);
    const SolidUnionOperand beside = blockOperand(2, 1, 1, 0, 3, 3, 0.5);
    const std::vector<Row> rows{
        {"opposed unite", onTop, stageDown, -1, SolidBooleanOperation::unite, false, false},
        {"opposed intersect", onTop, stageDown, -1, SolidBooleanOperation::intersect, false, false},
        {"opposed subtract", onTop, stageDown, -1, SolidBooleanOperation::subtract, true, false},
        {"alike unite", beside, stageDown, 0, SolidBooleanOperation::unite, true, false},
        {"alike intersect", beside, stageDown, 0, SolidBooleanOperation::intersect, true, false},
        {"alike subtract", beside, stageDown, 0, SolidBooleanOperation::subtract, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const GeometryRevisionScope scope(24);
        auto engine = contactStagedEngine({blockOperand(1, 0, 0, 0, 2, 2, 1), row.upper}, row.operation);
        const bool alike = row.upperLevel == 0;
        const std::size_t lower = contactPlanarFace(*engine, 1, alike ? stageDown : stageUp, alike ? 0 : 1);
        const std::size_t upper = contactPlanarFace(*engine, 2, row.upperNormal, row.upperLevel);
        const double z = alike ? 0 : 1;
        EXPECT_EQ(engine->contactPatchRetained(lower, contactPlaneUV(*engine, lower, Point3(1.5, 1.5, z))),
                  std::optional<bool>(row.lowerKept));
        EXPECT_EQ(engine->contactPatchRetained(upper, contactPlaneUV(*engine, upper, Point3(1.5, 1.5, z))),
                  std::optional<bool>(row.upperKept));
        // Outside the overlap no contact decides.
        EXPECT_EQ(engine->contactPatchRetained(lower, contactPlaneUV(*engine, lower, Point3(0.5, 0.5, z))),
                  std::nullopt);
        EXPECT_EQ(engine->contactPatchRetained(upper, contactPlaneUV(*engine, upper, Point3(2.5, 2.5, z))),
                  std::nullopt);
    }
}

TEST(FreeformPlanarContacts, ApartFacesAreSeparatedAndContainedFacesAreContacts) {
    auto apart = contactStagedEngine({blockOperand(1, 0, 0, 0, 1, 1, 1), blockOperand(2, 2, 0, 1, 3, 1, 2)});
    const std::size_t top = contactPlanarFace(*apart, 1, stageUp, 1);
    const std::size_t bottom = contactPlanarFace(*apart, 2, stageDown, -1);
    EXPECT_TRUE(apart->planarContacts.empty());
    // The top and bottom, and the two pairs of coplanar sides.
    ASSERT_EQ(apart->separatedPlanarPairs.size(), 3u);
    EXPECT_TRUE(std::any_of(apart->separatedPlanarPairs.begin(), apart->separatedPlanarPairs.end(),
                            [&](const Engine::SeparatedPlanarPair& p) { return p.faceA == top && p.faceB == bottom; }));
    EXPECT_TRUE(apart->separatedNeighbourPair(top, bottom));
    EXPECT_TRUE(apart->separatedNeighbourPair(bottom, top));

    // A small block standing inside the top face, touching none of its
    // edges: a contact without a crossing.
    auto inside = contactStagedEngine({blockOperand(1, 0, 0, 0, 3, 3, 1), blockOperand(2, 1, 1, 1, 2, 2, 2)});
    ASSERT_EQ(inside->planarContacts.size(), 1u);
    EXPECT_TRUE(contactCurveJunctions(*inside).empty());
    EXPECT_TRUE(inside->separatedPlanarPairs.empty());
}

TEST(FreeformPlanarContacts, TiltedPlanesGoToIntersectionInsteadOfFailing) {
    // The upper block's bottom face turns by 1e-4 about the x axis through
    // its own plane's origin: parallel to the lower top face within
    // 1 - cos, yet its material side is neither alike nor opposed within the
    // angular tolerance.
    const PlanarSolid tilted = makeBlock(90, -1, -1, 0, 1, 0, 1);
    auto engine = contactStagedEngine({blockOperand(1, -2, -2, -1, 2, 2, 0), operandOf(tilted, 2, rotationX(1e-4))});
    EXPECT_TRUE(engine->planarContacts.empty());
    EXPECT_TRUE(engine->separatedPlanarPairs.empty());
}

TEST(FreeformPlanarContacts, ThreeOperandsBelowRevision18HaveNone) {
    for (const std::uint32_t revision : {17u, 18u}) {
        SCOPED_TRACE(revision);
        auto two = contactStagedEngine({blockOperand(1, 0, 0, 0, 2, 2, 1), blockOperand(2, 1, 1, 1, 3, 3, 2)},
                                       SolidBooleanOperation::unite, revision);
        EXPECT_EQ(two->planarContacts.size(), 1u);
        auto three = contactStagedEngine({blockOperand(1, 0, 0, 0, 2, 2, 1), blockOperand(2, 1, 1, 1, 3, 3, 2),
                                          blockOperand(3, 10, 10, 10, 11, 11, 11)},
                                         SolidBooleanOperation::unite, revision);
        EXPECT_EQ(three->planarContacts.size(), revision >= 18 ? 1u : 0u);
    }
}

TEST(FreeformPlanarContacts, AFaceOnTwoPartnersNeedsRevision16) {
    // A channel along x whose two arms end in coplanar strips, and a block
    // lying across both.
    const geometry::Transform3 alongX =
        geometry::Transform3::fromMatrix({0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1});
    const PlanarSolid channel =
        makePrism(96, {{0, 0}, {3, 0}, {3, 1}, {2, 1}, {2, 0.5}, {1, 0.5}, {1, 1}, {0, 1}}, 0, 2);
    const std::vector<SolidUnionOperand> operands{operandOf(channel, 1, alongX),
                                                  blockOperand(2, 0.5, 0.5, 1, 1.5, 2.5, 2)};
    auto current = contactStagedEngine(operands);
    EXPECT_EQ(current->planarContacts.size(), 2u);
    try {
        (void)contactStagedEngine(operands, SolidBooleanOperation::unite, 15);
        ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.code, "planar_contact_region_ownership");
        EXPECT_STREQ(failure.what(), "Contact face has multiple crossing partners");
    }
}

TEST(FreeformEntryContacts, FlushBlockInAPlateLeavesTheLargerFaceWhole) {
    const std::vector<SolidUnionOperand> operands{blockOperand(1, 0, 0, 0, 3, 3, 1),
                                                  blockOperand(2, 1, 1, -1, 2, 2, 1)};
    auto unite = contactStagedEngine(operands);
    const std::size_t plateTop = contactPlanarFace(*unite, 1, stageUp, 1);
    const std::size_t blockTop = contactPlanarFace(*unite, 2, stageUp, 1);
    EXPECT_EQ(unite->entryContactDroppedFaces, std::set<std::size_t>{blockTop});
    EXPECT_EQ(unite->entryContactFaces, std::set<std::size_t>{plateTop});
    // The plate's top is settled against every face of the block.
    for (std::size_t k = 0; k < unite->faces.size(); ++k) {
        if (!(unite->faces[k].operand == IdentityWords{1, 2})) continue;
        EXPECT_TRUE(unite->contactPairs.contains({std::min(plateTop, k), std::max(plateTop, k)}));
    }
    EXPECT_TRUE(unite->planarContacts.empty());

    auto subtract = contactStagedEngine(operands, SolidBooleanOperation::subtract);
    EXPECT_TRUE(subtract->entryContactFaces.empty());
    EXPECT_TRUE(subtract->entryContactDroppedFaces.empty());
}

TEST(FreeformEntryContacts, FaceToFaceBlocksOfThreeOperandsDropBothFaces) {
    const std::vector<SolidUnionOperand> operands{blockOperand(1, 0, 0, 0, 1, 1, 1), blockOperand(2, 0, 0, 1, 1, 1, 2),
                                                  blockOperand(3, 5, 5, 5, 6, 6, 6)};
    auto current = contactStagedEngine(operands);
    const std::size_t lowerTop = contactPlanarFace(*current, 1, stageUp, 1);
    const std::size_t upperBottom = contactPlanarFace(*current, 2, stageDown, -1);
    EXPECT_EQ(current->entryContactDroppedFaces, (std::set<std::size_t>{lowerTop, upperBottom}));
    EXPECT_TRUE(current->planarContacts.empty());

    auto older = contactStagedEngine(operands, SolidBooleanOperation::unite, 20);
    EXPECT_TRUE(older->entryContactDroppedFaces.empty());
    EXPECT_EQ(older->planarContacts.size(), 1u);
}

// A point of face A mapped into face B names the same point of space.
void expectContactRoundMapExact(const Engine& engine, const Engine::RoundContact& contact) {
    const auto& a = std::get<geometry::CylindricalSurface>(engine.faceSurface(contact.faceA)->value());
    const auto& b = std::get<geometry::CylindricalSurface>(engine.faceSurface(contact.faceB)->value());
    for (const double u : {0.0, 1.0, 4.0}) {
        for (const double v : {0.25, 0.75}) {
            for (const double turns : {-1.0, 0.0, 1.0}) {
                const ParameterMap forward{true,  contact.uScale, contact.uOffset,
                                           turns, contact.vScale, contact.vOffset};
                const ParameterPoint2 mapped = forward.mapPoint(ParameterPoint2(u, v));
                EXPECT_LE((b.evaluatePeriodic(mapped.u, mapped.v).point - a.evaluatePeriodic(u, v).point).length(),
                          1e-14);
                const ParameterMap backward{false, contact.uScale, contact.uOffset,
                                            0.0,   contact.vScale, contact.vOffset};
                const ParameterPoint2 back = backward.mapPoint(mapped);
                EXPECT_NEAR(back.u, u + turns * contact.uScale * 2 * std::numbers::pi, 1e-13);
                EXPECT_NEAR(back.v, v, 1e-14);
            }
        }
    }
}

TEST(FreeformRoundContacts, PinInAMatchingHoleWithEitherAxis) {
    const PlanarSolid plate = makeExtrusion(61, rectangleOutline(-2, -2, 2, 2), 0, 1, {circleOutline(0, 0, 0.5)});
    const PlanarSolid pin = makeExtrusion(62, circleOutline(0, 0, 0.5), -1, 2);
    for (const bool flipped : {false, true}) {
        SCOPED_TRACE(flipped);
        auto engine = contactStagedEngine(
            {operandOf(plate, 1), operandOf(pin, 2,
                                            flipped ? translation(0, 0, 1) * rotationX(std::numbers::pi)
                                                    : geometry::Transform3::identity())});
        ASSERT_EQ(engine->roundContacts.size(), 1u);
        const Engine::RoundContact& contact = engine->roundContacts[0];
        EXPECT_EQ(contact.faceA, contactCylinderFace(*engine, 1));
        EXPECT_EQ(contact.faceB, contactCylinderFace(*engine, 2));
        EXPECT_EQ(contact.uScale, flipped ? -1.0 : 1.0);
        EXPECT_EQ(contact.vScale, contact.uScale);
        expectContactRoundMapExact(*engine, contact);
        // The pin's seam passes both rims' vertices: each became an event of
        // the seam joined to that vertex.
        std::vector<Point3> seamEvents;
        for (const auto& [edge, events] : engine->edgeSplitJunctions) {
            for (const Engine::EdgeEvent& event : events) {
                const Engine::Junction& root = engine->junctions[engine->findJunction(event.junction)];
                EXPECT_TRUE(root.vertex.isValid());
                seamEvents.push_back(root.position);
            }
        }
        expectContactPointSet(seamEvents, {Point3(0.5, 0, 0), Point3(0.5, 0, 1)}, 1e-15);
    }
    // Before revision 16 there are no round contacts.
    auto older = contactStagedEngine({operandOf(plate, 1), operandOf(pin, 2)}, SolidBooleanOperation::unite, 15);
    EXPECT_TRUE(older->roundContacts.empty());
}

TEST(FreeformSplineContacts, LidsOfOneSurface) {
    const SplineLid lid;
    const LidBlock left = makeLidBlock(71, lid, 0.0, 1.2, 0.0, 2.0, 0.0);
    const LidBlock right = makeLidBlock(72, lid, 0.8, 2.0, 0.0, 2.0, 0.0);
    const std::vector<SolidUnionOperand> operands{freeformOperand(left.brep, left.body, 1),
                                                  freeformOperand(right.brep, right.body, 2)};
    auto engine = contactStagedEngine(operands);
    const std::size_t leftLid = contactSplineFace(*engine, 1);
    const std::size_t rightLid = contactSplineFace(*engine, 2);
    ASSERT_EQ(engine->splineContacts.size(), 1u);
    const Engine::SplineContact& contact = engine->splineContacts[0];
    EXPECT_EQ(contact.faceA, leftLid);
    EXPECT_EQ(contact.faceB, rightLid);
    EXPECT_FALSE(contact.keepA);
    EXPECT_FALSE(contact.keepB);
    EXPECT_TRUE(engine->contactPairs.contains({leftLid, rightLid}));
    // Each lid's inner edge ends on the other lid's long edges: its corner
    // vertices became events there, at the exact points.
    for (const auto& [operand, corner] :
         {std::pair{1u, Point3(1.2, 0, lid.height(1.2, 0))}, std::pair{1u, Point3(1.2, 2, lid.height(1.2, 2))},
          std::pair{2u, Point3(0.8, 0, lid.height(0.8, 0))}, std::pair{2u, Point3(0.8, 2, lid.height(0.8, 2))}}) {
        SCOPED_TRACE(corner.x() + corner.y());
        std::size_t placed = 0;
        for (const auto& [edge, events] : engine->edgeSplitJunctions) {
            for (const Engine::EdgeEvent& event : events) {
                const Engine::Junction& root = engine->junctions[engine->findJunction(event.junction)];
                if ((root.position - corner).length() > 1e-14) continue;
                EXPECT_TRUE(root.vertex.isValid());
                EXPECT_LE(
                    (engine->brep->findCurve(engine->brep->findEdge(edge)->curve)->pointAt(event.parameter) - corner)
                        .length(),
                    1e-12);
                ++placed;
            }
        }
        EXPECT_GE(placed, 1u);
    }

    // A lid piece inside the other lid lies within it.
    const LidBlock whole = makeLidBlock(73, lid, 0.0, 2.0, 0.0, 2.0, 0.0);
    const LidBlock inner = makeLidBlock(74, lid, 0.5, 1.5, 0.5, 1.5, -1.0);
    auto nested =
        contactStagedEngine({freeformOperand(whole.brep, whole.body, 1), freeformOperand(inner.brep, inner.body, 2)});
    ASSERT_EQ(nested->splineContacts.size(), 1u);
    EXPECT_FALSE(nested->splineContacts[0].keepA);
    EXPECT_TRUE(nested->splineContacts[0].keepB);

    auto older = contactStagedEngine(operands, SolidBooleanOperation::unite, 22);
    EXPECT_TRUE(older->splineContacts.empty());
}

TEST(FreeformEdgeContacts, LaterOperandsSharingAFaceLinkTheirEdges) {
    // The first operand is far away; the two others share the square x = 1.
    auto engine = contactStagedEngine({blockOperand(1, 10, 10, 10, 11, 11, 11), blockOperand(2, 0, 0, 0, 1, 1, 1),
                                       blockOperand(3, 1, 0, 0, 2, 1, 1)});
    const EdgeId second = contactEdgeBetween(*engine, 2, Point3(1, 0, 0), Point3(1, 1, 0));
    const EdgeId third = contactEdgeBetween(*engine, 3, Point3(1, 0, 0), Point3(1, 1, 0));
    const bool linked =
        std::any_of(engine->sharedEdgeLinks.begin(), engine->sharedEdgeLinks.end(),
                    [&](const Engine::SharedEdgeLink& l) { return l.edgeA == second && l.edgeB == third; });
    EXPECT_TRUE(linked);
    EXPECT_EQ(engine->sharedEdgeLinks.size(), 4u);
}

TEST(FreeformContactParameterMap, PointsAndCurvesMapExactly) {
    const ParameterMap map{true, -1.0, 0.5, 1.0, -1.0, 2.0};
    const ParameterPoint2 p = map.mapPoint(ParameterPoint2(0.25, 1.0));
    EXPECT_DOUBLE_EQ(p.u, -0.25 + 0.5 + 2 * std::numbers::pi);
    EXPECT_DOUBLE_EQ(p.v, 1.0);
    // A circle whose u axis flips still passes the circle's own checks, and
    // every mapped point is the mapped point of the curve.
    const geometry::ParameterCircle circle(ParameterPoint2(1, 1), {0.5, 0}, {0, 0.5}, {0, 2 * std::numbers::pi});
    const geometry::ParametricCurve mapped = map.mapCurve(circle);
    for (const double t : {0.0, 1.0, 3.0}) {
        const ParameterPoint2 expected = map.mapPoint(circle.evaluate(t).point);
        const ParameterPoint2 actual = mapped.evaluate(t).point;
        EXPECT_NEAR(actual.u, expected.u, 1e-15);
        EXPECT_NEAR(actual.v, expected.v, 1e-15);
    }
    const ParameterMap broken{true, 1.0, std::numeric_limits<double>::infinity(), 0, 1, 0};
    EXPECT_THROW((void)broken.mapPoint(p), std::invalid_argument);
}

}  // namespace
}  // namespace morvi::topology

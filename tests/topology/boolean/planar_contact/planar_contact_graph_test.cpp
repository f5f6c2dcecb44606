// Crossings of two coplanar faces' boundaries, as native edges with
// junctions and edge spans, checked against the crossing points the fixture
// squares were built with.

#include "topology/boolean/planar_contact/planar_contact_graph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "tests/topology/boolean/planar_contact/contact_test_support.h"
#include "tests/topology/support/contact_solid_fixtures.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_entities.h"

namespace morvi::topology {
namespace {

using namespace testing;
using planar_contact_detail::PlacedForContact;
using planar_contact_detail::placeForContact;

SolidUnionOperand solidOperand(std::uint64_t identity, const Outline& outline, double z0, double z1) {
    return operandOf(makeExtrusion(40 + identity, outline, z0, z1), identity);
}

PlanarContactGraph graphOf(const PlacedForContact& placed, double z, double zB, SolidUnionLimits limits = {},
                           bool shared = true, const PlanarContactKnown* known = nullptr) {
    const Face& top = placed.horizontal(0, z, true);
    const Face& bottom = placed.horizontal(1, zB, false);
    return buildPlanarContactGraph(*placed.brep, top.id, *placed.brep, bottom.id, {}, limits, {}, shared, known);
}

TEST(PlanarContactGraph, SquaresOverlappingAtACornerCrossTwiceAndSplitTheirEdges) {
    // The top of [0, 2]^2 under the bottom of [1, 3]^2: boundaries cross at
    // (2, 1) and (1, 2).
    const PlacedForContact placed = placeForContact(
        {solidOperand(1, rectangleOutline(0, 0, 2, 2), 0, 1), solidOperand(2, rectangleOutline(1, 1, 3, 3), 1, 2)});
    const PlanarContactGraph graph = graphOf(placed, 1, 1);
    ASSERT_EQ(graph.code, "planar_contact_graph_ready") << graph.message;
    EXPECT_EQ(graph.message, "Native planar contact crossings and shared edge splits ready");
    EXPECT_TRUE(graph.exactCoplanar);
    EXPECT_FALSE(graph.approximateCoplanar);
    ASSERT_EQ(graph.crossings.size(), 2u);
    ASSERT_EQ(graph.junctions.size(), 2u);
    std::set<std::pair<long, long>> points;
    for (const PlanarContactJunction& j : graph.junctions) {
        EXPECT_NEAR(j.point.z(), 1, 1e-12);
        points.emplace(std::lround(j.point.x() * 1e6), std::lround(j.point.y() * 1e6));
        const Brep& brep = *placed.brep;
        const geometry::Point3 onB = brep.findCurve(brep.findEdge(j.edgeB)->curve)->pointAt(j.parameterB);
        EXPECT_LT((onB - j.point).length(), 1e-9) << "both parameters name the junction";
    }
    EXPECT_EQ(points, (std::set<std::pair<long, long>>{{2000000, 1000000}, {1000000, 2000000}}));

    // Each crossed edge is cut once: two spans meeting at its junction.
    for (const auto* splits : {&graph.edgeSplitsA, &graph.edgeSplitsB}) {
        ASSERT_EQ(splits->size(), 4u);
        for (std::size_t i = 0; i < 4; i += 2) {
            const PlanarContactEdgeSpan& first = (*splits)[i];
            const PlanarContactEdgeSpan& second = (*splits)[i + 1];
            EXPECT_EQ(first.edge, second.edge);
            EXPECT_FALSE(first.startJunction.has_value());
            EXPECT_EQ(first.endJunction, second.startJunction);
            EXPECT_FALSE(second.endJunction.has_value());
            EXPECT_EQ(first.end, second.start);
            const PlanarContactJunction& j = graph.junctions.at(*first.endJunction);
            EXPECT_EQ(first.end, splits == &graph.edgeSplitsA ? j.parameterA : j.parameterB);
        }
    }
}

TEST(PlanarContactGraph, PlanesWithinToleranceAreApproximateAndFartherOnesSeparate) {
    // Junction points on the two edges lie the gap apart: within tol / 64
    // they pair, farther they do not, beyond tol the planes are apart.
    const struct {
        double gap;
        const char* code;
    } cases[] = {
        {1e-7, "planar_contact_graph_ready"}, {5e-6, "planar_contact_precision"}, {2e-5, "planar_contact_separate"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gap);
        const PlacedForContact placed = placeForContact({solidOperand(1, rectangleOutline(0, 0, 2, 2), 0, 1),
                                                         solidOperand(2, rectangleOutline(1, 1, 3, 3), 1 + c.gap, 2)});
        const PlanarContactGraph graph = graphOf(placed, 1, 1 + c.gap);
        EXPECT_EQ(graph.code, c.code) << graph.message;
        EXPECT_EQ(graph.crossings.size(), c.gap < 1e-6 ? 2u : 0u);
        EXPECT_FALSE(graph.exactCoplanar);
        EXPECT_EQ(graph.approximateCoplanar, c.gap < 1e-5);
    }
}

TEST(PlanarContactGraph, CirclesSharedByBothFacesNeedNoCrossing) {
    const PlacedForContact placed =
        placeForContact({solidOperand(1, circleOutline(0, 0, 1), 0, 1), solidOperand(2, circleOutline(0, 0, 1), 1, 2)});
    const PlanarContactGraph graph = graphOf(placed, 1, 1);
    ASSERT_EQ(graph.code, "planar_contact_graph_ready") << graph.message;
    ASSERT_EQ(graph.sharedCircles.size(), 1u);
    EXPECT_TRUE(graph.crossings.empty());
    const Brep& brep = *placed.brep;
    const auto* circleA = std::get_if<geometry::CircularCurve>(
        &brep.findCurve(brep.findEdge(graph.sharedCircles[0].edgeA)->curve)->value());
    ASSERT_NE(circleA, nullptr);
    EXPECT_NEAR(circleA->placement().origin().z(), 1, 1e-12);
}

TEST(PlanarContactGraph, KnownRangesRestrictTheSearch) {
    const PlacedForContact placed = placeForContact(
        {solidOperand(1, rectangleOutline(0, 0, 2, 2), 0, 1), solidOperand(2, rectangleOutline(1, 1, 3, 3), 1, 2)});
    const PlanarContactGraph full = graphOf(placed, 1, 1);
    ASSERT_EQ(full.crossings.size(), 2u);
    // The first crossed edge of A (crossed half way) is searched only near
    // its start.
    const PlanarContactCrossing& first = full.crossings.front();
    const Brep& brep = *placed.brep;
    const geometry::ParameterDomain domain = brep.findCurve(brep.findEdge(first.edgeA)->curve)->domain();
    ASSERT_GT(first.rangeA.lower, domain.lower + 0.1);
    PlanarContactKnown known;
    known.knownRanges[first.edgeA] = {{domain.lower, domain.lower + 0.1}};
    const PlanarContactGraph restricted = graphOf(placed, 1, 1, {}, true, &known);
    ASSERT_EQ(restricted.code, "planar_contact_graph_ready") << restricted.message;
    EXPECT_EQ(restricted.crossings.size(), 1u);
    EXPECT_NE(restricted.crossings.front().edgeA, first.edgeA);
}

TEST(PlanarContactGraph, InputsThatAreNoPlanarContactAreRefused) {
    const PlacedForContact placed = placeForContact(
        {solidOperand(1, circleOutline(0, 0, 1), 0, 1), solidOperand(2, rectangleOutline(-2, -2, 2, 2), 1, 2)});
    const Brep& brep = *placed.brep;
    FaceId band;
    for (const FaceId& id : placed.shell(0).faces) {
        if (brep.findSurface(brep.findFace(id)->surface)->kind() == geometry::SurfaceKind::cylindrical) band = id;
    }
    const Face& bottom = placed.horizontal(1, 1, false);
    const PlanarContactGraph curved = buildPlanarContactGraph(brep, band, brep, bottom.id, {}, {}, {}, true, nullptr);
    EXPECT_EQ(curved.code, "planar_contact_input");
    EXPECT_EQ(curved.message, "Contact requires a planar face and a planar or rational face");
    const PlanarContactGraph missing =
        buildPlanarContactGraph(brep, FaceId(99, 99), brep, bottom.id, {}, {}, {}, true, nullptr);
    EXPECT_EQ(missing.message, "Missing planar contact face");
    const Face& side = [&]() -> const Face& {
        for (const FaceId& id : placed.shell(1).faces) {
            const auto* plane = planar_contact_detail::planeOf(brep, brep.findFace(id) ? *brep.findFace(id) : bottom);
            if (plane != nullptr && std::abs(plane->placement().axis().z()) < 0.5) return *brep.findFace(id);
        }
        throw std::logic_error("no side");
    }();
    const PlanarContactGraph crossed =
        buildPlanarContactGraph(brep, placed.horizontal(0, 1, true).id, brep, side.id, {}, {}, {}, true, nullptr);
    EXPECT_EQ(crossed.code, "planar_contact_separate");
    EXPECT_EQ(crossed.message, "Contact planes are not parallel");
    SolidUnionLimits oneUnit;
    oneUnit.maxWork = 1;
    EXPECT_EQ(graphOf(placed, 1, 1, oneUnit).code, "union_budget");
    const PlanarContactGraph cancelled = buildPlanarContactGraph(
        brep, placed.horizontal(0, 1, true).id, brep, bottom.id, {}, {}, [] { return true; }, true, nullptr);
    EXPECT_EQ(cancelled.code, "union_cancelled");
}

}  // namespace
}  // namespace morvi::topology

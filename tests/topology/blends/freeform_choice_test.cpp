// Which edges turn freeform, how fitted edges chain, and where chamfer
// distances are measured, decided over all blended edges together.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <variant>
#include <vector>

#include "geometry/curves/analytic_curve.h"
#include "geometry/surfaces/analytic_surface.h"
#include "tests/topology/blends/blend_failure_matchers.h"
#include "tests/topology/blends/edge_blend_fixtures.h"
#include "topology/blends/body_topology.h"
#include "topology/blends/edge_blend_request.h"
#include "topology/blends/freeform_choice.h"
#include "topology/blends/tangent_chains.h"
#include "topology/brep/brep_records.h"

namespace morvi::topology::testing {
namespace {

using geometry::Point3;

struct ChoiceCase {
    BlendSolid solid;
    BodyTopology topology;
    std::set<EdgeId> edgeSet;
    std::map<EdgeId, EdgeSupport> supports;
};

ChoiceCase inspectedSet(const BlendSolid& solid, const std::vector<EdgeId>& edges) {
    ChoiceCase c{solid, buildBodyTopology(*solid.brep, solid.body), {edges.begin(), edges.end()}, {}};
    for (const EdgeId& edge : c.edgeSet) c.supports.emplace(edge, inspectBlendEdge(c.topology, edge, {}, true, true, true));
    return c;
}

EdgeBlendRequest choiceRequest(EdgeBlendKind kind, std::vector<EdgeId> picks, std::uint32_t version) {
    EdgeBlendRequest request;
    request.kind = kind;
    request.size = 1;
    request.edges = std::move(picks);
    setEdgeBlendVersionSwitches(request, version);
    return request;
}

std::vector<EdgeId> topLoopOf(const BlendSolid& prism, double height) {
    std::vector<EdgeId> loop;
    for (const Edge& edge : prism.brep->storage.edges)
        if (std::abs(prism.brep->findVertex(edge.start)->position.z() - height) < 1e-9 &&
            std::abs(prism.brep->findVertex(edge.end)->position.z() - height) < 1e-9)
            loop.push_back(edge.id);
    return loop;
}

TEST(FreeformChoice, AClosedLoopOfFittedEdgesSplitsIntoTwoChains) {
    const BlendSolid prism = makeRoundedPolygonPrism(4, 10, 1.5, 5);
    const std::vector<EdgeId> loop = topLoopOf(prism, 5);
    ChoiceCase c = inspectedSet(prism, loop);
    EdgeBlendRequest request = choiceRequest(EdgeBlendKind::Fillet, {loop.front()}, 15);
    request.endRadius = 2.0;
    const FreeformChoice choice =
        chooseFreeformBlends(request, c.topology, *c.solid.brep, {}, c.edgeSet, c.supports);
    for (const auto& [edge, support] : c.supports) {
        EXPECT_EQ(support.form, BlendForm::Freeform);
        EXPECT_TRUE(support.support.ends_with(" (freeform)"));
        EXPECT_FALSE(support.support.ends_with(" (freeform) (freeform)"));
        EXPECT_EQ(choice.tangentPairs.at(edge).size(), 2u);
    }
    ASSERT_EQ(choice.chains.size(), 2u);
    EXPECT_EQ(choice.chains[0].edges.size(), 4u);
    EXPECT_EQ(choice.chains[1].edges.size(), 4u);
    EXPECT_EQ(choice.chains[0].edges.front(), *c.edgeSet.begin());
    // Consecutive chain edges meet, and every loop edge is in one chain once.
    std::set<EdgeId> chained;
    for (const TangentChain& chain : choice.chains) {
        ASSERT_EQ(chain.alongCurve.size(), chain.edges.size());
        for (std::size_t i = 0; i < chain.edges.size(); ++i) {
            EXPECT_TRUE(chained.insert(chain.edges[i]).second);
            if (i == 0) continue;
            const Edge* a = c.solid.brep->findEdge(chain.edges[i - 1]);
            const Edge* b = c.solid.brep->findEdge(chain.edges[i]);
            EXPECT_TRUE(a->start == b->start || a->start == b->end || a->end == b->start || a->end == b->end);
        }
    }
    EXPECT_EQ(chained.size(), loop.size());
    // The profile runs one way round, so all its edges agree with the chain
    // or all disagree.
    const std::vector<bool>& flags = choice.chains[0].alongCurve;
    for (const bool flag : flags) EXPECT_EQ(flag, flags.front());

    // Before version 15 a closed chain is refused.
    ChoiceCase older = inspectedSet(prism, loop);
    request = choiceRequest(EdgeBlendKind::Fillet, {loop.front()}, 14);
    request.endRadius = 2.0;
    EXPECT_TRUE(raisesBlendFailure(
        [&] { (void)chooseFreeformBlends(request, older.topology, *older.solid.brep, {}, older.edgeSet, older.supports); },
        "edge_finish_unsupported_vertex", "Closed freeform tangent chains are not supported yet."));
}

TEST(FreeformChoice, FreeformSpreadsAcrossTangentMeetingsOnly) {
    // Constant fillets on the rounded prism's top loop: no edge needs a
    // fitted blend, so none becomes one and no chain forms.
    const BlendSolid prism = makeRoundedPolygonPrism(4, 10, 1.5, 5);
    const std::vector<EdgeId> loop = topLoopOf(prism, 5);
    ChoiceCase c = inspectedSet(prism, loop);
    const FreeformChoice constant = chooseFreeformBlends(choiceRequest(EdgeBlendKind::Fillet, {loop.front()}, 15),
                                                         c.topology, *c.solid.brep, {}, c.edgeSet, c.supports);
    EXPECT_TRUE(constant.chains.empty());
    for (const auto& [edge, support] : c.supports) EXPECT_NE(support.form, BlendForm::Freeform);
    EXPECT_EQ(constant.tangentPairs.size(), loop.size());

    // One fitted edge makes its tangent neighbours fitted, around the loop.
    ChoiceCase spread = inspectedSet(prism, loop);
    makeSupportFreeform(spread.supports.begin()->second);
    EdgeBlendRequest request = choiceRequest(EdgeBlendKind::Fillet, {loop.front()}, 15);
    const FreeformChoice choice =
        chooseFreeformBlends(request, spread.topology, *spread.solid.brep, {}, spread.edgeSet, spread.supports);
    for (const auto& [edge, support] : spread.supports) EXPECT_EQ(support.form, BlendForm::Freeform);
    EXPECT_EQ(choice.chains.size(), 2u);

    // Three blended edges at a box corner record no tangent pair.
    const SplitEdgeBox box = makeSplitEdgeBox();
    const EdgeId up = edgeBetween(*box.solid.brep, {0, 0, 0}, {0, 0, 10});
    const EdgeId across = edgeBetween(*box.solid.brep, {0, 0, 10}, {0, 10, 10});
    ChoiceCase corner = inspectedSet(box.solid, {box.pieces[0], up, across});
    const FreeformChoice cornerChoice = chooseFreeformBlends(choiceRequest(EdgeBlendKind::Fillet, {up}, 15),
                                                             corner.topology, *corner.solid.brep, {},
                                                             corner.edgeSet, corner.supports);
    EXPECT_FALSE(cornerChoice.tangentPairs.contains(up));
    EXPECT_FALSE(cornerChoice.tangentPairs.contains(across));
}

TEST(FreeformChoice, ExactEndsNeedAPlaneThroughTheCircleSquareToItsAxis) {
    const BlendSolid wedge = makeTurnedSolid({{0, 0}, {0, 5}, {10, 5}, {10, 0}}, 90);
    EdgeId arc;
    for (const Edge& edge : wedge.brep->storage.edges)
        if (wedge.brep->findCurve(edge.curve)->kind() == geometry::CurveKind::circular &&
            wedge.brep->findVertex(edge.start)->position.z() > 5)
            arc = edge.id;
    ChoiceCase c = inspectedSet(wedge, {arc});
    EdgeSupport support = c.supports.at(arc);
    // The wedge's side planes hold the axis; the cap planes do not meet it
    // square. Find a side plane at the arc's start.
    FaceId side;
    for (const FaceId& face : c.topology.faces) {
        const auto* plane = std::get_if<geometry::PlanarSurface>(
            &c.solid.brep->findSurface(c.solid.brep->findFace(face)->surface)->value());
        if (plane != nullptr && std::abs(plane->placement().axis().z()) < 1e-12) side = face;
    }
    ASSERT_TRUE(side.isValid());
    const auto* sidePlane = std::get_if<geometry::PlanarSurface>(
        &c.solid.brep->findSurface(c.solid.brep->findFace(side)->surface)->value());
    EXPECT_TRUE(exactEndAllowed(*c.solid.brep, support, side, true, 1, 1e-5));
    // Moved 1e-9 off the plane the circle still ends a chamfer, not a fillet.
    const geometry::AxisPlacement3& circle = *support.circle;
    support.circle = geometry::AxisPlacement3(circle.origin() + sidePlane->placement().axis().vector() * 1e-9,
                                              circle.axis(), circle.xDirection());
    EXPECT_FALSE(exactEndAllowed(*c.solid.brep, support, side, true, 1, 1e-5));
    EXPECT_TRUE(exactEndAllowed(*c.solid.brep, support, side, false, 1, 1e-5));
    // Straight edges end exactly on any plane; never on a curved face.
    const SplitEdgeBox box = makeSplitEdgeBox();
    ChoiceCase straight = inspectedSet(box.solid, {box.pieces[0]});
    EXPECT_TRUE(exactEndAllowed(*box.solid.brep, straight.supports.begin()->second, straight.topology.faces.front(),
                                true, 1, 1e-5));
    for (const FaceId& face : c.topology.faces)
        if (c.solid.brep->findSurface(c.solid.brep->findFace(face)->surface)->kind() ==
            geometry::SurfaceKind::cylindrical) {
            EXPECT_FALSE(exactEndAllowed(*c.solid.brep, straight.supports.begin()->second, face, true, 1, 1e-5));
        }
}

TEST(FreeformChoice, DistanceFacesFollowThePickAlongItsRun) {
    const SplitEdgeBox box = makeSplitEdgeBox(true);
    ChoiceCase c = inspectedSet(box.solid, box.pieces);
    const EdgeSupport& picked = c.supports.at(box.pieces[1]);
    EdgeBlendRequest request = choiceRequest(EdgeBlendKind::Chamfer, {box.pieces[1]}, 15);
    request.distanceFaces = {{box.pieces[1], picked.sideFace(1)}, {EdgeId(999, 9), picked.sideFace(0)}};
    const FreeformChoice choice = chooseFreeformBlends(request, c.topology, *c.solid.brep, {}, c.edgeSet, c.supports);
    for (const EdgeId& piece : box.pieces) EXPECT_EQ(choice.distanceFaces.at(piece), picked.sideFace(1));
    EXPECT_TRUE(choice.distanceOnSide1(picked));
    // Without an entry the pick measures on its side 0, and so does its run.
    ChoiceCase plain = inspectedSet(box.solid, box.pieces);
    const FreeformChoice byDefault = chooseFreeformBlends(choiceRequest(EdgeBlendKind::Chamfer, {box.pieces[1]}, 15),
                                                          plain.topology, *plain.solid.brep, {}, plain.edgeSet,
                                                          plain.supports);
    for (const EdgeId& piece : box.pieces) EXPECT_EQ(byDefault.distanceFaces.at(piece), picked.sideFace(0));
}

}  // namespace
}  // namespace morvi::topology::testing

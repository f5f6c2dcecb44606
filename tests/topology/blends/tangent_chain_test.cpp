// Runs and chains grown from one picked edge, checked against the edges a
// person sees as one.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/topology/blends/edge_blend_fixtures.h"
#include "tests/topology/support/brep_fixtures.h"
#include "tests/topology/support/curved_prism_fixtures.h"
#include "topology/blends/tangent_chains.h"
#include "topology/brep/brep_builder.h"
#include "topology/brep/brep_records.h"

namespace morvi::topology::testing {
namespace {

using geometry::Point3;

std::vector<EdgeId> sorted(std::vector<EdgeId> edges) {
    std::sort(edges.begin(), edges.end());
    return edges;
}

// The edges of the loop at height z whose both ends lie there.
std::vector<EdgeId> edgesAtHeight(const Brep& brep, double z) {
    std::vector<EdgeId> edges;
    for (const Edge& edge : brep.storage.edges)
        if (std::abs(brep.findVertex(edge.start)->position.z() - z) < 1e-9 &&
            std::abs(brep.findVertex(edge.end)->position.z() - z) < 1e-9)
            edges.push_back(edge.id);
    return sorted(edges);
}

std::vector<EdgeId> chainOf(const Brep& brep, const EdgeId& edge, bool gateV13 = true) {
    return tangentChainOf(brep, edge, {}, true, true, true, gateV13);
}

TEST(SplitEdgeRuns, APieceGrowsToItsWholeRunOnly) {
    for (const bool twice : {false, true}) {
        const SplitEdgeBox box = makeSplitEdgeBox(twice);
        ASSERT_EQ(box.pieces.size(), twice ? 3u : 2u);
        for (const EdgeId& piece : box.pieces) {
            EXPECT_EQ(splitEdgeRunOf(*box.solid.brep, piece, {}), sorted(box.pieces));
            // The tangent chain of a run that ends at box corners is the run.
            EXPECT_EQ(chainOf(*box.solid.brep, piece), sorted(box.pieces));
        }
        // The neighbouring box edges meet the run at a right angle.
        const EdgeId side = edgeBetween(*box.solid.brep, {0, 0, 10}, {0, 10, 10});
        EXPECT_EQ(splitEdgeRunOf(*box.solid.brep, side, {}), std::vector<EdgeId>{side});
    }
}

TEST(SplitEdgeRuns, ARimSplitAtItsSeamIsOneRun) {
    const PlanarSolid cylinder = makeBandCylinder(33, {0, 0}, 3, 0, 4);
    const std::vector<EdgeId> top = edgesAtHeight(*cylinder.brep, 4);
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(splitEdgeRunOf(*cylinder.brep, top[0], {}), top);
    EXPECT_EQ(splitEdgeRunOf(*cylinder.brep, top[1], {}), top);
}

TEST(TangentChains, TheTopLoopOfARoundedPrismIsOneChain) {
    for (const std::size_t n : {4u, 7u, 16u}) {
        SCOPED_TRACE(n);
        const BlendSolid prism = makeRoundedPolygonPrism(n, 10, 1.5, 5);
        const std::vector<EdgeId> top = edgesAtHeight(*prism.brep, 5);
        ASSERT_EQ(top.size(), 2 * n);
        for (const EdgeId& pick : {top.front(), top[n], top.back()}) EXPECT_EQ(chainOf(*prism.brep, pick), top);
        // The bottom loop is a chain of its own.
        const std::vector<EdgeId> bottom = edgesAtHeight(*prism.brep, 0);
        EXPECT_EQ(chainOf(*prism.brep, bottom.front()), bottom);
    }
}

TEST(TangentChains, PicksThatCannotBeBlendedOrFoundStayAlone) {
    const BlendSolid prism = makeRoundedPolygonPrism(4, 10, 1.5, 5);
    // A vertical edge between a flat side and its rounded corner is smooth.
    for (const Edge& edge : prism.brep->storage.edges) {
        const Point3 s = prism.brep->findVertex(edge.start)->position;
        const Point3 e = prism.brep->findVertex(edge.end)->position;
        if (std::abs(s.z() - e.z()) < 1e-9) continue;
        EXPECT_EQ(chainOf(*prism.brep, edge.id), std::vector<EdgeId>{edge.id});
    }
    const EdgeId stranger(999, 1);
    EXPECT_EQ(chainOf(*prism.brep, stranger), std::vector<EdgeId>{stranger});
    BrepBuilder builder(84, {}, generousLimits());
    (void)addBox(builder, 1, 1, 1, false);
    (void)addBox(builder, 2, 2, 2, false);
    const std::shared_ptr<const Brep> two = builder.build().brep;
    EXPECT_EQ(splitEdgeRunOf(*two, stranger, {}), std::vector<EdgeId>{stranger});
}

TEST(TangentChains, CornersWithoutATangentNeighbourEndTheChain) {
    // The L's concave inner edge meets only convex edges, at right angles.
    const BlendSolid block = makeLBlock();
    const EdgeId inner = edgeBetween(*block.brep, {5, 5, 0}, {5, 5, 8});
    EXPECT_EQ(chainOf(*block.brep, inner), std::vector<EdgeId>{inner});
    // A box edge has no tangent neighbour at its three-edge corners.
    const BoxFixture box = makeBox(85, 3, 3, 3);
    const EdgeId edge = edgeBetween(*box.brep, {0, 0, 3}, {3, 0, 3});
    EXPECT_EQ(chainOf(*box.brep, edge), std::vector<EdgeId>{edge});
}

}  // namespace
}  // namespace morvi::topology::testing

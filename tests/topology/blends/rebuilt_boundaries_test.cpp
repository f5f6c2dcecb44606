// The assembly stages one at a time on a box whose top edge is filleted:
// what each leaves in the builder, and a rebuilt boundary that has nothing
// left to join its end edges to.

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "tests/topology/blends/edge_blend_fixtures.h"
#include "tests/topology/support/brep_fixtures.h"
#include "topology/blends/blend_assembly.h"
#include "topology/blends/blend_failure.h"
#include "topology/blends/body_topology.h"
#include "topology/blends/edge_blend_evaluator.h"
#include "topology/blends/edge_blend_preparation.h"
#include "topology/blends/edge_blend_request.h"
#include "topology/blends/vertex_plans.h"
#include "topology/brep/brep_records.h"

namespace morvi::topology::testing {
namespace {

using geometry::Point3;

struct StagedFillet {
    BlendSolid box;
    BodyTopology topology;
    SolidUnionOperand operand;
    EdgeBlendRequest request;
    EdgeId edge;
};

// The driver's steps up to the assembly, for the top front edge.
void planStagedFillet(StagedFillet& staged, Evaluator& evaluator) {
    evaluator.builder.storage = staged.box.brep->storage;
    for (const Vertex& vertex : staged.box.brep->storage.vertices)
        evaluator.builder.vertexPositions.emplace(vertex.id, vertex.position);
    EdgeBlendPreparation preparation;
    preparation.size = 1.0;
    const EdgeSupport support = inspectBlendEdge(staged.topology, staged.edge, {}, true, true, true);
    evaluator.blends.emplace(staged.edge, prepareEdgeBlend(*staged.box.brep, support, preparation));
    planVertex(evaluator, support.entity->start);
    planVertex(evaluator, support.entity->end);
}

FaceId faceWithEdges(const Brep& brep, const std::vector<EdgeId>& edges) {
    for (const Face& face : brep.storage.faces) {
        std::size_t found = 0;
        for (const EdgeUseId& use : brep.findLoop(brep.findFaceBound(face.bounds.front())->loop)->edgeUses)
            found += std::count(edges.begin(), edges.end(), brep.findEdgeUse(use)->edge);
        if (found == edges.size()) return face.id;
    }
    throw std::runtime_error("no face with those edges");
}

TEST(RebuiltBoundaries, ALoopWhoseEdgesAreAllDroppedCannotTakeItsEndEdges) {
    const BoxFixture box = makeBox(25, 10.0, 10.0, 10.0);
    StagedFillet staged{{box.brep, box.body}, buildBodyTopology(*box.brep, box.body), {}, {}, {}};
    staged.operand = blendOperandOf(staged.box);
    staged.request.size = 1.0;
    setEdgeBlendVersionSwitches(staged.request, 15);
    staged.edge = edgeBetween(*box.brep, {0, 0, 10}, {10, 0, 10});
    const std::vector<EdgeId> leftEdges{
        edgeBetween(*box.brep, {0, 0, 0}, {0, 0, 10}), edgeBetween(*box.brep, {0, 0, 10}, {0, 10, 10}),
        edgeBetween(*box.brep, {0, 10, 10}, {0, 10, 0}), edgeBetween(*box.brep, {0, 10, 0}, {0, 0, 0})};
    const FaceId left = faceWithEdges(*box.brep, leftEdges);
    // Only the end face is rebuilt, so that its loop is the one that fails.
    Evaluator evaluator(staged.topology, *box.brep, staged.operand, staged.request, {}, 900, {});
    planStagedFillet(staged, evaluator);
    const VertexPlan& plan = evaluator.vertexPlans.at(box.brep->findEdge(staged.edge)->start);
    ASSERT_TRUE(plan.faceEdges.contains(left));
    BlendAssembly assembly(evaluator);
    assembly.addContactEdges();
    assembly.fitNeighbourEdges();
    staged.topology.faces = {left};
    evaluator.droppedEdges.insert(leftEdges.begin(), leftEdges.end());
    try {
        assembly.rebuildFaceBoundaries();
        ADD_FAILURE() << "rebuilt";
    } catch (const edge_blend_detail::BlendFailure& failure) {
        EXPECT_EQ(failure.code, "edge_finish_validation");
        EXPECT_EQ(failure.message, "A rebuilt face boundary is not continuous.");
        EXPECT_EQ(failure.face, left);
    }

    // With nothing dropped the same face closes through its end edge.
    evaluator.droppedEdges.clear();
    assembly.rebuildFaceBoundaries();
    EXPECT_TRUE(evaluator.builder.rebuiltFaces.contains(left));
}

}  // namespace
}  // namespace morvi::topology::testing

// Seam records left on published bodies are pruned by the feature's identity
// revision, lineage outputs with them, and a second run finds nothing.

#include "document/regeneration/seam_pruning.h"

#include <gtest/gtest.h>

#include "document/features/feature_record.h"
#include "document/regeneration/seam_entities.h"
#include "tests/document/fixtures/regeneration_state.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_entities.h"

namespace morvi::document {
namespace {

using testing::regenerationNamespace;
using testing::RegenerationState;

struct PublishedCylinder {
    RegenerationState s;
    FeatureId cylinder;
    SeamEntities seams;
    EdgeId seamEdge;
    EdgeId plainEdge;

    PublishedCylinder() {
        cylinder = s.addCylinder(4, 1);
        BrepBodyRecord& body = s.state.bodies.back();
        const FeatureRecord& record = *s.state.findFeature(cylinder);
        const topology::Brep& brep = *asBodyFeature(&record)->brep;
        seams = featureSeamEntities(record, brep);
        std::uint64_t next = 5000;
        for (const topology::Vertex& vertex : brep.storage.vertices)
            body.vertices.push_back({VertexId(regenerationNamespace, next++), body.id, vertex.id});
        for (const BrepBodyEdgeEntry& edge : body.edges)
            (seams.seamEdges.contains(edge.brepEdge) ? seamEdge : plainEdge) = edge.documentEdge;
        BooleanLineage lineage;
        const BooleanLineageSource source{BodyId(regenerationNamespace, 3), FaceId(regenerationNamespace, 4),
                                          LineageQualifier::documentTopology};
        lineage.inputs = {source};
        for (const TopologyRef& entity :
             {TopologyRef(body.faces.front().documentFace), TopologyRef(seamEdge), TopologyRef(plainEdge)})
            lineage.outputs.push_back({entity, {source}, false});
        body.lineage = lineage;
    }
    const BrepBodyRecord& body() const { return s.state.bodies.back(); }
};

TEST(SeamPruning, RemovesSeamRecordsAndTheirLineageOutputs) {
    PublishedCylinder f;
    ASSERT_EQ(f.seams.seamEdges.size(), 1u);
    ASSERT_FALSE(f.seams.seamVertices.empty());
    ASSERT_TRUE(f.seamEdge.isValid() && f.plainEdge.isValid());
    const BrepBodyRecord before = f.body();

    pruneSeamEntities(f.s.state, f.cylinder);
    const BrepBodyRecord& after = f.body();
    EXPECT_EQ(after.faces, before.faces);
    EXPECT_EQ(after.edges.size(), before.edges.size() - 1);
    for (const BrepBodyEdgeEntry& edge : after.edges) EXPECT_FALSE(f.seams.seamEdges.contains(edge.brepEdge));
    EXPECT_EQ(after.vertices.size(), before.vertices.size() - f.seams.seamVertices.size());
    for (const BrepBodyVertexEntry& vertex : after.vertices)
        EXPECT_FALSE(f.seams.seamVertices.contains(vertex.brepVertex));
    ASSERT_TRUE(after.lineage.has_value());
    EXPECT_EQ(after.lineage->inputs, before.lineage->inputs);
    ASSERT_EQ(after.lineage->outputs.size(), 2u);
    EXPECT_EQ(after.lineage->outputs[0], before.lineage->outputs[0]);
    EXPECT_EQ(after.lineage->outputs[1], before.lineage->outputs[2]);

    const DocumentState once = f.s.state;
    pruneSeamEntities(f.s.state, f.cylinder);
    EXPECT_EQ(f.s.state, once);
}

TEST(SeamPruning, LeavesLegacyRevisionsAndBodilessFeaturesAlone) {
    {
        PublishedCylinder f;
        f.s.state.findFeature(f.cylinder)->header().identityRevision = 1;
        const DocumentState before = f.s.state;
        pruneSeamEntities(f.s.state, f.cylinder);
        EXPECT_EQ(f.s.state, before);
    }
    {
        PublishedCylinder f;
        const DocumentState before = f.s.state;
        // The cylinder's sketch, and a feature that is not in the state.
        pruneSeamEntities(f.s.state, f.s.state.features[f.s.indexOf(f.cylinder) - 1].id());
        pruneSeamEntities(f.s.state, FeatureId(regenerationNamespace, 99999));
        EXPECT_EQ(f.s.state, before);
    }
}

}  // namespace
}  // namespace morvi::document

#include "document/state/document_state.h"

#include <gtest/gtest.h>

#include <memory>

#include "document/state/feature_dependency_graph.h"
#include "tests/document/fakes/fake_state_services.h"
#include "tests/document/fixtures/id_printer.h"
#include "tests/document/fixtures/state_builder.h"
#include "tests/topology/support/brep_fixtures.h"

namespace morvi::document {
namespace {

using testing::StateBuilder;

TEST(DocumentStateTest, NewStateDefaults) {
    const DocumentState state;
    EXPECT_EQ(state.documentId, DocumentId());
    EXPECT_TRUE(state.features.empty());
    EXPECT_EQ(state.properties, DocumentProperties{});
    EXPECT_EQ(state.originFrame.origin(), geometry::Point3(0, 0, 0));
    EXPECT_EQ(state.originFrame.axis(), geometry::Direction3(0, 0, 1));
    EXPECT_EQ(state.originFrame.xDirection(), geometry::Direction3(1, 0, 0));
    EXPECT_EQ(state.annotationSettings, DrawingAnnotationSettings{});
    EXPECT_EQ(state.annotationSettings.balloonCircleDiameter, 10.0);
    EXPECT_EQ(state.partProperties.type, PartType::made);
    EXPECT_TRUE(state.candidateReport.success);
    EXPECT_TRUE(state.secondCandidateReport.success);
    EXPECT_EQ(state.secondCandidateReport.count, 0u);
    EXPECT_EQ(state.dependencyGraph, nullptr);
    EXPECT_EQ(state.baseline, nullptr);
    EXPECT_EQ(state.identityHighWater, 0u);
}

TEST(DocumentStateTest, CopiesShareWhatIsHeldByPointerToConst) {
    StateBuilder b;
    const FeatureId e1 = b.addExtrude(b.addSketch());
    b.extrusion(e1).brep = topology::testing::makeBox().brep;
    b.state.dependencyGraph = makeSharedDependencyGraph(FeatureDependencyGraph{});
    b.state.baseline = std::make_shared<const DocumentState>(b.state);
    const DocumentState copy = b.state;
    EXPECT_EQ(copy.dependencyGraph, b.state.dependencyGraph);
    EXPECT_EQ(copy.baseline, b.state.baseline);
    EXPECT_EQ(copy.findFeature(e1)->as<ExtrusionFeature>()->brep, b.extrusion(e1).brep);
    EXPECT_EQ(copy, b.state);
    b.extrusion(e1).parameters.depth = 3.0;  // the copy owns its records
    EXPECT_EQ(copy.findFeature(e1)->as<ExtrusionFeature>()->parameters.depth, 10.0);
}

TEST(DocumentStateTest, LookupsOfFeaturesAndBodies) {
    StateBuilder b;
    const FeatureId s1 = b.addSketch();
    const FeatureId e1 = b.addExtrude(s1);
    const FeatureId e2 = b.addExtrude(s1);
    const FeatureId moved = b.addBodyOperation(FeatureKind::moveBodies, {b.bodyOf(e1), b.bodyOf(e2)});
    const std::vector<BrepBodyRecord> outputs = b.state.bodiesOf(moved);
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_EQ(outputs[0].rootBody, b.bodyOf(e1));
    EXPECT_EQ(outputs[1].rootBody, b.bodyOf(e2));
    EXPECT_TRUE(b.state.bodiesOf(s1).empty());

    b.state.retainedSuppressions[e1] = {SuppressionKind::user, ""};
    b.state.retainedSuppressions[e2] = {SuppressionKind::rebuild, "failed"};
    EXPECT_FALSE(b.state.isSuppressedByRebuild(e1));
    EXPECT_TRUE(b.state.isSuppressedByRebuild(e2));
    EXPECT_FALSE(b.state.isSuppressedByRebuild(s1));

    EXPECT_FALSE(b.state.isFeatureActive(e1));
    EXPECT_TRUE(b.state.isFeatureActive(s1));
    EXPECT_TRUE(b.state.isFeatureActive(moved));
    b.state.rollbackMarker = s1;
    EXPECT_TRUE(b.state.isFeatureActive(s1));
    EXPECT_FALSE(b.state.isFeatureActive(moved));
    EXPECT_FALSE(b.state.isFeatureActive(FeatureId(5, 4444)));
}

TEST(DocumentStateTest, DependentsComeFromTheStoredGraphOrABuiltOne) {
    testing::ScopedFakeServices services;
    StateBuilder b;
    const FeatureId s1 = b.addSketch();
    const FeatureId e1 = b.addExtrude(s1);
    const FeatureId e2 = b.addExtrude(s1);
    EXPECT_EQ(b.state.dependentFeatures(s1), (std::vector<FeatureId>{e1, e2}));
    EXPECT_EQ(services.setup.graphBuilds, 1);
    EXPECT_EQ(b.state.dependencyGraph, nullptr) << "the built graph is not stored";

    FeatureDependencyGraph stored;
    stored.dependents[s1] = {e2};
    b.state.dependencyGraph = makeSharedDependencyGraph(std::move(stored));
    EXPECT_EQ(b.state.dependentFeatures(s1), std::vector<FeatureId>{e2});
    EXPECT_EQ(services.setup.graphBuilds, 1);
}

}  // namespace
}  // namespace morvi::document

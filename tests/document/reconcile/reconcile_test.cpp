#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "document/records/world_frame.h"
#include "document/regeneration/feature_ancestry.h"
#include "document/state/document_state.h"
#include "document/state/feature_dependency_graph.h"
#include "tests/document/fakes/fake_state_services.h"
#include "tests/document/fixtures/failure_text.h"
#include "tests/document/fixtures/id_printer.h"
#include "tests/document/fixtures/state_builder.h"

namespace morvi::document {
namespace {

using testing::documentNamespace;
using testing::failureText;
using testing::StateBuilder;

// Sketch S, Extrude E on it, then four Move Bodies, each moving the body the
// one before it made: a chain of five features that an edit of E affects in
// order.
struct Chain {
    StateBuilder b;
    FeatureId sketch, extrude;
    std::vector<FeatureId> moves;

    Chain() {
        sketch = b.addSketch();
        extrude = b.addExtrude(sketch);
        BodyId body = b.bodyOf(extrude);
        for (int i = 0; i < 4; ++i) {
            moves.push_back(b.addBodyOperation(FeatureKind::moveBodies, {body}));
            body = b.bodyOf(moves.back());
        }
    }
};

class ReconcileTest : public ::testing::Test {
protected:
    void SetUp() override { services.setup.datumPlacements.insert_or_assign(StateBuilder().xyPlane(), worldFrame()); }

    // The state as a command sees the head: reconciled once from scratch.
    static std::shared_ptr<const DocumentState> headOf(DocumentState state) {
        state.reconcile({}, nullptr);
        return std::make_shared<const DocumentState>(std::move(state));
    }

    std::vector<FeatureId> refreshedExtrusions() const { return services.setup.gate.callsOf("refreshExtrusion"); }

    testing::ScopedFakeServices services;
};

TEST_F(ReconcileTest, AFreshStateRefreshesEverythingAndRaisesOldSketchSchemas) {
    Chain c;
    const FeatureId old = c.b.addSketch();
    c.b.sketch(old).header.parameterSchema = 12;
    c.b.sketch(c.sketch).frame = geometry::AxisPlacement3(geometry::Point3(3, 4, 0), geometry::Direction3(0, 0, 1),
                                                          geometry::Direction3(0, 1, 0));
    services.setup.datumPlacements.insert_or_assign(c.b.xyPlane(), c.b.sketch(c.sketch).frame);
    c.b.sketch(old).frame = c.b.sketch(c.sketch).frame;
    DocumentState state = c.b.state;

    state.reconcile({}, nullptr);

    const std::vector<FeatureId> expected{c.sketch, c.extrude, c.moves[0], c.moves[1], c.moves[2], c.moves[3], old};
    EXPECT_EQ(state.refreshedFeatures, expected);
    EXPECT_TRUE(services.setup.gate.callsOf("refreshSketchExternalReferences").empty());  // no baseline
    const SketchFeature& raised = *state.findFeature(old)->as<SketchFeature>();
    EXPECT_EQ(raised.header.parameterSchema, 17);
    EXPECT_EQ(state.findFeature(c.sketch)->as<SketchFeature>()->header.parameterSchema, 21);
    // The fallback plane keeps the sketch plane, its origin the document
    // origin's foot on it.
    ASSERT_TRUE(raised.fallbackPlane.has_value());
    EXPECT_EQ(raised.fallbackPlane->origin(), geometry::Point3(0, 0, 0));
    EXPECT_EQ(raised.fallbackPlane->xDirection(), geometry::Direction3(0, 1, 0));
    ASSERT_NE(state.baseline, nullptr);
    EXPECT_TRUE(state.baseline->refreshedFeatures.empty());
    EXPECT_EQ(state.baseline->baseline, nullptr);
    EXPECT_EQ(state.baseline->features, state.features);
    EXPECT_EQ(state.bodyDisplay.size(), state.bodies.size());
}

TEST_F(ReconcileTest, AnUnchangedCopyOrARenameRefreshesNothingAndKeepsBaselineAndGraph) {
    Chain c;
    const auto head = headOf(c.b.state);
    services.setup.gate.calls.clear();

    DocumentState copy = *head;
    copy.reconcile({}, nullptr);
    EXPECT_TRUE(copy.refreshedFeatures.empty());
    EXPECT_EQ(copy.baseline, head->baseline);
    EXPECT_EQ(copy.dependencyGraph, head->dependencyGraph);

    DocumentState renamed = *head;
    renamed.findFeature(c.moves[1])->header().name = "Moved twice";
    renamed.reconcile({}, nullptr);
    EXPECT_TRUE(renamed.refreshedFeatures.empty());
    EXPECT_TRUE(services.setup.gate.calls.empty());
    EXPECT_EQ(renamed.baseline, head->baseline);
}

TEST_F(ReconcileTest, AnEditRefreshesTheFeatureAndItsDependentsInOrder) {
    Chain c;
    const auto head = headOf(c.b.state);
    services.setup.gate.calls.clear();
    DocumentState edited = *head;
    edited.findFeature(c.moves[1])->as<BodyInstanceFeature>()->parameters.offset.x = 5.0;

    edited.reconcile({}, nullptr);

    const std::vector<FeatureId> tail{c.moves[1], c.moves[2], c.moves[3]};
    EXPECT_EQ(edited.refreshedFeatures, tail);
    EXPECT_EQ(services.setup.gate.callsOf("refreshBodyInstance"), tail);
    EXPECT_NE(edited.baseline, head->baseline);  // a fresh baseline of the edited state
    EXPECT_EQ(edited.baseline->features, edited.features);

    // A caller that refreshed a feature itself has it listed first and not
    // refreshed again.
    services.setup.gate.calls.clear();
    DocumentState again = *head;
    again.findFeature(c.moves[1])->as<BodyInstanceFeature>()->parameters.offset.x = 6.0;
    const std::vector<FeatureId> done{c.moves[1]};
    again.reconcile(done, nullptr);
    EXPECT_EQ(again.refreshedFeatures, tail);
    EXPECT_EQ(services.setup.gate.callsOf("refreshBodyInstance"), std::vector<FeatureId>(tail.begin() + 1, tail.end()));
}

TEST_F(ReconcileTest, UserSuppressionHoldsAFeatureBackWhileARebuildSuppressionIsRetried) {
    Chain c;
    c.b.state.retainedSuppressions[c.moves[0]] = {SuppressionKind::user, "not now"};
    c.b.state.retainedSuppressions[c.moves[2]] = {SuppressionKind::rebuild, "failed before"};
    const auto head = headOf(c.b.state);
    EXPECT_EQ(head->retainedSuppressions.count(c.moves[2]), 0u);  // the first reconcile retried it
    services.setup.gate.calls.clear();

    DocumentState edited = *head;
    edited.findFeature(c.extrude)->as<ExtrusionFeature>()->parameters.depth = 12.0;
    edited.retainedSuppressions[c.moves[2]] = {SuppressionKind::rebuild, "failed again"};
    edited.reconcile({}, nullptr);

    EXPECT_EQ(edited.retainedSuppressions.at(c.moves[0]).kind, SuppressionKind::user);
    EXPECT_EQ(edited.retainedSuppressions.count(c.moves[2]), 0u);
    const std::vector<FeatureId> refreshed{c.extrude, c.moves[1], c.moves[2], c.moves[3]};
    EXPECT_EQ(edited.refreshedFeatures, refreshed);
}

TEST_F(ReconcileTest, ARenameBesideAFeatureThatStillCannotRebuildIsAccepted) {
    Chain c;
    const auto head = headOf(c.b.state);
    services.setup.gate.failures[c.moves[2]] = "body_move_failed: before";
    DocumentState held = *head;
    held.retainedSuppressions[c.moves[2]] = {SuppressionKind::rebuild, "suppressed by an upgrade"};
    held.reconcile({}, nullptr);
    EXPECT_EQ(held.retainedSuppressions.at(c.moves[2]).reason, "body_move_failed: before");
    const auto suppressedHead = std::make_shared<const DocumentState>(held);

    const std::string message = "body_move_failed: the moved body " + std::string(600, 'x');
    services.setup.gate.failures[c.moves[2]] = message;
    DocumentState renamed = *suppressedHead;
    renamed.findFeature(c.extrude)->header().name = "Base";
    ASSERT_EQ(failureText([&] { renamed.reconcile({}, nullptr); }), "ok");

    const FeatureSuppressionRecord& kept = renamed.retainedSuppressions.at(c.moves[2]);
    EXPECT_EQ(kept.kind, SuppressionKind::rebuild);
    EXPECT_EQ(kept.reason, message.substr(0, 512));
    EXPECT_EQ(renamed.findFeature(c.extrude)->header().name, "Base");
    EXPECT_EQ(std::count(renamed.refreshedFeatures.begin(), renamed.refreshedFeatures.end(), c.moves[2]), 0);

    // A feature that was building before and fails now still rejects the edit.
    DocumentState broken = *head;
    broken.findFeature(c.moves[2])->as<BodyInstanceFeature>()->parameters.offset.y = 1.0;
    EXPECT_EQ(failureText([&] { broken.reconcile({}, nullptr); }), message);
}

TEST_F(ReconcileTest, ADeferralBoundaryHoldsLaterFeaturesUntilCommit) {
    Chain c;
    const auto head = headOf(c.b.state);
    services.setup.gate.calls.clear();
    DocumentState preview = *head;
    preview.findFeature(c.extrude)->as<ExtrusionFeature>()->parameters.depth = 14.0;
    preview.deferralBoundary = c.moves[1];

    preview.reconcile({}, nullptr);

    const std::vector<FeatureId> first{c.extrude, c.moves[0], c.moves[1]};
    EXPECT_EQ(preview.refreshedFeatures, first);
    EXPECT_EQ(preview.deferredFeatures, (std::set<FeatureId>{c.moves[2], c.moves[3]}));

    services.setup.gate.calls.clear();
    DocumentState commit = preview;
    commit.deferralBoundary.reset();
    commit.reconcile({}, head.get());
    const std::vector<FeatureId> rest{c.moves[2], c.moves[3]};
    EXPECT_EQ(commit.refreshedFeatures, rest);
    EXPECT_TRUE(commit.deferredFeatures.empty());
}

TEST_F(ReconcileTest, ValidatorsAndCoordinateSystemErrorsRejectTheEdit) {
    Chain c;
    const auto head = headOf(c.b.state);

    DocumentState withComponent = *head;
    ImportedBrepFeature component;
    component.header.id = FeatureId(documentNamespace, 7000);
    component.header.kind = FeatureKind::partComponent;
    withComponent.features.emplace_back(std::move(component));
    EXPECT_EQ(failureText([&] { withComponent.reconcile({}, nullptr); }),
              "document_type_feature_not_allowed: a part takes no part feature, assembly feature, drawing sheet, "
              "drawing view or parts list");

    DocumentState withSystem = *head;
    SecondaryCoordinateFeature system;
    system.header.id = FeatureId(documentNamespace, 7001);
    system.header.kind = FeatureKind::coordinateSystem;
    system.header.name = "Coordinate System";
    system.firstAxis = {FeatureId(documentNamespace, 7999), SketchEntityId(documentNamespace, 1)};
    system.secondAxis = {FeatureId(documentNamespace, 7999), SketchEntityId(documentNamespace, 2)};
    for (std::size_t i = 0; i < 6; ++i) system.datums[i] = EntityId(documentNamespace, 7100 + i);
    withSystem.features.emplace_back(std::move(system));
    EXPECT_EQ(failureText([&] { withSystem.reconcile({}, nullptr); }), "Source feature is missing");

    DocumentState missingInput = *head;
    missingInput.findFeature(c.moves[3])->as<BodyInstanceFeature>()->parameters.offset.z = 2.0;
    services.setup.gate.unavailableInputs.insert(c.moves[3]);
    EXPECT_EQ(failureText([&] { missingInput.reconcile({}, nullptr); }), "Solid feature input body is unavailable");
}

TEST_F(ReconcileTest, DeletingAFeaturePrunesItsSelectionAndBookkeeping) {
    Chain c;
    const BodyId lastBody = c.b.bodyOf(c.moves[3]);
    c.b.state.selection = {{retagged<EntityIdTag>(lastBody), 2}, {retagged<EntityIdTag>(c.extrude), 0}};
    c.b.state.resolutionRecords[c.moves[3]] = ReferenceResolution{};
    c.b.state.ancestryRecords[c.moves[3]] = FeatureAncestry{{}, {lastBody}, {}, {}, 1e-5};
    c.b.state.ancestryRecords[c.moves[2]] = FeatureAncestry{};
    const auto head = headOf(c.b.state);
    ASSERT_EQ(head->selection.size(), 2u);

    DocumentState edited = *head;
    std::erase_if(edited.features, [&](const FeatureRecord& f) { return f.id() == c.moves[3]; });
    std::erase_if(edited.bodies, [&](const BrepBodyRecord& body) { return body.producer == c.moves[3]; });
    edited.reconcile({}, nullptr);

    EXPECT_EQ(edited.selection, (std::vector<EntityReference>{{retagged<EntityIdTag>(c.extrude), 0}}));
    EXPECT_EQ(edited.resolutionRecords.count(c.moves[3]), 0u);
    EXPECT_EQ(edited.ancestryRecords.count(c.moves[3]), 0u);
    EXPECT_EQ(edited.ancestryRecords.count(c.moves[2]), 1u);
}

}  // namespace
}  // namespace morvi::document

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/persistence/content_object.h"
#include "core/persistence/model_document_limits.h"
#include "document/features/result_image.h"
#include "document/persistence/imported_feature_record.h"
#include "document/records/world_frame.h"
#include "document/state/document_state.h"
#include "tests/document/fakes/fake_state_services.h"
#include "tests/document/fixtures/failure_text.h"
#include "tests/document/fixtures/id_printer.h"
#include "tests/document/fixtures/state_builder.h"

namespace morvi::document {
namespace {

using testing::documentNamespace;
using testing::failureText;
using testing::StateBuilder;

// Sketch, Extrude, a second Extrude joined to the first by a body Boolean,
// and a Move Bodies of the Boolean's body.
struct Model {
    StateBuilder b;
    FeatureId sketch, first, second, boolean, move;

    Model() {
        sketch = b.addSketch();
        first = b.addExtrude(sketch);
        second = b.addExtrude(b.addSketch(), 20.0);
        boolean = b.addBodyBoolean(b.bodyOf(first), b.bodyOf(second));
        move = b.addBodyOperation(FeatureKind::moveBodies, {b.bodyOf(boolean)});
    }
};

// The digest under which a model file stores a feature's result.
persistence::ContentObjectKey storedDigest(const DocumentState& state, const FeatureId& feature) {
    const BodyFeature& result = *asBodyFeature(state.findFeature(feature));
    return persistence::contentObjectKey(
        topology::encodeImportedFeature(result, state.bodies, persistence::ModelDocumentLimits{}));
}

// What a model file or checkpoint gives back: the records without the
// reconcile's bookkeeping.
DocumentState asRead(const DocumentState& state) {
    DocumentState read = state;
    read.baseline.reset();
    read.dependencyGraph.reset();
    read.refreshedFeatures.clear();
    return read;
}

// The state with every result B-rep replaced by nothing, after checking that
// the two states' results encode alike, so re-evaluated B-reps (new objects)
// compare by what they hold.
void expectSameRecordsAndResults(const DocumentState& restored, const DocumentState& reconciled) {
    ASSERT_EQ(restored.features.size(), reconciled.features.size());
    DocumentState a = asRead(restored);
    DocumentState b = asRead(reconciled);
    for (std::size_t i = 0; i < a.features.size(); ++i) {
        BodyFeature* x = asBodyFeature(&a.features[i]);
        BodyFeature* y = asBodyFeature(&b.features[i]);
        if (x == nullptr) continue;
        EXPECT_EQ(encodedResultImage(*x), encodedResultImage(*y)) << i;
        x->brep.reset();
        y->brep.reset();
    }
    EXPECT_TRUE(a == b);
}

class RestoredReconcileTest : public ::testing::Test {
protected:
    void SetUp() override { services.setup.datumPlacements.insert_or_assign(StateBuilder().xyPlane(), worldFrame()); }

    testing::ScopedFakeServices services;
    testing::FakeGateSetup& gate = services.setup.gate;
};

TEST_F(RestoredReconcileTest, StoredResultsAreEvaluatedAgainAndTheRoundTripGivesTheReconciledState) {
    Model m;
    DocumentState reconciled = m.b.state;
    reconciled.reconcile({}, nullptr);

    DocumentState restored = asRead(reconciled);
    const std::vector<StoredResultEntry> stored{{m.first, storedDigest(reconciled, m.first)},
                                                {m.second, storedDigest(reconciled, m.second)},
                                                {m.boolean, storedDigest(reconciled, m.boolean)}};
    RestoredPublicationMap publications;
    RestoredResultCounters counters;
    gate.calls.clear();
    restored.reconcileRestored(stored, &publications, &counters, false);

    EXPECT_EQ(counters.checked, 3u);
    EXPECT_EQ(counters.mismatched, 0u);
    EXPECT_EQ(gate.callsOf("reevaluateExtrusion"), (std::vector<FeatureId>{m.first, m.second}));
    EXPECT_EQ(gate.callsOf("reevaluateBodyBoolean"), (std::vector<FeatureId>{m.boolean}));
    EXPECT_EQ(gate.callsOf("verifyRestoredSketch").size(), 2u);
    EXPECT_EQ(gate.callsOf("verifyBodyInstanceTopology"), (std::vector<FeatureId>{m.move}));
    ASSERT_EQ(publications.size(), 3u);
    const auto& published = publications.at(stored[2].digest);
    EXPECT_EQ(published.brep, asBodyFeature(restored.findFeature(m.boolean))->brep);
    EXPECT_NE(published.brep, asBodyFeature(reconciled.findFeature(m.boolean))->brep);  // evaluated anew
    ASSERT_NE(restored.baseline, nullptr);
    expectSameRecordsAndResults(restored, reconciled);
}

TEST_F(RestoredReconcileTest, ADigestMismatchIsCountedAndTheEvaluatedResultKept) {
    Model m;
    DocumentState reconciled = m.b.state;
    reconciled.reconcile({}, nullptr);
    DocumentState restored = asRead(reconciled);
    gate.reevaluatedBreps[m.first] = testing::boxesBrep(1, 25.0);
    const std::vector<StoredResultEntry> stored{{m.first, storedDigest(reconciled, m.first)}};
    RestoredResultCounters counters;

    restored.reconcileRestored(stored, nullptr, &counters, false);

    EXPECT_EQ(counters.checked, 1u);
    EXPECT_EQ(counters.mismatched, 1u);
    EXPECT_EQ(asBodyFeature(restored.findFeature(m.first))->brep, gate.reevaluatedBreps[m.first]);
}

TEST_F(RestoredReconcileTest, TrustedResultsAreNotVerifiedAndModifiersAreEvaluatedAgain) {
    Model m;
    DocumentState reconciled = m.b.state;
    reconciled.findFeature(m.second)->header().topologyNamingVersion = 11;  // keeps a lineage
    reconciled.findFeature(m.second)->as<ExtrusionFeature>()->parameters.combineBody = reconciled.bodies.front().id;
    reconciled.reconcile({}, nullptr);

    DocumentState trusted = asRead(reconciled);
    gate.calls.clear();
    trusted.reconcileRestored({}, nullptr, nullptr, true);
    EXPECT_TRUE(gate.callsOf("verifyExtrusionTopology").empty());
    EXPECT_TRUE(gate.callsOf("reevaluateExtrusion").empty());
    EXPECT_EQ(gate.callsOf("verifyBodyInstanceTopology"), (std::vector<FeatureId>{m.move}));
    EXPECT_NE(std::find(trusted.refreshedFeatures.begin(), trusted.refreshedFeatures.end(), m.first),
              trusted.refreshedFeatures.end());

    // With a publication map, a feature that modifies an input body and keeps
    // a lineage is evaluated again although nothing of it was stored.
    DocumentState modifiers = asRead(reconciled);
    RestoredPublicationMap publications;
    gate.calls.clear();
    modifiers.reconcileRestored({}, &publications, nullptr, false);
    EXPECT_EQ(gate.callsOf("reevaluateExtrusion"), (std::vector<FeatureId>{m.second}));
    EXPECT_EQ(gate.callsOf("verifyExtrusionTopology"), (std::vector<FeatureId>{m.first}));
    EXPECT_TRUE(publications.empty());
}

TEST_F(RestoredReconcileTest, StoredResultsThatCannotBeEvaluatedFailTheRestore) {
    Model m;
    DocumentState reconciled = m.b.state;
    reconciled.reconcile({}, nullptr);
    const auto restoreWith = [&](const FeatureId& feature, const std::function<void(DocumentState&)>& edit) {
        DocumentState restored = asRead(reconciled);
        edit(restored);
        const std::vector<StoredResultEntry> stored{{feature, persistence::ContentObjectKey{1, 2, 3}}};
        return failureText([&] { restored.reconcileRestored(stored, nullptr, nullptr, false); });
    };
    EXPECT_EQ(restoreWith(m.first,
                          [&](DocumentState& s) {
                              s.retainedSuppressions[m.first] = {SuppressionKind::user, ""};
                          }),
              "A history record left the B-rep of a feature that does not rebuild to evaluation");
    EXPECT_EQ(restoreWith(m.move, [](DocumentState&) {}),
              "A history record left the B-rep of a feature without an evaluator to evaluation");
    gate.unevaluated.insert(m.boolean);
    EXPECT_EQ(restoreWith(m.boolean, [](DocumentState&) {}), "A B-rep left to evaluation was not evaluated");
    gate.failures[m.second] = "Extrusion topology does not match its authoritative parameters";
    EXPECT_EQ(restoreWith(m.first, [](DocumentState&) {}),
              "Extrusion topology does not match its authoritative parameters");
}

TEST_F(RestoredReconcileTest, AnUnconfirmedSketchHeldBackByARebuildIsTriedAgainWithItsDependents) {
    Model m;
    DocumentState reconciled = m.b.state;
    reconciled.reconcile({}, nullptr);
    DocumentState restored = asRead(reconciled);
    SketchFeature& sketch = *restored.findFeature(m.sketch)->as<SketchFeature>();
    sketch.unconfirmed = true;
    ASSERT_TRUE(sketch.fallbackPlane.has_value());
    restored.retainedSuppressions[m.sketch] = {SuppressionKind::rebuild, "support missing"};
    restored.retainedSuppressions[m.first] = {SuppressionKind::rebuild, "profile missing"};
    gate.calls.clear();

    restored.reconcileRestored({}, nullptr, nullptr, false);

    EXPECT_TRUE(restored.retainedSuppressions.empty());
    EXPECT_EQ(gate.callsOf("refreshExtrusion").front(), m.first);  // a full reconcile, not a verification
    EXPECT_TRUE(gate.callsOf("verifyExtrusionTopology").empty());
    EXPECT_NE(restored.baseline, nullptr);
}

}  // namespace
}  // namespace morvi::document

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "document/reconcile/feature_topology_verification.h"
#include "document/records/world_frame.h"
#include "document/state/document_state.h"
#include "tests/document/fakes/fake_state_services.h"
#include "tests/document/fixtures/id_printer.h"
#include "tests/document/fixtures/state_builder.h"

namespace morvi::document {
namespace {

using testing::StateBuilder;

class StateReverificationTest : public ::testing::Test {
protected:
    void SetUp() override {
        services.setup.datumPlacements.insert_or_assign(StateBuilder().xyPlane(), worldFrame());
        sketch = b.addSketch();
        extrude = b.addExtrude(sketch);
        b.state.reconcile({}, nullptr);
    }

    testing::ScopedFakeServices services;
    StateBuilder b;
    FeatureId sketch, extrude;
};

TEST_F(StateReverificationTest, AStateEqualToItsBaselineIsOnlyCheckedAndTakesANewBaseline) {
    DocumentState renamed = b.state;
    renamed.findFeature(extrude)->header().name = "Base";
    services.setup.gate.calls.clear();

    EXPECT_TRUE(renamed.recheckUnchanged());

    EXPECT_TRUE(services.setup.gate.calls.empty());
    ASSERT_NE(renamed.baseline, b.state.baseline);
    EXPECT_EQ(renamed.baseline->findFeature(extrude)->header().name, "Base");
    EXPECT_TRUE(renamed.refreshedFeatures.empty());
}

TEST_F(StateReverificationTest, AChangedOrDeferredStateIsReconciled) {
    DocumentState changed = b.state;
    changed.findFeature(extrude)->as<ExtrusionFeature>()->parameters.depth = 30.0;
    EXPECT_FALSE(changed.recheckUnchanged());
    EXPECT_EQ(changed.refreshedFeatures, std::vector<FeatureId>{extrude});
    EXPECT_TRUE(changed.recheckUnchanged());  // now it equals the baseline it just took

    DocumentState deferred = b.state;
    deferred.deferralBoundary = extrude;
    EXPECT_FALSE(deferred.recheckUnchanged());

    DocumentState fresh = b.state;
    fresh.baseline.reset();
    EXPECT_FALSE(fresh.recheckUnchanged());
    EXPECT_NE(fresh.baseline, nullptr);
}

TEST_F(StateReverificationTest, TopologyVerificationCountsResultsAndReportsFailures) {
    const FeatureId second = b.addExtrude(b.addSketch(), 20.0);
    const FeatureId boolean = b.addBodyBoolean(b.bodyOf(extrude), b.bodyOf(second));
    const FeatureId move = b.addBodyOperation(FeatureKind::moveBodies, {b.bodyOf(boolean)});
    b.state.retainedSuppressions[second] = {SuppressionKind::user, ""};
    services.setup.gate.failures[boolean] = "Body Boolean topology does not match its authoritative parameters";
    const DocumentState before = b.state;

    const FeatureTopologyReport report = verifyFeatureTopology(b.state);

    EXPECT_EQ(report.verified, 2u);  // the Extrude and the Boolean; the suppressed one and the move are not
    ASSERT_EQ(report.failures.size(), 1u);
    EXPECT_EQ(report.failures[0],
              (FeatureTopologyFailure{boolean, "Combine",
                                      "Body Boolean topology does not match its authoritative parameters"}));
    EXPECT_EQ(services.setup.gate.callsOf("verifyExtrusionTopology"), std::vector<FeatureId>{extrude});
    EXPECT_TRUE(b.state == before);
    (void)move;

    StateBuilder plain;
    (void)plain.addSketch();
    EXPECT_EQ(verifyFeatureTopology(plain.state).verified, 0u);
}

}  // namespace
}  // namespace morvi::document

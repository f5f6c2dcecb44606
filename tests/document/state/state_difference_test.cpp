#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <numbers>

#include "document/regeneration/reference_resolution.h"
#include "document/state/document_state.h"
#include "document/state/feature_dependency_graph.h"
#include "tests/document/fakes/fake_state_services.h"
#include "tests/document/fixtures/id_printer.h"
#include "tests/document/fixtures/state_builder.h"

namespace morvi::document {
namespace {

using testing::ScopedFakeServices;
using testing::StateBuilder;

// Origin, sketch S1, Extrude E1 on S1, sketch S2 on E1's top face, Extrude
// E2 on S2 joining E1's body, sketch S3 on the XY plane.
struct Model {
    StateBuilder b;
    FeatureId s1, e1, s2, e2, s3;

    Model() {
        s1 = b.addSketch();
        e1 = b.addExtrude(s1, 10.0);
        s2 = b.addSketch(FaceSupport{b.topFaceOf(e1)});
        e2 = b.addExtrude(s2, 5.0, b.bodyOf(e1));
        s3 = b.addSketch();
    }
    [[nodiscard]] FeatureId origin() const { return b.state.features.front().id(); }
};

// The baseline as the last reconcile leaves it: with its own graph.
std::shared_ptr<const DocumentState> baselineOf(const DocumentState& state) {
    auto copy = std::make_shared<DocumentState>(state);
    (void)copy->diff(nullptr, true);
    return copy;
}

class StateDifferenceTest : public ::testing::Test {
protected:
    ScopedFakeServices services;
};

TEST_F(StateDifferenceTest, WithoutBaselineEveryFeatureInGraphOrder) {
    Model m;
    const std::vector<FeatureId> all{m.origin(), m.s1, m.e1, m.s2, m.e2, m.s3};
    EXPECT_EQ(m.b.state.diff(nullptr, true), all);
    EXPECT_EQ(m.b.state.diff(nullptr, false), all);
    ASSERT_NE(m.b.state.dependencyGraph, nullptr);
    EXPECT_EQ(m.b.state.dependencyGraph->order, all);
}

TEST_F(StateDifferenceTest, PresentationEditsAffectNothing) {
    const struct Case {
        const char* name;
        std::function<void(Model&)> edit;
    } cases[] = {
        {"rename", [](Model& m) { m.b.feature(m.e1).header().name = "Boss"; }},
        {"permissions",
         [](Model& m) {
             FeatureHeader& h = m.b.feature(m.s2).header();
             h.deletable = h.suppressible = h.movable = false;
         }},
        {"hide sketch", [](Model& m) { m.b.sketch(m.s1).shown = false; }},
        {"dimension label",
         [](Model& m) {
             SketchDimension dimension;
             dimension.labelX = 4.0;
             dimension.labelY = -2.0;
             m.b.sketch(m.s1).dimensions = {dimension};
         }},
        {"display unit", [](Model& m) { m.b.state.properties.displayLengthUnit = 2; }},
        {"tessellation",
         [](Model& m) {
             m.b.state.properties.tessellationChord = 0.5;
             m.b.state.properties.tessellationAngle = 0.3;
         }},
        {"revision", [](Model& m) { m.b.state.revisionId = RevisionId(5, 77); }},
    };
    for (const Case& c : cases) {
        Model m;
        // A label position is presentation only when the dimension exists on
        // both sides, so the baseline holds it at another place.
        m.b.sketch(m.s1).dimensions = {SketchDimension{}};
        const auto baseline = baselineOf(m.b.state);
        c.edit(m);
        EXPECT_TRUE(m.b.state.diff(baseline.get(), true).empty()) << c.name;
        EXPECT_EQ(m.b.state.dependencyGraph, baseline->dependencyGraph) << c.name << ": the graph is shared";
    }
}

TEST_F(StateDifferenceTest, CoordinateSystemVisibilityIsPresentation) {
    Model m;
    SecondaryCoordinateFeature system;
    system.header.id = FeatureId(testing::documentNamespace, 500);
    system.header.kind = FeatureKind::coordinateSystem;
    m.b.state.features.emplace_back(system);
    const auto baseline = baselineOf(m.b.state);
    m.b.feature(system.header.id).as<SecondaryCoordinateFeature>()->visible = false;
    EXPECT_TRUE(m.b.state.diff(baseline.get(), true).empty());
    m.b.feature(system.header.id).as<SecondaryCoordinateFeature>()->offset = 2.0;
    EXPECT_EQ(m.b.state.diff(baseline.get(), true), std::vector<FeatureId>{system.header.id});
}

TEST_F(StateDifferenceTest, GlobalChangesAffectEveryFeature) {
    const struct Case {
        const char* name;
        std::function<void(DocumentState&)> edit;
    } cases[] = {
        {"linear tolerance", [](DocumentState& s) { s.properties.tolerance.linear = 2e-5; }},
        {"sewing tolerance", [](DocumentState& s) { s.properties.tolerance.sewing = 2e-4; }},
        {"origin frame",
         [](DocumentState& s) {
             s.originFrame = geometry::AxisPlacement3(geometry::Point3(0, 0, 1), geometry::Direction3(0, 0, 1),
                                                      geometry::Direction3(1, 0, 0));
         }},
        {"datum", [](DocumentState& s) { s.datums[2].type = 9; }},
        {"document", [](DocumentState& s) { s.documentId = DocumentId(testing::documentNamespace, 2); }},
        {"NaN tolerance stays a change", [](DocumentState& s) { s.properties.tolerance.fine = std::nan(""); }},
    };
    for (const Case& c : cases) {
        Model m;
        const auto baseline = baselineOf(m.b.state);
        c.edit(m.b.state);
        EXPECT_EQ(m.b.state.diff(baseline.get(), true).size(), m.b.state.features.size()) << c.name;
    }
}

TEST_F(StateDifferenceTest, AChangedRecordTakesItsDependentsInOrder) {
    Model m;
    const auto baseline = baselineOf(m.b.state);
    m.b.extrusion(m.e1).parameters.depth = 12.0;
    EXPECT_EQ(m.b.state.diff(baseline.get(), true), (std::vector<FeatureId>{m.e1, m.s2, m.e2}));
    // Without propagation the graph's dependents still follow.
    Model n;
    const auto other = baselineOf(n.b.state);
    n.b.sketch(n.s2).entities.clear();
    EXPECT_EQ(n.b.state.diff(other.get(), false), (std::vector<FeatureId>{n.s2, n.e2}));
}

TEST_F(StateDifferenceTest, SuppressionAndRebuildState) {
    {
        Model m;
        const auto baseline = baselineOf(m.b.state);
        m.b.state.retainedSuppressions[m.s2] = {SuppressionKind::user, "off for now"};
        EXPECT_EQ(m.b.state.diff(baseline.get(), true), (std::vector<FeatureId>{m.s2, m.e2}));
    }
    {
        // A rebuild suppression already in the baseline still asks for a
        // retry while the rollback markers agree.
        Model m;
        m.b.state.retainedSuppressions[m.s3] = {SuppressionKind::rebuild, "failed"};
        const auto baseline = baselineOf(m.b.state);
        EXPECT_EQ(m.b.state.diff(baseline.get(), true), std::vector<FeatureId>{m.s3});
        m.b.state.rollbackMarker = m.e2;
        EXPECT_TRUE(m.b.state.diff(baseline.get(), true).empty());
    }
    {
        Model m;
        const auto baseline = baselineOf(m.b.state);
        services.setup.missingInputs = {m.s3};
        EXPECT_EQ(m.b.state.diff(baseline.get(), true), std::vector<FeatureId>{m.s3});
        // A rolled-back feature is not active, so its inputs are not asked for.
        m.b.state.rollbackMarker = m.e2;
        const auto marked = baselineOf(m.b.state);
        EXPECT_TRUE(m.b.state.diff(marked.get(), true).empty());
        services.setup.missingInputs.clear();
    }
    {
        Model m;
        m.b.state.resolutionRecords[m.e2].supportOutcome = ResolutionOutcome::changedSupport;
        const auto baseline = baselineOf(m.b.state);
        EXPECT_EQ(m.b.state.diff(baseline.get(), true), std::vector<FeatureId>{m.e2});
    }
}

TEST_F(StateDifferenceTest, BodyAndDependencyChanges) {
    Model m;
    const auto baseline = baselineOf(m.b.state);
    m.b.body(m.b.bodyOf(m.e2)).name = "Renamed body";  // a body record member, not presentation
    EXPECT_EQ(m.b.state.diff(baseline.get(), true), std::vector<FeatureId>{m.e2});

    Model n;
    const auto before = baselineOf(n.b.state);
    // S3 now stands on E2's top face.
    n.b.sketch(n.s3).support = FaceSupport{n.b.topFaceOf(n.e2)};
    EXPECT_EQ(n.b.state.diff(before.get(), false), std::vector<FeatureId>{n.s3});
}

TEST_F(StateDifferenceTest, MovedFeatureExaminesFromTheFirstDifferingPosition) {
    Model m;
    // E1 and E3 go up to a face whose key names E2's body, through a stale
    // face identity, so that no graph edge ties them to E2.
    const FeatureId s4 = m.b.addSketch();
    const FeatureId e3 = m.b.addExtrude(s4, 1.0);
    const FaceKey e2Face = m.b.body(m.b.bodyOf(m.e2)).faces.front().key;
    for (const FeatureId& id : {m.e1, e3}) {
        ExtrusionParameters& p = m.b.extrusion(id).parameters;
        p.extent = ExtrusionExtent::upToFace;
        p.limitFace = FaceId(testing::documentNamespace, 999);
        p.limitFaceKey = e2Face;
    }
    const auto baseline = baselineOf(m.b.state);
    EXPECT_TRUE(m.b.state.diff(baseline.get(), true).empty());
    // Swap E2 and S3 (positions 4 and 5): no record changed, but E2's
    // geometry is examined from position 4 on, where only E3 uses it.
    std::swap(m.b.state.features[4], m.b.state.features[5]);
    EXPECT_EQ(m.b.state.diff(baseline.get(), true), std::vector<FeatureId>{e3});
    EXPECT_TRUE(m.b.state.diff(baseline.get(), false).empty());
}

TEST_F(StateDifferenceTest, UpToFaceFollowsTheBodiesAChangedFeatureProduces) {
    for (const bool opposite : {false, true}) {
        Model m;
        const FeatureId s4 = m.b.addSketch();
        const FeatureId e3 = m.b.addExtrude(s4, 1.0);
        ExtrusionParameters& p = m.b.extrusion(e3).parameters;
        p.extent = opposite ? ExtrusionExtent::twoSided : ExtrusionExtent::upToFace;
        p.oppositeSideExtent = ExtrusionExtent::upToFace;
        (opposite ? p.oppositeLimitFaceKey : p.limitFaceKey) = m.b.body(m.b.bodyOf(m.e2)).faces.back().key;
        const auto baseline = baselineOf(m.b.state);
        m.b.extrusion(m.e2).parameters.depth = 7.0;
        EXPECT_EQ(m.b.state.diff(baseline.get(), true), (std::vector<FeatureId>{m.e2, e3})) << opposite;
        EXPECT_EQ(m.b.state.diff(baseline.get(), false), std::vector<FeatureId>{m.e2}) << opposite;
    }
    {
        // The producing body is gone from the state: the baseline's body
        // still ties the key to the deleted feature.
        Model m;
        const FeatureId s4 = m.b.addSketch();
        const FeatureId e3 = m.b.addExtrude(s4, 1.0);
        m.b.extrusion(e3).parameters.extent = ExtrusionExtent::upToFace;
        m.b.extrusion(e3).parameters.limitFaceKey = m.b.body(m.b.bodyOf(m.e2)).faces.back().key;
        const auto baseline = baselineOf(m.b.state);
        std::erase_if(m.b.state.features, [&](const FeatureRecord& f) { return f.id() == m.e2; });
        std::erase_if(m.b.state.bodies, [&](const BrepBodyRecord& r) { return r.producer == m.e2; });
        const std::vector<FeatureId> affected = m.b.state.diff(baseline.get(), true);
        EXPECT_TRUE(std::find(affected.begin(), affected.end(), e3) != affected.end());
    }
}

TEST_F(StateDifferenceTest, EvaluationRecordsAndSketchReferencesFollowProducedGeometry) {
    Model m;
    const FeatureId s4 = m.b.addSketch();
    const FeatureId s5 = m.b.addSketch();
    const BrepBodyRecord& e2Body = m.b.body(m.b.bodyOf(m.e2));
    const FaceKey e2Key = e2Body.faces.front().key;
    m.b.state.resolutionRecords[s4].faceWitnesses = {FaceWitness{}, FaceWitness{FaceId(7, 9), e2Key.rootFace, e2Key.rootBody}};
    SketchConstraint relation;
    SketchSelectionReference member;
    member.external = ExternalSketchReference{};
    member.external->kind = 2;
    member.external->entity = retagged<EntityIdTag>(e2Body.edges.front().documentEdge);
    relation.members = {member};
    m.b.sketch(s5).constraints = {relation};
    const auto baseline = baselineOf(m.b.state);
    m.b.extrusion(m.e2).parameters.depth = 6.0;
    EXPECT_EQ(m.b.state.diff(baseline.get(), true), (std::vector<FeatureId>{m.e2, s4, s5}));

    // A zero key names no face: a record holding only zero keys is not tied
    // to the new faces every republication makes.
    Model n;
    const FeatureId s6 = n.b.addSketch();
    n.b.state.resolutionRecords[s6] = ReferenceResolution{};
    n.b.body(n.b.bodyOf(n.e2)).faces.front().key = FaceKey{};
    const auto before = baselineOf(n.b.state);
    n.b.extrusion(n.e2).parameters.depth = 6.0;
    EXPECT_EQ(n.b.state.diff(before.get(), true), std::vector<FeatureId>{n.e2});
}

TEST_F(StateDifferenceTest, FeaturesSharingAnInputBodyAreAffectedTogether) {
    StateBuilder b;
    const FeatureId s1 = b.addSketch();
    const FeatureId e1 = b.addExtrude(s1);
    const FeatureId s2 = b.addSketch();
    const FeatureId e2 = b.addExtrude(s2);
    const FeatureId boolean = b.addBodyBoolean(b.bodyOf(e1), b.bodyOf(e2));
    const FeatureId move = b.addBodyOperation(FeatureKind::moveBodies, {b.bodyOf(e2)});
    const FeatureId copy = b.addBodyOperation(FeatureKind::copyBodies, {b.bodyOf(e2)});
    const auto baseline = baselineOf(b.state);
    b.feature(boolean).as<BodyBooleanFeature>()->parameters.operation = 2;
    // Move Bodies consumes E2's body too; Copy Bodies takes no input and only
    // its graph edge would tie it.
    const std::vector<FeatureId> affected = b.state.diff(baseline.get(), true);
    EXPECT_EQ(affected, (std::vector<FeatureId>{boolean, move}));
    EXPECT_EQ(b.state.diff(baseline.get(), false), std::vector<FeatureId>{boolean});
    (void)copy;
}

TEST_F(StateDifferenceTest, DeferredFeaturesJoinOnlyWithoutABoundary) {
    Model m;
    const auto baseline = baselineOf(m.b.state);
    m.b.state.deferredFeatures = {m.s3, FeatureId(testing::documentNamespace, 4242)};
    m.b.state.deferralBoundary = m.s2;
    EXPECT_TRUE(m.b.state.diff(baseline.get(), true).empty());
    m.b.state.deferralBoundary.reset();
    EXPECT_EQ(m.b.state.diff(baseline.get(), true), std::vector<FeatureId>{m.s3});
}

TEST_F(StateDifferenceTest, UnconfirmedSketchesJoinAnyChange) {
    Model m;
    SketchFeature& loose = m.b.sketch(m.s3);
    loose.unconfirmed = true;
    loose.fallbackPlane = loose.frame;
    const auto baseline = baselineOf(m.b.state);
    EXPECT_TRUE(m.b.state.diff(baseline.get(), true).empty());
    m.b.extrusion(m.e1).parameters.taper = 2.0;
    EXPECT_EQ(m.b.state.diff(baseline.get(), true), (std::vector<FeatureId>{m.e1, m.s2, m.e2, m.s3}));
    // One on a face waits for its face instead.
    Model n;
    n.b.sketch(n.s2).unconfirmed = true;
    const auto before = baselineOf(n.b.state);
    n.b.sketch(n.s3).entities.clear();
    EXPECT_EQ(n.b.state.diff(before.get(), true), std::vector<FeatureId>{n.s3});
}

TEST_F(StateDifferenceTest, GraphIsSharedOnlyWhenEqual) {
    Model m;
    const auto baseline = baselineOf(m.b.state);
    (void)m.b.state.diff(baseline.get(), true);
    EXPECT_EQ(m.b.state.dependencyGraph, baseline->dependencyGraph);
    m.b.sketch(m.s3).support = FaceSupport{m.b.topFaceOf(m.e1)};
    (void)m.b.state.diff(baseline.get(), true);
    ASSERT_NE(m.b.state.dependencyGraph, nullptr);
    EXPECT_NE(m.b.state.dependencyGraph, baseline->dependencyGraph);
    EXPECT_EQ(m.b.state.dependencyGraph->dependenciesOf(m.s3), std::vector<FeatureId>{m.e1});
}

TEST_F(StateDifferenceTest, MissingGraphServiceIsReportedNotGuessed) {
    installStateServices(nullptr);
    Model m;
    try {
        (void)m.b.state.diff(nullptr, true);
        ADD_FAILURE() << "diff ran without a graph builder";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "Feature dependency graph service is not installed");
    }
}

}  // namespace
}  // namespace morvi::document

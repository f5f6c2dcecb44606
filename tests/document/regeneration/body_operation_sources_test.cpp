// Chosen bodies as operands of body operations, and the source checks of
// Delete Body and Save Bodies through the state's refresh slots.

#include "document/regeneration/body_operation_sources.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

#include "document/features/feature_record.h"
#include "document/state/body_origin.h"
#include "document/state/state_services.h"
#include "tests/document/fixtures/failure_text.h"
#include "tests/document/fixtures/regeneration_state.h"
#include "topology/boolean/solid_union_operand.h"

namespace morvi::document {
namespace {

using testing::RegenerationState;

DeleteBodiesFeature deletionOf(RegenerationState& s, std::vector<BodyId> sources, FeatureVersion version = {1, 1, 0}) {
    DeleteBodiesFeature deletion;
    deletion.header.id = s.nextFeatureId();
    deletion.header.kind = FeatureKind::deleteBodies;
    deletion.header.name = "Delete Body";
    deletion.header.setVersion(version);
    deletion.parameters.sources = std::move(sources);
    return deletion;
}

TEST(BodyOperationSources, ResolvesAvailableBodiesAsPlacedOperands) {
    RegenerationState s;
    const FeatureId box = s.addBox(0, 0, 10, 10, 0, 5);
    const BodyId body = s.bodyOf(box);
    auto& producer = std::get<ExtrusionFeature>(s.state.findFeature(box)->value);
    producer.placement = geometry::Transform3::fromMatrix({1, 0, 0, 5, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    s.state.bodies.front().placement =
        geometry::Transform3::fromMatrix({0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 2, 0, 0, 0, 1});
    const topology::SolidUnionOperand operand = resolveBodyOperationSource(s.state, body, 3, true);
    EXPECT_EQ(operand.identity, topology::IdentityWords::of(body));
    EXPECT_EQ(operand.brep, producer.brep);
    EXPECT_EQ(operand.body, s.state.bodies.front().brepBody);
    // The body's own placement first, then the producer's.
    EXPECT_EQ(operand.placement.applyToPoint(geometry::Point3(1, 0, 0)), geometry::Point3(5, 1, 2));

    EXPECT_EQ(testing::failureText([&] { (void)resolveBodyOperationSource(s.state, BodyId(7, 999), 3, true); }),
              "body_operation_source_missing: a chosen body no longer exists");
    EXPECT_EQ(testing::failureText([&] { (void)resolveBodyOperationSource(s.state, body, 1, true); }),
              "body_operation_source_unavailable: choose bodies created before this feature");
    s.state.features.emplace_back(deletionOf(s, {body}));
    EXPECT_EQ(testing::failureText([&] { (void)resolveBodyOperationSource(s.state, body, 4, true); }),
              "body_operation_source_consumed: choose an active result body");
    EXPECT_EQ(bodyOrigin(s.state, body, 3).status, BodyOriginStatus::available);
    EXPECT_EQ(bodyOrigin(s.state, body, 4).status, BodyOriginStatus::consumed);
}

TEST(BodyOperationSources, DeleteAndSaveCheckTheirSourcesThroughTheRefreshSlots) {
    RegenerationState s;
    const FeatureId box = s.addBox(0, 0, 10, 10, 0, 5);
    const BodyId body = s.bodyOf(box);
    installStateServices(nullptr);  // the library's own, regeneration's among them
    const auto services = stateServices();
    const auto refreshDelete = requireService(services->refreshDeleteBody, "Delete Bodies refresh");
    const auto refreshSave = requireService(services->refreshSaveBodies, "Save Bodies refresh");

    DeleteBodiesFeature deletion = deletionOf(s, {body});
    const FeatureId deletionId = deletion.header.id;
    s.state.features.emplace_back(deletion);
    EXPECT_EQ(testing::failureText([&] { refreshDelete(s.state, deletionId); }), "ok");
    s.state.findFeature(deletionId)->header().setVersion({1, 2, 0});
    EXPECT_EQ(testing::failureText([&] { refreshDelete(s.state, deletionId); }),
              "Unsupported feature version combination");
    s.state.findFeature(deletionId)->header().setVersion({1, 1, 0});
    std::get<DeleteBodiesFeature>(s.state.findFeature(deletionId)->value).parameters.sources.push_back(body);
    EXPECT_EQ(testing::failureText([&] { refreshDelete(s.state, deletionId); }),
              "body_operation_sources_invalid: choose each body once");
    s.state.features.pop_back();

    SaveBodiesFeature save;
    save.header.id = s.nextFeatureId();
    save.header.kind = FeatureKind::saveBodies;
    save.header.name = "Save Bodies";
    save.header.setVersion({1, 0, 0});
    save.parameters.sources = {body};
    s.state.features.emplace_back(save);
    EXPECT_EQ(testing::failureText([&] { refreshSave(s.state, save.header.id); }),
              "body_save_target_missing: the saved model is unknown");
    std::get<SaveBodiesFeature>(s.state.findFeature(save.header.id)->value).targetDocument = DocumentId(8, 1);
    EXPECT_EQ(testing::failureText([&] { refreshSave(s.state, save.header.id); }), "ok");
}

TEST(BodyOrigin, ReplacedBodiesNameTheirCurrentResult) {
    RegenerationState s;
    const FeatureId box = s.addBox(0, 0, 10, 10, 0, 5);
    const BodyId original = s.bodyOf(box);
    EXPECT_FALSE(replacedBodyMessage(s.state, original));
    // Two joins in a row: the body is replaced twice.
    const FeatureId first = s.addBox(0, 0, 5, 5, 5, 8);
    std::get<ExtrusionFeature>(s.state.findFeature(first)->value).parameters.targets = {original};
    const FeatureId second = s.addBox(0, 0, 2, 2, 8, 9);
    std::get<ExtrusionFeature>(s.state.findFeature(second)->value).parameters.targets = {s.bodyOf(first)};
    const auto text = [](const auto& id) {
        return std::to_string(id.namespaceWord()) + ":" + std::to_string(id.value());
    };
    EXPECT_EQ(replacedBodyMessage(s.state, original), "Body " + text(original) + " was replaced by feature " +
                                                          text(first) + "; its current result is body " +
                                                          text(s.bodyOf(second)) + " in the same namespace.");
    EXPECT_EQ(bodyOrigin(s.state, original, s.state.features.size()).status, BodyOriginStatus::consumed);
    EXPECT_EQ(bodyOrigin(s.state, BodyId(0, 4), 1).status, BodyOriginStatus::missing);
}

TEST(BodyOrigin, RegenerationIdentitiesRiseAboveTheRevision) {
    RegenerationState s;
    s.state.revisionId = RevisionId(7, 50);
    EXPECT_EQ(nextRegenerationId(s.state), 51u);
    EXPECT_EQ(nextRegenerationId(s.state), 52u);
    s.state.identityHighWater = 100;
    EXPECT_EQ(nextRegenerationId(s.state), 100u);
    EXPECT_EQ(s.state.identityHighWater, 101u);
    s.state.revisionId = RevisionId(7, std::numeric_limits<std::uint64_t>::max());
    EXPECT_THROW((void)nextRegenerationId(s.state), std::overflow_error);
    s.state.revisionId = RevisionId(7, 5);
    s.state.identityHighWater = std::numeric_limits<std::uint64_t>::max();
    EXPECT_THROW((void)nextRegenerationId(s.state), std::overflow_error);
}

}  // namespace
}  // namespace morvi::document

// The reference resolution predicates as tables of records, and the body
// chain of the feature kinds that decide it themselves.

#include "document/regeneration/reference_resolution.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/features/feature_record.h"
#include "document/state/document_state.h"
#include "document/records/world_frame.h"

namespace morvi::document {
namespace {

using Outcome = ResolutionOutcome;

TEST(ReferenceResolution, OutcomeNames) {
    const std::vector<std::string> names = {"authored",  "inherited-unchanged",    "missing-evidence", "changed-support",
                                            "ambiguous", "unsupported-body-chain", "invalid-result",   "root-matched"};
    for (std::uint8_t code = 0; code < names.size(); ++code) EXPECT_EQ(resolutionOutcomeName(code), names[code]);
    for (const std::uint8_t code : {8, 9, 200, 255}) EXPECT_EQ(resolutionOutcomeName(code), "invalid-result");
    EXPECT_EQ(resolutionOutcomeName(Outcome::rootMatched), "root-matched");
}

TEST(ReferenceResolution, FailedAndTemporaryNewBody) {
    SketchFeature confirmed;
    confirmed.header.id = FeatureId(7, 20);
    confirmed.header.kind = FeatureKind::sketch;
    SketchFeature unconfirmedWithFallback = confirmed;
    unconfirmedWithFallback.unconfirmed = true;
    unconfirmedWithFallback.fallbackPlane = worldFrame();
    SketchFeature unconfirmedBare = confirmed;
    unconfirmedBare.unconfirmed = true;
    const FeatureRecord sketch(confirmed);
    const FeatureRecord onFallback(unconfirmedWithFallback);
    const FeatureRecord withoutFallback(unconfirmedBare);

    const std::vector<BodyId> chosen = {BodyId(7, 3)};
    struct Case {
        std::string name;
        Outcome support;
        Outcome body;
        std::vector<BodyId> authored;
        std::vector<BodyId> resolved;
        const FeatureRecord* feature;
        bool temporary;
        bool failed;
    };
    const std::vector<Case> cases = {
        {"default record", Outcome::authored, Outcome::authored, {}, {}, nullptr, false, false},
        {"inherited and root matched", Outcome::inheritedUnchanged, Outcome::rootMatched, chosen, chosen, nullptr,
         false, false},
        {"support changed", Outcome::changedSupport, Outcome::authored, {}, {}, &sketch, false, true},
        {"support missing, unconfirmed sketch with fallback", Outcome::missingEvidence, Outcome::authored, {}, {},
         &onFallback, false, false},
        {"support missing, unconfirmed sketch without fallback", Outcome::missingEvidence, Outcome::authored, {}, {},
         &withoutFallback, false, true},
        {"fallback does not excuse the bodies", Outcome::missingEvidence, Outcome::ambiguous, {}, {}, &onFallback,
         false, true},
        {"temporary new body", Outcome::authored, Outcome::invalidResult, chosen, {}, nullptr, true, false},
        {"invalid result with resolved targets", Outcome::authored, Outcome::invalidResult, chosen, chosen, nullptr,
         false, true},
        {"invalid result without authored targets", Outcome::authored, Outcome::invalidResult, {}, {}, nullptr, false,
         true},
        {"temporary new body but failed support", Outcome::ambiguous, Outcome::invalidResult, chosen, {}, nullptr,
         true, true},
        {"ambiguous bodies", Outcome::authored, Outcome::ambiguous, chosen, {}, nullptr, false, true},
        {"unknown body code", Outcome::authored, static_cast<Outcome>(9), chosen, chosen, nullptr, false, true},
    };
    for (const Case& c : cases) {
        ReferenceResolution record;
        record.supportOutcome = c.support;
        record.bodyOutcome = c.body;
        record.authoredTargets = c.authored;
        record.resolvedTargets = c.resolved;
        EXPECT_EQ(hasTemporaryNewBody(record), c.temporary) << c.name;
        EXPECT_EQ(hasFailedResolution(record, c.feature), c.failed) << c.name;
    }

    // Through the state: no record is never failed.
    DocumentState state;
    state.features.emplace_back(confirmed);
    EXPECT_FALSE(hasFailedResolution(state, confirmed.header.id));
    EXPECT_FALSE(hasTemporaryNewBody(state, confirmed.header.id));
    state.resolutionRecords[confirmed.header.id].supportOutcome = Outcome::missingEvidence;
    EXPECT_TRUE(hasFailedResolution(state, confirmed.header.id));
    state.findFeature(confirmed.header.id)->value = unconfirmedWithFallback;
    EXPECT_FALSE(hasFailedResolution(state, confirmed.header.id));
    state.resolutionRecords[confirmed.header.id] = {};
    state.resolutionRecords[confirmed.header.id].authoredTargets = chosen;
    state.resolutionRecords[confirmed.header.id].bodyOutcome = Outcome::invalidResult;
    EXPECT_TRUE(hasTemporaryNewBody(state, confirmed.header.id));
}

TEST(ReferenceResolution, BodyChainInputs) {
    const BodyId a(7, 5), b(7, 3), c(7, 4), out1(7, 40), out2(7, 41);
    BodyBooleanFeature subtract;
    subtract.header.kind = FeatureKind::bodyBoolean;
    subtract.parameters = {1, a, {b, c}};
    BodyBooleanFeature add = subtract;
    add.parameters.operation = 0;

    BodyInstanceFeature move;
    move.header.kind = FeatureKind::moveBodies;
    move.parameters.sources = {a, b};
    move.bodies = {out1, out2};
    BodyInstanceFeature unevenMove = move;
    unevenMove.bodies = {out1};
    BodyInstanceFeature copy = move;
    copy.header.kind = FeatureKind::copyBodies;

    struct Case {
        std::string name;
        FeatureRecord feature;
        BodyId output;
        std::vector<BodyId> expected;
    };
    const std::vector<Case> cases = {
        {"subtract descends through its base", subtract, out1, {a}},
        {"add through every input, sorted", add, out1, {b, c, a}},
        {"move body, first output", move, out1, {a}},
        {"move body, second output", move, out2, {b}},
        {"move body, output not listed", move, BodyId(7, 99), {a, b}},
        {"move body with fewer outputs than sources", unevenMove, out1, {a, b}},
        {"copy keeps its sources", copy, out1, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(bodyChainInputs(&c.feature, c.output), c.expected) << c.name;
    EXPECT_TRUE(bodyChainInputs(nullptr, out1).empty());
}

}  // namespace
}  // namespace morvi::document

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "document/state/document_state.h"
#include "tests/document/fakes/fake_state_services.h"
#include "tests/document/fixtures/failure_text.h"
#include "tests/document/fixtures/state_builder.h"

namespace morvi::document {
namespace {

using testing::documentNamespace;
using testing::failureText;

// A part with two Extrudes joined by a body Boolean and patterned, which
// passes the gate as built; each case below breaks one invariant of it.
class DocumentInvariantsTest : public ::testing::Test {
public:
    void SetUp() override {
        sketch = b.addSketch();
        first = b.addExtrude(sketch);
        second = b.addExtrude(b.addSketch(), 20.0);
        boolean = b.addBodyBoolean(b.bodyOf(first), b.bodyOf(second));
        pattern = b.addBodyOperation(FeatureKind::patternBodies, {b.bodyOf(boolean)});
        b.feature(pattern).as<BodyInstanceFeature>()->parameters.spacing = 5.0;
    }

    std::string check() {
        return failureText([&] { b.state.checkInvariants(); });
    }

    OriginFeature& origin() { return std::get<OriginFeature>(b.state.features.front().value); }

    testing::ScopedFakeServices services;
    testing::StateBuilder b;
    FeatureId sketch, first, second, boolean, pattern;
};

struct Mutation {
    const char* expected;
    std::function<void(DocumentInvariantsTest&)> apply;
};

TEST_F(DocumentInvariantsTest, TheBuiltStatePasses) { EXPECT_EQ(check(), "ok"); }

// Every mutation breaks one invariant. They are applied one after another
// from the last stage to the first, so each new one must be reported ahead of
// all those already present: the first failure in the gate's order wins.
TEST_F(DocumentInvariantsTest, EachStageReportsItsTextBeforeEveryLaterStage) {
    const FeatureId unknown(documentNamespace, 99999);
    const std::vector<Mutation> stages = {
        {"Unsupported feature version combination",
         [](auto& t) {
             t.services.setup.gate.unsupportedVersions.push_back({FeatureKind::extrude, {4, 0, 0}});
         }},
        {"Document and revision IDs must be valid", [](auto& t) { t.b.state.revisionId = RevisionId(); }},
        {"Geometry tolerances must be finite and positive",
         [](auto& t) { t.b.state.properties.tolerance.linear = -1.0; }},
        {"Document must own one stable record for every canonical datum", [](auto& t) { t.b.state.datums.pop_back(); }},
        {"Document datum ID must be valid", [](auto& t) { t.b.state.datums[0].id = EntityId(documentNamespace, 0); }},
        {"Document entity IDs must be unique", [](auto& t) { t.b.state.bodies.push_back(t.b.state.bodies.front()); }},
        {"Document origin feature is invalid", [](auto& t) { t.origin().header.name = "Origin"; }},
        {"Document origin feature datum references are invalid",
         [](auto& t) { t.origin().datums[6] = EntityId(documentNamespace, 777); }},
        {"Document must contain exactly one origin feature",
         [](auto& t) { t.b.feature(t.sketch).header().kind = FeatureKind::origin; }},
        {"Feature tree position is invalid", [=](auto& t) { t.b.state.rollbackMarker = unknown; }},
        {"Invalid retained feature suppression",
         [](auto& t) {
             t.b.state.retainedSuppressions[t.origin().header.id] = {SuppressionKind::user, ""};
         }},
        {"Collapsed feature-tree cluster is invalid", [=](auto& t) { t.b.state.collapsedClusters.insert(unknown); }},
        {"Feature folder boundary is invalid",
         [](auto& t) {
             t.b.state.folders.insert(t.b.state.folders.begin(),
                                      {FeatureFolderId(documentNamespace, 50), "Empty", {}, ""});
         }},
        {"Feature folder members must be unique and contiguous",
         [](auto& t) {
             t.b.state.folders.insert(t.b.state.folders.begin(),
                                      {FeatureFolderId(documentNamespace, 51), "Gap", {t.first, t.boolean}, ""});
         }},
        {"Closed feature-tree folder is invalid",
         [](auto& t) { t.b.state.closedFolders.insert(FeatureFolderId(documentNamespace, 52)); }},
        {"drawing_sheet_limit: a drawing holds at most 100 sheets",
         [](auto& t) {
             t.services.setup.gate.drawingSheetFailure = "drawing_sheet_limit: a drawing holds at most 100 sheets";
         }},
        {"part_properties_invalid: A part's type is Made or Bought-in",
         [](auto& t) { t.b.state.partProperties.type = static_cast<PartType>(3); }},
        {"Imported feature boundary is invalid", [](auto& t) { t.b.feature(t.pattern).header().name.clear(); }},
        {"B-rep body boundary ID is invalid",
         [](auto& t) {
             BrepBodyRecord stray;
             stray.id = BodyId(documentNamespace, 5000);
             t.b.state.bodies.insert(t.b.state.bodies.begin(), stray);
         }},
        {"Document topology mapping is invalid",
         [](auto& t) { t.b.state.bodies.front().faces.front().bodyRecord = t.b.state.bodies.back().id; }},
        {"Invalid or duplicate document vertex mapping",
         [](auto& t) { t.b.state.bodies.front().vertices.front().bodyRecord = BodyId(documentNamespace, 4); }},
        {"Boolean lineage does not match the feature naming version",
         [](auto& t) { t.b.state.bodies.front().lineage = BooleanLineage{}; }},
        {"Document selection is invalid",
         [=](auto& t) {
             t.b.state.selection.push_back({retagged<EntityIdTag>(unknown), 1});
         }},
        {"Candidate reports must record success", [](auto& t) { t.b.state.secondCandidateReport.success = false; }},
    };
    for (auto stage = stages.rbegin(); stage != stages.rend(); ++stage) {
        stage->apply(*this);
        EXPECT_EQ(check(), stage->expected);
    }
}

TEST_F(DocumentInvariantsTest, OriginAndDatumChecksComeBeforeTheFeatureList) {
    b.state.features.clear();
    EXPECT_EQ(check(), "Document origin feature is missing");
    b.state.datums.pop_back();
    EXPECT_EQ(check(), "Document must own one stable record for every canonical datum");
    b.state.datums.push_back(b.state.datums.front());  // seven, but one repeated
    EXPECT_EQ(check(), "Document must own one stable record for every canonical datum");
}

TEST_F(DocumentInvariantsTest, AnOriginRecordLaterInTheListFailsByItsKind) {
    OriginFeature stray;
    stray.header.id = FeatureId(documentNamespace, 8000);
    stray.header.name = "Stray";
    stray.header.kind = FeatureKind::origin;
    b.state.features.insert(b.state.features.begin() + 2, stray);
    EXPECT_EQ(check(), "Document must contain exactly one origin feature");
    std::get<OriginFeature>(b.state.features[2].value).header.kind = FeatureKind::importedBrep;
    EXPECT_EQ(check(), "Imported feature boundary is invalid");
}

TEST_F(DocumentInvariantsTest, LimitsOfNamesReasonsAndFolders) {
    const auto folder = [&](std::string name, std::string description, std::vector<FeatureId> members) {
        b.state.folders = {
            {FeatureFolderId(documentNamespace, 60), std::move(name), std::move(members), std::move(description)}};
        return check();
    };
    const std::string multiByte = "\xC3\xA9";  // one character, two bytes
    std::string name120;
    for (int i = 0; i < 120; ++i) name120 += multiByte;
    EXPECT_EQ(folder(name120, std::string(1000, 'd'), {second, boolean, pattern}), "ok");
    EXPECT_EQ(folder(name120 + "x", "", {first}), "Feature folder boundary is invalid");
    EXPECT_EQ(folder("", "", {first}), "Feature folder boundary is invalid");
    EXPECT_EQ(folder("F", std::string(1001, 'd'), {first}), "Feature folder boundary is invalid");
    EXPECT_EQ(folder("F", "", {first, first}), "Feature folder members must be unique and contiguous");
    EXPECT_EQ(folder("F", "", {first, second}), "Feature folder members must be unique and contiguous");
    EXPECT_EQ(folder("F", "", {boolean, second}), "Feature folder members must be unique and contiguous");
    EXPECT_EQ(folder("F", "", {first, FeatureId(documentNamespace, 4242)}),
              "Feature folder members must be unique and contiguous");
    b.state.folders.clear();

    b.state.retainedSuppressions[pattern] = {SuppressionKind::rebuild, std::string(512, 'r')};
    EXPECT_EQ(check(), "ok");
    b.state.retainedSuppressions[pattern].reason += "r";
    EXPECT_EQ(check(), "Invalid retained feature suppression");
    b.state.retainedSuppressions[pattern] = {static_cast<SuppressionKind>(3), ""};
    EXPECT_EQ(check(), "Invalid retained feature suppression");
    b.state.retainedSuppressions[pattern] = {SuppressionKind::user, "\xFF"};  // not a text
    EXPECT_EQ(check(), "Invalid retained feature suppression");
}

TEST_F(DocumentInvariantsTest, ASecondFolderMayNotTakeMembersOfTheFirst) {
    b.state.folders = {{FeatureFolderId(documentNamespace, 61), "A", {second, boolean}, ""},
                       {FeatureFolderId(documentNamespace, 62), "B", {boolean, pattern}, ""}};
    EXPECT_EQ(check(), "Feature folder members must be unique and contiguous");
    b.state.folders[1] = {FeatureFolderId(documentNamespace, 61), "B", {pattern}, ""};
    EXPECT_EQ(check(), "Feature folder boundary is invalid");  // a repeated folder identity
    b.state.folders[1].id = FeatureFolderId(documentNamespace, 62);
    b.state.closedFolders = {FeatureFolderId(documentNamespace, 62)};
    EXPECT_EQ(check(), "ok");
}

TEST_F(DocumentInvariantsTest, TheCheckChangesNothing) {
    b.state.secondCandidateReport.success = false;
    const DocumentState before = b.state;
    EXPECT_EQ(check(), "Candidate reports must record success");
    EXPECT_TRUE(b.state == before);
}

TEST_F(DocumentInvariantsTest, ASelectionOfLiveEntitiesPasses) {
    b.state.selection = {{retagged<EntityIdTag>(b.bodyOf(pattern)), 2}, {retagged<EntityIdTag>(b.topFaceOf(first)), 3}};
    EXPECT_EQ(check(), "ok");
    // Once the producer is suppressed its body no longer resolves.
    b.state.retainedSuppressions[pattern] = {SuppressionKind::user, ""};
    EXPECT_EQ(check(), "Document selection is invalid");
}

}  // namespace
}  // namespace morvi::document

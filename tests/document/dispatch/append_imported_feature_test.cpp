// Appending an imported B-rep: every refusal of the handler leaves the
// document as it was, a good payload opens a transaction holding the
// feature, its body records and its display.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "display/tessellation/display_mesh.h"
#include "document/bodies/brep_body_record.h"
#include "document/dispatch/document.h"
#include "document/features/feature_kind.h"
#include "document/state/document_state.h"
#include "topology/brep/brep.h"

namespace morvi::document {
namespace {

// A B-rep whose body table holds `count` bodies; the handler reads no more.
std::shared_ptr<const topology::Brep> brepWithBodies(std::size_t count) {
    topology::BrepStorage storage;
    for (std::size_t i = 0; i < count; ++i) storage.bodies.push_back(topology::Body{BodyId(9, 50 + i), {}, true, {}});
    return topology::makeBrep(std::move(storage));
}

class AppendImportedFeatureTest : public testing::Test {
protected:
    AppendImportedFeatureTest() { reset(std::make_shared<DocumentState>(headState())); }

    static DocumentState headState() {
        DocumentState head;
        head.documentId = DocumentId(5, 1);
        head.revisionId = RevisionId(5, 2);
        return head;
    }
    void reset(std::shared_ptr<const DocumentState> head) {
        document = std::make_unique<Document>(std::move(head), geometry::IdentifierGenerator(5, 100),
                                              geometry::IdentifierGenerator(5, 1));
    }
    AppendImportedBrepFeatureCommand payload() const {
        AppendImportedBrepFeatureCommand append;
        append.expectedRevision = document->headState()->revisionId;
        append.featureName = "Bracket";
        append.sourceName = "bracket.step";
        append.sourceIdentity = "fnv1a64:1f";
        append.bodies = {{"Bracket", 30}};
        append.brep = brepWithBodies(1);
        append.targetDocument = document->headState()->documentId;
        return append;
    }
    DocumentCommandResult run(AppendImportedBrepFeatureCommand append) {
        return document->dispatch({CommandId(5, ++lastCommand), CommandSource::human, std::move(append)});
    }

    std::unique_ptr<Document> document;
    std::uint64_t lastCommand = 0;
};

TEST_F(AppendImportedFeatureTest, AGoodPayloadOpensATransactionThatCommitsOneImportedFeature) {
    AppendImportedBrepFeatureCommand append = payload();
    append.warnings = {{1, "step_import_warning", "noted"}};
    const DocumentCommandResult result = run(append);
    ASSERT_TRUE(result.succeeded) << result.message;
    EXPECT_EQ(result.status, CommandStatus::previewed);
    EXPECT_EQ(result.revision, RevisionId(5, 2));
    ASSERT_TRUE(result.transaction.isValid());
    EXPECT_EQ(document->states().size(), 1u);
    ASSERT_EQ(result.warnings.size(), 1u);
    EXPECT_EQ(result.warnings[0].code, "step_import_warning");

    const auto active = std::get<std::optional<ActiveTransactionInfo>>(document->query(ActiveTransactionQuery{}));
    ASSERT_TRUE(active);
    EXPECT_EQ(active->transaction, result.transaction);
    ASSERT_NE(active->display.meshes, nullptr);
    EXPECT_EQ(active->display.meshes->size(), 1u);
    const auto* feature = active->workingState->features.back().as<ImportedBrepFeature>();
    ASSERT_NE(feature, nullptr);
    EXPECT_EQ(feature->header.kind, FeatureKind::importedBrep);
    EXPECT_EQ(feature->header.name, "Bracket");
    EXPECT_EQ(feature->sourceName, "bracket.step");
    EXPECT_EQ(feature->sourceDetail, "fnv1a64:1f");
    EXPECT_EQ(feature->brep, append.brep);
    // The document names its bodies itself; each record points at its B-rep body.
    ASSERT_EQ(feature->bodies.size(), 1u);
    ASSERT_EQ(active->workingState->bodies.size(), 1u);
    const BrepBodyRecord& body = active->workingState->bodies.front();
    EXPECT_EQ(body.id, feature->bodies.front());
    EXPECT_EQ(body.producer, feature->header.id);
    EXPECT_EQ(body.brepBody, BodyId(9, 50));
    EXPECT_EQ(body.name, "Bracket");
    ASSERT_TRUE(body.stepInstance);
    EXPECT_EQ(body.stepInstance->value(), 30u);

    const DocumentCommandResult committed =
        document->dispatch({CommandId(5, 99), CommandSource::human,
                            CommitTransactionCommand{{RevisionId(5, 2), result.transaction, DocumentId(5, 1)}}});
    ASSERT_TRUE(committed.succeeded) << committed.message;
    EXPECT_EQ(committed.status, CommandStatus::committed);
    ASSERT_EQ(document->states().size(), 2u);
    EXPECT_EQ(document->headState()->features.back().id(), feature->header.id);
    EXPECT_EQ(document->headDisplay().meshes, active->display.meshes);
}

TEST_F(AppendImportedFeatureTest, AnUncertaintyAboveTheSewingToleranceIsAcceptedWithAWarning) {
    AppendImportedBrepFeatureCommand append = payload();
    append.uncertainty = 1e-3;  // the default sewing tolerance is 1e-4
    const DocumentCommandResult result = run(append);
    ASSERT_TRUE(result.succeeded);
    ASSERT_EQ(result.warnings.size(), 1u);
    EXPECT_EQ(result.warnings[0].code, "source_uncertainty_exceeds_sewing");
    EXPECT_EQ(result.warnings[0].message, "Imported uncertainty exceeds the document sewing tolerance");
}

TEST_F(AppendImportedFeatureTest, EachRefusalLeavesTheDocumentUnchanged) {
    struct Row {
        const char* what;
        std::function<void(AppendImportedBrepFeatureCommand&)> change;
        const char* code;
        const char* message;
    };
    const std::vector<Row> rows{
        {"other document", [](auto& a) { a.targetDocument = DocumentId(5, 77); }, "document_not_found",
         "Document command targets another document"},
        {"stale", [](auto& a) { a.expectedRevision = RevisionId(5, 3); }, "stale_revision",
         "Document revision precondition is stale"},
        {"no name", [](auto& a) { a.featureName.clear(); }, "validation_failed", "Imported feature name cannot be empty"},
        {"no bodies", [](auto& a) { a.bodies.clear(); }, "validation_failed",
         "Imported feature must contain at least one body boundary"},
        {"no source", [](auto& a) { a.sourceName.clear(); }, "validation_failed", "Import source name cannot be empty"},
        {"negative uncertainty", [](auto& a) { a.uncertainty = -1.0; }, "validation_failed",
         "Import uncertainty must be finite and non-negative"},
        {"infinite uncertainty", [](auto& a) { a.uncertainty = std::numeric_limits<double>::infinity(); },
         "validation_failed", "Import uncertainty must be finite and non-negative"},
        {"body count", [](auto& a) { a.brep = brepWithBodies(2); }, "validation_failed",
         "Validated B-rep body count does not match import sources"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        AppendImportedBrepFeatureCommand append = payload();
        row.change(append);
        const DocumentCommandResult result = run(append);
        EXPECT_FALSE(result.succeeded);
        EXPECT_EQ(result.status, CommandStatus::rejected);
        EXPECT_EQ(result.code, row.code);
        EXPECT_EQ(result.message, row.message);
        EXPECT_EQ(document->states().size(), 1u);
    }
}

TEST_F(AppendImportedFeatureTest, AnAssemblyTakesNoImportedBrepAndAnOpenTransactionBlocks) {
    DocumentState assembly = headState();
    ImportedBrepFeature component;
    component.header.id = FeatureId(5, 40);
    component.header.kind = FeatureKind::partComponent;
    assembly.features.emplace_back(component);
    reset(std::make_shared<DocumentState>(assembly));
    DocumentCommandResult result = run(payload());
    EXPECT_EQ(result.code, "validation_failed");
    EXPECT_EQ(result.message, "document_type_feature_not_allowed: an assembly takes only part and assembly features");
    EXPECT_EQ(document->states().size(), 1u);

    reset(std::make_shared<DocumentState>(headState()));
    ASSERT_TRUE(document
                    ->dispatch({CommandId(5, 90), CommandSource::human,
                                BeginTransactionCommand{document->headState()->documentId,
                                                        document->headState()->revisionId}})
                    .succeeded);
    result = run(payload());
    EXPECT_EQ(result.code, "transaction_active");
    EXPECT_EQ(result.message, "A document transaction is already active");
    EXPECT_EQ(document->states().size(), 1u);
}

}  // namespace
}  // namespace morvi::document

// The exchange commands of STEP import and export: their rejections in
// order, the bodies an export chooses, the output limit to the byte, parse
// failures, and an import left in the transaction the result names.

#include "application/exchange/document_exchange_controller.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "document/dispatch/document.h"
#include "document/state/document_state.h"
#include "geometry/primitives/transform3.h"
#include "step/part21/part21_graph.h"
#include "step/part21/part21_limits.h"
#include "step/part21/part21_parser.h"
#include "tests/application/support/exchange_documents.h"
#include "tests/topology/support/planar_solid_fixtures.h"

namespace morvi::application {
namespace {

using testing::ExchangeDocumentBuilder;

const document::CommandId kStepCommand(0x6200000000000002ULL, 1);
constexpr std::uint64_t kStepNoLimit = std::numeric_limits<std::uint64_t>::max();

struct StepDocument {
    std::unique_ptr<document::Document> document;
    document::DocumentId id;
    document::RevisionId revision;
};

StepDocument stepDocumentOf(const ExchangeDocumentBuilder& builder) {
    return {builder.build(), builder.state.documentId, builder.state.revisionId};
}

StepDocument stepBoxes(int count, bool hideSecond = false, bool placeSecond = false) {
    ExchangeDocumentBuilder builder;
    for (int k = 0; k < count; ++k) {
        const geometry::Transform3 placement = placeSecond && k == 1
                                                   ? geometry::Transform3::fromMatrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1e-9, 0, 0, 0, 1})
                                                   : geometry::Transform3::identity();
        const auto bodies = builder.addFeature(
            topology::testing::makeBlock(0x601 + k, 4.0 * k, 0, 0, 4.0 * k + 2, 3, 4).brep, "Box " + std::to_string(k),
            placement);
        if (hideSecond && k == 1) builder.setVisibility(bodies.front(), 2);
    }
    return stepDocumentOf(builder);
}

ExportStepRequest stepExportRequest(const StepDocument& doc, std::uint64_t limit = kStepNoLimit) {
    ExportStepRequest request;
    request.document = doc.id;
    request.revision = doc.revision;
    request.metadata.productName = "Requested name";
    request.outputLimit = limit;
    return request;
}

DocumentExchangeResult runStep(const StepDocument& doc, DocumentExchangeRequest request) {
    DocumentExchangeController controller(doc.document.get());
    return controller.runExchangeCommand({kStepCommand, CommandSource::human, std::move(request)}, nullptr);
}

TEST(StepExchangeCommands, RejectionsInOrder) {
    const StepDocument one = stepBoxes(1);
    const StepDocument none = stepBoxes(0);
    const StepDocument misplaced = stepBoxes(2, false, true);
    const document::DocumentId otherDocument(9, 9);
    const document::RevisionId stale(9, 8);
    const auto import = [](document::DocumentId id, document::RevisionId revision,
                           std::uint64_t space, std::string source) {
        return ImportStepRequest{id, revision, space, std::move(source), "a.step", "fnv1a64:0", "Imported"};
    };
    ExportStepRequest missingFeature = stepExportRequest(one);
    missingFeature.feature = document::FeatureId(0x77, 99999);
    ExportStepRequest otherTarget = stepExportRequest(one);
    otherTarget.document = otherDocument;
    otherTarget.revision = stale;
    ExportStepRequest staleExport = stepExportRequest(one);
    staleExport.revision = stale;
    struct Case {
        const char* name;
        const StepDocument* doc;
        DocumentExchangeRequest request;
        std::string code;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"import, other document and stale", &one, import(otherDocument, stale, 0, ""), "document_not_found",
         "STEP import targets another document"},
        {"import, stale", &one, import(one.id, stale, 0, ""), "stale_revision",
         "STEP import revision precondition is stale"},
        {"import, empty and no namespace", &one, import(one.id, one.revision, 0, ""), "invalid_import",
         "STEP source data is empty"},
        {"import, no namespace", &one, import(one.id, one.revision, 0, "ISO-10303-21;"), "invalid_import_namespace",
         "STEP import candidate namespace must be non-zero"},
        {"export, other document", &one, otherTarget, "document_not_found", "STEP export targets another document"},
        {"export, stale", &one, staleExport, "stale_revision", "STEP export revision precondition is stale"},
        {"export, no such feature", &one, missingFeature, "entity_not_found", "Export feature does not exist"},
        {"export, nothing shown", &none, stepExportRequest(none), "no_exportable_body",
         "The document has no body to export"},
        {"export, placements differ in one number", &misplaced, stepExportRequest(misplaced), "unsupported_operation",
         "Only uniformly placed bodies can be exported"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DocumentExchangeResult result = runStep(*c.doc, c.request);
        EXPECT_FALSE(result.accepted);
        EXPECT_EQ(result.status, 5U);
        EXPECT_EQ(result.revision, c.doc->revision);
        EXPECT_FALSE(result.output);
        EXPECT_EQ(result.messages, (std::vector<ExchangeMessage>{{2, c.code, c.text}}));
        EXPECT_FALSE(c.doc->document->hasActiveTransaction());
    }
}

TEST(StepExchangeCommands, ExportWritesTheShownBodiesUpToTheLimitExactly) {
    const StepDocument two = stepBoxes(2);
    const DocumentExchangeResult full = runStep(two, stepExportRequest(two));
    ASSERT_TRUE(full.accepted) << (full.messages.empty() ? "" : full.messages.front().text);
    EXPECT_EQ(full.status, 3U);
    EXPECT_EQ(full.revision, two.revision);
    ASSERT_TRUE(full.output);
    EXPECT_TRUE(full.messages.empty());
    // Two features: the request's product name stands.
    EXPECT_NE(full.output->find("'Requested name'"), std::string::npos);

    const std::uint64_t size = full.output->size();
    const DocumentExchangeResult exact = runStep(two, stepExportRequest(two, size));
    ASSERT_TRUE(exact.accepted);
    EXPECT_EQ(*exact.output, *full.output);  // the same head writes the same bytes
    const DocumentExchangeResult over = runStep(two, stepExportRequest(two, size - 1));
    EXPECT_EQ(over.status, 5U);
    EXPECT_EQ(over.messages, (std::vector<ExchangeMessage>{
                                 {2, "export_output_limit", "Serialized STEP output exceeds the destination limit"}}));

    // A hidden body (a Boolean's tool) stays out, as it does of an STL file;
    // one feature left names the product.
    const StepDocument hidden = stepBoxes(2, true);
    const DocumentExchangeResult shown = runStep(hidden, stepExportRequest(hidden));
    ASSERT_TRUE(shown.accepted);
    EXPECT_LT(shown.output->size(), full.output->size());
    EXPECT_NE(shown.output->find("'Box 0'"), std::string::npos);
    EXPECT_EQ(shown.output->find("'Requested name'"), std::string::npos);
}

TEST(StepExchangeCommands, ParseFailuresBecomeMessagesAndChangeNothing) {
    const StepDocument one = stepBoxes(1);
    // A hundred broken instances: the reader stops at the first.
    std::string text = "ISO-10303-21;\nHEADER;\nENDSEC;\nDATA;\n";
    for (int k = 1; k <= 100; ++k) text += "#" + std::to_string(k) + "=FOO(,,);\n";
    text += "ENDSEC;\nEND-ISO-10303-21;\n";
    const DocumentExchangeResult result =
        runStep(one, ImportStepRequest{one.id, one.revision, 7, text, "bad.step", "fnv1a64:1", "Imported"});
    EXPECT_FALSE(result.accepted);
    EXPECT_EQ(result.status, 6U);
    ASSERT_FALSE(result.messages.empty());
    EXPECT_EQ(result.messages.size(), 1U);
    for (const ExchangeMessage& message : result.messages) {
        EXPECT_EQ(message.severity, 2U);
        EXPECT_EQ(message.code, "part21_parse_failed");
    }
    EXPECT_EQ(one.document->states().size(), 1U);
    EXPECT_FALSE(one.document->hasActiveTransaction());
}

TEST(StepExchangeCommands, ImportIsLeftInTheTransactionItNames) {
    // Our own export of a box is a file the import reads.
    const StepDocument source = stepBoxes(1);
    const std::string text = *runStep(source, stepExportRequest(source)).output;

    const StepDocument target = stepBoxes(0);
    DocumentExchangeController controller(target.document.get());
    DocumentExchangeCommand command{kStepCommand, CommandSource::human,
                                    ImportStepRequest{target.id, target.revision, 0x6200000000000003ULL, text,
                                                      "box.step", "fnv1a64:1", "Imported STEP body"}};
    const DocumentExchangeResult result = controller.importStepCommand(
        command, std::get<ImportStepRequest>(command.request), nullptr);
    ASSERT_TRUE(result.accepted) << (result.messages.empty() ? "" : result.messages.front().text);
    EXPECT_EQ(result.status, 1U);
    EXPECT_EQ(result.revision, target.revision);  // the head waits for the commit
    EXPECT_TRUE(std::get<ImportStepRequest>(command.request).source.empty());
    const auto active = std::get<std::optional<document::ActiveTransactionInfo>>(
        target.document->query(document::DocumentQuery{document::ActiveTransactionQuery{}}));
    ASSERT_TRUE(active);
    // The identity comes from the append's answer: a zero one could never be
    // committed or withdrawn.
    EXPECT_TRUE(result.transaction.isValid());
    EXPECT_EQ(result.transaction, active->transaction);
    EXPECT_EQ(active->workingState->features.back().header().name, "Imported STEP body");
}

}  // namespace
}  // namespace morvi::application

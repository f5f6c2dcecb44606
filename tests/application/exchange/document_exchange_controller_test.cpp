// The exchange command of an STL export: the identity check first, the
// document and revision preconditions, the output limit to the byte, and
// the summary and warning messages.

#include "application/exchange/document_exchange_controller.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "application/document_processing_observer.h"
#include "document/dispatch/document.h"
#include "document/state/document_state.h"
#include "tests/application/support/exchange_documents.h"
#include "tests/topology/support/planar_solid_fixtures.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_records.h"

namespace morvi::application {
namespace {

using testing::ExchangeDocumentBuilder;

const document::CommandId kCommand(0x6200000000000002ULL, 1);

struct BoxDocument {
    std::unique_ptr<document::Document> document;
    document::DocumentId id;
    document::RevisionId revision;
};

BoxDocument boxDocument(bool dropAFace = false) {
    ExchangeDocumentBuilder builder;
    auto brep = topology::testing::makeBlock(0x401, 0, 0, 0, 2, 3, 4).brep;
    if (dropAFace) {
        topology::BrepStorage storage = brep->storage;
        storage.shells.front().faces.pop_back();
        brep = topology::makeBrep(std::move(storage));
    }
    (void)builder.addFeature(brep, "Box");
    return {builder.build(), builder.state.documentId, builder.state.revisionId};
}

DocumentExchangeCommand stlCommand(const BoxDocument& box, std::uint64_t limit = std::numeric_limits<std::uint64_t>::max()) {
    return {kCommand, CommandSource::human, ExportStlRequest{box.id, box.revision, {}, limit}};
}

TEST(DocumentExchangeController, RejectionsInOrder) {
    const BoxDocument box = boxDocument();
    const document::DocumentId otherDocument(9, 9);
    const document::RevisionId staleRevision(9, 8);
    struct Case {
        const char* name;
        DocumentExchangeCommand command;
        std::string code;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"zero value", {document::CommandId(1, 0), CommandSource::human, ExportStlRequest{otherDocument, staleRevision, {}, 0}},
         "invalid_command_id", "Semantic document command ID must be valid"},
        {"zero namespace", {document::CommandId(0, 1), CommandSource::ai, ExportStlRequest{box.id, box.revision, {}, 0}},
         "invalid_command_id", "Semantic document command ID must be valid"},
        {"other document, stale", {kCommand, CommandSource::human, ExportStlRequest{otherDocument, staleRevision, {}, 0}},
         "document_not_found", "STL export targets another document"},
        {"stale", {kCommand, CommandSource::human, ExportStlRequest{box.id, staleRevision, {}, 0}}, "stale_revision",
         "STL export revision precondition is stale"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DocumentExchangeController controller(box.document.get());
        const DocumentExchangeResult result = controller.runExchangeCommand(c.command, nullptr);
        EXPECT_FALSE(result.accepted);
        EXPECT_EQ(result.status, 5U);
        EXPECT_EQ(result.revision, box.revision);
        EXPECT_FALSE(result.transaction.isValid());
        EXPECT_FALSE(result.output.has_value());
        EXPECT_EQ(result.messages, (std::vector<ExchangeMessage>{{2, c.code, c.text}}));
        EXPECT_EQ(controller.messages, result.messages);
    }
}

TEST(DocumentExchangeController, StlExportAnswersTextAndSummary) {
    const BoxDocument box = boxDocument();
    DocumentExchangeController controller(box.document.get());
    const DocumentExchangeResult result = controller.runExchangeCommand(stlCommand(box), nullptr);
    ASSERT_TRUE(result.accepted);
    EXPECT_EQ(result.status, 3U);
    EXPECT_EQ(result.revision, box.revision);
    ASSERT_TRUE(result.output.has_value());
    EXPECT_EQ(result.output->size(), 84U + 50U * 12U);
    EXPECT_EQ(result.messages, (std::vector<ExchangeMessage>{
                                   {0, "stl_export_summary", "1 bodies, 12 triangles, closed, volume 24.000000 mm3"}}));

    // The output limit holds to the byte.
    const std::uint64_t size = result.output->size();
    EXPECT_TRUE(DocumentExchangeController(box.document.get()).runExchangeCommand(stlCommand(box, size), nullptr).accepted);
    const DocumentExchangeResult over =
        DocumentExchangeController(box.document.get()).runExchangeCommand(stlCommand(box, size - 1), nullptr);
    EXPECT_EQ(over.status, 5U);
    EXPECT_EQ(over.messages, (std::vector<ExchangeMessage>{{2, "export_output_limit",
                                                            "Serialized STL output exceeds the destination limit"}}));
}

TEST(DocumentExchangeController, OpenMeshWarnsAndSummarisesOpen) {
    const BoxDocument box = boxDocument(true);
    DocumentExchangeController controller(box.document.get());
    const DocumentExchangeResult result = controller.runExchangeCommand(stlCommand(box), nullptr);
    ASSERT_TRUE(result.accepted);
    ASSERT_EQ(result.messages.size(), 2U);
    EXPECT_EQ(result.messages[0],
              (ExchangeMessage{1, "stl_mesh_open",
                               "stl_mesh_open: the exported tessellation has 4 open, 0 non-manifold and 0 "
                               "inconsistently oriented edges"}));
    EXPECT_EQ(result.messages[1].code, "stl_export_summary");
    EXPECT_TRUE(result.messages[1].text.starts_with("1 bodies, 10 triangles, open, volume ")) << result.messages[1].text;
}

TEST(DocumentExchangeController, StlFailuresAreRejectedAndCancellationsFailed) {
    const BoxDocument box = boxDocument();
    DocumentExchangeCommand refused = stlCommand(box);
    std::get<ExportStlRequest>(refused.request).options.triangleLimit = 0;
    const DocumentExchangeResult limit = DocumentExchangeController(box.document.get()).runExchangeCommand(refused, nullptr);
    EXPECT_EQ(limit.status, 5U);
    EXPECT_EQ(limit.messages.front().code, "invalid_limit");

    class Refuse final : public DocumentProcessingObserver {
    public:
        bool progress(DocumentProcessingStage, std::uint64_t, std::uint64_t) override { return false; }
    } refuse;
    const DocumentExchangeResult cancelled =
        DocumentExchangeController(box.document.get()).runExchangeCommand(stlCommand(box), &refuse);
    EXPECT_FALSE(cancelled.accepted);
    EXPECT_EQ(cancelled.status, 6U);
    EXPECT_EQ(cancelled.messages, (std::vector<ExchangeMessage>{{2, "operation_cancelled", "STL export was cancelled"}}));
}

TEST(DocumentExchangeController, SummaryNumbersAsPrintfWouldInTheCLocale) {
    EXPECT_EQ(stlExportSummary(2, 7, false, 0.0), "2 bodies, 7 triangles, open, volume 0.000000 mm3");
    EXPECT_EQ(stlExportSummary(1, 1, true, 1234.5678915), "1 bodies, 1 triangles, closed, volume 1234.567892 mm3");
    EXPECT_EQ(stlExportSummary(1, 1, true, -1e20), "1 bodies, 1 triangles, closed, volume -100000000000000000000.000000 mm3");
}

}  // namespace
}  // namespace morvi::application

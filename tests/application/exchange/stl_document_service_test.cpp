// The host's side of an STL export: phases, cancellation at every
// checkpoint, the host result's messages; the processing observer's phase
// mapping and the content identity of imported text.

#include "application/exchange/stl_document_service.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "application/exchange/host_document_processing_observer.h"
#include "application/exchange/host_file.h"
#include "application/exchange/step_content_identity.h"
#include "application/stl/stl_export_options.h"
#include "document/dispatch/document.h"
#include "document/state/document_state.h"
#include "tests/application/support/exchange_documents.h"
#include "tests/topology/support/planar_solid_fixtures.h"

namespace morvi::application {
namespace {

// Cancels from its n-th question on (never when n is 0) and records every
// report.
class FakeHost final : public HostFileCancellation, public HostFileProgressObserver {
public:
    explicit FakeHost(std::size_t cancelAt = 0) : cancelAt_(cancelAt) {}
    bool isCancelled() const override { return cancelAt_ != 0 && ++asked_ >= cancelAt_; }
    void report(const HostFileProgress& progress) override { reports.push_back(progress); }
    std::vector<HostFileProgress> reports;
    std::size_t asked() const { return asked_; }

private:
    std::size_t cancelAt_;
    mutable std::size_t asked_ = 0;
};

std::unique_ptr<document::Document> twoBoxes() {
    testing::ExchangeDocumentBuilder builder;
    (void)builder.addFeature(topology::testing::makeBlock(0x501, 0, 0, 0, 1, 1, 1).brep, "A");
    (void)builder.addFeature(topology::testing::makeBlock(0x502, 3, 0, 0, 4, 1, 2).brep, "B");
    return builder.build();
}

TEST(StlDocumentService, ExportReportsPhasesAndAnswersTheFile) {
    const auto document = twoBoxes();
    const document::RevisionId head = document->headState()->revisionId;
    EXPECT_TRUE(hasExportableBodies(*document));
    FakeHost host;
    const HostFileResult result = exportStlForHost(*document, StlExportOptions{}, CommandSource::human, &host, &host);
    EXPECT_EQ(result.status, HostFileStatus::done);
    EXPECT_EQ(result.revision, head);
    EXPECT_EQ(result.output.size(), 84U + 50U * 24U);
    EXPECT_EQ(result.messages, (std::vector<HostFileMessage>{
                                   {"stl_export_summary", "2 bodies, 24 triangles, closed, volume 3.000000 mm3", "", 8}}));
    EXPECT_EQ(host.reports, (std::vector<HostFileProgress>{{6, 0, 0}, {6, 1, 2}, {6, 2, 2}, {8, 24, 24}}));
}

TEST(StlDocumentService, CancellingAtEachCheckpointInTurn) {
    const auto document = twoBoxes();
    const document::RevisionId head = document->headState()->revisionId;
    // Questions: before the command, after each of the two bodies, after
    // writing. Cancelling at any of them cancels; a fifth is never asked.
    for (std::size_t at = 1; at <= 5; ++at) {
        SCOPED_TRACE(at);
        FakeHost host(at);
        const HostFileResult result = exportStlForHost(*document, StlExportOptions{}, CommandSource::human, &host, &host);
        EXPECT_EQ(result.revision, head);
        EXPECT_FALSE(document->hasActiveTransaction());
        if (at == 5) {
            EXPECT_EQ(result.status, HostFileStatus::done);
            continue;
        }
        EXPECT_EQ(result.status, HostFileStatus::cancelled);
        EXPECT_TRUE(result.output.empty());
        const std::uint32_t phase = at == 1 ? 6 : 8;
        EXPECT_EQ(result.messages,
                  (std::vector<HostFileMessage>{{"operation_cancelled", "STL export was cancelled", "", phase}}));
        EXPECT_EQ(host.asked(), at);
    }
}

TEST(StlDocumentService, FailuresAnswerTheFirstMessageInPhase8) {
    const auto document = twoBoxes();
    StlExportOptions options;
    options.bodies = {document::BodyId(5, 5)};
    FakeHost host;
    const HostFileResult refused = exportStlForHost(*document, options, CommandSource::human, &host, &host);
    EXPECT_EQ(refused.status, HostFileStatus::failed);
    EXPECT_EQ(refused.messages,
              (std::vector<HostFileMessage>{
                  {"body_not_exportable",
                   "A requested body is not an active result body (it may be consumed, suppressed or rolled back)", "",
                   8}}));

    testing::ExchangeDocumentBuilder empty;
    const auto nothing = empty.build();
    EXPECT_FALSE(hasExportableBodies(*nothing));
    const HostFileResult none = exportStlForHost(*nothing, StlExportOptions{}, CommandSource::human, nullptr, nullptr);
    EXPECT_EQ(none.status, HostFileStatus::failed);
    EXPECT_EQ(none.messages.front().code, "no_exportable_body");
}

TEST(HostDocumentProcessingObserver, StagesBecomePhases) {
    FakeHost host;
    HostDocumentProcessingObserver observer(&host, &host);
    for (const std::uint32_t stage : {0U, 1U, 2U, 3U, 4U, 5U, 6U, 7U, 99U})
        EXPECT_TRUE(observer.progress(static_cast<DocumentProcessingStage>(stage), stage, 100));
    std::vector<std::uint32_t> phases;
    for (const HostFileProgress& report : host.reports) phases.push_back(report.phase);
    EXPECT_EQ(phases, (std::vector<std::uint32_t>{2, 3, 4, 5, 6, 7, 8, 2, 2}));
    EXPECT_EQ(host.reports[4], (HostFileProgress{6, 4, 100}));

    FakeHost cancelling(1);
    HostDocumentProcessingObserver stopping(&cancelling, &cancelling);
    EXPECT_FALSE(stopping.progress(DocumentProcessingStage::writing, 1, 2));
    EXPECT_EQ(cancelling.reports.size(), 1U);
    EXPECT_THROW(HostDocumentProcessingObserver(nullptr, &host), std::invalid_argument);
}

TEST(StepContentIdentity, Fnv1aOfTheSourceBytes) {
    EXPECT_EQ(fnv1a64(""), 0xcbf29ce484222325ULL);
    EXPECT_EQ(fnv1a64("a"), 0xaf63dc4c8601ec8cULL);
    EXPECT_EQ(stepContentIdentity(""), "fnv1a64:cbf29ce484222325");
    EXPECT_EQ(stepContentIdentity("a"), "fnv1a64:af63dc4c8601ec8c");
    const std::string text = "ISO-10303-21;\nHEADER;\nENDSEC;\n";
    std::string changed = text;
    changed[5] = '4';
    EXPECT_EQ(stepContentIdentity(text), stepContentIdentity(std::string(text)));
    EXPECT_NE(stepContentIdentity(text), stepContentIdentity(changed));
    // Bytes count as unsigned: a high byte differs from its signed reading.
    EXPECT_EQ(fnv1a64("\xff"), (0xcbf29ce484222325ULL ^ 0xffULL) * 0x100000001b3ULL);
}

}  // namespace
}  // namespace morvi::application

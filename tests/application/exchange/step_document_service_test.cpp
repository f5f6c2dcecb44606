// The host's side of STEP import and export: an import verified before it
// is committed and withdrawn on every failure and cancellation, exports with
// their phases, and files of the reference library carried through import,
// STEP export (its reader re-reads them) and STL export.

#include "application/exchange/step_import_service.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "application/exchange/host_file.h"
#include "application/exchange/step_document_service.h"
#include "application/exchange/stl_document_service.h"
#include "application/stl/stl_export_options.h"
#include "document/dispatch/document.h"
#include "document/features/feature_record.h"
#include "document/state/document_state.h"
#include "tests/application/support/exchange_documents.h"
#include "tests/topology/support/planar_solid_fixtures.h"
#if MORVI_TEST_WITH_OCCT
#include "tests/step/support/reference_step_files.h"
#endif

namespace morvi::application {
namespace {

// Cancels from its n-th question on (never when n is 0); can throw from a
// report of one phase; records every report.
class StepHost final : public HostFileCancellation, public HostFileProgressObserver {
public:
    explicit StepHost(std::size_t cancelAt = 0, std::uint32_t throwInPhase = 0)
        : cancelAt_(cancelAt), throwInPhase_(throwInPhase) {}
    bool isCancelled() const override { return cancelAt_ != 0 && ++asked_ >= cancelAt_; }
    void report(const HostFileProgress& progress) override {
        if (progress.phase == throwInPhase_) throw std::runtime_error("host progress failed");
        reports.push_back(progress);
    }
    std::vector<HostFileProgress> reports;

private:
    std::size_t cancelAt_;
    std::uint32_t throwInPhase_;
    mutable std::size_t asked_ = 0;
};

std::unique_ptr<document::Document> stepBoxDocument(int count) {
    testing::ExchangeDocumentBuilder builder;
    for (int k = 0; k < count; ++k)
        (void)builder.addFeature(topology::testing::makeBlock(0x701 + k, 3.0 * k, 0, 0, 3.0 * k + 2, 3, 4).brep,
                                 "Box " + std::to_string(k));
    return builder.build();
}

// A box of our own export: a file the import reads.
std::string boxStepText() {
    const auto source = stepBoxDocument(1);
    return exportStepForHost(*source, CommandSource::human, nullptr, nullptr).output;
}

TEST(StepDocumentService, ExportAnswersTheFileOrSaysWhyNot) {
    const auto document = stepBoxDocument(2);
    StepHost host;
    const HostFileResult result = exportStepForHost(*document, CommandSource::human, &host, &host);
    EXPECT_EQ(result.status, HostFileStatus::done);
    EXPECT_EQ(result.revision, document->headState()->revisionId);
    EXPECT_TRUE(result.messages.empty());
    EXPECT_EQ(result.output.rfind("ISO-10303-21;", 0), 0U);
    EXPECT_NE(result.output.find("'MorviCAD part'"), std::string::npos);
    ASSERT_FALSE(host.reports.empty());
    EXPECT_EQ(host.reports.front(), (HostFileProgress{8, 0, 0}));

    const auto empty = stepBoxDocument(0);
    EXPECT_FALSE(hasDisplayBodies(*empty));
    const HostFileResult nothing = exportStepForHost(*empty, CommandSource::human, &host, &host);
    EXPECT_EQ(nothing.status, HostFileStatus::failed);
    EXPECT_EQ(nothing.messages, (std::vector<HostFileMessage>{
                                    {"no_exportable_body", "The document has no body to export", "", 8}}));

    StepHost cancelling(1);
    const HostFileResult cancelled = exportStepForHost(*document, CommandSource::human, &cancelling, &cancelling);
    EXPECT_EQ(cancelled.status, HostFileStatus::cancelled);
    EXPECT_TRUE(cancelled.output.empty());
    EXPECT_EQ(cancelled.messages, (std::vector<HostFileMessage>{
                                      {"operation_cancelled", "STEP export was cancelled", "", 8}}));
}

TEST(StepDocumentService, AnExceptionOfTheExportIsAnAnswer) {
    testing::ExchangeDocumentBuilder builder;
    (void)builder.addFeature(topology::testing::makeBlock(0x711, 0, 0, 0, 1, 1, 1).brep, "Box");
    document::asBodyFeature(&builder.state.features.back())->uncertainty = std::numeric_limits<double>::infinity();
    const auto document = builder.build();
    const HostFileResult result = exportStepForHost(*document, CommandSource::human, nullptr, nullptr);
    EXPECT_EQ(result.status, HostFileStatus::failed);
    EXPECT_EQ(result.messages, (std::vector<HostFileMessage>{{"ap242_export_failed",
                                                              "Imported uncertainty must be finite and non-negative",
                                                              "", 8}}));
}

TEST(StepDocumentService, ImportCommitsOnlyAVerifiedFeature) {
    const std::string text = boxStepText();
    ASSERT_FALSE(text.empty());
    const auto document = stepBoxDocument(0);
    const document::RevisionId before = document->headState()->revisionId;
    std::string source = text;
    std::string name = "box.step";
    StepHost host;
    const HostFileResult result = importStepForHost(*document, source, name, CommandSource::human, &host, &host);
    ASSERT_EQ(result.status, HostFileStatus::done) << (result.messages.empty() ? "" : result.messages[0].message);
    EXPECT_TRUE(source.empty());
    EXPECT_TRUE(name.empty());
    EXPECT_NE(result.revision, before);
    EXPECT_EQ(result.revision, document->headState()->revisionId);
    EXPECT_FALSE(document->hasActiveTransaction());
    for (const HostFileMessage& message : result.messages) EXPECT_EQ(message.phase, 3U);
    EXPECT_EQ(document->headState()->features.back().header().name, "Imported STEP body");
    EXPECT_TRUE(hasDisplayBodies(*document));
    EXPECT_EQ(host.reports.front(), (HostFileProgress{2, 0, text.size()}));
    bool verified = false;
    for (const HostFileProgress& progress : host.reports) verified = verified || progress.phase == 7;
    EXPECT_TRUE(verified);

    // The imported box goes out again, to STL too: 12 triangles of volume 24.
    const HostFileResult stl = exportStlForHost(*document, StlExportOptions{}, CommandSource::human, &host, &host);
    ASSERT_EQ(stl.status, HostFileStatus::done);
    EXPECT_EQ(stl.output.size(), 84U + 50U * 12U);
    EXPECT_EQ(stl.messages.back().message, "1 bodies, 12 triangles, closed, volume 24.000000 mm3");
}

TEST(StepDocumentService, EveryFailureAndCancellationLeavesTheDocumentAsItWas) {
    const std::string text = boxStepText();
    const auto expectUntouched = [](const document::Document& document, const document::RevisionId& before) {
        EXPECT_EQ(document.headState()->revisionId, before);
        EXPECT_EQ(document.states().size(), 1U);
        EXPECT_FALSE(document.hasActiveTransaction());
    };

    // Cancelling at each question in turn, until the import gets through.
    std::vector<std::string> cancellations;
    for (std::size_t at = 1;; ++at) {
        SCOPED_TRACE(at);
        ASSERT_LT(at, 100000U);
        const auto document = stepBoxDocument(0);
        const document::RevisionId before = document->headState()->revisionId;
        StepHost host(at);
        const VerificationExchangeResult result =
            importStepControlled(*document, text, "box.step", CommandSource::human, &host, &host);
        if (result.succeeded) break;
        EXPECT_EQ(result.code, "operation_cancelled");
        expectUntouched(*document, before);
        if (cancellations.empty() || cancellations.back() != result.message) cancellations.push_back(result.message);
    }
    for (const char* expected :
         {"STEP import was cancelled before parsing", "STEP import was cancelled after validation",
          "STEP import was cancelled before acceleration construction",
          "STEP import was cancelled during acceleration construction",
          "STEP import was cancelled after acceleration construction",
          "STEP import was cancelled before display publication",
          "STEP import was cancelled before document publication"})
        EXPECT_NE(std::find(cancellations.begin(), cancellations.end(), expected), cancellations.end()) << expected;

    struct Case {
        const char* name;
        std::string source;
        std::uint32_t throwInPhase;
        std::uint64_t triangleLimit;
        std::string code;
        std::uint32_t phase;
    };
    const std::vector<Case> cases = {
        // An exception in the verification scene once left the feature in an
        // open transaction that refused every later command.
        {"exception while the scene is built", text, 7, kPreviewTriangleLimit, "ap242_import_failed", 7},
        {"too many triangles to show", text, 0, 11, "preview_complexity_exceeded", 12},
        {"not a STEP file", "solid cube\nendsolid\n", 0, kPreviewTriangleLimit, "part21_parse_failed", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto document = stepBoxDocument(0);
        const document::RevisionId before = document->headState()->revisionId;
        StepHost host(0, c.throwInPhase);
        const VerificationExchangeResult result = importStepControlled(*document, c.source, "box.step",
                                                                       CommandSource::human, &host, &host,
                                                                       c.triangleLimit);
        EXPECT_FALSE(result.succeeded);
        EXPECT_EQ(result.code, c.code) << result.message;
        EXPECT_EQ(result.phase, c.phase);
        expectUntouched(*document, before);
    }
}

#if MORVI_TEST_WITH_OCCT
std::string readWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeWholeFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

TEST(StepDocumentService, ReferenceFilesImportExportAndReadBack) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "morvi_step_service_test";
    std::filesystem::create_directories(folder);
    struct Case {
        const char* name;
        step::test::ReferenceSolid solid;
    };
    const auto document = stepBoxDocument(0);
    double total = 0.0;
    for (const Case& c : {Case{"box", step::test::ReferenceSolid::box},
                          Case{"cylinder", step::test::ReferenceSolid::cylinder},
                          Case{"cone", step::test::ReferenceSolid::cone}}) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path written = folder / (std::string(c.name) + ".step");
        const double volume = step::test::writeReferenceSolids(c.solid, 1, "MM", written, 0);
        total += volume;
        std::string source = readWholeFile(written);
        std::string name = written.filename().string();
        const HostFileResult imported =
            importStepForHost(*document, source, name, CommandSource::human, nullptr, nullptr);
        ASSERT_EQ(imported.status, HostFileStatus::done)
            << (imported.messages.empty() ? "" : imported.messages[0].message);

        // The two imports go out together and come back as one valid file.
        const HostFileResult exported = exportStepForHost(*document, CommandSource::human, nullptr, nullptr);
        ASSERT_EQ(exported.status, HostFileStatus::done)
            << (exported.messages.empty() ? "" : exported.messages[0].message);
        const std::filesystem::path again = folder / (std::string(c.name) + "_again.step");
        writeWholeFile(again, exported.output);
        const step::test::ReferenceReading reading = step::test::readReferenceShape(again);
        EXPECT_TRUE(reading.transferred);
        EXPECT_TRUE(reading.valid);
        EXPECT_NEAR(reading.volume, total, 1e-6 * total);

        const HostFileResult stl =
            exportStlForHost(*document, StlExportOptions{}, CommandSource::human, nullptr, nullptr);
        ASSERT_EQ(stl.status, HostFileStatus::done);
        EXPECT_NE(stl.messages.back().message.find(", closed, "), std::string::npos);
    }
    std::filesystem::remove_all(folder);
}
#endif

}  // namespace
}  // namespace morvi::application

// The STEP import's controller: cancellation at every poll, the poll
// numbering across stages, body names, warnings from geometry-only notices,
// and what reaches the document on each path.

#include "application/ap242_import_controller.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "application/document_processing_observer.h"
#include "document/dispatch/document.h"
#include "document/state/document_state.h"
#include "step/part21/part21_graph.h"
#include "tests/step/support/ap242_builder_context.h"
#include "tests/step/support/ap242_files.h"
#include "tests/step/support/ap242_solid_text.h"
#include "tests/step/support/part21_text.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_builder.h"

namespace morvi::application {
namespace {

using step::test::BoxShellOptions;

class PollRecorder final : public DocumentProcessingObserver {
public:
    explicit PollRecorder(std::size_t declineAtCall = 0) : declineAtCall_(declineAtCall) {}
    bool progress(DocumentProcessingStage stage, std::uint64_t done, std::uint64_t total) override {
        calls.emplace_back(stage, done, total);
        return calls.size() != declineAtCall_;
    }
    std::vector<std::tuple<DocumentProcessingStage, std::uint64_t, std::uint64_t>> calls;

private:
    std::size_t declineAtCall_;
};

// `count` boxes side by side, each its own solid item of the product
// "Bracket".
std::string bracketFile(int count, const std::string& schema = std::string(step::test::ap242SchemaEntry),
                        const std::string& extra = "") {
    std::string solids;
    std::string items;
    std::uint64_t next = 100;
    for (int i = 0; i < count; ++i) {
        const std::uint64_t solid = 30 + 10 * static_cast<std::uint64_t>(i);
        BoxShellOptions options;
        options.corner = {50.0 * i, 0, 0};
        solids += "#" + std::to_string(solid) + "=MANIFOLD_SOLID_BREP('',#" + std::to_string(solid + 1) + ");\n" +
                  step::test::boxShellData(solid + 1, options, next);
        items += (items.empty() ? "#" : ",#") + std::to_string(solid);
    }
    std::string data = step::test::ap242SolidFile(solids + extra, step::test::FixtureLengthUnit::millimetre);
    data = step::test::replacedOnce(data, "SHAPE_REPRESENTATION('',(#30)", "SHAPE_REPRESENTATION('',(" + items + ")");
    return step::test::fileWithSchema(schema, data);
}

class Ap242ImportControllerTest : public testing::Test {
protected:
    Ap242ImportControllerTest() {
        auto head = std::make_shared<document::DocumentState>();
        head->documentId = document::DocumentId(5, 1);
        head->revisionId = document::RevisionId(5, 2);
        document = std::make_unique<document::Document>(head, geometry::IdentifierGenerator(5, 100),
                                                        geometry::IdentifierGenerator(5, 1));
    }
    PrepareAp242ImportRequest request() const {
        PrepareAp242ImportRequest made;
        made.expectedRevision = document->headState()->revisionId;
        made.commandId = document::CommandId(5, 60);
        made.idNamespace = 11;
        made.sourceName = "bracket.step";
        made.sourceIdentity = "fnv1a64:abc";
        return made;
    }
    PrepareAp242ImportResult prepare(const std::string& text, DocumentProcessingObserver* observer,
                                     PrepareAp242ImportRequest made) {
        graph = step::test::parsedGraph(text);
        return Ap242ImportController::prepare(*document, graph, made, observer);
    }

    std::unique_ptr<document::Document> document;
    step::Part21Graph graph;
};

TEST_F(Ap242ImportControllerTest, ImportsTheBodiesNamedAfterTheProduct) {
    const PrepareAp242ImportResult result = prepare(bracketFile(3), nullptr, request());
    ASSERT_TRUE(result.outcome.model.has_value());
    EXPECT_FALSE(result.cancelled);
    ASSERT_TRUE(result.commandResult.succeeded) << result.commandResult.message;
    EXPECT_EQ(result.commandResult.status, document::CommandStatus::previewed);
    EXPECT_EQ(document->states().size(), 1u);  // the feature waits in the open transaction
    const auto active = std::get<std::optional<document::ActiveTransactionInfo>>(
        document->query(document::DocumentQuery{document::ActiveTransactionQuery{}}));
    ASSERT_TRUE(active);
    const auto* feature = active->workingState->features.back().as<document::ImportedBrepFeature>();
    ASSERT_NE(feature, nullptr);
    EXPECT_EQ(feature->header.name, "Bracket");  // the empty display name gives the product's
    EXPECT_EQ(feature->sourceDetail, "fnv1a64:abc");
    EXPECT_EQ(feature->bodies.size(), 3u);
    EXPECT_EQ(feature->uncertainty, 1e-7);
    EXPECT_EQ(feature->brep->storage.bodies.front().id.namespaceWord(), 11u);

    const std::vector<document::ImportedBodySource> sources = importedBodySources(*result.outcome.model);
    ASSERT_EQ(sources.size(), 3u);
    EXPECT_EQ(sources[0].name, "Bracket 1");
    EXPECT_EQ(sources[1].name, "Bracket 2");
    EXPECT_EQ(sources[2].name, "Bracket 3");
    EXPECT_EQ(sources[2].stepInstance, 50u);

    // One body is named by the product alone.
    Ap242ImportedModel one = *result.outcome.model;
    topology::BrepStorage single;
    single.bodies.push_back(one.brep->storage.bodies[0]);
    single.bodies[0].stepInstance.reset();
    one.brep = topology::makeBrep(std::move(single));
    const std::vector<document::ImportedBodySource> alone = importedBodySources(one);
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_EQ(alone[0].name, "Bracket");
    EXPECT_EQ(alone[0].stepInstance, 30u);  // the first solid item stands in for a missing tag
}

TEST_F(Ap242ImportControllerTest, PollsNumberOnAcrossStagesAndEveryDeclineCancels) {
    PollRecorder recorder;
    const PrepareAp242ImportResult full = prepare(bracketFile(1), &recorder, request());
    ASSERT_TRUE(full.commandResult.succeeded);
    std::uint64_t expected = 1;
    std::vector<DocumentProcessingStage> directPolls;
    for (const auto& [stage, done, total] : recorder.calls) {
        EXPECT_EQ(total, 0u);
        if (done == 0) {
            directPolls.push_back(stage);
            continue;
        }
        EXPECT_EQ(done, expected++);  // one counter for every stage
    }
    EXPECT_EQ(directPolls, (std::vector<DocumentProcessingStage>{
                               DocumentProcessingStage::semanticResolution, DocumentProcessingStage::brepConstruction,
                               DocumentProcessingStage::brepValidation, DocumentProcessingStage::publication}));
    EXPECT_GT(expected, 2u);

    const std::size_t polls = recorder.calls.size();
    for (std::size_t decline = 1; decline <= polls; ++decline) {
        SCOPED_TRACE(decline);
        Ap242ImportControllerTest::SetUp();
        document = std::make_unique<document::Document>(document->states().front(), geometry::IdentifierGenerator(5, 100),
                                                        geometry::IdentifierGenerator(5, 1));
        PollRecorder declining(decline);
        const PrepareAp242ImportResult result = prepare(bracketFile(1), &declining, request());
        EXPECT_TRUE(result.cancelled);
        EXPECT_FALSE(result.commandResult.succeeded);
        EXPECT_EQ(document->states().size(), 1u);
        if (decline == 1) {
            EXPECT_TRUE(result.outcome.diagnostics.empty());
        }
    }
}

TEST_F(Ap242ImportControllerTest, GeometryOnlyNoticesBecomeImportWarnings) {
    struct Row {
        const char* schema;
        const char* protocol;
        const char* extra;
        const char* code;
    };
    const Row rows[] = {
        {"AUTOMOTIVE_DESIGN", "automotive_design', 2000", "#96=COLOUR_RGB('',1.,0.,0.);\n",
         "ap214_geometry_only_content_omitted"},
        {"CONFIG_CONTROL_DESIGN", "config_control_design', 1994", "#96=APPROVAL_STATUS('approved');\n",
         "ap203_geometry_only_content_omitted"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.schema);
        const std::string extra = std::string("#9=APPLICATION_PROTOCOL_DEFINITION('international standard','") +
                                  row.protocol + ",#1);\n" + row.extra;
        const PrepareAp242ImportResult result = prepare(bracketFile(1, row.schema, extra), nullptr, request());
        ASSERT_TRUE(result.commandResult.succeeded) << result.commandResult.message
                                                    << (result.outcome.diagnostics.empty()
                                                            ? ""
                                                            : result.outcome.diagnostics.back().message);
        ASSERT_EQ(result.commandResult.warnings.size(), 1u);
        EXPECT_EQ(result.commandResult.warnings[0].code, row.code);
        EXPECT_EQ(result.commandResult.warnings[0].severity, 1u);
        EXPECT_EQ(result.commandResult.warnings[0].message, result.outcome.diagnostics[0].message);
        // The import waits in its transaction; the next row starts afresh.
        const document::DocumentState& head = *document->headState();
        ASSERT_TRUE(document
                        ->dispatch({document::CommandId(5, 61), CommandSource::human,
                                    document::CancelTransactionCommand{
                                        {head.revisionId, result.commandResult.transaction, head.documentId}}})
                        .succeeded);
    }
}

TEST_F(Ap242ImportControllerTest, ARefusedFileOrAStaleRevisionLeavesTheDocumentAlone) {
    const std::string refused = step::test::replacedOnce(bracketFile(1), "#3=PRODUCT(", "#3=PRODUCT_X(");
    const PrepareAp242ImportResult resolution = prepare(refused, nullptr, request());
    EXPECT_FALSE(resolution.outcome.model.has_value());
    EXPECT_FALSE(resolution.outcome.diagnostics.empty());
    EXPECT_EQ(resolution.commandResult.status, document::CommandStatus::rejected);
    EXPECT_TRUE(resolution.commandResult.code.empty());
    EXPECT_FALSE(resolution.cancelled);

    PrepareAp242ImportRequest stale = request();
    stale.expectedRevision = document::RevisionId(5, 99);
    stale.displayName = "Imported STEP body";
    const PrepareAp242ImportResult moved = prepare(bracketFile(1), nullptr, stale);
    ASSERT_TRUE(moved.outcome.model.has_value());
    EXPECT_EQ(moved.commandResult.code, "stale_revision");
    EXPECT_FALSE(moved.cancelled);
    EXPECT_EQ(document->states().size(), 1u);
}

TEST(Ap242ImportLimits, TheImportBuildsUnderTheWholeBodyLimits) {
    const topology::BrepLimits limits = ap242ImportBrepLimits();
    const topology::BrepLimits whole = topology::wholeBodyBrepLimits();
    EXPECT_EQ(limits.maxKnots, 4'000'000u);
    EXPECT_EQ(limits.maxControlPoints, 8'000'000u);
    EXPECT_EQ(std::memcmp(&limits, &whole, sizeof limits), 0);
}

}  // namespace
}  // namespace morvi::application

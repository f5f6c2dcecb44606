// The STEP reader's and writer's progress reach the document processing
// observer as stages 0 and 6, and its answer stops them.

#include "application/step_progress_adapters.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "application/document_processing_observer.h"
#include "step/part21/part21_graph.h"
#include "step/part21/part21_limits.h"
#include "step/part21/part21_parser.h"
#include "step/part21/part21_writer.h"
#include "step/part21/step_diagnostic.h"

namespace morvi::application {
namespace {

class StageRecorder final : public DocumentProcessingObserver {
public:
    explicit StageRecorder(std::size_t refuseAtCall) : refuseAtCall_(refuseAtCall) {}
    bool progress(DocumentProcessingStage stage, std::uint64_t done, std::uint64_t total) override {
        calls.emplace_back(stage, done, total);
        return calls.size() != refuseAtCall_;
    }
    std::vector<std::tuple<DocumentProcessingStage, std::uint64_t, std::uint64_t>> calls;

private:
    std::size_t refuseAtCall_;
};

const std::string kFile =
    "ISO-10303-21;HEADER;FILE_DESCRIPTION((''),'');FILE_NAME();FILE_SCHEMA(());ENDSEC;DATA;#1=A(1.5);ENDSEC;"
    "END-ISO-10303-21;";

TEST(StepProgressAdaptersTest, ForwardReadingAsStageZeroAndWritingAsStageSix) {
    StageRecorder reading(0);
    ParserProgressAdapter parserAdapter(&reading);
    const step::Part21ParseResult parsed =
        step::parsePart21(kFile.data(), kFile.size(), step::part21ExchangeLimits, &parserAdapter);
    ASSERT_TRUE(parsed.graph.has_value());
    ASSERT_FALSE(reading.calls.empty());
    for (const auto& [stage, done, total] : reading.calls) {
        EXPECT_EQ(stage, DocumentProcessingStage::part21Reading);
        EXPECT_EQ(static_cast<std::uint32_t>(stage), 0u);
        EXPECT_EQ(total, kFile.size());
    }

    StageRecorder writing(0);
    WriterProgressAdapter writerAdapter(&writing);
    ASSERT_TRUE(step::writePart21(*parsed.graph, {}, &writerAdapter).text.has_value());
    ASSERT_FALSE(writing.calls.empty());
    for (const auto& [stage, done, total] : writing.calls) {
        EXPECT_EQ(static_cast<std::uint32_t>(stage), 6u);
        EXPECT_EQ(total, 4u);
    }
}

TEST(StepProgressAdaptersTest, TheObserversAnswerCancels) {
    StageRecorder reading(3);
    ParserProgressAdapter parserAdapter(&reading);
    const step::Part21ParseResult parsed =
        step::parsePart21(kFile.data(), kFile.size(), step::part21ExchangeLimits, &parserAdapter);
    EXPECT_FALSE(parsed.graph.has_value());
    ASSERT_EQ(parsed.diagnostics.size(), 1u);
    EXPECT_EQ(parsed.diagnostics[0].code, step::StepDiagnosticCode::cancelled);
    EXPECT_EQ(reading.calls.size(), 3u);

    const step::Part21Graph graph = *step::parsePart21(kFile.data(), kFile.size(), step::part21ExchangeLimits).graph;
    StageRecorder writing(2);
    WriterProgressAdapter writerAdapter(&writing);
    const step::Part21WriteResult written = step::writePart21(graph, {}, &writerAdapter);
    EXPECT_FALSE(written.text.has_value());
    ASSERT_EQ(written.diagnostics.size(), 1u);
    EXPECT_EQ(written.diagnostics[0].message, "Part 21 serialization was cancelled");
}

}  // namespace
}  // namespace morvi::application

#include "document/persistence/checkpoint_segments.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "core/persistence/content_segment.h"
#include "document/state/document_state.h"
#include "tests/document/fakes/fake_state_services.h"
#include "tests/document/fixtures/state_builder.h"

namespace morvi::document {
namespace {

class CheckpointSegmentsTest : public ::testing::Test {
protected:
    testing::ScopedFakeServices services;
};

TEST_F(CheckpointSegmentsTest, ObjectsAreRegisteredOnceAndThePayloadReadsBack) {
    testing::StateBuilder b;
    (void)b.addExtrude(b.addSketch());
    CheckpointContentBuilder builder;

    const persistence::SegmentedContent first = encodeStateSegments(builder, b.state, {});
    ASSERT_EQ(first.newObjects.size(), b.state.features.size());
    EXPECT_EQ(builder.newObjects.size(), b.state.features.size());
    EXPECT_EQ(builder.knownObjects.size(), b.state.features.size());

    // The segment rebuilds the writer's image from the registered objects.
    std::vector<std::uint8_t> payload;
    std::string error;
    ASSERT_TRUE(persistence::readContentSegment(first.segment, 1 << 20, builder.knownObjects, payload, error)) << error;
    EXPECT_EQ(payload, builder.writeResults.back().bytes);

    // A second state that shares all but one feature adds one object.
    b.state.findFeature(b.state.features.back().id())->header().name = "Renamed";
    const persistence::SegmentedContent second = encodeStateSegments(builder, b.state, {});
    EXPECT_EQ(second.newObjects.size(), 1u);
    EXPECT_EQ(builder.newObjects.size(), b.state.features.size() + 1);
    EXPECT_EQ(builder.writeResults.size(), 2u);
}

TEST_F(CheckpointSegmentsTest, AWriterFailureIsARuntimeErrorWithItsMessage) {
    testing::StateBuilder b;
    services.setup.gate.writerFailure = "Model document feature count exceeds limit";
    CheckpointContentBuilder builder;
    try {
        (void)encodeStateSegments(builder, b.state, {});
        FAIL() << "no failure";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Model document feature count exceeds limit");
    }
    EXPECT_TRUE(builder.newObjects.empty());
    EXPECT_EQ(builder.writeResults.size(), 1u);  // queued with its failure
}

}  // namespace
}  // namespace morvi::document

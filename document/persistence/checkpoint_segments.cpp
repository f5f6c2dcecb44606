#include "document/persistence/checkpoint_segments.h"

#include <stdexcept>

#include "core/persistence/model_document_limits.h"
#include "document/state/document_state.h"

namespace morvi::document {

persistence::SegmentedContent encodeStateSegments(CheckpointContentBuilder& builder, const DocumentState& state,
                                                  const ModelDocumentWriteRequest& request) {
    const auto services = stateServices();
    // The history's limits are the model file's defaults.
    const persistence::ModelDocumentLimits limits;
    builder.writeResults.push_back(
        requireService(services->writeModelDocument, "Model document writer")(state, limits, request));
    const ModelDocumentImage& image = builder.writeResults.back();
    if (image.failed) throw std::runtime_error(image.message);

    persistence::SegmentedContent segmented =
        persistence::segmentContent(image.bytes, image.spans, builder.knownObjects);
    for (const persistence::NewContentObject& object : segmented.newObjects) {
        auto bytes = std::make_shared<const std::vector<std::uint8_t>>(object.bytes.begin(), object.bytes.end());
        persistence::ContentObjectEntry entry{object.key, std::move(bytes)};
        builder.knownObjects[object.key.digest] = entry;
        builder.newObjects.push_back(std::move(entry));
    }
    return segmented;
}

}  // namespace morvi::document

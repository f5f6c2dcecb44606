#pragma once

// The encoding of a document state into a native model image split into
// content objects, a step of building history records and checkpoints.

#include <vector>

#include "core/persistence/content_object.h"
#include "core/persistence/content_segment.h"
#include "document/state/state_services.h"

namespace morvi::document {

class DocumentState;

// What one history record or checkpoint build keeps across its states.
struct CheckpointContentBuilder {
    // Every image written, in order; the segmented payloads' new objects are
    // views into them.
    std::vector<ModelDocumentImage> writeResults;
    persistence::ContentObjectTable knownObjects;
    std::vector<persistence::ContentObjectEntry> newObjects;
};

// Writes the state under the history's model limits, splits the image into
// literal runs and content objects along its storage spans, and registers the
// new objects with the builder. Throws std::runtime_error with the writer's
// message when the writer fails, and the splitter's std::invalid_argument.
[[nodiscard]] persistence::SegmentedContent encodeStateSegments(CheckpointContentBuilder& builder,
                                                                const DocumentState& state,
                                                                const ModelDocumentWriteRequest& request);

}  // namespace morvi::document

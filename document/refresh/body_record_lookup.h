#pragma once

// Which body record holds a document edge or vertex.

#include <optional>

#include "document/records/document_ids.h"

namespace morvi::document {

class DocumentState;

struct HoldingBody {
    BodyId body;
    FeatureId producer;

    friend bool operator==(const HoldingBody&, const HoldingBody&) = default;
};

// The first body record whose edge list holds the edge.
[[nodiscard]] std::optional<HoldingBody> bodyRecordHolding(const DocumentState& state, const EdgeId& edge);
// The first body record whose vertex list holds the vertex.
[[nodiscard]] std::optional<HoldingBody> bodyRecordHoldingVertex(const DocumentState& state, const VertexId& vertex);

}  // namespace morvi::document

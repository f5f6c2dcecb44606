#pragma once

// Chosen source bodies of body operations as Boolean operands, and the
// source checks of the two operations that make no bodies (Delete Body and
// Save Bodies).

#include <cstddef>

#include "document/records/document_ids.h"

namespace morvi::topology {
struct SolidUnionOperand;
}

namespace morvi::document {

class DocumentState;
struct DeleteBodiesFeature;
struct SaveBodiesFeature;

// The body as the feature at `featureIndex` sees it: its producer's B-rep,
// kernel body and the producer's placement after the body's own. Throws
// std::invalid_argument "body_operation_source_missing: ...",
// "..._consumed: ...", "..._unavailable: ...", "..._not_solid: ..." or
// "body_operation_source_empty: the body has no faces".
[[nodiscard]] topology::SolidUnionOperand resolveBodyOperationSource(const DocumentState& state, const BodyId& body,
                                                                     std::size_t featureIndex, bool requireSolid);

// The version, the kind, the parameters, then every source; solids only for
// the older Delete Body version (evaluator 0).
void checkDeleteBodySources(const DocumentState& state, const DeleteBodiesFeature& feature, std::size_t featureIndex);
// As Delete Body, plus a known saved model; solids always.
void checkSaveBodiesSources(const DocumentState& state, const SaveBodiesFeature& feature, std::size_t featureIndex);

// The checks above for every feature of the state with the identity held as
// the matching record, at its own position.
void checkDeleteBodyFeature(const DocumentState& state, const FeatureId& feature);
void checkSaveBodiesFeature(const DocumentState& state, const FeatureId& feature);

}  // namespace morvi::document

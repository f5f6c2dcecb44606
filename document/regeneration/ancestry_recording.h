#pragma once

// After a feature's bodies are published: how each result face descends from
// the faces of the feature's input bodies, and the roots of the result
// bodies and faces that follow from it.

#include <span>

#include "document/records/document_ids.h"

namespace morvi::document {

class DocumentState;
struct FaceEvidence;

// Nothing for an absent feature or one that carries no bodies. Throws
// "ancestry_limit_exceeded: ..." when the record would exceed what the
// ancestry validation accepts (65536 face entries, 256 input faces of one
// result face), and "Geometry coordinates must be finite" from the support
// comparison.
void recordFeatureAncestry(DocumentState& state, const FeatureId& feature, std::span<const FaceEvidence> evidence);

}  // namespace morvi::document

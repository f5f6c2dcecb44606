#pragma once

// The bodies, faces and edges a body operation (and Delete Body, Save Bodies)
// or a secondary coordinate system chose, in the order their resolution
// records keep witnesses for them.

#include <vector>

#include "document/records/document_ids.h"

namespace morvi::document {

class FeatureRecord;
struct BodyOperationParameters;
struct SecondaryCoordinateFeature;

// Sources, then the tool when set.
[[nodiscard]] std::vector<BodyId> operationBodyReferences(const BodyOperationParameters& parameters);
// Faces, then the plane when it names a face, then the direction face when
// set.
[[nodiscard]] std::vector<FaceId> operationFaceReferences(const BodyOperationParameters& parameters);
// The direction edge and the hinge edge when set, then the edges.
[[nodiscard]] std::vector<EdgeId> operationEdgeReferences(const BodyOperationParameters& parameters);
// Those of a body operation, Delete Body or Save Bodies feature; else null.
[[nodiscard]] const BodyOperationParameters* operationParameters(const FeatureRecord& feature);
// The model edges among its two straight references, in order.
[[nodiscard]] std::vector<EdgeId> coordinateSystemEdgeReferences(const SecondaryCoordinateFeature& system);

}  // namespace morvi::document

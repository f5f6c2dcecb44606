#pragma once

// The root bodies and faces a feature's references resolved to, as reference
// root recording leaves them. The document state model keeps, compares and
// prunes the record.

#include <vector>

#include "document/records/document_ids.h"

namespace morvi::document {

struct ReferenceResolutionRecord {
    std::vector<BodyId> rootBodies;
    std::vector<FaceId> rootFaces;

    friend bool operator==(const ReferenceResolutionRecord&, const ReferenceResolutionRecord&) = default;
};

}  // namespace morvi::document

#pragma once

// The parts inside an assembly's articulated components, as in-place editing
// and the bill of materials name them.

#include <string>
#include <vector>

#include "document/records/document_ids.h"
#include "geometry/primitives/transform3.h"

namespace morvi::document {

class DocumentState;

struct AssemblyComponentPart {
    FeatureId id;
    bool subAssembly = false;
    std::string name;
    geometry::Transform3 placement = geometry::Transform3::identity();
    DocumentId sourceDocument;
    FeatureId parent;
    std::vector<BodyId> bodies;
};

// Empty for a document without articulated components.
[[nodiscard]] std::vector<AssemblyComponentPart> assemblyComponentParts(const DocumentState& state);

}  // namespace morvi::document

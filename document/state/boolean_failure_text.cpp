#include "document/state/boolean_failure_text.h"

#include "document/state/document_state.h"
#include "geometry/ids/stable_id_text.h"
#include "topology/boolean/solid_union_result.h"

namespace morvi::document {

namespace {

std::string failureFaceName(const DocumentState& state, const topology::ResultFaceSource& source) {
    for (const BrepBodyRecord& body : state.bodies) {
        if (topology::IdentityWords::of(body.id) != source.operand) continue;
        for (const BrepBodyFaceEntry& face : body.faces)
            if (face.brepFace == source.sourceFace) return geometry::stableIdText(face.documentFace);
        return geometry::stableIdText(source.sourceFace);
    }
    return "new";
}

}  // namespace

std::string booleanFailureText(const DocumentState& state, const topology::SolidUnionResult& result,
                               std::size_t /*featureIndex*/) {
    std::string text = result.message.empty() ? result.code : result.message;
    if (result.failureFaces.empty()) return text;
    text += " (faces: ";
    for (std::size_t i = 0; i < result.failureFaces.size(); ++i) {
        if (i > 0) text += ", ";
        text += failureFaceName(state, result.failureFaces[i]);
    }
    return text + ")";
}

}  // namespace morvi::document

#include "document/regeneration/face_evidence.h"

#include "topology/boolean/solid_union_result.h"

namespace morvi::document {

std::vector<FaceEvidence> faceEvidenceOf(std::span<const topology::ResultFaceSource> sources) {
    std::vector<FaceEvidence> evidence;
    evidence.reserve(sources.size());
    for (const topology::ResultFaceSource& source : sources)
        evidence.push_back(
            {source.resultFace, BodyId(source.operand.namespaceWord, source.operand.value), source.sourceFace});
    return evidence;
}

}  // namespace morvi::document

#pragma once

// Where each face of an evaluated result came from: evaluators produce it,
// ancestry recording and identity carry-over consume it.

#include <span>
#include <vector>

#include "document/records/document_ids.h"

namespace morvi::topology {
struct ResultFaceSource;
}

namespace morvi::document {

// A result kernel face may appear in several records. When the input is the
// feature's own tool, the operand is the body record receiving the result.
struct FaceEvidence {
    FaceId resultFace;
    BodyId operand;
    FaceId operandFace;

    friend bool operator==(const FaceEvidence&, const FaceEvidence&) = default;
};

// The kernel's face sources, operands read as body identities.
[[nodiscard]] std::vector<FaceEvidence> faceEvidenceOf(std::span<const topology::ResultFaceSource> sources);

}  // namespace morvi::document

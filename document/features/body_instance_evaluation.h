#pragma once

// What evaluating a body operation hands on: the new B-rep, one record for
// every new body saying which document body it stands for, and where each of
// its faces came from. Publication turns it into document bodies with stable
// identities.

#include <cstdint>
#include <memory>
#include <vector>

#include "document/records/document_ids.h"
#include "topology/boolean/solid_union_result.h"

namespace morvi::topology {
class Brep;
}  // namespace morvi::topology

namespace morvi::document {

struct BodyInstanceResultBody {
    BodyId source;
    // 1-based; counted afresh for each source.
    std::uint32_t placement = 0;
    topology::BodyId kernelBody;

    friend bool operator==(const BodyInstanceResultBody&, const BodyInstanceResultBody&) = default;
};

struct BodyInstanceEvaluation {
    std::shared_ptr<const topology::Brep> brep;
    std::vector<BodyInstanceResultBody> bodies;
    // Output kernel face, the input it came from (the document body's words)
    // and the face there.
    std::vector<topology::ResultFaceSource> faceEvidence;
};

}  // namespace morvi::document

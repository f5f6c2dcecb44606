#pragma once

// How the faces of a feature's result descend from the faces of its input
// bodies, as ancestry recording leaves it after every publication of the
// feature. Roots of later faces are derived from it.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "document/records/document_ids.h"
#include "document/regeneration/reference_resolution.h"

namespace morvi::document {

struct FaceAncestry {
    std::vector<FaceId> inputs;   // sorted, no repeats
    std::vector<FaceId> outputs;  // one result face, or none for a consumed input face
    ResolutionOutcome evolution = ResolutionOutcome::authored;
    std::uint8_t policy = 1;
    std::uint8_t supportPolicy = 1;

    friend bool operator==(const FaceAncestry&, const FaceAncestry&) = default;
};

struct FeatureAncestry {
    std::vector<BodyId> inputs;
    std::vector<BodyId> outputs;
    std::vector<FaceAncestry> faces;
    RevisionId revision;
    double tolerance = 0.0;
    std::uint8_t version = 1;
    std::uint8_t policy = 1;

    friend bool operator==(const FeatureAncestry&, const FeatureAncestry&) = default;
};

// What validation accepts, so what recording may write.
inline constexpr std::size_t maxAncestryFaceEntries = 65536;
inline constexpr std::size_t maxAncestryFaceLinks = 256;

}  // namespace morvi::document

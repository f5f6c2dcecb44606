#pragma once

// What a feature's user chose among earlier features' bodies, faces and edges
// (authored) and what that choice resolves to now (resolved), with the root
// identities that let a lost choice be found again. Root recording fills the
// record, root recovery rewrites it, the state difference and the ancestry
// validation read it.

#include <cstdint>
#include <string_view>
#include <vector>

#include "document/bodies/face_key.h"
#include "document/records/document_ids.h"

namespace morvi::document {

class DocumentState;
class FeatureRecord;

// How a face or a reference came about. Stored as a byte: values above 7 can
// be read from a file and name nothing.
enum class ResolutionOutcome : std::uint8_t {
    authored = 0,
    inheritedUnchanged = 1,
    missingEvidence = 2,
    changedSupport = 3,
    ambiguous = 4,
    unsupportedBodyChain = 5,
    invalidResult = 6,
    rootMatched = 7,
};

// "authored", "inherited-unchanged", ... "root-matched"; "invalid-result" for
// any code above 7.
[[nodiscard]] std::string_view resolutionOutcomeName(std::uint8_t code) noexcept;
[[nodiscard]] std::string_view resolutionOutcomeName(ResolutionOutcome outcome) noexcept;

// The pairs {root face, root body} of the faces around an edge or a vertex,
// sorted and without repeats: it survives a republication that keeps roots.
using FaceSignature = std::vector<FaceKey>;

struct FaceWitness {
    FaceId face;
    FaceId rootFace;
    BodyId rootBody;

    friend bool operator==(const FaceWitness&, const FaceWitness&) = default;
};

struct EdgeWitness {
    EdgeId edge;
    FaceSignature signature;

    friend bool operator==(const EdgeWitness&, const EdgeWitness&) = default;
};

struct ReferenceResolution {
    FaceId authoredFace;
    FaceId resolvedFace;
    FeatureId authoredProducer;
    BodyId authoredBody;
    std::vector<BodyId> authoredTargets;
    std::vector<BodyId> resolvedTargets;
    ResolutionOutcome supportOutcome = ResolutionOutcome::authored;
    ResolutionOutcome bodyOutcome = ResolutionOutcome::authored;
    std::uint8_t marker = 1;
    // Both valid or both empty.
    FaceId rootFace;
    BodyId rootBody;
    std::vector<BodyId> targetRoots;  // one per authored target
    std::vector<FaceWitness> faceWitnesses;
    std::vector<EdgeWitness> edgeWitnesses;

    friend bool operator==(const ReferenceResolution&, const ReferenceResolution&) = default;
};

// The chosen bodies are all gone and the feature made a new body in their
// place: the feature is shown as needing repair, not as failed.
[[nodiscard]] bool hasTemporaryNewBody(const ReferenceResolution& record) noexcept;
[[nodiscard]] bool hasTemporaryNewBody(const DocumentState& state, const FeatureId& feature);

// False without a record. A failed support fails the feature unless it is an
// unconfirmed sketch standing on its fallback plane; otherwise the body
// outcome decides, a temporary new body counting as resolved.
[[nodiscard]] bool hasFailedResolution(const ReferenceResolution& record, const FeatureRecord* feature);
[[nodiscard]] bool hasFailedResolution(const DocumentState& state, const FeatureId& feature);

// The inputs an output body of the feature descends through: a one-to-one
// body operation's source at the output's position, a Subtract's base, else
// the feature's input bodies (none without a feature).
[[nodiscard]] std::vector<BodyId> bodyChainInputs(const FeatureRecord* feature, const BodyId& output);

}  // namespace morvi::document

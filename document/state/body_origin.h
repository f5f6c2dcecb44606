#pragma once

// Where a body comes from as seen by the feature at a position: whether it
// exists, whether an earlier feature used it up, and which feature holds its
// B-rep; and the regeneration identity sequence of a state.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "document/records/document_ids.h"

namespace morvi::document {

class DocumentState;
class FeatureRecord;
struct BrepBodyRecord;

enum class BodyOriginStatus : std::uint8_t {
    available = 0,
    missing = 1,      // an identity word is zero, or no body record has it
    consumed = 2,     // an active feature before the position takes it as input
    unavailable = 3,  // no active body-carrying feature before the position holds it
};

struct BodyOrigin {
    BodyOriginStatus status = BodyOriginStatus::missing;
    const BrepBodyRecord* body = nullptr;     // set unless missing
    const FeatureRecord* producer = nullptr;  // set when available
};

// The first body record with the identity, or null.
[[nodiscard]] const BrepBodyRecord* findBodyRecord(const DocumentState& state, const BodyId& body);

// The body as the feature at `featureCount` sees it: only the first
// `featureCount` features count. Copy, pattern, mirror, offset surface and
// fill leave their sources available (featureInputBodies).
[[nodiscard]] BodyOrigin bodyOrigin(const DocumentState& state, const BodyId& body, std::size_t featureCount);

// The number of features up to and including the rollback marker, all of
// them without one.
[[nodiscard]] std::size_t activeFeatureCount(const DocumentState& state);

// "Body b was replaced by feature f; its current result is body r in the same
// namespace." for a body an active feature consumed and replaced by its own
// result; empty otherwise.
[[nodiscard]] std::optional<std::string> replacedBodyMessage(const DocumentState& state, const BodyId& body);

// The next value of the state's regeneration identity sequence:
// max(identityHighWater, revision value + 1), after which the high water
// stands one above it. Throws std::overflow_error "Regeneration identity
// sequence exhausted".
[[nodiscard]] std::uint64_t nextRegenerationId(DocumentState& state);

}  // namespace morvi::document

#pragma once

// Small questions about feature records that the difference, the invariant
// checks, the panels and regeneration must answer alike.

#include <cstdint>
#include <vector>

#include "document/records/document_ids.h"

namespace morvi::document {

class FeatureRecord;

// The bodies a feature takes as input: an extrusion's sorted distinct
// targets (extrusionTargetBodies); a body Boolean's sorted distinct inputs (throwing as
// BodyBooleanParameters::sortedInputs); an edge finish's body; Delete Bodies'
// sources; a body operation's sources for the kinds that consume them (22 to
// 24, 26 to 29, 31 to 34, 39 and 41 to 47). None for a null record and every
// other record.
[[nodiscard]] std::vector<BodyId> featureInputBodies(const FeatureRecord* record);

// Relation member kinds 5 to 12 refer to geometry outside the sketch.
[[nodiscard]] bool isExternalMemberKind(std::uint8_t kind) noexcept;

// Relations kinds 11 to 14, and horizontal or vertical between two members,
// need sketch schema 21.
[[nodiscard]] bool relationNeedsSchema21(std::uint8_t kind, std::size_t memberCount) noexcept;

// The difference of the two words of a pair, second minus first.
[[nodiscard]] constexpr std::uint64_t wordDifference(std::uint64_t first, std::uint64_t second) noexcept {
    return second - first;
}

}  // namespace morvi::document

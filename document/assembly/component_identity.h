#pragma once

// The identities a component derives for the entities it brings from its
// source model, and what a component feature currently shows.

#include <cstdint>

#include "document/records/document_ids.h"

namespace morvi::document {

class FeatureRecord;

// One step of the identity hash (splitmix64's output function around an
// additive step); a list of words is folded through it from a seed.
[[nodiscard]] std::uint64_t mixIdentityWord(std::uint64_t x, std::uint64_t word) noexcept;

// The value word of the source entity inside the component instance: the
// fold of the component's two words, the kind and the source's two words,
// with bit 63 set to mark a derived identity. Kinds: 1 bodies, 2 faces,
// 3 edges, 4 vertices, 5 holes and occurrences, 6 hole placements.
[[nodiscard]] std::uint64_t componentEntityIdValue(const FeatureId& component, std::uint8_t kind,
                                                   std::uint64_t sourceNamespace, std::uint64_t sourceValue) noexcept;
template <class Tag>
[[nodiscard]] std::uint64_t componentEntityIdValue(const FeatureId& component, std::uint8_t kind,
                                                   const geometry::StableId<Tag>& source) noexcept {
    return componentEntityIdValue(component, kind, source.namespaceWord(), source.value());
}

// 0 shown, 1 ghosted, 2 hidden; 0 for a feature that is not a component.
[[nodiscard]] std::uint8_t componentStateByte(const FeatureRecord& feature) noexcept;

// The feature holds a B-rep and lists at least one body.
[[nodiscard]] bool featureHasBodies(const FeatureRecord& feature) noexcept;

}  // namespace morvi::document

#pragma once

// An identity as the agent's JSON shows it: an object with "namespace" and
// "value", each the unsigned 64-bit word as a decimal string, so that words
// above 2^53 survive readers that hold numbers as doubles.

#include <cstdint>

#include "core/json/value.h"
#include "geometry/ids/stable_id.h"

namespace morvi::document {

[[nodiscard]] ai::json::Value stableIdJson(std::uint64_t namespaceWord, std::uint64_t value);

template <class Tag>
[[nodiscard]] ai::json::Value stableIdJson(const geometry::StableId<Tag>& id) {
    return stableIdJson(id.namespaceWord(), id.value());
}

}  // namespace morvi::document

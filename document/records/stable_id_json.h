#pragma once

// A stable identity as JSON: {"namespace": "...", "value": "..."}, both
// words as decimal strings (a double could not carry 64 bits).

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

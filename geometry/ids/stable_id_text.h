#pragma once

// The text form of an identity in keys and references: the namespace in
// unsigned decimal, ":" and the value in unsigned decimal, with no sign,
// grouping or leading zeros in any locale.

#include <cstdint>
#include <string>

#include "geometry/ids/stable_id.h"

namespace morvi::geometry {

[[nodiscard]] std::string identityWordsText(std::uint64_t namespaceWord, std::uint64_t value);
// Appends the same text to `text`.
void appendIdentityWordsText(std::string& text, std::uint64_t namespaceWord, std::uint64_t value);

template <class Tag>
[[nodiscard]] std::string stableIdText(const StableId<Tag>& id) {
    return identityWordsText(id.namespaceWord(), id.value());
}

template <class Tag>
void appendStableIdText(std::string& text, const StableId<Tag>& id) {
    appendIdentityWordsText(text, id.namespaceWord(), id.value());
}

}  // namespace morvi::geometry

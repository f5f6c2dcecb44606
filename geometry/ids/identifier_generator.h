#pragma once

#include <cstdint>

#include "geometry/ids/stable_id.h"

namespace morvi::geometry {

// Issues identities of one namespace; the caller decides which kind each
// issued pair becomes.
class IdentifierGenerator {
public:
    IdentifierGenerator(std::uint64_t namespaceWord, std::uint64_t firstValue);

    // Returns (namespace, next value) and advances; throws "ID sequence
    // exhausted" once the value word has wrapped to zero, changing nothing.
    template <class Tag>
    [[nodiscard]] StableId<Tag> next() {
        const std::uint64_t value = takeNextValue();
        return StableId<Tag>(namespace_, value);
    }

    [[nodiscard]] std::uint64_t namespaceWord() const noexcept { return namespace_; }
    [[nodiscard]] std::uint64_t nextValue() const noexcept { return nextValue_; }

private:
    std::uint64_t takeNextValue();

    std::uint64_t namespace_;
    std::uint64_t nextValue_;
};

}  // namespace morvi::geometry

#pragma once

#include <compare>
#include <cstdint>
#include <memory>

#include "geometry/primitives/transform3.h"
#include "topology/brep/brep_ids.h"

namespace morvi::topology {

class Brep;

// An identity as its two bare words (namespace, then value), for records
// that name entities or operands of any kind.
struct IdentityWords {
    std::uint64_t namespaceWord = 0;
    std::uint64_t value = 0;

    template <class Tag>
    [[nodiscard]] static IdentityWords of(const geometry::StableId<Tag>& id) noexcept {
        return {id.namespaceWord(), id.value()};
    }

    friend bool operator==(const IdentityWords&, const IdentityWords&) = default;
    friend auto operator<=>(const IdentityWords&, const IdentityWords&) = default;
};

// One placed operand body: the caller's identity of the operand, the B-rep
// holding it (may be null), the body inside it and its rigid placement.
struct SolidUnionOperand {
    IdentityWords identity;
    std::shared_ptr<const Brep> brep;
    BodyId body;
    geometry::Transform3 placement = geometry::Transform3::identity();
};

}  // namespace morvi::topology

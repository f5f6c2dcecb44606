#pragma once

#include <compare>
#include <cstdint>

namespace morvi::geometry {

// The identity of every persistent thing. The tag only makes each kind a
// distinct type; validity, equality and order never look at it.
template <class Tag>
class StableId {
public:
    constexpr StableId() noexcept = default;
    constexpr StableId(std::uint64_t namespaceWord, std::uint64_t valueWord) noexcept
        : namespace_(namespaceWord), value_(valueWord) {}

    [[nodiscard]] constexpr std::uint64_t namespaceWord() const noexcept { return namespace_; }
    [[nodiscard]] constexpr std::uint64_t value() const noexcept { return value_; }
    [[nodiscard]] constexpr bool isValid() const noexcept { return namespace_ != 0 && value_ != 0; }

    friend constexpr bool operator==(const StableId&, const StableId&) noexcept = default;
    friend constexpr std::strong_ordering operator<=>(const StableId& a, const StableId& b) noexcept {
        if (auto order = a.namespace_ <=> b.namespace_; order != 0) return order;
        return a.value_ <=> b.value_;
    }

private:
    std::uint64_t namespace_ = 0;
    std::uint64_t value_ = 0;
};

struct BodyIdTag {};
struct ShellIdTag {};
struct FaceIdTag {};
struct EdgeIdTag {};
struct VertexIdTag {};
struct CurveIdTag {};
struct SurfaceIdTag {};
struct FeatureIdTag {};
struct FeatureFolderIdTag {};
struct SketchEntityIdTag {};
struct CommandIdTag {};
struct ExecutionIdTag {};
struct RevisionIdTag {};
struct DocumentIdTag {};
struct AssemblyConstraintIdTag {};

using CurveId = StableId<CurveIdTag>;
using SurfaceId = StableId<SurfaceIdTag>;

// Membership in an ordered set, or among the keys of an ordered map, keyed by
// identities: a lower-bound search, found when the bound is not greater.
template <class OrderedContainer, class Tag>
[[nodiscard]] bool stableIdSetContains(const OrderedContainer& container, const StableId<Tag>& id) {
    auto bound = container.lower_bound(id);
    if (bound == container.end()) return false;
    if constexpr (requires { bound->first; }) {
        return !(id < bound->first);
    } else {
        return !(id < *bound);
    }
}

}  // namespace morvi::geometry

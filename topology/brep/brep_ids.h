#pragma once

#include <compare>
#include <cstdint>

#include "geometry/ids/stable_id.h"

// The identity tags of the topology records that only the B-rep knows about;
// they live beside the geometry tags so that every kind is a StableId.
namespace morvi::geometry {
struct EdgeUseIdTag {};
struct PCurveIdTag {};
struct LoopIdTag {};
struct FaceBoundIdTag {};
}  // namespace morvi::geometry

namespace morvi::topology {

using CurveId = geometry::StableId<geometry::CurveIdTag>;
using SurfaceId = geometry::StableId<geometry::SurfaceIdTag>;
using VertexId = geometry::StableId<geometry::VertexIdTag>;
using EdgeId = geometry::StableId<geometry::EdgeIdTag>;
using EdgeUseId = geometry::StableId<geometry::EdgeUseIdTag>;
using PCurveId = geometry::StableId<geometry::PCurveIdTag>;
using LoopId = geometry::StableId<geometry::LoopIdTag>;
using FaceBoundId = geometry::StableId<geometry::FaceBoundIdTag>;
using FaceId = geometry::StableId<geometry::FaceIdTag>;
using ShellId = geometry::StableId<geometry::ShellIdTag>;
using BodyId = geometry::StableId<geometry::BodyIdTag>;

// The order of the entity tables, of the native encoding and of diagnostics.
enum class BrepEntityKind : std::uint8_t {
    none = 0,
    curve = 1,
    surface = 2,
    vertex = 3,
    edge = 4,
    edgeUse = 5,
    pCurve = 6,
    loop = 7,
    faceBound = 8,
    face = 9,
    shell = 10,
    body = 11,
};

inline constexpr std::size_t brepEntityTableCount = 11;

// The instance number of the exchange-file entity a record was made from.
// Carried, stored and copied; never interpreted by the kernel.
class StepInstanceId {
public:
    explicit StepInstanceId(std::uint64_t value);

    [[nodiscard]] std::uint64_t value() const noexcept { return value_; }

    friend bool operator==(const StepInstanceId&, const StepInstanceId&) = default;
    friend auto operator<=>(const StepInstanceId&, const StepInstanceId&) = default;

private:
    std::uint64_t value_;
};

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

}  // namespace morvi::topology

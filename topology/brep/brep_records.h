#pragma once

// The topology records of a B-rep: vertices, edges, their uses, loops, face
// bounds, faces, shells and bodies. They name each other and their geometry
// by identity only, so this header needs no curve or surface.

#include <cstdint>
#include <optional>
#include <vector>

#include "geometry/primitives/point3.h"
#include "topology/brep/brep_ids.h"

namespace morvi::topology {

// Stored as 32-bit numbers: decoded records may carry values other than
// the two named ones, and copies must keep them.
enum class FaceBoundRole : std::uint32_t { outer = 0, inner = 1 };
enum class ShellRole : std::uint32_t { outer = 0, inner = 1 };

struct Vertex {
    VertexId id;
    geometry::Point3 position;
    std::optional<StepInstanceId> stepInstance;
};

struct Edge {
    EdgeId id;
    CurveId curve;
    VertexId start;
    VertexId end;
    bool sameSense = true;
    std::optional<StepInstanceId> stepInstance;
};

struct EdgeUse {
    EdgeUseId id;
    EdgeId edge;
    bool orientation = true;
    std::optional<StepInstanceId> stepInstance;
};

struct Loop {
    LoopId id;
    std::vector<EdgeUseId> edgeUses;
    std::optional<StepInstanceId> stepInstance;
};

struct FaceBound {
    FaceBoundId id;
    LoopId loop;
    FaceBoundRole role = FaceBoundRole::outer;
    bool orientation = true;
    std::optional<StepInstanceId> stepInstance;
};

struct Face {
    FaceId id;
    SurfaceId surface;
    std::vector<FaceBoundId> bounds;
    bool sameSense = true;
    std::optional<StepInstanceId> stepInstance;
};

struct Shell {
    ShellId id;
    std::vector<FaceId> faces;
    ShellRole role = ShellRole::outer;
    bool outward = true;
    std::optional<StepInstanceId> stepInstance;
};

struct Body {
    BodyId id;
    std::vector<ShellId> shells;
    bool solid = true;
    std::optional<StepInstanceId> stepInstance;
};

// Identity references held by each record, as the builder's reference
// budget counts them.
[[nodiscard]] std::uint64_t referenceCount(const Edge&) noexcept;
[[nodiscard]] std::uint64_t referenceCount(const EdgeUse&) noexcept;
[[nodiscard]] std::uint64_t referenceCount(const Loop& loop) noexcept;
[[nodiscard]] std::uint64_t referenceCount(const FaceBound&) noexcept;
[[nodiscard]] std::uint64_t referenceCount(const Face& face) noexcept;
[[nodiscard]] std::uint64_t referenceCount(const Shell& shell) noexcept;
[[nodiscard]] std::uint64_t referenceCount(const Body& body) noexcept;

}  // namespace morvi::topology

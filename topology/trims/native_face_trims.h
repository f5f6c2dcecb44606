#pragma once

// The prepared trims of one B-rep face: its loops in the surface's (u, v)
// space, where every occurrence came from, and the vertex junctions between
// consecutive occurrences. Plain values holding identities only.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "geometry/trims/native_trim_loop.h"
#include "topology/brep/brep_ids.h"

namespace morvi::topology {

struct NativeTrimOccurrenceSource {
    std::uint64_t index = 0;
    EdgeUseId edgeUse;  // both words 0 for a pole connector
    EdgeId edge;        // both words 0 for a pole connector
    std::optional<PCurveId> pcurve;
    std::uint64_t startJunction = 0;
    std::uint64_t endJunction = 0;
    std::optional<std::uint64_t> branch;
    std::optional<VertexId> vertex;  // set only for a pole connector
};

struct NativeTrimJunction {
    std::uint64_t id = 0;
    VertexId vertex;
    std::uint64_t incoming = 0;
    std::uint64_t outgoing = 0;
};

inline constexpr const char* nativeFaceTrimsReadyCode = "face_trims_ready";

struct NativeFaceTrims {
    std::vector<geometry::NativeTrimLoop> loops;
    std::vector<FaceBoundId> bounds;
    std::vector<NativeTrimOccurrenceSource> sources;
    std::vector<NativeTrimJunction> junctions;
    std::string code;
    std::string message;

    [[nodiscard]] bool ready() const { return code == nativeFaceTrimsReadyCode; }
};

}  // namespace morvi::topology

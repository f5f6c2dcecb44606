#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "topology/brep/brep_ids.h"

namespace morvi::topology {

// The closed list of validation findings; the values are fixed (a value no
// check produces keeps its place so that the later ones do not move).
enum class BrepDiagnosticCode : std::uint16_t {
    invalidTolerance = 0,
    limitExceeded = 1,
    invalidIdentity = 2,
    duplicateIdentity = 3,
    missingReference = 4,
    wrongEntityType = 5,
    nonFiniteGeometry = 6,
    invalidParameterDomain = 7,
    degenerateGeometry = 8,
    curveEndpointMismatch = 9,
    duplicateEdgeUse = 10,
    loopDiscontinuity = 11,
    loopNotClosed = 12,
    missingOuterBound = 13,
    multipleOuterBounds = 14,
    invalidFaceBound = 15,
    boundOrientation = 16,
    selfIntersectingBound = 17,
    innerBoundOutsideOuter = 18,
    nonManifoldEdge = 19,
    disconnectedShell = 20,
    openShell = 21,
    inconsistentShellOrientation = 22,
    invalidShellRole = 23,
    voidOutsideOuter = 24,
    zeroVolume = 25,
    negativeVolume = 26,
    surfaceContainment = 27,
    inconsistentFaceGeometry = 28,
    pCurveDisagreement = 29,
};

inline constexpr std::uint16_t brepDiagnosticCodeCount = 30;

// The message catalogue row of a code: its number and its key
// ("kernel.brep_" and the code's snake_case name). Out-of-range codes give
// number 0 and an empty key.
[[nodiscard]] std::uint16_t brepDiagnosticCatalogueNumber(BrepDiagnosticCode code) noexcept;
[[nodiscard]] std::string_view brepDiagnosticCatalogueKey(BrepDiagnosticCode code) noexcept;

// A reference to one entity by kind and untyped identity words; it is never
// resolved by the report and may name an identity that does not exist.
struct BrepEntityRef {
    BrepEntityKind kind = BrepEntityKind::none;
    std::pair<std::uint64_t, std::uint64_t> id{0, 0};

    friend bool operator==(const BrepEntityRef&, const BrepEntityRef&) = default;
};

template <class Tag>
[[nodiscard]] BrepEntityRef makeEntityRef(BrepEntityKind kind, const geometry::StableId<Tag>& id) {
    return BrepEntityRef{kind, {id.namespaceWord(), id.value()}};
}

struct BrepDiagnostic {
    std::uint16_t stage = 1;
    std::uint16_t code = static_cast<std::uint16_t>(BrepDiagnosticCode::invalidIdentity);
    BrepEntityRef primary;
    BrepEntityRef secondary;
    std::string detail;

    friend bool operator==(const BrepDiagnostic&, const BrepDiagnostic&) = default;
};

// How often a shell's loops use one edge: usage 0 boundary (one use),
// 1 manifold (two), 2 non-manifold (more).
struct BrepEdgeUseCount {
    ShellId shell;
    EdgeId edge;
    std::uint64_t uses = 0;
    std::uint32_t usage = 0;

    friend bool operator==(const BrepEdgeUseCount&, const BrepEdgeUseCount&) = default;
};

struct BrepBodyVolume {
    BodyId body;
    double volume = 0.0;

    friend bool operator==(const BrepBodyVolume&, const BrepBodyVolume&) = default;
};

// The result of one validation or of a refused build. `valid` implies stage 8
// and no diagnostics; a report that is not valid holds at least one.
struct BrepValidationReport {
    bool valid = false;
    std::uint8_t stage = 1;
    double tolerance = 0.0;
    std::vector<BrepEdgeUseCount> edgeUses;
    std::vector<BrepBodyVolume> bodyVolumes;
    std::vector<BrepDiagnostic> diagnostics;

    void addDiagnostic(std::uint16_t stageNumber, std::uint16_t code, const BrepEntityRef& primary,
                       const BrepEntityRef& secondary, std::string detail);

    friend bool operator==(const BrepValidationReport&, const BrepValidationReport&) = default;
};

}  // namespace morvi::topology

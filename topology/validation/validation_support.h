#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "topology/brep/brep.h"
#include "topology/validation/brep_validation_report.h"

namespace morvi::geometry {
class Point3;
}

namespace morvi::topology {

struct BrepValidationPolicy;
class BrepValidationCacheState;

template <class Tag>
[[nodiscard]] IdentityWords identityWords(const geometry::StableId<Tag>& id) noexcept {
    return IdentityWords::of(id);
}

[[nodiscard]] inline std::uint16_t codeNumber(BrepDiagnosticCode code) noexcept {
    return static_cast<std::uint16_t>(code);
}

// Keys of the cache tables: whole vectors of words under one hash.
struct ValidationKeyHash {
    std::size_t operator()(const std::vector<std::uint64_t>& key) const noexcept;
};
[[nodiscard]] std::uint64_t validationKeyHash(const std::vector<std::uint64_t>& key) noexcept;

using DiagnosticTable = std::unordered_map<std::vector<std::uint64_t>, std::vector<BrepDiagnostic>, ValidationKeyHash>;
using AnswerTable = std::unordered_map<std::vector<std::uint64_t>, bool, ValidationKeyHash>;
using SampleTable = std::unordered_map<std::vector<std::uint64_t>, std::vector<double>, ValidationKeyHash>;

// The key word of a missing record and the separator before a listed one.
inline constexpr std::uint64_t missingKeyWord = ~std::uint64_t{0};
inline constexpr std::uint64_t separatorKeyWord = ~std::uint64_t{0} - 1;

[[nodiscard]] DiagnosticTable* diagnosticTable(BrepValidationCacheState* cache, int slot);
[[nodiscard]] AnswerTable* answerTable(BrepValidationCacheState* cache);
[[nodiscard]] SampleTable* sampleTable(BrepValidationCacheState* cache, int slot);

// Appends the entity's findings: replayed from the table when its key was
// seen, else computed and remembered (nothing is stored when the check throws).
void replayOrRunFaceCheck(DiagnosticTable* table, std::vector<std::uint64_t> key, BrepValidationReport& report,
                          const std::function<void()>& check);

// P-curves by (edge, surface), each list in occurrence order.
using PCurveGroups = std::map<std::pair<IdentityWords, IdentityWords>, std::vector<const PCurve*>>;

[[nodiscard]] PCurveGroups groupPCurvesByEdgeAndSurface(const Brep& brep);
[[nodiscard]] const std::vector<const PCurve*>* pCurveGroup(const PCurveGroups& groups, const EdgeId& edge,
                                                            const SurfaceId& surface);
[[nodiscard]] std::vector<std::uint64_t> faceContentKey(const Brep& brep, const Face& face, const PCurveGroups& groups);

// The first bound of the face whose role is outer, or null.
[[nodiscard]] const FaceBound* outerBoundOf(const Brep& brep, const Face& face);

// The closed chain of points along a face bound, 16 per curved edge and one
// per straight edge by default; empty when a record is missing.
[[nodiscard]] std::vector<geometry::Point3> sampleFaceBound(const Brep& brep, const FaceBound& bound,
                                                            SampleTable* edgeSamples, std::size_t samples = 0);
bool sampleEdgeUse(const Brep& brep, const EdgeUseId& use, bool reverse, SampleTable* edgeSamples, std::size_t samples,
                   std::vector<geometry::Point3>& out);

// The bound's points with `count` per edge use, each use starting at its
// exact vertex; 0 picks 3, 2 or 1 for loops of one, two or more uses.
[[nodiscard]] std::vector<geometry::Point3> faceBoundPolygon(const Brep& brep, const FaceBound& bound,
                                                             std::size_t count = 0);

// The traversed (first, last) vertex of an edge use; both zero when its edge
// is missing.
[[nodiscard]] std::pair<VertexId, VertexId> edgeUseVertexPair(const Brep& brep, const EdgeUse& use, bool invert);

}  // namespace morvi::topology

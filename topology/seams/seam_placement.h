#pragma once

// One seam for a cylindrical or conical band face: the face is rebuilt with
// exactly one seam edge at an angle clear of its holes and protected points,
// on a copy of its surface whose parameter origin lies on the new seam.

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "geometry/pcurves/parametric_curve.h"
#include "topology/boolean/solid_union_operand.h"
#include "topology/brep/brep_storage.h"

namespace morvi::topology {

class Brep;
struct BrepValidationPolicy;

// Kind codes of replaced and replacing entities.
inline constexpr std::uint8_t topologyFaceKind = 0;
inline constexpr std::uint8_t topologyEdgeKind = 1;
inline constexpr std::uint8_t topologyVertexKind = 2;

struct TopologySourceRef {
    IdentityWords id;
    std::uint8_t kind = 0;

    friend bool operator==(const TopologySourceRef&, const TopologySourceRef&) = default;
};

// A new face, edge or vertex and the old entities it stands for.
struct TopologyReplacement {
    IdentityWords newId;
    std::uint8_t kind = 0;
    std::vector<TopologySourceRef> sources;

    friend bool operator==(const TopologyReplacement&, const TopologyReplacement&) = default;
};

struct SeamPlacement {
    std::shared_ptr<const Brep> brep;
    std::vector<TopologyReplacement> replacements;
    std::set<VertexId> joinVertices;
};

// Per namespace the largest identity value in use over all eleven tables;
// every kind draws from one sequence per namespace.
class SeamIdentityCounters {
public:
    SeamIdentityCounters(const Brep& brep, std::string exhaustedMessage);

    // Throws std::runtime_error with the exhaustion text at 2^64 - 1.
    template <class Tag>
    geometry::StableId<Tag> next(std::uint64_t idNamespace) {
        return geometry::StableId<Tag>(idNamespace, nextValue(idNamespace));
    }
    [[nodiscard]] std::uint64_t largest(std::uint64_t idNamespace) const;

private:
    std::uint64_t nextValue(std::uint64_t idNamespace);

    std::map<std::uint64_t, std::uint64_t> largest_;
    std::string exhaustedMessage_;
};

inline constexpr const char* seamPlacementExhaustedMessage = "Seam placement exhausted its identities";

// Throws "Seam placement exhausted its identities", "A reseated face lost an
// edge" and the value types' exceptions; every shape it cannot handle gives
// an empty result. Never changes `brep`.
[[nodiscard]] std::optional<SeamPlacement> placeSeam(const Brep& brep, const Face& face,
                                                     const std::set<EdgeId>& seamEdges,
                                                     const std::set<VertexId>& protectedVertices,
                                                     const BrepValidationPolicy& policy, bool validate);

// Seams for full cylindrical and conical bands that lack one; null when no
// face changed. Never throws. The result is not validated.
[[nodiscard]] std::shared_ptr<const Brep> normaliseSeams(const Brep& brep, const BrepValidationPolicy& policy);

// Lets `BrepBuilder::build` run `normaliseSeams` for builders that ask for it.
void installSeamNormalisation() noexcept;

// The record of `table` with the given id, or null; const when the table is.
template <class Table, class Id>
auto* findIn(Table& table, const Id& id) {
    auto found = std::find_if(table.begin(), table.end(), [&](const auto& r) { return r.id == id; });
    return found == table.end() ? nullptr : &*found;
}

// Removes in place every entity that no body reaches; keeps table order.
void pruneUnreachableEntities(BrepStorage& storage);

// {uStart, vStart, uEnd, vEnd} of the p-curve run forward or backward.
[[nodiscard]] std::array<double, 4> orientedPCurveEnds(const geometry::ParametricCurve& curve, bool forward);

// The same p-curve with every u increased by d.
[[nodiscard]] geometry::ParametricCurve translatedPCurve(const geometry::ParametricCurve& curve, double d);

// A line or circle p-curve over another parameter range; other kinds cannot
// be cut or extended exactly.
[[nodiscard]] std::optional<geometry::ParametricCurve> pcurvePiece(const geometry::ParametricCurve& curve,
                                                                   const geometry::ParameterDomain& range);

}  // namespace morvi::topology

#pragma once

// Merging faces that lie on one rotational surface and meet only along
// split-seam edges into one face each, on a fresh copy of the surface whose
// parameter origin lies in the widest angular gap between the pieces.

#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "topology/brep/brep_ids.h"

namespace morvi::topology {

class Brep;
struct BrepValidationPolicy;
struct TrimOccurrence;

struct SeamRemovalGroup {
    // The first face gives the sense, the surface and the identity namespace.
    std::vector<FaceId> faces;
    std::set<EdgeId> seamEdges;
};

struct FaceMerge {
    FaceId face;
    std::vector<FaceId> replacedFaces;

    friend bool operator==(const FaceMerge&, const FaceMerge&) = default;
};

struct SeamRemoval {
    std::shared_ptr<const Brep> brep;
    std::vector<FaceMerge> merges;
    std::set<VertexId> joinVertices;
};

inline constexpr const char* seamRemovalExhaustedMessage = "Seam removal exhausted its identities";

// All groups merged and the result validated, or nothing. Lets the
// exceptions of the operations it calls through.
[[nodiscard]] std::optional<SeamRemoval> removeSplitSeams(const Brep& brep, const std::vector<SeamRemovalGroup>& groups,
                                                          const BrepValidationPolicy& policy);

// The occurrence's start and end vertices in its direction of travel.
[[nodiscard]] std::pair<VertexId, VertexId> orientedEdgeVertices(const Brep& brep, const TrimOccurrence& occurrence);

}  // namespace morvi::topology

#pragma once

// The kernel edges and vertices of a feature's B-rep that exist only to close
// periodic faces. Under the current identity revision they get no document
// identity: the kernel may move or remove them when it canonicalises.

#include <set>

#include "topology/brep/brep_ids.h"

namespace morvi::topology {
class Brep;
}

namespace morvi::document {

class DocumentState;
class FeatureRecord;
struct BrepBodyRecord;

struct SeamEntities {
    std::set<topology::EdgeId> seamEdges;
    std::set<topology::VertexId> seamVertices;
};

// Empty for kinds without seams (origin, sketches, coordinate systems, Delete
// Body, Save Bodies, components, drawings) and for legacy identity
// revisions (below 2).
[[nodiscard]] SeamEntities featureSeamEntities(const FeatureRecord& feature, const topology::Brep& brep);

// Those of the body's producing feature and its B-rep; empty when either is
// missing.
[[nodiscard]] SeamEntities bodySeamEntities(const DocumentState& state, const BrepBodyRecord& body);

}  // namespace morvi::document

#pragma once

// The stages of the freeform engine's result assembly that have a file of
// their own: the nesting of the retained shells, and the provenance of the
// built result.

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "topology/arrangement/retained_region_assembly.h"
#include "topology/boolean/freeform/freeform_engine.h"

namespace morvi::topology::freeform_detail {

// Retained regions joined across their shared edges: indices into the
// retained region list, ascending, under their union-find root.
struct RetainedComponent {
    std::size_t root = 0;
    std::vector<std::size_t> regions;
};

// Disjoint-set forest over retained regions, without path compression; a
// join keeps the first region's root, which becomes the component's owner.
struct RetainedRegionForest {
    std::vector<std::size_t> parent;

    explicit RetainedRegionForest(std::size_t n);
    [[nodiscard]] std::size_t root(std::size_t i) const;
    void join(std::size_t a, std::size_t b);
};

// The retained regions that use each edge, by index, in region order.
std::map<EdgeId, std::vector<std::size_t>> retainedEdgeUses(const std::vector<RetainedFaceRegion>& retained);

// The components of the forest in the order of their roots; sets every
// region's `owner` to its root plus one.
std::vector<RetainedComponent> groupRetainedComponents(const RetainedRegionForest& forest,
                                                       std::vector<RetainedFaceRegion>& retained);

// With more than one component: builds every component as a shell of a
// throw-away B-rep, classifies a point of each against every other, and
// makes each component a body of its own or a void of the shell that
// directly contains it (the regions' `owner` and `shellRole`). Throws
// Failure "union_shell_nesting" on a containment no solid has, or the
// classification's code when a point cannot be classified.
void nestRetainedShells(Engine& engine, const Engine::Arrangement& arrangement,
                        std::vector<RetainedFaceRegion>& retained, const std::vector<RetainedComponent>& components,
                        const SolidClassificationLimits& limits);

// The result's face origins and the sources of every face, edge and vertex,
// sorted; sets `provenanceResolved`. Throws Failure "union_topology_evidence"
// for an edge or vertex with no source.
void recordAssembledProvenance(Engine& engine, const std::map<std::uint64_t, std::size_t>& regionFaces,
                               const TrimAssemblyResult& assembly, SolidUnionResult& result);

}  // namespace morvi::topology::freeform_detail

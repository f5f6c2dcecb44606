#pragma once

// Boundary cells lying edge to edge become one polygon mesh: shared vertices,
// every vertex on an edge also a vertex of it, neighbouring coplanar cells
// merged, and vertices that are no corner of any face dropped.

#include <cstdint>
#include <vector>

#include "topology/boolean/polyhedral/planar_union_context.h"

namespace morvi::topology::polyhedral {

struct WeldedBoundary {
    std::vector<geometry::Point3> vertices;
    // One index loop per remaining cell, parallel to the cell list.
    std::vector<std::vector<std::uint64_t>> loops;
};

// The position of the first vertex closer than the engine tolerance to
// `point`, or the list's size.
[[nodiscard]] std::size_t findWeldVertex(const std::vector<geometry::Point3>& vertices, const geometry::Point3& point,
                                         PlanarUnionContext& context);

// Welds, inserts T-junctions, merges coplanar cells (removing the merged
// ones from `cells`), drops collinear vertices and renumbers; each remaining
// cell's points are rebuilt from its loop.
[[nodiscard]] WeldedBoundary weldBoundaryCells(std::vector<BoundaryCell>& cells, PlanarUnionContext& context);

}  // namespace morvi::topology::polyhedral

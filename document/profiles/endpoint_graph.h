#pragma once

// Where sketch curves meet end to end: their model-space ends merged into
// nodes by distance, by joined-endpoint groups and by coincident relations.

#include <cstdint>
#include <utility>
#include <vector>

#include "document/records/document_ids.h"
#include "geometry/primitives/point3.h"

namespace morvi::document {

class SketchFeature;

struct SketchChainCurve {
    SketchEntityId entity;
    geometry::Point3 start;
    geometry::Point3 end;
};

struct EndpointGraph {
    // Some nodes may no longer be referenced once groups merged them.
    std::vector<geometry::Point3> nodes;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> curveNodes;  // per curve: start node, end node
    // Nodes whose curve ends lie farther apart than a joint may move them
    // (endpointSnapLimit): a group or relation tied ends that are not
    // where it says, ascending.
    std::vector<std::uint64_t> stretchedNodes;
    double mergeDistance = 0.0;
};

// How far apart two curve ends tied into one node may lie: ten times the
// distance at which ends merge by themselves. Closing a chain moves each end
// onto its neighbour's, so anything farther would silently move geometry.
[[nodiscard]] double endpointSnapLimit(double mergeDistance) noexcept;

// Ends within max(1e-9 x the curves' extent, tolerance) of an earlier node
// join it; then each joined-endpoint group, each coincident relation's
// start and end members, and each endpoint coincidence with a curve (with
// the nearer end of that curve) merge their nodes into the smallest.
[[nodiscard]] EndpointGraph buildEndpointGraph(const SketchFeature& sketch, const std::vector<SketchChainCurve>& curves,
                                               double tolerance);

}  // namespace morvi::document

#pragma once

// The curves of a sketch sorted into chains joined end to end, open or
// closed, each with a stable "chain-v1/" key; connected sets that branch or
// cross are diagnosed instead.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "document/profiles/endpoint_graph.h"
#include "document/profiles/sketch_diagnostic.h"
#include "document/sketch/sketch_entity.h"

namespace morvi::document {

class SketchFeature;

struct SketchChain {
    std::string reference;                   // "chain-v1/..."
    std::vector<SketchChainMember> members;  // in traversal order, each a whole entity
    bool closed = false;

    friend bool operator==(const SketchChain&, const SketchChain&) = default;
};

struct SketchChainResult {
    std::vector<SketchChain> chains;  // by reference
    // In the order found: "entity_limit"; per connected set "branched_chain",
    // "crossing_chain", "joined_ends_apart" (a joined group or coincident
    // relation ties ends farther apart than a joint may move them) or
    // "crossing_check_incomplete" (the crossing search of a planar sketch
    // could not test every pair near the set's curves).
    std::vector<SketchDiagnostic> diagnostics;
};

// The working graph; curves are the non-construction, non-point entities by
// identity, nodes their merged model-space ends.
struct SketchChainGraph {
    std::vector<const SketchEntity*> entities;  // into the sketch, which outlives the graph
    std::vector<SketchChainCurve> curves;
    std::vector<std::pair<double, double>> domains;
    std::vector<geometry::Point3> nodes;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> curveNodes;
    std::vector<std::uint64_t> stretchedNodes;
    std::vector<std::vector<std::size_t>> incidence;   // per node, ascending curve numbers
    std::vector<std::vector<std::size_t>> components;  // by lowest curve number
};

// None when the sketch has more than 512 curves. Failures of the geometry
// (non-finite coordinates, unusable entities) propagate.
[[nodiscard]] std::optional<SketchChainGraph> buildSketchChainGraph(const SketchFeature& sketch, double tolerance);

[[nodiscard]] SketchChainResult classifySketchChains(const SketchFeature& sketch, double tolerance);

// "chain-v1/", the sketch's identity, then "/" and each identity, ascending;
// repeats are kept.
[[nodiscard]] std::string sketchChainKey(const SketchFeature& sketch, std::vector<SketchEntityId> identities);

}  // namespace morvi::document

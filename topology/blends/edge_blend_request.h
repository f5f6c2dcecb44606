#pragma once

// What the fillet and chamfer features ask of the edge blend evaluation and
// what it hands back.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "topology/boolean/solid_union_result.h"
#include "topology/brep/brep_ids.h"

namespace morvi::topology {

enum class EdgeBlendKind : std::uint32_t { Chamfer = 0, Fillet = 1 };

// The face on which a chamfer's distance is measured along one edge.
struct DistanceFace {
    EdgeId edge;
    FaceId face;
};

struct EdgeBlendRequest {
    EdgeBlendKind kind = EdgeBlendKind::Fillet;
    // Fillet radius (the start radius of a variable one) or chamfer distance, mm.
    double size = 0.0;
    // In the user's order.
    std::vector<EdgeId> edges;
    // Grow each pick along its tangent chain instead of its split-edge run.
    bool tangentChain = false;
    // Radians; a distance-and-angle chamfer.
    std::optional<double> chamferAngle;
    std::vector<DistanceFace> distanceFaces;
    // Behaviour switches set from the feature's evaluator version, so that a
    // stored feature evaluates as it did when it was made. The suffix names
    // the version from which each is set (gateV12Fillet only on fillets).
    bool gateV2 = false;
    bool gateV3 = false;
    bool gateV4 = false;
    bool gateV5 = false;
    bool gateV6 = false;
    bool gateV7 = false;
    bool gateV8 = false;
    bool gateV9a = false;
    bool gateV9b = false;
    bool gateV9c = false;
    bool gateV9d = false;
    bool gateV9e = false;
    bool gateV9f = false;
    bool gateV9g = false;
    bool gateV11a = false;
    bool gateV11b = false;
    bool gateV12 = false;
    bool gateV12Fillet = false;
    bool gateV14 = false;
    bool gateV15a = false;
    bool gateV15b = false;
    bool gateV15c = false;
    bool gateV15d = false;
    bool gateV13 = false;
    // A variable-radius fillet's end radius, mm.
    std::optional<double> endRadius;
};

// Every switch set as an evaluator of `version` sets it.
void setEdgeBlendVersionSwitches(EdgeBlendRequest& request, std::uint32_t version);

struct EdgeBlendFailure {
    std::string code;
    std::string message;
    EdgeId edge;
    FaceId face;
    VertexId vertex;
    // The largest size with which the failed step would succeed, when known.
    std::optional<double> suggestedSize;
};

struct EdgeBlendResult : SolidUnionResult {
    // Present exactly when the evaluation failed.
    std::optional<EdgeBlendFailure> failure;
    // On success, the blended edges (picks with their runs or chains) in
    // identity order.
    std::vector<EdgeId> blendedEdges;
};

}  // namespace morvi::topology

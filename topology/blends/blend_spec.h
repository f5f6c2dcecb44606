#pragma once

// The blend setup of one edge, as the edge blend evaluator fills it
// for the section, sampling and fitting code.

#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "topology/blends/blend_side.h"

namespace morvi::topology::edge_blend_detail {

struct BlendSpec {
    // Face 0 first.
    std::array<BlendSide, 2> sides{};
    // The fillet centre lies behind both faces.
    bool convex = true;
    // Fillet when set, chamfer when clear.
    bool round = true;
    double size = 0.0;
    // When set, the size at an edge parameter; overrides `size`.
    std::function<double(double)> sizeLaw{};
    // The face a distance-angle chamfer measures its distance on.
    int chamferFace = 0;
    // Radians; empty for an equal-distance chamfer.
    std::optional<double> chamferAngle{};
    double tolerance = 1e-5;
    double angularTolerance = 1e-8;
    // The rest of the policy's GeometryTolerance, copied by the edge blend
    // evaluator; not read here.
    double fineTolerance = 1e-10;
    double sewingTolerance = 1e-4;
    // Relaxed Newton convergence of the sections; also how a freeform
    // blend traces its end curves (across the surface when set).
    bool relaxed = true;
    bool foldCheck = false;
    // Given to the evaluators the fitting makes for sides without one.
    bool extendSurfaces = false;
    // Edge parameters where a tangent chain passes to its next edge.
    std::vector<double> junctions{};
    // Four-point one-sided start derivative at junctions (else three).
    bool fourPointStart = false;
    // Copied by the fitting; not read here.
    bool dropNearBreaks = false;
    bool acceptFaceDirection = false;

    [[nodiscard]] double sizeAt(double edgeParameter) const { return sizeLaw ? sizeLaw(edgeParameter) : size; }
};

}  // namespace morvi::topology::edge_blend_detail

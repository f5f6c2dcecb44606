#pragma once

// The certified cover of the intersection of two surface patches: charts,
// each a certified graph over one parameter, such that every common point of
// the two patches lies in some chart's box or some node's covered box.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "geometry/intersection/intersection_chart.h"
#include "geometry/intersection/intersection_node.h"
#include "geometry/surfaces/surface_evaluation.h"

namespace morvi::geometry {

class AnalyticSurface;

struct IntersectionCoverLimits {
    std::uint64_t workBudget = 200000;
    std::uint64_t chartBudget = 512;
    std::uint64_t cellBudget = 20000;
    std::uint32_t depthLimit = 64;  // 1 to 128
};

enum class IntersectionCoverStatus : std::uint32_t {
    covered = 0,
    empty = 1,
    unresolved = 2,
    invalidInput = 3,
    budgetExceeded = 4,
    cancelled = 5,
    noPatchAdapter = 6,
    numericalBreakdown = 7,
};

struct SurfaceIntersectionCover {
    IntersectionCoverStatus status = IntersectionCoverStatus::invalidInput;
    std::vector<SurfaceIntersectionChart> charts;
    std::vector<SurfaceIntersectionNode> nodes;
    std::uint64_t workUsed = 0;
    std::string message;
    // A chart certified on a probe box that leaves its cell was recorded.
    bool reachesBeyondCell = false;
    // The charts are the closed form of the surface pair.
    bool closedForm = false;

    // Complete covers (status 0 or 1) are the only ones callers may trust.
    bool complete() const { return static_cast<std::uint32_t>(status) < 2; }
};

using IntersectionCancel = std::function<bool()>;

// Every outcome is a status with a message; nothing is thrown for bad input,
// budgets or numerical breakdown.
SurfaceIntersectionCover coverSurfaceIntersection(
    const AnalyticSurface& surface1, const SurfaceParameterDomain& rectangle1, const AnalyticSurface& surface2,
    const SurfaceParameterDomain& rectangle2, const IntersectionCoverLimits& limits, const IntersectionCancel& cancel);

// The rectangles a surface is first cut into: whole for the elementary kinds,
// split at interior knots for splines and at profile knots for revolutions.
std::vector<PatchRectangle> initialIntersectionPatches(const AnalyticSurface& surface, const PatchRectangle& rectangle,
                                                       std::size_t cellBudget);

PatchRectangle patchRectangleOf(const SurfaceParameterDomain& domain);

// " [lo,hi]" for each of the four intervals, 17 significant digits.
std::string describeParameterBox(const ParameterBox& box);

}  // namespace morvi::geometry

#pragma once

// Whether two surface patches may touch, decided with boxes in space only:
// the pair of rectangles is subdivided until every piece is proved apart or
// small. No candidates proves that the patches do not meet.

#include <cstdint>
#include <string>
#include <vector>

#include "geometry/intersection/intersection_cover.h"
#include "geometry/primitives/bounding_box3.h"

namespace morvi::geometry {

struct SurfacePairLimits {
    std::uint64_t workBudget = 200000;
    std::uint64_t candidateBudget = 4096;
    std::uint32_t depthLimit = 64;
    // A cell whose every interval is at most this fraction of its input
    // interval becomes a candidate.
    double resolutionRatio = 0.25;
};

struct SurfacePairCandidate {
    ParameterBox box{};
    BoundingBox3 bounds1;
    BoundingBox3 bounds2;
};

// Status numbering of the contact test (it differs from the cover's).
enum class SurfacePairStatus : std::uint32_t {
    candidatesFound = 0,
    noContact = 1,
    noPatchAdapter = 2,
    invalidInput = 3,
    budgetExceeded = 4,
    cancelled = 5,
    numericalBreakdown = 6,
};

struct SurfacePairIntersection {
    SurfacePairStatus status = SurfacePairStatus::invalidInput;
    std::vector<SurfacePairCandidate> candidates;
    std::uint64_t workUsed = 0;
    std::string message;
};

SurfacePairIntersection intersectSurfacePair(const AnalyticSurface& surface1, const SurfaceParameterDomain& rectangle1,
                                             const AnalyticSurface& surface2, const SurfaceParameterDomain& rectangle2,
                                             const SurfacePairLimits& limits, const IntersectionCancel& cancel);

}  // namespace morvi::geometry

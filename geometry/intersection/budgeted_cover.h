#pragma once

// The intersection cover inside the work budget one solid Boolean shares
// across all its surface pairs, and the narrowing of a certified chart to a
// part of its graph interval.

#include <cstdint>

#include "geometry/intersection/intersection_cover.h"

namespace morvi::topology {
struct SharedBooleanBudget;
}

namespace morvi::geometry {

// Runs the cover with its work budget capped by what the calling thread's
// shared Boolean work counter has left. The share is reserved up front so
// parallel workers of one Boolean never spend the same remainder twice; the
// unspent part is handed back when the cover ends.
SurfaceIntersectionCover budgetedIntersectionCover(const AnalyticSurface& surface1,
                                                   const SurfaceParameterDomain& rectangle1,
                                                   const AnalyticSurface& surface2,
                                                   const SurfaceParameterDomain& rectangle2,
                                                   const IntersectionCoverLimits& limits, IntersectionCancel cancel);

// Takes up to `wanted` units from the counter in one step. Returns the units
// granted (0 when the counter is spent, which also marks it exhausted) and
// the remainder seen at the moment of the reservation.
struct BudgetReservation {
    std::uint64_t granted = 0;
    std::uint64_t remaining = 0;
};
BudgetReservation reserveSharedWork(topology::SharedBooleanBudget& counter, std::uint64_t wanted);

// Settles a reservation: returns what was not spent, charges what was spent
// beyond it, and marks the counter exhausted when its total is passed.
void settleSharedWork(topology::SharedBooleanBudget& counter, std::uint64_t granted, std::uint64_t spent);

// Narrows a certified chart to `range` of its graph parameter and contracts
// the other three intervals around the branch (1 to 64 contraction steps).
SurfaceIntersectionChart refineIntersectionChart(const AnalyticSurface& surface1, const AnalyticSurface& surface2,
                                                 const SurfaceIntersectionChart& chart, const PatchInterval& range,
                                                 std::uint32_t iterations);

}  // namespace morvi::geometry

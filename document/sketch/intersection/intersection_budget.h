#pragma once

// The work counter that bounds sketch curve intersection. Callers own it and
// share one counter across the calls of a whole operation.

#include <cstdint>

namespace morvi::document {

// What one call spends at most when its caller passes no counter.
inline constexpr std::uint64_t kDefaultIntersectionBudget = 16384;

// Spends one unit of work: throws std::invalid_argument
// "intersection_resource_limit" when the counter is already at 0.
void spendIntersectionWork(std::uint64_t& budget);

}  // namespace morvi::document

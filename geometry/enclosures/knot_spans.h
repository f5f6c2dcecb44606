#pragma once

// Location of a parameter interval in an expanded knot vector, and the cutting
// of an interval at knot values.

#include <cstddef>
#include <span>
#include <vector>

#include "geometry/interval/patch_interval.h"

namespace morvi::geometry {

// What a spline or profile enclosure takes on: the degree in each direction,
// and the knot spans of one parameter range. Past them it refuses with
// std::length_error.
inline constexpr std::size_t kEnclosureDegreeBudget = 32;
inline constexpr std::size_t kEnclosureSpanBudget = 64;

// The knot span k with knots[k] <= t0 and t1 <= knots[k + 1] for a spline of
// the given degree and control count. Refuses intervals outside the domain,
// crossing a knot, or ending inside the domain at a discontinuity.
std::size_t patchSpan(std::span<const double> knots, std::size_t degree, std::size_t controlCount,
                      const PatchInterval& range);

// [a, b] cut at every knot value strictly inside it, in increasing order;
// std::length_error "Knot-span budget exceeded" past budget pieces.
std::vector<PatchInterval> knotSpansOf(const PatchInterval& range, std::span<const double> knotValues,
                                       std::size_t budget);

// How many entries of the expanded knot vector equal value.
std::size_t knotMultiplicity(std::span<const double> knots, double value);

}  // namespace morvi::geometry

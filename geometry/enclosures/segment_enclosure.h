#pragma once

// Enclosures of one polynomial piece of a homogeneous B-spline, and of its
// derivative, over a parameter interval inside one knot span.

#include <cstddef>
#include <span>
#include <vector>

#include "geometry/interval/patch_interval.h"

namespace morvi::geometry {

// points: the degree + 1 control points k − degree … k that govern span k.
PatchPoint segmentEnclosure(std::span<const PatchPoint> points, std::size_t degree, std::span<const double> knots,
                            std::size_t span, const PatchInterval& range);

// All four coordinates of the parameter derivative of the same piece; a
// degree-0 piece gives the zero point.
PatchPoint segmentDerivativeEnclosure(std::span<const PatchPoint> points, std::size_t degree,
                                      std::span<const double> knots, std::size_t span, const PatchInterval& range);

// Per-thread arrays for the profile pieces of surfaces of revolution; their
// capacity survives between calls so that steady-state enclosures allocate
// nothing.
std::vector<PatchPoint>& profileWorkingPoints();
std::vector<PatchPoint>& rationalProfileWorkingPoints();

}  // namespace morvi::geometry

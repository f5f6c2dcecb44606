#pragma once

// What the adaptive cubic fits of the freeform blend code share: the root
// search that brackets by sampling, the knots of a chain of cubic Bezier
// pieces, and the tangent tolerance of a fitted span.

#include <functional>
#include <optional>
#include <vector>

namespace morvi::topology::edge_blend_detail {

struct CubicKnots {
    std::vector<double> values;
    std::vector<unsigned> multiplicities;
};

// The root of f in [lo, hi] nearest target, found by sampling `steps`
// intervals and bisecting sign changes; empty when none. A value that is
// not a number counts as not negative and never as zero.
[[nodiscard]] std::optional<double> nearestRoot(const std::function<double(double)>& f, double lo, double hi,
                                                double target, int steps);

// Breaks in the order given: 4 at both ends, 3 inside. At least one break.
[[nodiscard]] CubicKnots cubicKnots(const std::vector<double>& breaks);

// Compared with the sine between two unit directions, or the cosine between
// a unit direction and a unit normal.
[[nodiscard]] double spanAngleTolerance(double chord, double tolerance, double angleSine);

}  // namespace morvi::topology::edge_blend_detail

#pragma once

// The general engine of sketch curve intersection, for every curved pair
// without a closed form (circles, arcs and ellipses against ellipses, any of
// them against a spline, two splines): both curves are covered by padded
// boxes of parameter intervals, pairs of pieces whose boxes miss are dropped,
// the larger piece of an overlapping pair is halved, and once both pieces
// are small next to the tolerance Newton's method on the two parameters
// refines the crossing.

#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "document/sketch/intersection/sketch_curve_intersection.h"

namespace morvi::document {

struct CurveBox {
    double minX = std::numeric_limits<double>::infinity();
    double minY = std::numeric_limits<double>::infinity();
    double maxX = -std::numeric_limits<double>::infinity();
    double maxY = -std::numeric_limits<double>::infinity();

    void include(const geometry::ParameterPoint2& point) noexcept;
    // Touching boxes overlap.
    [[nodiscard]] bool overlaps(const CurveBox& other) const noexcept;
    [[nodiscard]] double diagonal() const noexcept;
};

struct CurvePiecePair {
    double firstLower = 0.0;
    double firstUpper = 0.0;
    double secondLower = 0.0;
    double secondUpper = 0.0;
    CurveBox firstBox;
    CurveBox secondBox;
    std::int32_t depth = 0;
};

using CurveInterval = std::pair<double, double>;

// Crossings in the order found (the caller sorts them); each is the first
// curve's point at its refined parameter.
[[nodiscard]] std::vector<SketchCurveIntersection> intersectBySubdivision(const SketchEntity& firstCurve,
                                                                          const SketchEntity& secondCurve,
                                                                          double tolerance, bool boundFirst,
                                                                          bool boundSecond, std::uint64_t& budget);

// Ascending contiguous intervals covering the curve's searched range: a
// spline split at its knots, a circle, arc or ellipse in eight pieces, a
// line whole; an unbound arc covers one turn from its start in the sweep's
// direction.
[[nodiscard]] std::vector<CurveInterval> intersectionIntervals(const SketchEntity& curve, bool bound);

// The box of the curve between parameters a <= b, widened to its extremes
// inside and padded by an eighth of the tolerance and a relative 2^-46.
[[nodiscard]] CurveBox sketchCurveBox(const SketchEntity& curve, double a, double b, double tolerance);

// The derivative by central differences (one-sided at a spline's domain ends).
[[nodiscard]] std::pair<double, double> sketchCurveTangent(const SketchEntity& curve, double t);

}  // namespace morvi::document

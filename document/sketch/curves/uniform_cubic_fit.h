#pragma once

// Fitting a smooth parametric curve, known only through its point function
// on u in [0, 1], by a clamped cubic B-spline with uniform knots: the spline
// interpolates the curve at its knots with the curve's end tangents, its
// error is measured inside every span, and the span count grows in powers of
// two until the error is within the tolerance, the span limit is reached,
// or the error stops falling the way it does near a corner or a jump.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

namespace morvi::document {

using CurvePoint = std::array<double, 3>;
// May throw; the fitter lets its exceptions through unchanged.
using CurvePointFunction = std::function<CurvePoint(double u)>;

struct UniformCubicSplineFit {
    // n + 3 control points of the spline of n spans when fitted, else empty.
    std::vector<CurvePoint> controlPoints;
    std::int32_t status = 0;  // 0 fitted, 1 not smooth (a corner or a jump), 2 span limit reached
    double maxError = 0.0;    // the largest error of the last measurement
};

// The curve's points at the knots and span midpoints of every pass, kept on
// a lattice of 2 x span limit steps so that one pass's midpoints are the next
// pass's knots. Alive for one fit.
class CurveSampleCache {
public:
    CurveSampleCache(const CurvePointFunction& curve, std::size_t spanLimit);

    // The curve at u = i / m (i at most m); throws std::invalid_argument
    // "Curve samples lie on a lattice of twice the span limit" unless m
    // divides the lattice size.
    [[nodiscard]] const CurvePoint& at(std::uint64_t i, std::uint64_t m);
    // The curve at u, not kept.
    [[nodiscard]] CurvePoint direct(double u) const { return curve_(u); }
    [[nodiscard]] std::uint64_t latticeSize() const noexcept { return latticeSize_; }

private:
    const CurvePointFunction& curve_;
    std::uint64_t latticeSize_;
    std::unordered_map<std::uint64_t, CurvePoint> samples_;
};

struct UniformCubicError {
    double maxError = 0.0;
    std::size_t badSpans = 0;  // spans whose error exceeds the tolerance
};

// Throws std::invalid_argument "Curve fit needs a positive tolerance and a
// power-of-two span limit of at least 16" (also for a limit above 2^62,
// whose sample lattice would not fit 64-bit indices).
[[nodiscard]] UniformCubicSplineFit fitUniformCubicSpline(const CurvePointFunction& curve, double tolerance,
                                                          std::size_t spanLimit);

// The n + 3 control points of the spline of n spans through the curve at
// every knot, with the curve's end tangents. Throws std::invalid_argument
// for fewer than two spans, and the cache's lattice refusal.
[[nodiscard]] std::vector<CurvePoint> interpolateUniformCubic(CurveSampleCache& cache, std::size_t spans);

[[nodiscard]] UniformCubicError measureUniformCubicFit(const std::vector<CurvePoint>& controlPoints,
                                                       CurveSampleCache& cache, std::size_t spans, double tolerance);

// The spline's point at u, clamped to [0, 1]. Throws std::invalid_argument
// "A uniform cubic spline of n spans has n + 3 control points".
[[nodiscard]] CurvePoint uniformCubicPoint(const std::vector<CurvePoint>& controlPoints, std::size_t spans, double u);

// The four non-zero basis values of span `span` at `x` (in span units),
// belonging to control points span to span + 3.
[[nodiscard]] std::array<double, 4> uniformCubicBasis(std::size_t span, double x, std::size_t spans);

}  // namespace morvi::document

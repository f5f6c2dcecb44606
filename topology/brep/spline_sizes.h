#pragma once

#include <cstdint>

namespace morvi::geometry {
class AnalyticCurve;
class AnalyticSurface;
class ParametricCurve;
}  // namespace morvi::geometry

namespace morvi::topology {

// What one geometry value charges against a builder's three spline budgets.
// Only B-spline and rational B-spline kinds count; a trimmed curve's basis and
// a revolution surface's profile do not.
struct SplineSizes {
    std::uint64_t controlPoints = 0;
    std::uint64_t knots = 0;  // expanded knots
    std::uint64_t weights = 0;

    SplineSizes& operator+=(const SplineSizes& other) noexcept {
        controlPoints += other.controlPoints;
        knots += other.knots;
        weights += other.weights;
        return *this;
    }
};

[[nodiscard]] SplineSizes splineSizes(const geometry::AnalyticCurve& curve) noexcept;
[[nodiscard]] SplineSizes splineSizes(const geometry::AnalyticSurface& surface) noexcept;
[[nodiscard]] SplineSizes splineSizes(const geometry::ParametricCurve& curve) noexcept;

}  // namespace morvi::topology

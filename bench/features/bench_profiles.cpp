#include "bench/features/bench_profiles.h"

#include <cmath>
#include <numbers>

namespace morvi::bench {

std::vector<geometry::ParameterPoint2> regularPolygonPoints(std::size_t sides) {
    std::vector<geometry::ParameterPoint2> points;
    for (std::size_t i = 0; i < sides; ++i) {
        const double angle = 2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(sides);
        points.emplace_back(50 * std::cos(angle), 50 * std::sin(angle));
    }
    return points;
}

std::vector<geometry::ParameterPoint2> wavyRingControls(std::size_t count) {
    std::vector<geometry::ParameterPoint2> controls;
    for (std::size_t i = 0; i + 1 < count; ++i) {
        const double angle = 2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(count - 1);
        const double radius = 50 + 3 * std::sin(7 * angle);
        controls.emplace_back(radius * std::cos(angle), radius * std::sin(angle));
    }
    controls.push_back(controls.front());
    return controls;
}

}  // namespace morvi::bench
